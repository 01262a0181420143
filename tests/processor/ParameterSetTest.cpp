/*
 * Pins the parameter list that hosts and saved states depend on: ids, names, kinds, ranges,
 * defaults and order are compared with one hand-written table. Parameters are fetched by position
 * where order counts and by id elsewhere. Further tests cover the texts shown for values, the
 * snapping to a step, and two id lists of the processor, the real-time cache order and the
 * learnable ids, which are checked against positions in the same table. Inserting or moving a row
 * therefore also changes what the tests on those lists expect.
 */
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
enum class K { integer, boolean, choice, decimal };

struct ExpectedParameter
{
    const char* id;
    const char* name;
    K kind;
    // Limits, step and default are in the parameter's own units, not 0 to 1. A choice counts from
    // 0, so hi is one less than the number of names: 5 for the six modes V1 to C3.
    float lo, hi, step, def;
    const char* choices;  // '|'-separated, choice parameters only
};

// The published parameter list, in host order.
const ExpectedParameter kExpected[] = {
    { "drawbar16", "Upper Drawbar 16'", K::integer, 0, 8, 1, 8, "" },
    { "drawbar5_13", "Upper Drawbar 5 1/3'", K::integer, 0, 8, 1, 8, "" },
    { "drawbar8", "Upper Drawbar 8'", K::integer, 0, 8, 1, 8, "" },
    { "drawbar4", "Upper Drawbar 4'", K::integer, 0, 8, 1, 0, "" },
    { "drawbar2_23", "Upper Drawbar 2 2/3'", K::integer, 0, 8, 1, 0, "" },
    { "drawbar2", "Upper Drawbar 2'", K::integer, 0, 8, 1, 0, "" },
    { "drawbar1_35", "Upper Drawbar 1 3/5'", K::integer, 0, 8, 1, 0, "" },
    { "drawbar1_13", "Upper Drawbar 1 1/3'", K::integer, 0, 8, 1, 0, "" },
    { "drawbar1", "Upper Drawbar 1'", K::integer, 0, 8, 1, 0, "" },
    { "lowerDrawbar16", "Lower Drawbar 16'", K::integer, 0, 8, 1, 8, "" },
    { "lowerDrawbar5_13", "Lower Drawbar 5 1/3'", K::integer, 0, 8, 1, 3, "" },
    { "lowerDrawbar8", "Lower Drawbar 8'", K::integer, 0, 8, 1, 8, "" },
    { "lowerDrawbar4", "Lower Drawbar 4'", K::integer, 0, 8, 1, 0, "" },
    { "lowerDrawbar2_23", "Lower Drawbar 2 2/3'", K::integer, 0, 8, 1, 0, "" },
    { "lowerDrawbar2", "Lower Drawbar 2'", K::integer, 0, 8, 1, 0, "" },
    { "lowerDrawbar1_35", "Lower Drawbar 1 3/5'", K::integer, 0, 8, 1, 0, "" },
    { "lowerDrawbar1_13", "Lower Drawbar 1 1/3'", K::integer, 0, 8, 1, 0, "" },
    { "lowerDrawbar1", "Lower Drawbar 1'", K::integer, 0, 8, 1, 0, "" },
    { "pedal16", "Pedal Drawbar 16'", K::integer, 0, 8, 1, 6, "" },
    { "pedal8", "Pedal Drawbar 8'", K::integer, 0, 8, 1, 4, "" },
    { "vibratoEnabled", "Vibrato Swell (Upper) On", K::boolean, 0, 1, 1, 1, "" },
    { "vibratoLowerEnabled", "Vibrato Great (Lower) On", K::boolean, 0, 1, 1, 0, "" },
    { "vibratoMode", "Vibrato / Chorus Mode", K::choice, 0, 5, 1, 5, "V1|V2|V3|C1|C2|C3" },
    { "percEnabled", "Percussion On", K::boolean, 0, 1, 1, 1, "" },
    { "percSoft", "Percussion Soft Volume", K::boolean, 0, 1, 1, 0, "" },
    { "percFast", "Percussion Fast Decay", K::boolean, 0, 1, 1, 1, "" },
    { "percThird", "Percussion 3rd Harmonic", K::boolean, 0, 1, 1, 1, "" },
    { "keyClick", "Key Click Level", K::decimal, 0, 1, 0.01f, 0.26f, "" },
    { "clickColor", "Key Click Color (Wood <-> Palladium)", K::decimal, 0, 1, 0.01f, 0.43f, "" },
    { "clickScrub", "Key Click Oiled-Busbar Scrub Span", K::decimal, 0, 1, 0.01f, 0.5f, "" },
    { "clickRelease", "Key Click Release (Key-Up Scrub)", K::decimal, 0, 1, 0.01f, 0.55f, "" },
    { "velToClick", "Velocity to Contact Closure Speed", K::decimal, 0, 1, 0.01f, 0.65f, "" },
    { "leakage", "Tonewheel Leakage Level", K::decimal, 0, 1, 0.01f, 0.45f, "" },
    { "leakTone", "Leakage Tone (Warm <-> Bright)", K::decimal, 0, 1, 0.01f, 0.47f, "" },
    { "leakFloor", "Leakage Idle Motor/Wheel Floor", K::decimal, 0, 1, 0.01f, 0.58f, "" },
    { "leakSpread", "Leakage Compartment Crosstalk Spread", K::decimal, 0, 1, 0.01f, 0.5f, "" },
    { "masterTune", "Global Generator Tuning (Hz)", K::decimal, 430, 450, 0.1f, 440, "" },
    { "percNormVol", "Percussion Normal Volume Trim", K::decimal, 0.2f, 1.6f, 0.01f, 1.0f, "" },
    { "percSoftVol", "Percussion Soft Volume Trim", K::decimal, 0.1f, 1.2f, 0.01f, 0.5f, "" },
    { "percCutoff", "Percussion Cutoff (Decay Scale)", K::decimal, 0.35f, 2.0f, 0.01f, 1.0f, "" },
    { "percNoDropMod", "Percussion No Volume Drop Mod", K::boolean, 0, 1, 1, 0, "" },
    { "percKeep9thMod", "Percussion Keep 9th Drawbar (1') Mod", K::boolean, 0, 1, 1, 0, "" },
    { "swellMin", "Swell Pedal Minimum Volume Floor", K::decimal, 0, 0.3f, 0.001f, 0.026f, "" },
    { "swellCurve", "Swell Pedal Response Curve", K::decimal, 0, 1, 0.01f, 0.5f, "" },
    { "warmth", "TP-91 Tube & Console Warmth", K::decimal, 0, 1, 0.01f, 0.7f, "" },
    { "drive", "TP-91 Preamp Tube Drive", K::decimal, 0, 1, 0.01f, 0.15f, "" },
    { "reverbEnabled", "Spring Reverb On", K::boolean, 0, 1, 1, 1, "" },
    { "reverbMix", "Spring Reverb Mix", K::decimal, 0, 1, 0.01f, 0.49f, "" },
    { "reverbDecay", "Spring Reverb Dwell / Decay", K::decimal, 0, 1, 0.01f, 0.3f, "" },
    { "rotaryEnabled", "Rotary Cabinet On", K::boolean, 0, 1, 1, 1, "" },
    { "rotarySpeed", "Rotary Motor Speed", K::choice, 0, 2, 1, 1, "STOP (Brake)|CHORALE (Slow)|TREMOLO (Fast)" },
    { "rotaryDrive", "Rotary 6550 Tube Amp Drive", K::decimal, 0, 1, 0.01f, 0.16f, "" },
    { "rotarySpread", "Rotary Stereo Mic Width", K::decimal, 0, 1, 0.01f, 0.8f, "" },
    { "capacitorEra", "Vibrato LC Line & Capacitor Era", K::choice, 0, 3, 1, 2,
      "1955 Wax Box|1958 Metal LC|1965 Red Mylar|Modern Poly Lab" },
    { "preampTone", "TP-91 R40 Treble Tone Control", K::decimal, 0, 1, 0.01f, 0.85f, "" },
    { "pedalDryMod", "Pedal Dry Solid Bass Mod", K::boolean, 0, 1, 1, 0, "" },
    { "reverbStationaryAux", "Reverb Stationary Aux (Tone Cabinet)", K::boolean, 0, 1, 1, 0, "" },
    { "rotaryDiffuser", "Rotary Horn Conical Diffuser", K::boolean, 0, 1, 1, 1, "" },
    { "rotaryPulley", "Rotary Upper Horn Pulley", K::choice, 0, 2, 1, 1, "Slow (370 RPM)|Normal OEM (400 RPM)|Fast (430 RPM)" },
    { "rotaryModelRc2", "Rotary RC-2 Power Amp Mode", K::boolean, 0, 1, 1, 0, "" },
    { "rotaryRoomType", "Rotary 3D Acoustic Room", K::choice, 0, 3, 1, 1, "Iso Booth|Wood Studio|Jazz Club|Sanctuary" },
    { "rotaryPlacement", "Rotary Cabinet Boundary Placement", K::choice, 0, 2, 1, 0, "Free Field|Wall|Corner" },
    { "rotaryRoomAmount", "Rotary 3D Room Amount", K::decimal, 0, 1, 0.005f, 0.1f, "" },
    { "consoleOutputMode", "Console Output Routing (Half-Moon)", K::choice, 0, 2, 1, 2,
      "MAIN (Stationary Clean + Reverb)|ENSEMBLE (Stationary + Rotary)|ECHO (Rotary Cabinet)" },
    { "masterGain", "Master Volume (Swell)", K::decimal, 0, 1, 0.001f, 0.82f, "" },
};

// The kind is read from the parameter's class. A type other than the three tested, a null pointer
// included, comes out as decimal, so that answer means none of the others and does not prove a
// float parameter.
K kindOf (juce::AudioProcessorParameter* p)
{
    if (dynamic_cast<juce::AudioParameterInt*> (p) != nullptr) return K::integer;
    if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr) return K::boolean;
    if (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr) return K::choice;
    return K::decimal;
}

// Gives the position in the table above, or -1 for an unknown id. The comparison goes through
// std::string, since == on two char pointers would compare addresses.
int indexOfDeclared (const char* id)
{
    for (int i = 0; i < (int) std::size (kExpected); ++i)
        if (std::string (kExpected[i].id) == id)
            return i;
    return -1;
}

// An ASSERT cannot be used in a function that returns a value, so a missing id is recorded by the
// EXPECT and the dereference follows all the same. Callers must pass ids that exist.
juce::RangedAudioParameter& parameterById (NewProjectAudioProcessor& p, const char* id)
{
    auto* parameter = p.apvts.getParameter (id);
    EXPECT_NE (parameter, nullptr) << id;
    return *parameter;
}
} // namespace

TEST (ParameterSet, EveryParameterHasItsIdNameKindRangeAndDefaultInHostOrder)
{
    NewProjectAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // The loop below indexes the table by parameter position, so a count that differs has to end
    // the test here.
    ASSERT_EQ (parameters.size(), (int) std::size (kExpected));
    // The type name is also the root tag of a saved state, and a document with another root tag is
    // refused. Renaming it would cut off the states saved under the old name.
    EXPECT_EQ (processor.apvts.state.getType().toString(), "Quorvane91Parameters");

    for (int pos = 0; pos < parameters.size(); ++pos)
    {
        const auto& e = kExpected[pos];
        SCOPED_TRACE (std::string ("position ") + std::to_string (pos) + " " + e.id);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[pos]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterID(), e.id);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_EQ (parameter->getName (256), e.name);
        EXPECT_TRUE (parameter->getLabel().isEmpty());
        EXPECT_EQ (kindOf (parameter), e.kind);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.lo);
        EXPECT_FLOAT_EQ (range.end, e.hi);
        EXPECT_FLOAT_EQ (range.interval, e.step);
        // A skew of 1 keeps the mapping between 0 to 1 and the parameter's own units linear: 440
        // Hz within 430 to 450 sits at 0.5.
        EXPECT_FLOAT_EQ (range.skew, 1.0f);

        // The default comes normalised and has to be converted first. Around 440 neighbouring
        // floats lie about 0.00003 apart, so the tolerance of 0.000001 asks for the exact number
        // there.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getDefaultValue()), e.def, 1.0e-6f);
        auto* raw = processor.apvts.getRawParameterValue (e.id);
        ASSERT_NE (raw, nullptr);
        EXPECT_NEAR (raw->load(), e.def, 1.0e-6f);

        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        {
            EXPECT_EQ (choice->choices.joinIntoString ("|"), e.choices);
        }
    }
}

TEST (ParameterSet, ValueTextsShowDecayInSecondsAndSpreadInDegrees)
{
    NewProjectAudioProcessor processor;
    auto& decay = parameterById (processor, "reverbDecay");
    auto& spread = parameterById (processor, "rotarySpread");
    // The degree sign is built from its code point, so the test does not depend on the encoding
    // the source is read in.
    const juce::String degree = juce::String::charToString ((juce::juce_wchar) 0x00B0);

    struct Case { juce::RangedAudioParameter& parameter; float value; juce::String text; };
    // The decay texts fit a straight line from 1.1 s to 6.0 s: 0.3 gives 1.1 + 0.3 * 4.9 = 2.57,
    // shown as 2.6. The spread is shown as a share of 180 degrees, so 0.8 gives 144.
    const Case cases[] = {
        { decay, 0.0f, "1.1 s" }, { decay, 0.3f, "2.6 s" }, { decay, 1.0f, "6.0 s" },
        { spread, 0.0f, "0" + degree }, { spread, 0.8f, "144" + degree }, { spread, 1.0f, "180" + degree },
        { parameterById (processor, "vibratoMode"), 5.0f, "C3" },
        { parameterById (processor, "rotarySpeed"), 2.0f, "TREMOLO (Fast)" },
    };
    for (const auto& c : cases)
    {
        // The text is asked for by normalised value. On the way back, 2.6 s on the same straight
        // line is (2.6 - 1.1) / 4.9 = 0.306, which snaps to 0.31; that is 0.01 away from the 0.3
        // put in and just inside the tolerance of 0.011.
        const float normalised = c.parameter.convertTo0to1 (c.value);
        EXPECT_EQ (c.parameter.getText (normalised, 0), c.text) << c.parameter.getParameterID();
        EXPECT_EQ (c.parameter.getText (normalised, 3), c.text) << "the length limit is ignored";
        // Typing what the field shows gives the value back, to the text's resolution (0.1 s is a fiftieth of the decay range).
        EXPECT_NEAR (c.parameter.convertFrom0to1 (c.parameter.getValueForText (c.text)), c.value, 0.011f) << c.text;
    }
}

TEST (ParameterSet, DecimalParametersSnapToTheirStep)
{
    NewProjectAudioProcessor processor;
    struct Case { const char* id; float asked, stored; };
    // Several values sit close to half a step: with a step of 0.1, 440.04 falls to 440.0 and
    // 440.06 rises to 440.1; with 0.005, 0.1024 gives 0.1 and 0.1026 gives 0.105. 460 lies past
    // the end and is clamped to 450.
    const Case cases[] = {
        { "masterTune", 440.04f, 440.0f }, { "masterTune", 440.06f, 440.1f }, { "masterTune", 460.0f, 450.0f },
        { "swellMin", 0.0264f, 0.026f }, { "masterGain", 0.8207f, 0.821f },
        { "rotaryRoomAmount", 0.1024f, 0.1f }, { "rotaryRoomAmount", 0.1026f, 0.105f },
        { "keyClick", 0.264f, 0.26f },
    };
    for (const auto& c : cases)
    {
        auto& parameter = parameterById (processor, c.id);
        // The value goes in normalised and with notification, the way a host or an editor sets it,
        // and the raw value is read afterwards.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (c.asked));
        EXPECT_NEAR (processor.apvts.getRawParameterValue (c.id)->load(), c.stored, 1.0e-5f) << c.id << " " << c.asked;
    }
}

TEST (ParameterSet, RealTimeCacheOrderMovesStationaryAuxBehindDecay)
{
    const auto& core = NewProjectAudioProcessor::kAllRtParamIds;
    const auto& extra = NewProjectAudioProcessor::kExtraRtParamIds;
    ASSERT_EQ (core.size() + extra.size(), std::size (kExpected));

    std::vector<std::string> cache (core.begin(), core.end());
    cache.insert (cache.end(), extra.begin(), extra.end());
    // Equal sizes, no id twice and each id found in the table together prove that the cache holds
    // every declared id exactly once.
    EXPECT_EQ (std::set<std::string> (cache.begin(), cache.end()).size(), cache.size()) << "no ID twice";

    for (int c = 0; c < (int) cache.size(); ++c)
    {
        const int declared = indexOfDeclared (cache[(size_t) c].c_str());
        ASSERT_GE (declared, 0) << cache[(size_t) c];
        // Declared position 56, reverbStationaryAux, is cached at 49, right behind reverbDecay at
        // 48. The seven ids declared at 49 to 55 move up by one to make room, so rotaryEnabled
        // goes from 49 to 50 and pedalDryMod from 55 to 56. From 57 on the two orders agree again.
        const int expectedCache = declared == 56 ? 49 : (declared >= 49 && declared <= 55 ? declared + 1 : declared);
        EXPECT_EQ (c, expectedCache) << cache[(size_t) c];
    }
    EXPECT_EQ (cache[49], "reverbStationaryAux");
}

TEST (ParameterSet, LearnableIdsAreThirtyEightDeclaredIdsStartingWithTheDrawbars)
{
    const auto& learnable = NewProjectAudioProcessor::kLearnableParamIds;
    ASSERT_EQ (learnable.size(), 38u);
    std::set<std::string> seen;
    for (auto* id : learnable)
    {
        EXPECT_GE (indexOfDeclared (id), 0) << id;
        // The second member of what insert returns is false when the id is there already, which is
        // how a duplicate shows.
        EXPECT_TRUE (seen.insert (id).second) << id;
    }
    // The nine upper drawbars come first and the nine lower ones follow at 9 to 17, both in table
    // order.
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_STREQ (learnable[(size_t) i], kExpected[i].id);
        EXPECT_STREQ (learnable[(size_t) i + 9], kExpected[i + 9].id);
    }
    // Spot checks hold the places of three later ids; 37 is the last of the 38.
    EXPECT_STREQ (learnable[18], "pedal16");
    EXPECT_STREQ (learnable[32], "masterGain");
    EXPECT_STREQ (learnable[37], "rotaryDrive");
}
