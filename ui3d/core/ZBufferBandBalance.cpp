#include "ui3d/core/ZBufferBandBalance.h"

#include <algorithm>
#include <cmath>

namespace qrv::ui3d
{
namespace
{
// A new frame's costs weigh as much as all before it: a scene that moves is followed within a few
// frames, and one slow band (the system gave its core away for a moment) does not throw the cut.
constexpr double kNewCostWeight = 0.5;
} // namespace

void ZBufferBandBalance::prepare (int height, int bands) noexcept
{
    if (height == rowCount && bands == bandCount)
        return;
    rowCount = std::max (height, 0);
    bandCount = std::clamp (bands, 1, kMaxZBufferBands);
    learned = false;
    sliceCost.fill (0.0);
    startDelay.fill (0.0);
    frameCost = 0.0;
    cutEvenly();
}

void ZBufferBandBalance::cutEvenly() noexcept
{
    const int rowPairs = (rowCount + 1) / 2;
    for (int band = 0; band < bandCount; ++band)
        starts[(size_t) band] = 2 * (band * rowPairs / bandCount);
    starts[(size_t) bandCount] = rowCount;
}

void ZBufferBandBalance::learn (const std::array<std::int64_t, kMaxZBufferBands>& bandTimes,
                                const std::array<std::int64_t, kMaxZBufferBands>& bandStarts) noexcept
{
    if (bandCount <= 1 || (rowCount + 1) / 2 < bandCount)
        return;
    double total = 0.0;
    for (int band = 0; band < bandCount; ++band)
    {
        if (bandTimes[(size_t) band] <= 0)
            return;
        total += (double) bandTimes[(size_t) band];
    }

    // Each band's time spread evenly over its rows, summed over each slice, as shares of the frame.
    std::array<double, kSlices> costNow {};
    const double sliceRows = (double) rowCount / kSlices;
    for (int band = 0; band < bandCount; ++band)
    {
        const double first = firstRowOf (band), end = firstRowOf (band + 1);
        const double perRow = (double) bandTimes[(size_t) band] / total / (end - first);
        const int firstSlice = std::clamp ((int) (first / sliceRows), 0, kSlices - 1);
        const int lastSlice = std::clamp ((int) std::ceil (end / sliceRows) - 1, firstSlice, kSlices - 1);
        for (int slice = firstSlice; slice <= lastSlice; ++slice)
        {
            const double overlap = std::min (end, (slice + 1) * sliceRows) - std::max (first, slice * sliceRows);
            if (overlap > 0.0)
                costNow[(size_t) slice] += perRow * overlap;
        }
    }
    const auto smoothed = [this] (double before, double now) { return learned ? (1.0 - kNewCostWeight) * before + kNewCostWeight * now : now; };
    for (size_t slice = 0; slice < kSlices; ++slice)
        sliceCost[slice] = smoothed (sliceCost[slice], costNow[slice]);
    for (size_t band = 0; band < (size_t) bandCount; ++band)
        startDelay[band] = smoothed (startDelay[band], (double) std::max (bandStarts[band], std::int64_t { 0 }));
    frameCost = smoothed (frameCost, total);
    learned = true;
    cutByCost();
}

void ZBufferBandBalance::cutByCost() noexcept
{
    double total = 0.0;
    for (const double cost : sliceCost)
        total += cost;
    if (! (total > 0.0))
    {
        cutEvenly();
        return;
    }

    // Each band's part of the frame's time, so that all end together: the bands that begin by the
    // common end share the time and the delays before them; one that would begin later keeps only its
    // row pair.
    std::array<bool, kMaxZBufferBands> ends {};
    std::fill_n (ends.begin(), bandCount, true);
    double end = 0.0;
    for (bool changed = true; changed;)
    {
        double sum = frameCost;
        int count = 0;
        for (size_t band = 0; band < (size_t) bandCount; ++band)
            if (ends[band])
            {
                sum += startDelay[band];
                ++count;
            }
        end = sum / count;
        changed = false;
        for (size_t band = 0; band < (size_t) bandCount; ++band)
            if (ends[band] && startDelay[band] >= end && count > 1)
            {
                ends[band] = false;
                changed = true;
                break;
            }
    }
    std::array<double, kMaxZBufferBands + 1> partsBefore {};
    for (size_t band = 0; band < (size_t) bandCount; ++band)
        partsBefore[band + 1] = partsBefore[band] + (ends[band] ? end - startDelay[band] : 0.0);
    const double parts = partsBefore[(size_t) bandCount];
    const bool allBegunTogether = std::all_of (startDelay.begin(), startDelay.begin() + bandCount, [] (double delay) { return delay == 0.0; });

    const double sliceRows = (double) rowCount / kSlices;
    const int rowPairs = (rowCount + 1) / 2;
    starts[0] = 0;
    int slice = 0;
    double before = 0.0;  // the cost of the slices before `slice`
    for (int band = 1; band < bandCount; ++band)
    {
        const double share = allBegunTogether || ! (parts > 0.0) ? total * band / bandCount : total * partsBefore[(size_t) band] / parts;
        while (slice < kSlices - 1 && before + sliceCost[(size_t) slice] < share)
            before += sliceCost[(size_t) slice++];
        const double cost = sliceCost[(size_t) slice];
        const double within = cost > 0.0 ? std::clamp ((share - before) / cost, 0.0, 1.0) : 0.0;
        const int row = 2 * (int) std::lround ((slice + within) * sliceRows / 2.0);
        // Every band keeps a row pair, those after it included.
        starts[(size_t) band] = std::clamp (row, starts[(size_t) band - 1] + 2, 2 * (rowPairs - (bandCount - band)));
    }
    starts[(size_t) bandCount] = rowCount;
}
} // namespace qrv::ui3d
