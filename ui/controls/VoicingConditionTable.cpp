/*
 * Pairs a voicing condition's engine preset with its parameter row.
 */
#include "ui/controls/VoicingConditionTable.h"

#include "processor/PluginProcessor.h"

void applyVoicingCondition (NewProjectAudioProcessor& processor, int index)
{
    // One clamped row serves both the preset and the table, so index 9 gives row 3 in each.
    const auto row = (size_t) juce::jlimit (0, kNumVoicingConditions - 1, index);
    processor.engine.applyLuthierVoicingPreset ((int) row);

    for (size_t i = 0; i < kVoicingConditionParamIds.size(); ++i)
        if (auto* parameter = processor.apvts.getParameter (kVoicingConditionParamIds[i]))
            processor.setParamNotifyingHost (kVoicingConditionParamIds[i], parameter->convertTo0to1 (kVoicingConditionTable[row][i]));
}
