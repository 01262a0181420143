#pragma once

#include <algorithm>
#include <cmath>

// Guards for values that reach the views from outside (records, telemetry, gestures): one that is not a
// finite number must not settle in a smoothed value, a phase or a comparison.
namespace qrv::ui3d
{
inline float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

inline float finiteOrZero (float value) noexcept
{
    return finiteOr (value, 0.0f);
}

// A value within lo..hi; one that is not finite reads as the fallback (brought within lo..hi too).
inline float clampFinite (float value, float lo, float hi, float fallback) noexcept
{
    return std::clamp (finiteOr (value, fallback), lo, hi);
}

inline float clamp01 (float value) noexcept
{
    return std::clamp (value, 0.0f, 1.0f);
}
} // namespace qrv::ui3d
