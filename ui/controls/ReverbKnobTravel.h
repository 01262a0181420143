#pragma once

#include "processor/PluginProcessor.h"

// Both reverb knobs switch the tank with their travel: below the knob's off point the reverb is off,
// above it the reverb is on at the knob's mix. The switch is written only when it changes, so a drag
// through the upper travel sends mix changes alone.
inline void applyReverbKnobTravel (NewProjectAudioProcessor& processor, bool belowOffPoint, float mix)
{
    const bool on = processor.isReverbEnabled();
    if (belowOffPoint)
    {
        if (on)
            processor.setReverbEnabled (false);
        return;
    }
    if (! on)
        processor.setReverbEnabled (true);
    processor.setReverbMix (mix);
}
