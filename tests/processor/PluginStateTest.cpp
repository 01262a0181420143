/*
 * Saves and restores the organ's state and checks what comes back, what is refused and what a
 * restore must leave alone. Tests move a processor away from its defaults where that matters, pass
 * a binary blob through save and load, and compare saved XML, single members or an Organ, the
 * plain copy that capture makes. Blobs come from another processor, from hand-built XML through
 * blobOf, from raw text through wrappedText or from a stored document. Some tests add surroundings
 * that change the outcome: the calling thread, a host or standalone motor, and calibration files.
 */
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Processor = NewProjectAudioProcessor;
constexpr int kNumParams = ParameterSet::kNumParameters;
constexpr int kNumLearn = MidiLearnTable::kNumLearnable;
constexpr int kNumWheels = qrv::kNumWheels;

// Runs a call on a thread of its own, as the audio thread would.
template <typename Fn>
void onAudioThread (Fn&& fn)
{
    // The join makes the calls follow one another: what changes is the thread the processor sees
    // as its caller, not the timing. References captured by the caller's lambda stay valid for the
    // same reason.
    std::thread audio (std::forward<Fn> (fn));
    audio.join();
}

// The standalone wrapper registers an application factory; its presence makes the processor act standalone.
juce::JUCEApplicationBase* noApplication() { return nullptr; }

struct StandaloneScope
{
    // JUCE takes the program for a standalone application when this pointer is not null, so the
    // factory may return nothing as long as its address is registered.
    StandaloneScope() { juce::JUCEApplicationBase::createInstance = &noApplication; }
    // Runs on the early return of a failed ASSERT too. Left set, the pointer would make the
    // processors of later tests act standalone.
    ~StandaloneScope() { juce::JUCEApplicationBase::createInstance = nullptr; }
};

juce::MemoryBlock save (Processor& p) { return qrvtest::saveState (p); }
void load (Processor& p, const juce::MemoryBlock& blob) { qrvtest::loadState (p, blob); }

// Undoes the framework's binary wrapping so that tests can read attributes; the result is null if
// the blob holds no such XML.
std::unique_ptr<juce::XmlElement> savedXml (Processor& p)
{
    const auto blob = save (p);
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

// A saved state's parameter elements alone, as a state saved before the organ kept settings in attributes held them.
std::unique_ptr<juce::XmlElement> parametersOnly (Processor& p)
{
    auto xml = savedXml (p);
    // Strips the root element alone: its child elements keep their id and value.
    if (xml != nullptr)
        xml->removeAllAttributes();
    return xml;
}

juce::MemoryBlock blobOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    return blob;
}

// Gives the value in the parameter's own units, as the tree's raw copy has it. The host's
// normalised value is kept apart, and a test that cares has to read it from the parameter.
float raw (const Processor& p, int index)
{
    return p.rawParam (index)->load();
}

float raw (const Processor& p, const char* id)
{
    return raw (p, ParameterSet::indexOf (id));
}

// Everything the state carries, read from the organ's own members.
struct Organ
{
    // The members are plain values, so an Organ is a snapshot that later changes to its processor
    // cannot reach.
    std::array<float, kNumParams> parameters {};
    int midiProfile = 0;
    bool midiProfileManual = false, invertDrawbarCCs = false, sustainControlsRotary = false, pitchBendRotary = false,
         waterfallAssist = false, midiPresetKeys = false, monoOutputMode = false;
    bool splitEnabled = false, splitLowerOctaveUp = false;
    int splitPoint = 0, octaveShift = 0;
    bool lowerFoldback = false;
    int upperPresetKey = 0, lowerPresetKey = 0;
    bool tributeMode = false, rc3 = false;
    int micModel = 0;
    float micDistance = 0.0f;
    bool motorRunEnabled = false;
    int tubeAgeMode = 0;
    // The chorus mix appears twice, as the processor's setting and as the scanner's copy. Both are
    // kept, so a restore that fills one and forgets the other shows up.
    float chorusMixDepth = 0.0f, vibratoChorusMix = 0.0f, bassEqDb = 0.0f, trebleEqDb = 0.0f, directDiBlend = 0.0f;
    std::array<std::array<int, qrv::kNumDrawbars>, PresetDrawbarSets::kNumSets> presetSets {};
    std::array<float, kNumWheels> trimsDb {}, h2 {}, h3 {};
    int voicingPreset = 0;
    bool factoryTolerance = false;
    std::array<int, kNumLearn> learnCC {}, learnCh {};
    std::array<bool, kNumLearn> learnInv {}, learnTog {};
};

// Reads what is there without pushing parameters first, so the engine and cabinet copies of
// parameters, such as the diffuser, are left out. The current program number is not captured
// either; tests that care about it compare it themselves.
Organ capture (const Processor& p)
{
    Organ o;
    for (int i = 0; i < kNumParams; ++i)
        o.parameters[(size_t) i] = raw (p, i);
    o.midiProfile = p.midiProfile;
    o.midiProfileManual = p.midiProfileManual;
    o.invertDrawbarCCs = p.invertDrawbarCCs;
    o.sustainControlsRotary = p.sustainControlsRotary;
    o.pitchBendRotary = p.pitchBendRotary;
    o.waterfallAssist = p.engine.waterfallAssistEnabled;
    o.midiPresetKeys = p.midiPresetKeys;
    o.monoOutputMode = p.monoOutputMode;
    o.splitEnabled = p.splitEnabled;
    o.splitPoint = p.splitPointMidiNote;
    o.splitLowerOctaveUp = p.splitLowerOctaveUp;
    o.octaveShift = p.octaveShift;
    o.lowerFoldback = p.engine.lowerFoldbackEnabled;
    o.upperPresetKey = p.upperPresetKey;
    o.lowerPresetKey = p.lowerPresetKey;
    o.tributeMode = p.kestroTributeMode;
    o.rc3 = p.cabinet.modelRc3;
    o.micModel = p.cabinet.micModel;
    o.micDistance = p.cabinet.micDistance;
    o.motorRunEnabled = p.motor.motorRunEnabled;
    o.tubeAgeMode = p.preampTubeAgeMode;
    o.chorusMixDepth = p.chorusMixDepth;
    o.vibratoChorusMix = p.vibrato.chorusMix;
    o.bassEqDb = p.kestroBassEqDb;
    o.trebleEqDb = p.kestroTrebleEqDb;
    o.directDiBlend = p.kestroDirectDiBlend;
    for (int s = 0; s < PresetDrawbarSets::kNumSets; ++s)
        for (int i = 0; i < qrv::kNumDrawbars; ++i)
            o.presetSets[(size_t) s][(size_t) i] = p.presetSteps.get (s, i);
    for (int k = 0; k < kNumWheels; ++k)
    {
        o.trimsDb[(size_t) k] = p.engine.getWheelUserTrimDb (k);
        o.h2[(size_t) k] = p.engine.getWheelUserH2Scale (k);
        o.h3[(size_t) k] = p.engine.getWheelUserH3Scale (k);
    }
    o.voicingPreset = p.engine.luthierVoicingPreset;
    o.factoryTolerance = p.engine.factoryTolerance;
    for (size_t i = 0; i < (size_t) kNumLearn; ++i)
    {
        const auto mapping = p.midiLearn.mapping ((int) i);
        o.learnCC[i] = mapping.controller;
        o.learnCh[i] = mapping.channel;
        o.learnInv[i] = mapping.inverted;
        o.learnTog[i] = mapping.toggle;
    }
    return o;
}


// EXPECT instead of ASSERT lets one run list all the differences. The parameters are compared with
// EXPECT_FLOAT_EQ, which allows four units in the last place; the wheel values further down get no
// such allowance.
void expectSameOrgan (const Organ& expected, const Organ& actual)
{
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_FLOAT_EQ (actual.parameters[(size_t) i], expected.parameters[(size_t) i]) << ParameterSet::kTable[(size_t) i].id;
    EXPECT_EQ (actual.midiProfile, expected.midiProfile);
    EXPECT_EQ (actual.midiProfileManual, expected.midiProfileManual);
    EXPECT_EQ (actual.invertDrawbarCCs, expected.invertDrawbarCCs);
    EXPECT_EQ (actual.sustainControlsRotary, expected.sustainControlsRotary);
    EXPECT_EQ (actual.pitchBendRotary, expected.pitchBendRotary);
    EXPECT_EQ (actual.waterfallAssist, expected.waterfallAssist);
    EXPECT_EQ (actual.midiPresetKeys, expected.midiPresetKeys);
    EXPECT_EQ (actual.monoOutputMode, expected.monoOutputMode);
    EXPECT_EQ (actual.splitEnabled, expected.splitEnabled);
    EXPECT_EQ (actual.splitPoint, expected.splitPoint);
    EXPECT_EQ (actual.splitLowerOctaveUp, expected.splitLowerOctaveUp);
    EXPECT_EQ (actual.octaveShift, expected.octaveShift);
    EXPECT_EQ (actual.lowerFoldback, expected.lowerFoldback);
    EXPECT_EQ (actual.upperPresetKey, expected.upperPresetKey);
    EXPECT_EQ (actual.lowerPresetKey, expected.lowerPresetKey);
    EXPECT_EQ (actual.tributeMode, expected.tributeMode);
    EXPECT_EQ (actual.rc3, expected.rc3);
    EXPECT_EQ (actual.micModel, expected.micModel);
    EXPECT_FLOAT_EQ (actual.micDistance, expected.micDistance);
    EXPECT_EQ (actual.motorRunEnabled, expected.motorRunEnabled);
    EXPECT_EQ (actual.tubeAgeMode, expected.tubeAgeMode);
    EXPECT_FLOAT_EQ (actual.chorusMixDepth, expected.chorusMixDepth);
    EXPECT_FLOAT_EQ (actual.vibratoChorusMix, expected.vibratoChorusMix);
    EXPECT_FLOAT_EQ (actual.bassEqDb, expected.bassEqDb);
    EXPECT_FLOAT_EQ (actual.trebleEqDb, expected.trebleEqDb);
    EXPECT_FLOAT_EQ (actual.directDiBlend, expected.directDiBlend);
    EXPECT_EQ (actual.presetSets, expected.presetSets);
    for (size_t k = 0; k < (size_t) kNumWheels; ++k)
    {
        // Exactly: a calibration must come back as it was, not rounded to the digits shown.
        EXPECT_EQ (actual.trimsDb[k], expected.trimsDb[k]) << "wheel " << k + 1;
        EXPECT_EQ (actual.h2[k], expected.h2[k]) << "wheel " << k + 1;
        EXPECT_EQ (actual.h3[k], expected.h3[k]) << "wheel " << k + 1;
    }
    EXPECT_EQ (actual.voicingPreset, expected.voicingPreset);
    EXPECT_EQ (actual.factoryTolerance, expected.factoryTolerance);
    EXPECT_EQ (actual.learnCC, expected.learnCC);
    EXPECT_EQ (actual.learnCh, expected.learnCh);
    EXPECT_EQ (actual.learnInv, expected.learnInv);
    EXPECT_EQ (actual.learnTog, expected.learnTog);
}

// A value in the parameter's own units that is not its default; `variant` picks another one.
float nonDefaultValue (const ParameterSet::Entry& e, int variant)
{
    // A switch has one other value, so the variant makes no difference here.
    if (e.kind == ParameterSet::Kind::boolean)
        return e.defaultValue >= 0.5f ? 0.0f : 1.0f;
    if (e.kind != ParameterSet::Kind::decimal)
    {
        // Whole-number kinds count from 0, which makes the maximum + 1 the number of values. The
        // offset from the default lies between 1 and count - 1, so the remainder cannot land on
        // the default again. For vibratoMode, default 5 of 0 to 5, variant 0 gives 6 % 6 = 0 and
        // variant 1 gives 7 % 6 = 1.
        const int count = (int) e.maxValue + 1;
        return (float) (((int) e.defaultValue + 1 + variant % (count - 1)) % count);
    }
    // The value lies 31 or 77 percent into the range, rounded to whole steps so that snapping
    // leaves it alone. For masterTune, 0.31 * 20 / 0.1 is 62 steps or 436.2 Hz; the other variant
    // gives 154 steps or 445.4 Hz.
    const float fraction = variant == 0 ? 0.31f : 0.77f;
    const float steps = std::round (fraction * (e.maxValue - e.minValue) / e.step);
    float value = e.minValue + steps * e.step;
    // Less than a step from the default, the value moves two steps up, or two down where up would
    // pass the maximum.
    if (std::abs (value - e.defaultValue) < e.step)
        value += 2.0f * e.step * (value + 2.0f * e.step <= e.maxValue ? 1.0f : -1.0f);
    return value;
}

// Every parameter and every other saved member away from its default. Parameters go through the
// real-time path from both threads; a third of them are set a second time from the other thread.
void setEverythingAwayFromDefaults (Processor& p)
{
    for (int i = 0; i < kNumParams; ++i)
    {
        const auto& e = ParameterSet::kTable[(size_t) i];
        // Even positions are set from the audio thread first, odd ones from this thread.
        // drawbar16, at position 0 with default 8, gets 0 from the audio thread and then 1 from
        // this one, and the 1 is what must be saved.
        const bool audioFirst = i % 2 == 0;
        const auto set = [&p, &e] (float v) { p.setParamSteppedRT (e.id, v); };
        if (audioFirst)
            onAudioThread ([&] { set (nonDefaultValue (e, 0)); });
        else
            set (nonDefaultValue (e, 0));
        // Switches are left out, as the second variant would give them the value they already
        // have.
        if (i % 3 == 0 && e.kind != ParameterSet::Kind::boolean)
        {
            if (audioFirst)
                set (nonDefaultValue (e, 1));
            else
                onAudioThread ([&] { set (nonDefaultValue (e, 1)); });
        }
    }

    p.setMidiControllerProfile (3, true);
    p.invertDrawbarCCs = true;
    p.sustainControlsRotary = true;
    p.pitchBendRotary = false;
    p.engine.waterfallAssistEnabled = false;
    p.midiPresetKeys = false;
    p.monoOutputMode = true;
    p.setSplitEnabled (true);
    p.setSplitPointMidiNote (48);
    p.setSplitLowerOctaveUp (true);
    p.setOctaveShift (-2);
    p.engine.setLowerFoldbackEnabled (false);
    p.upperPresetKey = 3;
    p.lowerPresetKey = 10;
    p.setKestroTributeMode (true, false);
    // Written after the mode, so that the mode is on and the switch off. A restore that derived
    // the switch from the mode, as it does for a state holding the mode alone, would turn it on
    // and fail the comparison.
    p.cabinet.modelRc3 = false;  // the RC-3 switch is saved on its own, apart from the tribute mode
    p.cabinet.micModel = 2;
    p.cabinet.setMicDistance (0.7f);
    p.motor.motorRunEnabled = false;
    p.setPreampTubeAgeMode (2);
    p.setChorusMixDepth (0.8f);
    p.kestroBassEqDb = 3.5f;
    p.kestroTrebleEqDb = -2.25f;
    p.kestroDirectDiBlend = 0.4f;

    // The remainder of 9 keeps each step within 0 to 8, the range of a drawbar: a factory step of
    // 8 in set 1 at drawbar 2 becomes (8 + 1 + 1 + 2) % 9 = 3.
    for (int s = 0; s < PresetDrawbarSets::kNumSets; ++s)
        for (int i = 0; i < qrv::kNumDrawbars; ++i)
            p.presetSteps.set (s, i, (PresetDrawbarSets::kFactorySets[(size_t) s][(size_t) i] + 1 + s + i) % 9);

    // The trims start at -11.5 dB, stay below 6 dB and repeat after 70 wheels. Index 3 gets a
    // further 0.000001 on top of about -10.7407, roughly one float step at that size, which is
    // lost unless the saved text carries enough digits to rebuild the exact float.
    for (int k = 0; k < kNumWheels; ++k)
    {
        // Values with more digits than the lists show: a calibration file or the deck may set any float.
        p.engine.setWheelUserTrimDb (k, -11.5f + 0.2531f * (float) (k % 70) + (k == 3 ? 1.0e-6f : 0.0f));
        p.engine.setWheelUserHarmonicScales (k, 0.1237f * (float) (k % 30) + 1.0f / 3.0f, 3.9f - 0.0413f * (float) k);
    }
    p.engine.luthierVoicingPreset = 2;
    p.engine.factoryTolerance = false;

    // The entries include controller 0, which must not be taken for no mapping, channel 16, the
    // highest there is, and the pitch wheel, which is not a numbered controller.
    p.setLearnedCC ("drawbar16", 12, 0);
    p.setLearnedCC ("percEnabled", 80, 5);
    p.setLearnedCC ("masterGain", MidiLearnTable::kPitchWheel, 2);
    p.setLearnedCC ("rotaryDrive", 0, 16);
    p.midiLearn.setInverted (MidiLearnTable::indexOf ("drawbar16"), true);
    p.midiLearn.setToggle (MidiLearnTable::indexOf ("drawbar16"), true);
    // Switches start in toggle mode, so for this one false is the setting that has to survive.
    p.midiLearn.setToggle (MidiLearnTable::indexOf ("percEnabled"), false);
}
} // namespace

TEST (PluginState, RoundTripKeepsEveryParameterAndSetting)
{
    Processor original;
    setEverythingAwayFromDefaults (original);
    const Organ expected = capture (original);

    Processor fresh;
    const Organ defaults = capture (fresh);
    // Guards the test itself: a parameter still at its default would come back right even if it
    // were never saved.
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_NE (expected.parameters[(size_t) i], defaults.parameters[(size_t) i]) << ParameterSet::kTable[(size_t) i].id << " was not moved";

    // Kept until the end, where the document saved by the restored organ must match it in
    // attribute order as well, since isEquivalentTo is told not to ignore the order.
    const auto xml = savedXml (original);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Quorvane91Parameters"));
    EXPECT_EQ (xml->getAttributeName (0), "stateVersion");
    EXPECT_EQ (xml->getIntAttribute ("stateVersion"), 3);

    Processor restored;
    load (restored, save (original));
    expectSameOrgan (expected, capture (restored));

    // The cabinet, reverb, vibrato and engine copies follow with the next block's parameter push.
    restored.updateDrawbarsFromParameters();
    // These members are not part of an Organ, so they are compared with the original's raw values,
    // a switch counting as on from 0.5.
    EXPECT_EQ (restored.cabinet.diffuser, raw (original, "rotaryDiffuser") >= 0.5f);
    EXPECT_EQ (restored.cabinet.pulley, (int) raw (original, "rotaryPulley"));
    EXPECT_EQ (restored.cabinet.modelRc2, raw (original, "rotaryModelRc2") >= 0.5f);
    EXPECT_EQ (restored.cabinet.roomType, (int) raw (original, "rotaryRoomType"));
    EXPECT_EQ (restored.cabinet.cabinetPlacement, (int) raw (original, "rotaryPlacement"));
    EXPECT_FLOAT_EQ (restored.cabinet.roomAmount, raw (original, "rotaryRoomAmount"));
    EXPECT_EQ (restored.engine.pedalDryMod, raw (original, "pedalDryMod") >= 0.5f);
    EXPECT_EQ (restored.reverb.stationaryAux.load(), raw (original, "reverbStationaryAux") >= 0.5f);
    EXPECT_EQ (restored.vibrato.capacitorEra, (int) raw (original, "capacitorEra"));

    // Saving the restored organ gives the same document.
    EXPECT_TRUE (savedXml (restored)->isEquivalentTo (xml.get(), false));
}

TEST (PluginState, OnlyMappedLearnEntriesAreWritten)
{
    Processor p;
    p.setLearnedCC ("drawbar8", 20, 0);
    const auto xml = savedXml (p);

    // The count covers every learn attribute in the document: one mapping makes four, so more
    // would mean that an unmapped parameter was written too.
    int learnAttributes = 0;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        if (xml->getAttributeName (i).startsWith ("learn"))
            ++learnAttributes;
    EXPECT_EQ (learnAttributes, 4);
    EXPECT_EQ (xml->getIntAttribute ("learnCC_drawbar8"), 20);
}

// An audio-thread change waits for the timer to reach the host; passed on after a restore, it would put
// the old value back over the restored one.
TEST (PluginState, AudioThreadChangeWaitingForTheHostDoesNotUndoARestore)
{
    Processor source;
    source.setParamSteppedRT ("drawbar8", 7.0f);
    const auto blob = save (source);

    Processor p;
    onAudioThread ([&] { p.setParamSteppedRT ("drawbar8", 2.0f); });
    load (p, blob);
    // Called by hand, as the test runs no message loop that would fire the timer. A late notice
    // could spoil the raw value or the host's normalised one, so both are read afterwards.
    p.timerCallback();

    EXPECT_FLOAT_EQ (raw (p, "drawbar8"), 7.0f);
    EXPECT_FLOAT_EQ (p.apvts.getParameter ("drawbar8")->convertFrom0to1 (p.apvts.getParameter ("drawbar8")->getValue()), 7.0f);
}

TEST (PluginState, MissingAttributesAndParametersTakeTheirDefaults)
{
    Processor defaults;
    const Organ expected = capture (defaults);
    const auto treeOnly = parametersOnly (defaults);
    ASSERT_NE (treeOnly, nullptr);
    ASSERT_EQ (treeOnly->getNumAttributes(), 0);

    struct Case { const char* name; juce::XmlElement document; };
    const Case cases[] = {
        { "parameter tree without attributes", *treeOnly },
        { "bare root element", juce::XmlElement ("Quorvane91Parameters") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Processor p;
        // Moved away from the defaults first, since a restore that merely skipped missing entries
        // would leave the moved values standing.
        setEverythingAwayFromDefaults (p);
        load (p, blobOf (c.document));
        expectSameOrgan (expected, capture (p));
        // Written out as numbers, because the expected organ comes from the same constructor and
        // would follow a changed default unnoticed.
        EXPECT_FLOAT_EQ (p.cabinet.micDistance, 0.25f);
        EXPECT_EQ (p.engine.luthierVoicingPreset, 0);
    }
}

TEST (PluginState, AttributesAreReadClampedAndWithTheirRules)
{
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> attributes;
        // Turns the member under test into an int, so that one table can hold switches, numbers
        // and, scaled by 100, the chorus depth.
        std::function<int (const Processor&)> read;
        int expected;
    };
    const auto profile = [] (const Processor& p) { return p.midiProfile.load(); };
    const auto manual = [] (const Processor& p) { return (int) p.midiProfileManual.load(); };
    const auto rc3 = [] (const Processor& p) { return (int) p.cabinet.modelRc3; };
    // The rows show the limits a value is held to, such as 0 to 7 for the profile, 36 to 84 for
    // the split point, 0 to 11 for a preset key and 0 to 23 for the program. Profile 0 is not
    // manual even when the flag says so. Two settings depend on another attribute while their own
    // is missing: voicing preset 3 brings factoryTolerance back off, and the tribute mode turns
    // the RC-3 switch on. Their own attribute wins when present.
    const Case cases[] = {
        { { { "midiProfile", "3" } }, manual, 1 },  // a profile saved without the flag was chosen by hand
        { { { "midiProfile", "3" }, { "midiProfileManual", "0" } }, manual, 0 },
        { { { "midiProfile", "0" }, { "midiProfileManual", "1" } }, manual, 0 },
        { { { "midiProfile", "12" } }, profile, 7 },
        { { { "midiProfile", "-4" } }, profile, 0 },
        { { { "splitPointMidiNote", "20" } }, [] (const Processor& p) { return p.splitPointMidiNote.load(); }, 36 },
        { { { "splitPointMidiNote", "100" } }, [] (const Processor& p) { return p.splitPointMidiNote.load(); }, 84 },
        { { { "octaveShift", "9" } }, [] (const Processor& p) { return p.octaveShift.load(); }, 3 },
        { { { "upperPresetKey", "15" } }, [] (const Processor& p) { return p.upperPresetKey.load(); }, 11 },
        { { { "lowerPresetKey", "-1" } }, [] (const Processor& p) { return p.lowerPresetKey.load(); }, 0 },
        { { { "currentProgram", "40" } }, [] (const Processor& p) { return p.currentProgram.load(); }, 23 },
        { { { "currentProgram", "-1" } }, [] (const Processor& p) { return p.currentProgram.load(); }, 0 },
        { { { "rotaryMicModel", "5" } }, [] (const Processor& p) { return p.cabinet.micModel.load(); }, 2 },
        { { { "preampTubeAgeMode", "7" } }, [] (const Processor& p) { return p.preampTubeAgeMode.load(); }, 2 },
        { { { "rotaryPulley", "9" } }, [] (const Processor& p) { return (int) raw (p, "rotaryPulley"); }, 2 },
        { { { "consoleOutputMode", "-3" } }, [] (const Processor& p) { return (int) raw (p, "consoleOutputMode"); }, 0 },
        { { { "luthierVoicingPreset", "9" } }, [] (const Processor& p) { return p.engine.luthierVoicingPreset.load(); }, 4 },
        { { { "luthierVoicingPreset", "3" } }, [] (const Processor& p) { return (int) p.engine.factoryTolerance; }, 0 },
        { { { "luthierVoicingPreset", "3" }, { "factoryTolerance", "1" } }, [] (const Processor& p) { return (int) p.engine.factoryTolerance; }, 1 },
        { { { "uB_4", "12" } }, [] (const Processor& p) { return p.presetSteps.get (PresetDrawbarSets::upperB, 4); }, 8 },
        { { { "chorusMixDepth", "2.5" } }, [] (const Processor& p) { return (int) std::lround (100.0f * p.chorusMixDepth.load()); }, 100 },
        { { { "kestroBassEqDb", "-20" } }, [] (const Processor& p) { return (int) p.kestroBassEqDb.load(); }, -6 },
        { { { "kestroTributeMode", "1" } }, rc3, 1 },
        { { { "kestroTributeMode", "1" }, { "kestroRc3RotaryMode", "0" } }, rc3, 0 },
        { { { "kestroTributeMode", "0" }, { "kestroRc3RotaryMode", "1" } }, rc3, 1 },
    };

    for (const auto& c : cases)
    {
        juce::XmlElement document ("Quorvane91Parameters");
        juce::String trace;
        for (const auto& [name, value] : c.attributes)
        {
            document.setAttribute (name, value);
            trace << name << "=" << value << " ";
        }
        SCOPED_TRACE (trace.toStdString());
        Processor p;
        load (p, blobOf (document));
        EXPECT_EQ (c.read (p), c.expected);
    }
}

TEST (PluginState, BlobsThatAreNotThisOrgansStateChangeNothing)
{
    Processor source;
    setEverythingAwayFromDefaults (source);
    const auto valid = save (source);
    // Large enough for the fractions below to cut at different depths. At 2000 bytes, 0.001 and
    // 0.003 would leave 2 and 6 bytes, less than the eight-byte header, while 0.01 would leave 20
    // and with them the start of the text.
    ASSERT_GT (valid.getSize(), 2000u);

    std::vector<std::pair<std::string, juce::MemoryBlock>> cases;
    cases.emplace_back ("empty", juce::MemoryBlock());
    cases.emplace_back ("three bytes", juce::MemoryBlock ("abc", 3));
    juce::MemoryBlock garbage (512);
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    juce::Random random (91);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) random.nextInt (256);
    cases.emplace_back ("random bytes", garbage);
    const juce::String plainText ("<?xml version=\"1.0\"?><Quorvane91Parameters midiProfile=\"5\"/>");
    cases.emplace_back ("XML text without the state wrapping", juce::MemoryBlock (plainText.toRawUTF8(), plainText.getNumBytesAsUTF8()));
    juce::XmlElement other ("SomeOtherPlugin");
    other.setAttribute ("midiProfile", 5);
    cases.emplace_back ("another plug-in's state", blobOf (other));
    auto wrongWrapping = valid;
    wrongWrapping[0] = (char) (wrongWrapping[0] ^ 0x55);
    cases.emplace_back ("damaged wrapping", wrongWrapping);
    for (double fraction : { 0.001, 0.003, 0.01, 0.25, 0.5, 0.9, 0.98 })
    {
        const auto length = (size_t) ((double) valid.getSize() * fraction);
        cases.emplace_back ("truncated to " + std::to_string (length) + " bytes", juce::MemoryBlock (valid.getData(), length));
    }

    for (const auto& [name, blob] : cases)
    {
        SCOPED_TRACE (name);
        Processor p;
        p.setParamSteppedRT ("drawbar16", 2.0f);
        p.setSplitEnabled (true);
        // Cleared after the split change, so that a true further down can come from load alone.
        p.resetNotesPending = false;
        const auto before = save (p);

        load (p, blob);

        EXPECT_EQ (save (p), before);
        EXPECT_EQ (p.motor.motorCommand.load(), 0);
        EXPECT_FALSE (p.resetNotesPending.load());
    }

    Processor p;
    const auto before = save (p);
    // Goes to the processor directly, since a MemoryBlock cannot express a null pointer with a
    // size above zero.
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (save (p), before);
}

// A state blob around any text, wrapped as the framework wraps its XML.
juce::MemoryBlock wrappedText (const std::string& text)
{
    // The layout is four bytes of marker, four bytes of length, the text and a closing zero. The
    // length leaves out the zero, so a blob is nine bytes longer than its text.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Damage and attack that would crash or corrupt the organ inside the framework's parsers: each is refused
// before parsing, with a message, and changes nothing.
TEST (PluginState, DamagedOrHostileStatesAreRefusedWithAMessage)
{
    Processor source;
    setEverythingAwayFromDefaults (source);
    const auto valid = save (source);

    // One flipped bit turns the first comma of the trim list into a lone UTF-8 continuation byte.
    auto flipped = valid;
    // Skips the eight bytes before the text and drops the closing zero, so a position found in
    // this string is the blob position less 8.
    const std::string validText (static_cast<const char*> (valid.getData()) + 8, valid.getSize() - 9);
    const auto list = validText.find ("wheelLevelTrimsDb=\"");
    ASSERT_NE (list, std::string::npos);
    const auto comma = validText.find (',', list);
    // A comma is 0x2C; with the top bit set it becomes 0xAC, binary 10101100, which in UTF-8 may
    // only follow a lead byte.
    flipped[8 + comma] = (char) (flipped[8 + comma] ^ 0x80);

    // Each element is closed again, so the text is well formed and its depth is the reason for
    // refusing it.
    constexpr int kDeep = 60000;
    std::string deep = "<Quorvane91Parameters>";
    for (int i = 0; i < kDeep; ++i)
        deep += "<a>";
    for (int i = 0; i < kDeep; ++i)
        deep += "</a>";
    deep += "</Quorvane91Parameters>";

    const std::string huge = "<Quorvane91Parameters midiProfile=\"1\" pad=\"" + std::string (2 << 20, 'x') + "\"/>";
    const std::string longExponent = "<Quorvane91Parameters><PARAM id=\"drawbar8\" value=\"1e99999999999\"/></Quorvane91Parameters>";
    const std::string longInteger = "<Quorvane91Parameters midiProfile=\"99999999999999999999\" octaveShift=\"-99999999999\"/>";

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
        // Part of the message is enough. It names the cause, so the test fails if a different
        // check refused the state.
        const char* expectedMessage;
    };
    const Case cases[] {
        { "a comma flipped into a UTF-8 continuation byte", flipped, "not valid UTF-8" },
        { "elements nested 60,000 deep", wrappedText (deep), "nests elements more than 4 deep" },
        { "two megabytes of text", wrappedText (huge), "more than any Quorvane 91 state" },
        { "an exponent of eleven digits", wrappedText (longExponent), "exponent is too long" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Processor p;
        p.setParamSteppedRT ("drawbar16", 2.0f);
        const auto before = save (p);

        load (p, c.blob);

        EXPECT_EQ (save (p), before);
        EXPECT_TRUE (p.lastStateRestoreFault.contains (c.expectedMessage)) << p.lastStateRestoreFault;
    }

    // Integers too long for the framework's reader saturate and clamp like any other out-of-range value.
    Processor p;
    load (p, wrappedText (longInteger));
    EXPECT_TRUE (p.lastStateRestoreFault.isEmpty()) << p.lastStateRestoreFault;
    // The two numbers overflow in opposite directions and have to end at opposite limits, so the
    // sign must survive the saturation.
    EXPECT_EQ (p.midiProfile.load(), kNumMidiProfiles - 1);
    EXPECT_EQ (p.octaveShift.load(), NoteRouting::kMinOctaveShift);

    load (p, valid);
    EXPECT_TRUE (p.lastStateRestoreFault.isEmpty()) << "a good state clears the message";
}

TEST (PluginState, NonFiniteNumbersAreNeverApplied)
{
    Processor source;
    setEverythingAwayFromDefaults (source);
    auto xml = savedXml (source);

    // The first letter picks the value: drive gets inf, the other two nan. The attribute loop
    // below does the same with k for -inf, so the three non-finite forms are mixed over both
    // places a setting can be stored.
    for (const char* id : { "masterGain", "drive", "masterTune" })
        xml->getChildByAttribute ("id", id)->setAttribute ("value", id[0] == 'd' ? "inf" : "nan");
    for (const char* name : { "rotaryMicDistance", "chorusMixDepth", "kestroBassEqDb", "kestroTrebleEqDb",
                              "kestroDirectDiBlend", "rotaryRoomAmount", "preampTone" })
        xml->setAttribute (name, name[0] == 'k' ? "-inf" : "nan");
    juce::StringArray trims;
    trims.addTokens (xml->getStringAttribute ("wheelLevelTrimsDb"), ",", "");
    // Two entries in the middle are spoilt while their neighbours keep their numbers, to show that
    // a bad entry neither shifts the list nor voids the rest of it.
    trims.set (5, "nan");
    trims.set (6, "inf");
    xml->setAttribute ("wheelLevelTrimsDb", trims.joinIntoString (","));
    xml->setAttribute ("wheelH2Scales", "nan,-inf,2");

    Processor defaults;
    Processor p;
    load (p, blobOf (*xml));

    // Back at the default and not at the source's value, as the document holds no other number for
    // these three.
    for (const char* id : { "masterGain", "drive", "masterTune" })
        EXPECT_EQ (raw (p, id), raw (defaults, id)) << id;
    for (const char* id : { "rotaryRoomAmount", "preampTone" })  // from the parameter tree, the attribute refused
        EXPECT_FLOAT_EQ (raw (p, id), raw (source, id)) << id;
    EXPECT_FLOAT_EQ (p.cabinet.micDistance, 0.25f);
    EXPECT_FLOAT_EQ (p.chorusMixDepth, 0.5f);
    EXPECT_FLOAT_EQ (p.vibrato.chorusMix, 0.5f);
    EXPECT_EQ (p.kestroBassEqDb.load(), 0.0f);
    EXPECT_EQ (p.kestroTrebleEqDb.load(), 0.0f);
    EXPECT_EQ (p.kestroDirectDiBlend.load(), 0.0f);

    for (int k : { 5, 6 })
        EXPECT_EQ (p.engine.getWheelUserTrimDb (k), defaults.engine.getWheelUserTrimDb (k)) << "wheel " << k + 1;
    EXPECT_EQ (p.engine.getWheelUserTrimDb (7), source.engine.getWheelUserTrimDb (7));
    EXPECT_EQ (p.engine.getWheelUserH2Scale (0), defaults.engine.getWheelUserH2Scale (0));
    EXPECT_EQ (p.engine.getWheelUserH2Scale (1), defaults.engine.getWheelUserH2Scale (1));
    EXPECT_FLOAT_EQ (p.engine.getWheelUserH2Scale (2), 2.0f);

    // A last sweep over all parameters and wheels finds a non-finite number that came in by a
    // route not checked above. For the trims it reads the gain the engine holds, not the dB
    // figure.
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_TRUE (std::isfinite (raw (p, i))) << ParameterSet::kTable[(size_t) i].id;
    for (int k = 0; k < kNumWheels; ++k)
        EXPECT_TRUE (std::isfinite (p.engine.wheelUserTrimGain[(size_t) k]) && std::isfinite (p.engine.getWheelUserH2Scale (k))
                     && std::isfinite (p.engine.getWheelUserH3Scale (k))) << "wheel " << k + 1;
}

TEST (PluginState, WheelListsSetTheWheelsTheyNameAndLeaveTheRestAtPresetZero)
{
    Processor defaults;
    const auto repeated = [] (const char* value, int count) {
        juce::StringArray values;
        for (int i = 0; i < count; ++i)
            values.add (value);
        return values.joinIntoString (",");
    };

    struct Case { const char* name; const char* attribute; juce::String list; std::vector<float> expected; };
    // A list may be shorter or longer than the row of wheels: 12 trims set 12 wheels, while 100
    // fill them all and the surplus is dropped. A token such as abc still takes up a place, so the
    // 1.50 behind it belongs to the second wheel.
    const Case cases[] = {
        { "twelve trims", "wheelLevelTrimsDb", repeated ("-3.25", 12), std::vector<float> (12, -3.25f) },
        { "more trims than wheels", "wheelLevelTrimsDb", repeated ("2.00", 100), std::vector<float> ((size_t) kNumWheels, 2.0f) },
        { "a token that is no number reads as 0", "wheelLevelTrimsDb", "abc,1.50", { 0.0f, 1.5f } },
        { "three second-harmonic scales", "wheelH2Scales", "2,2.5,3", { 2.0f, 2.5f, 3.0f } },
        { "two third-harmonic scales", "wheelH3Scales", "0.125,4", { 0.125f, 4.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Processor p;
        // With 3.5 in all the scales beforehand, a wheel the list does not reach can show the
        // default only if load resets it.
        for (int k = 0; k < kNumWheels; ++k)
            p.engine.setWheelUserHarmonicScales (k, 3.5f, 3.5f);
        juce::XmlElement document ("Quorvane91Parameters");
        document.setAttribute (c.attribute, c.list);
        load (p, blobOf (document));

        const juce::String attribute (c.attribute);
        const auto value = [&] (const Processor& q, int k) {
            return attribute == "wheelLevelTrimsDb" ? q.engine.getWheelUserTrimDb (k)
                 : attribute == "wheelH2Scales"     ? q.engine.getWheelUserH2Scale (k)
                                                    : q.engine.getWheelUserH3Scale (k);
        };
        for (int k = 0; k < kNumWheels; ++k)
        {
            const float expected = (size_t) k < c.expected.size() ? c.expected[(size_t) k] : value (defaults, k);
            EXPECT_FLOAT_EQ (value (p, k), expected) << "wheel " << k + 1;
        }
        // The lists not in the document stay at preset 0 for every wheel.
        for (int k = 0; k < kNumWheels; ++k)
            if (attribute != "wheelH2Scales")
            {
                // Left out for the case whose own list sets these scales, since its wheels are
                // compared above.
                EXPECT_FLOAT_EQ (p.engine.getWheelUserH2Scale (k), defaults.engine.getWheelUserH2Scale (k));
            }
    }
}

TEST (PluginState, SplitAndOctaveChangesReleaseHeldNotes)
{
    struct Case { const char* name; const char* attribute; int value; bool expectReset; };
    // Settings missing from the document go to their defaults, which a new processor already has,
    // so the named one is the only possible change. The first row repeats the default split point
    // of 60 and must not cut off held notes.
    const Case cases[] = {
        { "the same settings", "splitPointMidiNote", 60, false },
        { "split on", "splitEnabled", 1, true },
        { "another split point", "splitPointMidiNote", 61, true },
        { "split lower octave up", "splitLowerOctaveUp", 1, true },
        { "octave shift", "octaveShift", -1, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Processor p;
        p.resetNotesPending = false;
        juce::XmlElement document ("Quorvane91Parameters");
        document.setAttribute (c.attribute, c.value);
        load (p, blobOf (document));
        EXPECT_EQ (p.resetNotesPending.load(), c.expectReset);
    }
}

TEST (PluginState, LearnMappingsAreReplacedNotMerged)
{
    Processor p;
    // Leaves two things a restore has to clear: a mapping the document does not name and a learn
    // request still waiting for a controller.
    p.setLearnedCC ("drawbar4", 30, 0);
    p.startMidiLearnForParam ("reverbMix");

    juce::XmlElement document ("Quorvane91Parameters");
    document.setAttribute ("learnCC_drawbar8", 21);
    document.setAttribute ("learnCh_drawbar8", 3);
    document.setAttribute ("learnCC_percSoft", 22);   // no toggle entry: momentary
    document.setAttribute ("learnCC_percFast", 23);
    document.setAttribute ("learnCh_percFast", 40);   // no such channel: any channel
    document.setAttribute ("learnCC_drive", 500);     // no such controller: not mapped
    document.setAttribute ("learnCC_leakage", -1);
    load (p, blobOf (document));

    const auto at = [] (const char* id) { return MidiLearnTable::indexOf (id); };
    EXPECT_EQ (p.midiLearn.learnPendingIndex.load(), -1);
    EXPECT_EQ (p.midiLearn.mapping (at ("drawbar4")).controller, MidiLearnTable::kUnmapped);
    EXPECT_EQ (p.midiLearn.mapping (at ("drawbar8")).controller, 21);
    EXPECT_EQ (p.midiLearn.mapping (at ("drawbar8")).channel, 3);
    EXPECT_EQ (p.midiLearn.mapping (at ("percSoft")).controller, 22);
    EXPECT_FALSE (p.midiLearn.mapping (at ("percSoft")).toggle);
    EXPECT_EQ (p.midiLearn.mapping (at ("percFast")).channel, MidiLearnTable::kAnyChannel);
    EXPECT_EQ (p.midiLearn.mapping (at ("drive")).controller, MidiLearnTable::kUnmapped);
    EXPECT_EQ (p.midiLearn.mapping (at ("leakage")).controller, MidiLearnTable::kUnmapped);
    // Unmapped switches are back in toggle mode, as on a new processor.
    EXPECT_TRUE (p.midiLearn.mapping (at ("reverbEnabled")).toggle);
}

// The console kept for switching the tribute mode off belongs to the settings a restore replaces.
TEST (PluginState, RestoreForgetsTheConsoleKeptByTheTributeMode)
{
    Processor source;
    source.setParamSteppedRT ("drawbar8", 3.0f);
    source.setKestroTributeMode (true, false);
    const auto blob = save (source);

    Processor p;
    p.setParamSteppedRT ("drawbar8", 8.0f);
    // Drawbar8 stands at 8 when the mode keeps the console. If that copy outlived the load,
    // switching the mode off below would bring the 8 back over the restored 3.
    p.setKestroTributeMode (true, true);
    load (p, blob);
    EXPECT_TRUE (p.kestroTributeMode.load());
    p.setKestroTributeMode (false, true);

    EXPECT_FLOAT_EQ (raw (p, "drawbar8"), 3.0f);
}

TEST (PluginState, HostedRestoreForcesTheSavedMotorStateFromTheFirstBlock)
{
    for (const bool savedRunning : { true, false })
    {
        SCOPED_TRACE (savedRunning ? "saved running" : "saved stopped");
        Processor source;
        source.motor.motorRunEnabled = savedRunning;
        const auto blob = save (source);

        qrvtest::ProcessorHarness harness;
        auto& p = harness.processor();
        p.motor.motorRunEnabled = ! savedRunning;
        // Puts the motor in the opposite state; the block rendered next lets the audio thread take
        // the request.
        p.motor.requestForcedState (! savedRunning);
        harness.render (harness.blockSize());
        // Had the motor not reached the opposite state, the checks after the load could pass
        // without a restore doing anything.
        ASSERT_EQ (p.motor.motorSpeed.load(), savedRunning ? 0.0f : 1.0f);

        load (p, blob);
        const float level = savedRunning ? 1.0f : 0.0f;
        EXPECT_EQ (p.motor.motorRunEnabled.load(), savedRunning);
        // The motor's own speed jumps to the saved level within load, before a block has run and
        // without a run-up.
        EXPECT_EQ (p.motor.motorSpeed.load(), level);
        EXPECT_EQ (p.motor.motorLocked.load(), savedRunning);

        // The audio thread alone sets the shaft speed of the generator and the scanner, at its next block.
        harness.render (harness.blockSize());
        EXPECT_EQ (p.engine.motorSpeedRatio, level);
        EXPECT_EQ (p.vibrato.motorSpeedRatio, level);
        // The block must not start a run-up or run-down either: the speed and the run level still
        // stand at the saved level after it.
        EXPECT_EQ (p.motor.motorSpeed.load(), level);
        EXPECT_EQ (p.motor.motorRunLevel.load(), level);
        EXPECT_EQ (p.motor.motorLocked.load(), savedRunning);
    }
}

TEST (PluginState, StandaloneStopsTheMotorAtTheFirstRestoreOnly)
{
    // Saved as a hosted organ with the motor running, before the scope below takes effect, so a
    // motor that stops later was not stopped by the document.
    Processor hosted;
    ASSERT_TRUE (hosted.motor.motorRunEnabled.load());
    const auto savedRunning = save (hosted);

    const StandaloneScope standalone;
    Processor p;
    // Sets the motor running before each of the two restores. The command is cleared last, so that
    // one seen afterwards was issued by load.
    const auto startMotor = [&p] {
        p.motor.motorStartHeld = true;
        p.motor.motorRunEnabled = true;
        p.motor.requestForcedState (true);
        p.motor.motorCommand = 0;  // as if a block had taken it
    };
    startMotor();

    // A refused state must not use up the first restore, or the good one after it would leave the
    // motor running.
    load (p, juce::MemoryBlock ("garbage", 7));
    EXPECT_FALSE (p.motorStateRestored) << "a refused state is no restore";

    load (p, savedRunning);
    EXPECT_TRUE (p.motorStateRestored);
    EXPECT_FALSE (p.motor.motorStartHeld.load());
    EXPECT_FALSE (p.motor.motorRunEnabled.load());
    // A command waits for the next block, yet the speed ratios of the engine and the scanner must
    // be at zero already, although no block has run.
    EXPECT_EQ (p.motor.motorCommand.load(), 1);
    EXPECT_EQ (p.motor.motorSpeed.load(), 0.0f);
    EXPECT_EQ (p.motor.motorRunLevel.load(), 0.0f);
    EXPECT_EQ (p.engine.motorSpeedRatio, 0.0f);
    EXPECT_EQ (p.vibrato.motorSpeedRatio, 0.0f);

    startMotor();
    // From the second restore on, the motor stays as the player has it: still running, at full
    // speed and with no command waiting.
    load (p, savedRunning);
    EXPECT_TRUE (p.motor.motorStartHeld.load());
    EXPECT_TRUE (p.motor.motorRunEnabled.load());
    EXPECT_EQ (p.motor.motorCommand.load(), 0);
    EXPECT_EQ (p.motor.motorSpeed.load(), 1.0f);
}

TEST (PluginState, CalibrationFilesSaveAndLoadThroughTheProcessor)
{
    Processor source;
    // Multiples of 0.125 have an exact binary form, so no rounding happens before the file is
    // written.
    for (int k = 0; k < kNumWheels; ++k)
        source.engine.setWheelUserTrimDb (k, -6.0f + 0.125f * (float) k);

    // TemporaryFile picks an unused name and deletes the file when the test ends, also after a
    // failed ASSERT.
    const juce::TemporaryFile file (".qrvcal");
    ASSERT_TRUE (source.saveWheelCalibrationToFile (file.getFile()));

    Processor p;
    juce::String message;
    EXPECT_TRUE (p.loadWheelCalibrationFromFile (file.getFile(), message));
    EXPECT_TRUE (message.isNotEmpty());
    for (int k = 0; k < kNumWheels; ++k)
        EXPECT_FLOAT_EQ (p.engine.getWheelUserTrimDb (k), source.engine.getWheelUserTrimDb (k)) << "wheel " << k + 1;

    // Success leaves a message too. Without clearing it, the old text would pass for the error
    // message expected next.
    message.clear();
    EXPECT_FALSE (p.loadWheelCalibrationFromFile (file.getFile().getSiblingFile ("no-such-file.qrvcal"), message));
    EXPECT_TRUE (message.isNotEmpty());
}

// The program is kept as a number only: its registration comes with the parameters, edited or not.
// A document saved before the program was kept leaves the current one as it is.
TEST (PluginState, TheCurrentProgramComesBackWithoutLoadingIt)
{
    Processor source;
    source.setCurrentProgram (14);
    // Comes after the program is chosen, so the registration is an edited one. A load that
    // selected program 14 instead of noting its number would put that program's own drawbars over
    // the 3.
    source.setParamSteppedRT ("drawbar16", 3.0f);
    const auto blob = save (source);
    EXPECT_EQ (savedXml (source)->getIntAttribute ("currentProgram", -1), 14);

    Processor p;
    p.setCurrentProgram (2);
    load (p, blob);
    EXPECT_EQ (p.getCurrentProgram(), 14);
    EXPECT_FLOAT_EQ (raw (p, "drawbar16"), 3.0f);

    juce::MemoryBlock version3;
    ASSERT_TRUE (juce::File (QRV_TEST_DATA_DIR).getChildFile ("SavedStateVersion3.bin").loadFileAsData (version3));
    Processor defaults;
    // Neither document holds a program number. Other missing settings go to their defaults, but
    // the program is the exception and stays at the 5 chosen before the load.
    for (const auto& older : { version3, blobOf (*parametersOnly (defaults)) })
    {
        Processor q;
        q.setCurrentProgram (5);
        load (q, older);
        EXPECT_TRUE (q.lastStateRestoreFault.isEmpty()) << q.lastStateRestoreFault;
        EXPECT_EQ (q.getCurrentProgram(), 5);
    }
}

// A state document saved by the organ at state version 3, as a host keeps it (the bytes the organ gave),
// made once from setEverythingAwayFromDefaults. Hosts keep such documents in their projects for years:
// every later change of the state format must go on loading this file as it stands, never regenerate it.
// A setting added after it was saved is not in it, and comes back at its default.
TEST (PluginState, AStateSavedByAnEarlierVersionStillLoads)
{
    const auto file = juce::File (QRV_TEST_DATA_DIR).getChildFile ("SavedStateVersion3.bin");
    juce::MemoryBlock blob;
    // Without the file the blob would be empty and refused, and the comparisons below would fail
    // without telling why; the path is printed instead.
    ASSERT_TRUE (file.loadFileAsData (blob)) << file.getFullPathName();

    Processor saved;
    // The stored document was made from the settings of this function. Changing a value there
    // without an exception here makes the comparison at the end fail, although the state format is
    // unchanged.
    setEverythingAwayFromDefaults (saved);
    const Processor fresh;
    Processor restored;
    load (restored, blob);
    EXPECT_TRUE (restored.lastStateRestoreFault.isEmpty()) << restored.lastStateRestoreFault;
    // Checks each parameter against a new processor, independently of the expected organ: a value
    // at its default would mean that the stored entry was not applied.
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_NE (raw (restored, i), raw (fresh, i)) << ParameterSet::kTable[(size_t) i].id << " came back at its default";
    expectSameOrgan (capture (saved), capture (restored));
}
