#include "engine/WheelTables.h"

#include <algorithm>
#include <cmath>

namespace qrv
{
namespace
{
std::array<std::array<double, kNumWheels>, 3> makeHarmonicGains()
{
    std::array<std::array<double, kNumWheels>, 3> g {};
    for (int i = 0; i < kNumWheels; ++i)
    {
        g[0][(size_t) i] = std::pow (10.0, kMeasuredWheelH2Db[(size_t) i] / 20.0);
        g[1][(size_t) i] = std::pow (10.0, kMeasuredWheelH3Db[(size_t) i] / 20.0);
        g[2][(size_t) i] = std::pow (10.0, kMeasuredWheelH5Db[(size_t) i] / 20.0);
    }
    return g;
}

float dbToGain (float dB) noexcept { return std::pow (10.0f, dB / 20.0f); }

// Level curve of the wheel itself, before the measured per-wheel deviation.
float wheelLevelCurve (int i) noexcept
{
    const float mv = kOrlemFactoryTgMvRms[(size_t) i];
    constexpr float pi = 3.14159265358979f;
    if (i < 12)
        return mv / 12.2f * 1.18f;
    if (i < 46)
    {
        // The middle octaves are compressed towards the level of wheel 46, with a bump through the tenor range.
        float s = 1.28f;
        if (i >= 24 && i <= 42) s = 1.32f + 0.16f * std::sin ((float) (i - 24) / 18.0f * pi);
        else if (i > 42) s = 1.32f - 0.035f * (float) (i - 42);
        return std::pow (mv / 4.74f, 0.52f) * s;
    }
    if (i < 65) return dbToGain (1.65f - 1.55f * std::pow ((float) (i - 46) / 19.0f, 0.8f));
    if (i < 79) return dbToGain (0.1f - 4.1f * std::pow ((float) (i - 65) / 14.0f, 0.95f));
    return dbToGain (-4.0f - 0.6f * (float) (i - 79) / 11.0f);
}
} // namespace

const std::array<std::array<double, kNumWheels>, 3> kMeasuredHarmonicGains = makeHarmonicGains();

float factoryWheelBaseLevel (int wheel) noexcept
{
    // 30 % of the measured deviation, limited to 0.65 dB either way.
    const float deviationDb = std::clamp (0.3f * kMeasuredWheelLevelTrimDb[(size_t) wheel], -0.65f, 0.65f);
    return wheelLevelCurve (wheel) * dbToGain (deviationDb);
}
} // namespace qrv
