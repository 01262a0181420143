#pragma once

#include <juce_core/juce_core.h>

// What the console's motor switch box shows: the two switches' bats, the RUN lamp lit with its switch,
// and the readout under them. The painting draws it and the refresh timer repaints the box when it
// changes, also when the motor jumps between two still states, as a restored state stops it at once.
struct MotorBoxFace
{
    bool startUp = false, runUp = false;
    juce::String readout;

    bool operator== (const MotorBoxFace& other) const
    {
        return startUp == other.startUp && runUp == other.runUp && readout == other.readout;
    }
    bool operator!= (const MotorBoxFace& other) const { return ! (*this == other); }
};
