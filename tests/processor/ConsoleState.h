#pragma once

#include "processor/PluginProcessor.h"

#include <array>
#include <string>

// Everything a player sets on the console, as one comparable record: the raw value of every
// parameter, the four preset sets, both preset keys and the tribute console's plain settings.
namespace qrvtest
{
struct ConsoleState
{
    std::array<float, ParameterSet::kNumParameters> raw {};
    std::array<DrawbarSteps, PresetDrawbarSets::kNumSets> sets {};
    int upperPresetKey = 0;
    int lowerPresetKey = 0;
    bool tributeMode = false;
    bool modelRc3 = false;
    float chorusMixDepth = 0.0f;
    float bassEqDb = 0.0f;
    float trebleEqDb = 0.0f;
    float directDiBlend = 0.0f;

    static ConsoleState capture (const NewProjectAudioProcessor& p);
};

// One EXPECT per field that differs, naming the parameter or member.
void expectSameConsole (const ConsoleState& expected, const ConsoleState& actual);

// "005320000" as nine drawbar steps.
DrawbarSteps steps (const char* digits);

// The live drawbars of a manual, raw values rounded.
DrawbarSteps liveDrawbars (const NewProjectAudioProcessor& p, bool lowerManual);

float rawValue (const NewProjectAudioProcessor& p, const char* id);

std::string describe (const DrawbarSteps& s);
} // namespace qrvtest
