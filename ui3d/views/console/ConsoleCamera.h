#pragma once

#include "ui3d/core/OrbitInput3D.h"

#include <juce_graphics/juce_graphics.h>

// The console view's orbit camera: where RESET puts it and how far the hand may move it.
namespace qrv::ui3d::ConsoleCamera
{
const OrbitPose3D<juce::Point<float>> kDefaultPose { { -0.07f, 0.23f, 1.0f }, { 0.0f, -0.01f } };

constexpr float kMinYaw = -1.18f, kMaxYaw = 1.18f;
// Never straight down or up: the basis would lose its right vector.
constexpr float kMinPitch = -0.18f, kMaxPitch = 1.08f;
constexpr float kMinZoom = 0.62f, kMaxZoom = 2.65f;
constexpr float kMaxPanX = 1.85f, kMaxPanY = 0.95f;
constexpr OrbitLimits3D kLimits { kMinPitch, kMaxPitch, kMinZoom, kMaxZoom, kMinYaw, kMaxYaw };
constexpr PanLimits3D kPanLimits { -kMaxPanX, kMaxPanX, -kMaxPanY, kMaxPanY };
// An orbit across 0.42 of the width (never fewer than 160 pixels) turns by 1.32 and pitches by 1.12; a pan
// across 0.28 of the zoomed width (never fewer than 140) moves the target by one unit.
constexpr OrbitWidthSpeeds3D kOrbitSpeeds { 0.42f, 160.0f, 1.32f, 1.12f };
constexpr OrbitWidthSpeeds3D kPanSpeeds { 0.28f, 140.0f };

constexpr float kEasingRate = 12.0f;       // per second
constexpr float kWheelZoomBase = 1.16f;    // zoom factor per 1 / 2.4 of a wheel step
constexpr float kWheelZoomExponent = 2.4f;
} // namespace qrv::ui3d::ConsoleCamera
