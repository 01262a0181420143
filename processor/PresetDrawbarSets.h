#pragma once

#include <array>
#include <atomic>

#include "processor/ParameterSet.h"
#include "processor/PresetKeyTables.h"

// The four adjustable drawbar sets behind the A# and B preset keys of both manuals. Written by the
// message thread (banks, programs, reset, state) and the audio thread (MIDI drawbar controllers)
// without a lock: every step is a relaxed atomic, so a reader sees whole steps, at worst a mix of
// old and new ones of one set for a block.
class PresetDrawbarSets
{
public:
    enum Set : int
    {
        upperASharp = 0,
        upperB = 1,
        lowerASharp = 2,
        lowerB = 3,
    };
    static constexpr int kNumSets = 4;

    static constexpr DrawbarSteps kDefaultUpperASharp { 8, 8, 8, 8, 8, 8, 8, 8, 8 };
    static constexpr std::array<DrawbarSteps, kNumSets> kFactorySets {
        kDefaultUpperASharp, ParameterSet::kDefaultUpperB, ParameterSet::kDefaultLowerASharp, ParameterSet::kDefaultLowerB
    };

    static constexpr Set aSharpSet (bool lowerManual) noexcept { return lowerManual ? lowerASharp : upperASharp; }
    static constexpr Set bSet (bool lowerManual) noexcept { return lowerManual ? lowerB : upperB; }

    PresetDrawbarSets() noexcept { restoreFactory(); }

    // 0 for a set or drawbar out of range.
    int get (int set, int drawbar) const noexcept;
    // Stores the step clamped to 0..8; a set or drawbar out of range changes nothing.
    void set (int set, int drawbar, int step) noexcept;
    void assign (int set, const DrawbarSteps& steps) noexcept;
    void restoreFactory() noexcept;

private:
    std::array<std::array<std::atomic<int>, qrv::kNumDrawbars>, kNumSets> steps;
};
