/*
 * Takes snapshots of a processor's console and compares them, so a test can capture before and
 * after an action and get a separate failure for each difference. Drawbar registrations are held
 * as arrays of steps and converted to and from digit strings, which keeps expectations and failure
 * messages readable.
 */
#include "ConsoleState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qrvtest
{
ConsoleState ConsoleState::capture (const NewProjectAudioProcessor& p)
{
    // The values are loaded one after another, so the snapshot is consistent only while no other
    // thread changes the console.
    ConsoleState s;
    for (int i = 0; i < ParameterSet::kNumParameters; ++i)
        s.raw[(size_t) i] = p.rawParam (i)->load();
    for (int set = 0; set < PresetDrawbarSets::kNumSets; ++set)
        for (int i = 0; i < qrv::kNumDrawbars; ++i)
            s.sets[(size_t) set][(size_t) i] = p.presetSteps.get (set, i);
    s.upperPresetKey = p.upperPresetKey.load();
    s.lowerPresetKey = p.lowerPresetKey.load();
    s.tributeMode = p.kestroTributeMode.load();
    s.modelRc3 = p.cabinet.modelRc3;
    s.chorusMixDepth = p.chorusMixDepth.load();
    s.bassEqDb = p.kestroBassEqDb.load();
    s.trebleEqDb = p.kestroTrebleEqDb.load();
    s.directDiBlend = p.kestroDirectDiBlend.load();
    return s;
}

void expectSameConsole (const ConsoleState& expected, const ConsoleState& actual)
{
    for (int i = 0; i < ParameterSet::kNumParameters; ++i)
        EXPECT_FLOAT_EQ (expected.raw[(size_t) i], actual.raw[(size_t) i]) << ParameterSet::kTable[(size_t) i].id;
    // Compared as strings, so a failure prints both registrations in the form "005320000".
    for (int set = 0; set < PresetDrawbarSets::kNumSets; ++set)
        EXPECT_EQ (describe (expected.sets[(size_t) set]), describe (actual.sets[(size_t) set])) << "preset set " << set;
    EXPECT_EQ (expected.upperPresetKey, actual.upperPresetKey);
    EXPECT_EQ (expected.lowerPresetKey, actual.lowerPresetKey);
    EXPECT_EQ (expected.tributeMode, actual.tributeMode);
    EXPECT_EQ (expected.modelRc3, actual.modelRc3);
    EXPECT_FLOAT_EQ (expected.chorusMixDepth, actual.chorusMixDepth);
    EXPECT_FLOAT_EQ (expected.bassEqDb, actual.bassEqDb);
    EXPECT_FLOAT_EQ (expected.trebleEqDb, actual.trebleEqDb);
    EXPECT_FLOAT_EQ (expected.directDiBlend, actual.directDiBlend);
}

// Needs at least kNumDrawbars digit characters, as the length is not checked. '5' - '0' gives step
// 5.
DrawbarSteps steps (const char* digits)
{
    DrawbarSteps s {};
    for (int i = 0; i < qrv::kNumDrawbars; ++i)
        s[(size_t) i] = digits[i] - '0';
    return s;
}

DrawbarSteps liveDrawbars (const NewProjectAudioProcessor& p, bool lowerManual)
{
    const auto& ids = lowerManual ? NewProjectAudioProcessor::kLowerDrawbarParamIds : NewProjectAudioProcessor::kDrawbarParamIds;
    DrawbarSteps s {};
    // Rounding matters because a plain cast truncates: a raw 6.9999 would become step 6 and not 7.
    for (int i = 0; i < qrv::kNumDrawbars; ++i)
        s[(size_t) i] = (int) std::lround (rawValue (p, ids[(size_t) i]));
    return s;
}

// The result is in the parameter's own units, such as 430 to 450 for "masterTune", not a
// normalised 0 to 1.
float rawValue (const NewProjectAudioProcessor& p, const char* id)
{
    return p.rawParam (ParameterSet::indexOf (id))->load();
}

// The inverse of steps(). One character per step works for steps 0 to 9 only.
std::string describe (const DrawbarSteps& s)
{
    std::string text;
    for (int step : s)
        text += (char) ('0' + step);
    return text;
}
} // namespace qrvtest
