#include "processor/PluginProcessor.h"

// The stages after the preamp, on the slice's part of the output channels (ch1 may be null).
// Until the output modes are routed, the reverb feeds the cabinet as in the rotary-only mode.
void NewProjectAudioProcessor::runOutputStage (float* ch0, float* ch1, int sliceLength, const MotorSliceOutput& motorSlice) noexcept
{
    reverb.processBlock (ch0, ch1, sliceLength);
    cabinet.processBlock (ch0, ch1, sliceLength);

    // With the generator stopped and START released the organ is silent, the reverb's tail included.
    if (motorSlice.runLevel <= 0.0f && ! motorSlice.startHeld)
    {
        juce::FloatVectorOperations::clear (ch0, sliceLength);
        if (ch1 != nullptr)
            juce::FloatVectorOperations::clear (ch1, sliceLength);
    }
}
