#pragma once

#include "engine/OrganConstants.h"

#include <array>
#include <cmath>

namespace qrv
{
// Click weight of each busbar contact (16' .. 1'): the low busbars sit on the woody end of the key
// and thump louder than the short upper springs.
constexpr std::array<float, kNumDrawbars> kBusbarWoodyClickWeight { 1.24f, 1.18f, 1.26f, 1.16f, 1.04f, 0.96f, 0.86f, 0.78f, 0.72f };

// High wheels click duller: their tapering resistors and the busbar capacitance roll off the contact spark.
inline float clickBrightness (int wheel) noexcept
{
    if (wheel <= 48) return 1.0f;
    if (wheel <= 74) return 1.0f - 0.006f * (float) (wheel - 48);
    return 0.84f * std::exp (-0.012f * (float) (wheel - 74));
}
} // namespace qrv
