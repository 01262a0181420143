#pragma once

#include "ui3d/core/OrbitInput3D.h"

#include <juce_graphics/juce_graphics.h>

// The console view's orbit camera: where RESET puts it and how far the hand may move it.
namespace qrv::ui3d::ConsoleCamera
{
const OrbitPose3D<juce::Point<float>> kDefaultPose { { -0.07f, 0.23f, 1.0f }, { 0.0f, -0.01f } };

// The yaw held within 1.18 either way: the console is never seen from behind.
constexpr OrbitLimits3D kLimits { -0.18f, 1.08f, 0.62f, 2.65f, -1.18f, 1.18f };
constexpr PanLimits3D kPanLimits { -1.85f, 1.85f, -0.95f, 0.95f };
// An orbit across 0.42 of the width (never fewer than 160 pixels) turns by 1.32 and pitches by 1.12; a pan
// across 0.28 of the zoomed width (never fewer than 140) moves the target by one unit.
constexpr OrbitWidthSpeeds3D kOrbitSpeeds { 0.42f, 160.0f, 1.32f, 1.12f };
constexpr OrbitWidthSpeeds3D kPanSpeeds { 0.28f, 140.0f };

constexpr float kEasingRate = 12.0f;       // per second
constexpr float kWheelZoomBase = 1.16f;    // zoom factor per 1 / 2.4 of a wheel step
constexpr float kWheelZoomExponent = 2.4f;
} // namespace qrv::ui3d::ConsoleCamera
