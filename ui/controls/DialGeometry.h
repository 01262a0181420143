#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// Dial geometry shared by the console knobs. Angles are in radians, 0 straight up and positive
// clockwise, as the engravings of the console read.
namespace DialGeometry
{
// The console knobs turn through 4.7 rad, symmetric about straight up.
constexpr float kKnobTravel = 4.7f;
constexpr float kKnobHalfTravel = 0.5f * kKnobTravel;

// The pointer angle of a knob at position p (0..1).
constexpr float knobAngle (float p) noexcept
{
    return kKnobTravel * p - kKnobHalfTravel;
}

inline juce::Point<float> pointOnDial (juce::Point<float> centre, float radius, float angle) noexcept
{
    return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
}

// A regular octagon around centre whose first vertex lies at firstVertexAngle.
inline juce::Path octagon (juce::Point<float> centre, float radius, float firstVertexAngle)
{
    juce::Path path;
    for (int j = 0; j < 8; ++j)
    {
        const auto vertex = pointOnDial (centre, radius, firstVertexAngle + static_cast<float> (j) * juce::MathConstants<float>::pi / 4.0f);
        if (j == 0)
            path.startNewSubPath (vertex);
        else
            path.lineTo (vertex);
    }
    path.closeSubPath();
    return path;
}

inline juce::Rectangle<float> circleBox (juce::Point<float> centre, float radius) noexcept
{
    return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
}
} // namespace DialGeometry
