/*
 * Gives bounds-checked, clamped access to the stored steps; bulk loads go through the single-step
 * setter, so they get the same clamp.
 */
#include "processor/PresetDrawbarSets.h"

#include <algorithm>

namespace
{
bool inRange (int set, int drawbar) noexcept
{
    return set >= 0 && set < PresetDrawbarSets::kNumSets && drawbar >= 0 && drawbar < qrv::kNumDrawbars;
}
} // namespace

int PresetDrawbarSets::get (int set, int drawbar) const noexcept
{
    return inRange (set, drawbar) ? steps[(size_t) set][(size_t) drawbar].load (std::memory_order_relaxed) : 0;
}

void PresetDrawbarSets::set (int set, int drawbar, int step) noexcept
{
    if (inRange (set, drawbar))
        steps[(size_t) set][(size_t) drawbar].store (std::clamp (step, 0, qrv::kMaxDrawbarStep), std::memory_order_relaxed);
}

void PresetDrawbarSets::assign (int set, const DrawbarSteps& newSteps) noexcept
{
    // The parameter named set hides the member function, hence the explicit this.
    for (int i = 0; i < qrv::kNumDrawbars; ++i)
        this->set (set, i, newSteps[(size_t) i]);
}

// Also run by the constructor, which gives the atomics their first values.
void PresetDrawbarSets::restoreFactory() noexcept
{
    for (int s = 0; s < kNumSets; ++s)
        assign (s, kFactorySets[(size_t) s]);
}
