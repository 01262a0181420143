/*
 * Checks that parameter values reach the engine, the vibrato scanner, the cabinet and the reverb
 * in the right form. One test writes raw values, calls updateDrawbarsFromParameters by hand and
 * reads the members it fills; it keeps one processor throughout, so later checks build on what
 * earlier pushes left. The other plays the same short phrase twice for each listed parameter, at
 * two different values, and demands an audible difference between the renders.
 */
#include "ProcessorHarness.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using qrvtest::noteOff;
using qrvtest::noteOn;
using qrvtest::ProcessorHarness;

constexpr double kRate = 48000.0;

// Stores straight into the atomic value behind the parameter, past the snapping and clamping that
// a host change goes through. That is how a fraction, a 9 on a drawbar or a NaN can stand there
// when the push reads it. The id must exist, as the pointer is used unchecked.
void setRaw (NewProjectAudioProcessor& p, const char* id, float value)
{
    p.apvts.getRawParameterValue (id)->store (value);
}

// Both channels of a render, one after the other.
std::vector<float> bothChannels (const qrvtest::StereoOutput& out)
{
    std::vector<float> x (out.left);
    x.insert (x.end(), out.right.begin(), out.right.end());
    return x;
}
} // namespace

TEST (ParameterPush, ConvertsClampsAndCombinesOnTheWay)
{
    NewProjectAudioProcessor p;
    auto& engine = p.engine;

    struct ModeCase { float raw; int mode; };
    // Rounding goes to the nearest mode, 2.5 up to 3 and 1.49 down to 1, and the result is held
    // within 0 to 5. The NaN case follows one that left mode 1, so its 5 is not a kept value.
    for (const auto& c : { ModeCase { 7.4f, 5 }, ModeCase { -0.6f, 0 }, ModeCase { 2.5f, 3 }, ModeCase { 1.49f, 1 },
                           ModeCase { std::numeric_limits<float>::quiet_NaN(), 5 } })
    {
        setRaw (p, "vibratoMode", c.raw);
        p.updateDrawbarsFromParameters();
        EXPECT_EQ (p.vibrato.mode, c.mode) << c.raw;
    }

    struct VibratoCase { float upper, lower; bool engineUpper, engineLower, scanner; };
    // A switch counts as on from 0.5, so 0.49 is off and 0.5 is on. The scanner must run as soon
    // as either manual uses it, which makes the last column the OR of the two before it.
    for (const auto& c : { VibratoCase { 0, 0, false, false, false }, VibratoCase { 0, 1, false, true, true },
                           VibratoCase { 1, 0, true, false, true }, VibratoCase { 0.49f, 0.5f, false, true, true } })
    {
        setRaw (p, "vibratoEnabled", c.upper);
        setRaw (p, "vibratoLowerEnabled", c.lower);
        p.updateDrawbarsFromParameters();
        EXPECT_EQ (engine.upperVibratoEnabled, c.engineUpper);
        EXPECT_EQ (engine.lowerVibratoEnabled, c.engineLower);
        EXPECT_EQ (p.vibrato.enabled, c.scanner);
    }

    // Percussion sounds only through the upper manual's B preset key.
    setRaw (p, "percEnabled", 1.0f);
    p.upperPresetKey = 10;
    p.updateDrawbarsFromParameters();
    EXPECT_FALSE (engine.percussionEnabled);
    p.upperPresetKey = 11;
    p.updateDrawbarsFromParameters();
    EXPECT_TRUE (engine.percussionEnabled);

    setRaw (p, "rotarySpread", 0.8f);
    // Mono output overrides the pushed spread and nothing else: the parameter keeps its 0.8, which
    // returns with the first push after mono is switched off.
    p.monoOutputMode = true;
    p.updateDrawbarsFromParameters();
    EXPECT_EQ (p.cabinet.micSpread, 0.0f);
    p.monoOutputMode = false;
    p.updateDrawbarsFromParameters();
    EXPECT_FLOAT_EQ (p.cabinet.micSpread, 0.8f);

    setRaw (p, "masterTune", 445.0f);
    setRaw (p, "warmth", 0.25f);
    setRaw (p, "reverbStationaryAux", 1.0f);
    setRaw (p, "lowerDrawbar4", 3.4f);
    setRaw (p, "pedal16", 9.0f);
    p.chorusMixDepth = 0.3f;
    p.updateDrawbarsFromParameters();
    EXPECT_EQ (engine.tuningRatio, 445.0 / 440.0);
    EXPECT_EQ (engine.warmth, 0.25f);
    EXPECT_TRUE (p.reverb.stationaryAux.load());
    // Drawbar steps are whole numbers from 0 to 8: 3.4 becomes 3 and 9 becomes 8. Index 3 is the
    // 4' drawbar, after 16', 5 1/3' and 8'.
    EXPECT_EQ (engine.lowerRegistrationSteps[3], 3);
    EXPECT_EQ (engine.pedalRegistrationSteps[0], 8);
    EXPECT_EQ (p.vibrato.chorusMix, 0.3f);

    // A value that is not a number leaves the target as it was instead of reaching the sound.
    for (const char* id : { "keyClick", "masterTune", "drawbar8", "rotaryDrive" })
        setRaw (p, id, std::numeric_limits<float>::quiet_NaN());
    p.chorusMixDepth = std::numeric_limits<float>::infinity();
    p.updateDrawbarsFromParameters();
    // Key click, drawbar8 and drive were not set before, so they stay at the defaults that earlier
    // pushes delivered. The tuning stays at 445 Hz, which shows that the last good value is kept
    // and not the default.
    EXPECT_EQ (engine.keyClickLevel, 0.26f);
    EXPECT_EQ (engine.tuningRatio, 445.0 / 440.0);
    EXPECT_EQ (engine.upperRegistrationSteps[2], 8);
    EXPECT_EQ (p.cabinet.ampDrive, 0.16f);
    EXPECT_EQ (p.vibrato.chorusMix, 0.3f);
}

TEST (ParameterPush, EveryPushedParameterChangesTheSound)
{
    // One playing situation in which each parameter is heard: all upper drawbars out, a soft upper key
    // struck and released (click, percussion, release scrub), a lower key and a pedal held, key click
    // and leakage up, through the rotary cabinet and the spring.
    struct Case { const char* id; float a, b; const char* extraId = nullptr; float extraValue = 0.0f; };
    // The extra id names a second parameter that has to be moved before the tested one can be
    // heard, such as percSoft for the soft volume trim.
    const Case cases[] = {
        { "drawbar16", 0, 8 }, { "drawbar5_13", 0, 8 }, { "drawbar8", 0, 8 }, { "drawbar4", 0, 8 },
        { "drawbar2_23", 0, 8 }, { "drawbar2", 0, 8 }, { "drawbar1_35", 0, 8 }, { "drawbar1_13", 0, 8 },
        { "drawbar1", 0, 8, "percEnabled", 0 }, // percussion takes the 1' away
        { "lowerDrawbar16", 0, 8 }, { "lowerDrawbar5_13", 0, 8 }, { "lowerDrawbar8", 0, 8 }, { "lowerDrawbar4", 0, 8 },
        { "lowerDrawbar2_23", 0, 8 }, { "lowerDrawbar2", 0, 8 }, { "lowerDrawbar1_35", 0, 8 },
        { "lowerDrawbar1_13", 0, 8 }, { "lowerDrawbar1", 0, 8 },
        { "pedal16", 0, 8 }, { "pedal8", 0, 8 },
        { "keyClick", 0, 1 }, { "clickColor", 0, 1 }, { "clickScrub", 0, 1 }, { "clickRelease", 0, 1 },
        { "velToClick", 0, 1 },
        { "leakage", 0, 1 }, { "leakTone", 0, 1 }, { "leakFloor", 0, 1 }, { "leakSpread", 0, 1 },
        { "masterTune", 430, 450 }, { "warmth", 0, 1 },
        { "vibratoEnabled", 0, 1 }, { "vibratoLowerEnabled", 0, 1 }, { "pedalDryMod", 0, 1, "vibratoLowerEnabled", 1 },
        { "percEnabled", 0, 1 }, { "percSoft", 0, 1 }, { "percFast", 0, 1 }, { "percThird", 0, 1 },
        { "percNormVol", 0.2f, 1.6f }, { "percSoftVol", 0.1f, 1.2f, "percSoft", 1 }, { "percCutoff", 0.35f, 2 },
        { "percNoDropMod", 0, 1 }, { "percKeep9thMod", 0, 1 },
        { "vibratoMode", 0, 5 }, { "capacitorEra", 0, 3 },
        { "reverbEnabled", 0, 1 }, { "reverbStationaryAux", 0, 1 }, { "reverbMix", 0, 1 }, { "reverbDecay", 0, 1 },
        { "rotaryEnabled", 0, 1 }, { "rotarySpeed", 0, 2 }, { "rotaryDiffuser", 0, 1 }, { "rotaryPulley", 0, 2 },
        { "rotaryModelRc2", 0, 1 }, { "rotaryRoomType", 0, 3 }, { "rotaryPlacement", 0, 2 },
        { "rotaryRoomAmount", 0, 1 }, { "rotaryDrive", 0, 1 }, { "rotarySpread", 0, 1 },
    };

    const auto render = [] (const Case& c, float value) {
        ProcessorHarness h (kRate, 512);
        for (auto* id : NewProjectAudioProcessor::kDrawbarParamIds)
            h.setParameter (id, 8.0f);
        h.setParameter ("keyClick", 1.0f);
        h.setParameter ("leakage", 1.0f);
        if (c.extraId != nullptr)
            h.setParameter (c.extraId, c.extraValue);
        // Set last, because the tested id may be one of those raised above: the keyClick case at 0
        // must win over the 1 given to each render.
        h.setParameter (c.id, value);
        // At 48 kHz the render lasts 12000 frames and the upper key goes up at frame 7200, which
        // leaves 4800 frames for the release sound.
        return bothChannels (h.render ((int) (0.25 * kRate), { noteOn (0, 1, 69, 40), noteOn (0, 2, 48), noteOn (0, 3, 36),
                                                               noteOff ((int) (0.15 * kRate), 1, 69) }));
    };

    for (const auto& c : cases)
    {
        const auto a = render (c, c.a);
        const auto b = render (c, c.b);
        // Subtracting sample by sample also catches changes of phase or timing that leave the
        // level alone. With the louder render at -20 dB, the difference must lie above -80 dB.
        std::vector<float> difference (a.size());
        for (size_t i = 0; i < a.size(); ++i)
            difference[i] = a[i] - b[i];
        // Sixty decibels down is at the edge of what a listener picks out of the organ's own sound.
        EXPECT_GT (qrvtest::rmsDb (difference), std::max (qrvtest::rmsDb (a), qrvtest::rmsDb (b)) - 60.0) << c.id;
    }
}
