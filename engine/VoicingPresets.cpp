#include "engine/VoicingPresets.h"

#include <algorithm>
#include <cmath>

namespace qrv
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

WheelVoicing recappedMylar (int) noexcept { return {}; }

// Wax capacitors: the middle octaves run hot, the top loses level and gains second and third harmonic.
WheelVoicing originalWaxCaps (int i) noexcept
{
    if (i < 12) return {};
    if (i < 44) return { 1.25f, 1.0f, 1.0f };
    return { (float) (-0.11 * (i - 44)), 1.38f, 1.26f };
}

// Drifted generator: a hump over the treble wheels and more harmonic grit everywhere.
WheelVoicing roadWorn (int i) noexcept
{
    if (i >= 44 && i <= 84)
        return { (float) (2.6 * std::sin ((i - 44) / 41.0 * kPi)), 1.68f, 1.52f };
    return { 0.0f, 1.28f, 1.22f };
}

WheelVoicing flatLab (float baseLevel) noexcept
{
    return { (float) (-20.0 * std::log10 (std::max ((double) baseLevel, 0.0001))), 1.0f, 1.0f };
}

WheelVoicing redMylar65 (int i) noexcept
{
    if (i >= 24 && i <= 47) return { (float) (3.0 * std::sin ((i - 24) / 24.0 * kPi)), 1.1f, 1.06f };
    if (i >= 84) return { 1.2f, 1.05f, 1.04f };
    return { 0.0f, 1.08f, 1.05f };
}
} // namespace

WheelVoicing voicingPresetWheel (int preset, int wheel, float baseLevel) noexcept
{
    WheelVoicing v;
    switch (preset)
    {
        case 1: v = originalWaxCaps (wheel); break;
        case 2: v = roadWorn (wheel); break;
        case 3: v = flatLab (baseLevel); break;
        case 4: v = redMylar65 (wheel); break;
        default: v = recappedMylar (wheel); break;
    }
    v.trimDb = std::clamp (v.trimDb, kWheelTrimMinDb, kWheelTrimMaxDb);
    return v;
}
} // namespace qrv
