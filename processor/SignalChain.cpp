#include "processor/PluginProcessor.h"

// The stages after the preamp, on the slice's part of the output channels (ch1 may be null).
void NewProjectAudioProcessor::runOutputStage (float* ch0, float* ch1, int sliceLength, const MotorSliceOutput& motorSlice) noexcept
{
    // The gate stays open while START is held, so the starter's hum and clicks are heard before RUN.
    const bool gateOpen = motorSlice.runLevel > 0.0f || motorSlice.startHeld;
    outputStage.processSlice (ch0, ch1, sliceLength, reverb, cabinet, kestroDirectDiBlend.load (std::memory_order_relaxed), gateOpen);
}
