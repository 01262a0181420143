#pragma once

#include <juce_graphics/juce_graphics.h>

// The half-moon plate with a three-position lever that the rotary half-moon and the console output
// switch share: what a switch shows, its drawing, and the three click zones of its width.
struct LeverSwitchLook
{
    juce::String leftLabel, middleLabel, rightLabel;  // an empty label is not drawn
    int selectedLabel = -1;                            // 0 left, 1 middle, 2 right, -1 none
    juce::Colour selectedColour { 0xffffe2b0 };
    float labelBoxWidth = 40.0f;                       // in units of the scale
    juce::String caption;
    float captionSize = 6.5f;
    float captionBoxWidth = 60.0f;
    juce::Colour captionColour { 0xff94897e };
    juce::Colour plateOutline { 0xff4a3c34 };
    juce::Colour knobOutline { 0xff8a6548 };
    float leverAngle = 0.0f;                           // radians, 0 straight down, negative to the left
};

void paintLeverSwitch (juce::Graphics& g, juce::Rectangle<float> bounds, const LeverSwitchLook& look);

// The zone a press at x falls in: 0 left (below 36 % of the width), 1 middle (36 % to 64 %, both
// ends included), 2 right.
int leverSwitchZone (float x, int width) noexcept;
