#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
constexpr int kUpperDrawbarsFirst = ParameterSet::indexOf ("drawbar16");
constexpr int kLowerDrawbarsFirst = ParameterSet::indexOf ("lowerDrawbar16");
constexpr int kPedal16Index = ParameterSet::indexOf ("pedal16");
constexpr int kPedal8Index = ParameterSet::indexOf ("pedal8");
static_assert (kUpperDrawbarsFirst >= 0 && kLowerDrawbarsFirst >= 0 && kPedal16Index >= 0 && kPedal8Index >= 0);

constexpr bool drawbarsAreConsecutive()
{
    for (int i = 0; i < qrv::kNumDrawbars; ++i)
        if (ParameterSet::indexOf (ParameterSet::kDrawbarParamIds[(size_t) i]) != kUpperDrawbarsFirst + i
            || ParameterSet::indexOf (ParameterSet::kLowerDrawbarParamIds[(size_t) i]) != kLowerDrawbarsFirst + i)
            return false;
    return true;
}
static_assert (drawbarsAreConsecutive(), "the drawbar loops below index the raw values by position");

int nearestStep (const std::atomic<float>& raw, int fallback) noexcept
{
    const float value = raw.load (std::memory_order_relaxed);
    return std::isfinite (value) ? (int) std::lround (value) : fallback;
}
} // namespace

void NewProjectAudioProcessor::updateDrawbarsFromParameters() noexcept
{
    for (int i = 0; i < qrv::kNumDrawbars; ++i)
    {
        if (auto* upper = rawParam (kUpperDrawbarsFirst + i))
            engine.setDrawbarStep (i, nearestStep (*upper, 0));
        if (auto* lower = rawParam (kLowerDrawbarsFirst + i))
            engine.setLowerDrawbarStep (i, nearestStep (*lower, 0));
    }

    auto* pedal16 = rawParam (kPedal16Index);
    auto* pedal8 = rawParam (kPedal8Index);
    engine.setPedalDrawbarSteps (pedal16 != nullptr ? nearestStep (*pedal16, 6) : 6,
                                 pedal8 != nullptr ? nearestStep (*pedal8, 4) : 4);
}
