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
// Halvings of the search for the bands' common end: finer than a row.
constexpr int kEndSearchSteps = 12;
} // namespace

void ZBufferBandBalance::prepare (int height, int bands) noexcept
{
    if (height == rowCount && bands == bandCount)
        return;
    rowCount = std::max (height, 0);
    bandCount = std::clamp (bands, 1, kMaxZBufferBands);
    learned = false;
    sliceCost.fill (0.0);
    sliceAfterClose.fill (0.0);
    startDelay.fill (0.0);
    frameCost = 0.0;
    closeDelay = 0.0;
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
                                const std::array<std::int64_t, kMaxZBufferBands>& bandStarts,
                                const std::array<std::int64_t, kMaxZBufferBands>& afterClose, std::int64_t closedAt) noexcept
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

    // Each band's time spread evenly over its rows, summed over each slice, as shares of the frame; and
    // likewise the part that followed the close.
    std::array<double, kSlices> costNow {}, afterNow {};
    const double sliceRows = (double) rowCount / kSlices;
    for (int band = 0; band < bandCount; ++band)
    {
        const double first = firstRowOf (band), end = firstRowOf (band + 1);
        const double time = (double) bandTimes[(size_t) band];
        const double perRow = time / total / (end - first);
        const double afterShare = std::clamp ((double) afterClose[(size_t) band] / time, 0.0, 1.0);
        const int firstSlice = std::clamp ((int) (first / sliceRows), 0, kSlices - 1);
        const int lastSlice = std::clamp ((int) std::ceil (end / sliceRows) - 1, firstSlice, kSlices - 1);
        for (int slice = firstSlice; slice <= lastSlice; ++slice)
        {
            const double overlap = std::min (end, (slice + 1) * sliceRows) - std::max (first, slice * sliceRows);
            if (overlap > 0.0)
            {
                costNow[(size_t) slice] += perRow * overlap;
                afterNow[(size_t) slice] += perRow * overlap * afterShare;
            }
        }
    }
    const auto smoothed = [this] (double before, double now) { return learned ? (1.0 - kNewCostWeight) * before + kNewCostWeight * now : now; };
    for (size_t slice = 0; slice < kSlices; ++slice)
    {
        sliceCost[slice] = smoothed (sliceCost[slice], costNow[slice]);
        sliceAfterClose[slice] = smoothed (sliceAfterClose[slice], afterNow[slice]);
    }
    for (size_t band = 0; band < (size_t) bandCount; ++band)
        startDelay[band] = smoothed (startDelay[band], (double) std::max (bandStarts[band], std::int64_t { 0 }));
    frameCost = smoothed (frameCost, total);
    closeDelay = smoothed (closeDelay, (double) std::max (closedAt, std::int64_t { 0 }));
    learned = true;
    cutByCost();
}

// Whether every band can end by `end`, each taking in turn as much of the frame as it can: a band
// ends when the later of its start plus the work that may come before the close, and the close, is
// followed by the rest. Where each band starts goes into cuts.
bool ZBufferBandBalance::bandsEndBy (double end, const SliceWork& work, Cuts& cuts) const noexcept
{
    // The work of the frame down to a position in slices.
    const auto workTo = [] (const SliceSums& sums, double position) {
        const int slice = std::clamp ((int) position, 0, kSlices - 1);
        return sums[(size_t) slice] + (position - slice) * (sums[(size_t) slice + 1] - sums[(size_t) slice]);
    };
    double position = 0.0;
    cuts[0] = 0.0;
    for (int band = 0; band < bandCount; ++band)
    {
        const double begin = startDelay[(size_t) band];
        const double earlyFrom = workTo (work.early, position), afterFrom = workTo (work.afterClose, position);
        // A band that takes the frame down to `to` ends by `end`; one with no work has no end.
        const auto endsByTo = [&] (double to) {
            const double early = workTo (work.early, to) - earlyFrom, after = workTo (work.afterClose, to) - afterFrom;
            return ! (early + after > 0.0) || std::max (begin + early, closeDelay) + after <= end;
        };
        if (band == bandCount - 1)
        {
            cuts[(size_t) bandCount] = kSlices;
            return endsByTo (kSlices);
        }
        // The last slice boundary it reaches, then as much of the next slice as still ends by `end`.
        int reached = (int) std::ceil (position);
        const bool reachesABoundary = endsByTo (reached);
        if (reachesABoundary)
            for (int step = kSlices; step > 0; step /= 2)
                while (reached + step <= kSlices && endsByTo (reached + step))
                    reached += step;
        const double from = reachesABoundary ? (double) reached : position;
        if (from >= kSlices)
        {
            position = kSlices;
        }
        else
        {
            const int slice = (int) from;
            const double left = slice + 1 - from;
            const double early = workTo (work.early, from) - earlyFrom, after = workTo (work.afterClose, from) - afterFrom;
            const double slack = (work.early[(size_t) slice + 1] - work.early[(size_t) slice]) * left;
            const double rest = (work.afterClose[(size_t) slice + 1] - work.afterClose[(size_t) slice]) * left;
            double share = 1.0;
            if (slack + rest > 0.0)
                share = std::min (share, (end - begin - early - after) / (slack + rest));
            if (rest > 0.0)
                share = std::min (share, (end - closeDelay - after) / rest);
            else if (closeDelay + after > end)
                share = 0.0;
            position = from + std::clamp (share, 0.0, 1.0) * left;
        }
        cuts[(size_t) band + 1] = position;
    }
    return true;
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
    SliceWork work;
    const double scale = frameCost / total;
    work.early[0] = work.afterClose[0] = 0.0;
    for (size_t slice = 0; slice < kSlices; ++slice)
    {
        const double afterClose = std::min (sliceAfterClose[slice], sliceCost[slice]) * scale;
        work.afterClose[slice + 1] = work.afterClose[slice] + afterClose;
        work.early[slice + 1] = work.early[slice] + sliceCost[slice] * scale - afterClose;
    }

    // The earliest end that every band keeps, found by halving.
    double latestStart = 0.0;
    for (int band = 0; band < bandCount; ++band)
        latestStart = std::max (latestStart, startDelay[(size_t) band]);
    // No band can end before its share of the work is done; one band alone ends by the latest.
    double tooEarly = frameCost / bandCount, endsBy = latestStart + closeDelay + frameCost;
    Cuts cuts {};
    for (int step = 0; step < kEndSearchSteps; ++step)
    {
        const double end = 0.5 * (tooEarly + endsBy);
        (bandsEndBy (end, work, cuts) ? endsBy : tooEarly) = end;
    }
    bandsEndBy (endsBy, work, cuts);

    const double sliceRows = (double) rowCount / kSlices;
    const int rowPairs = (rowCount + 1) / 2;
    starts[0] = 0;
    for (int band = 1; band < bandCount; ++band)
    {
        const int row = 2 * (int) std::lround (cuts[(size_t) band] * sliceRows / 2.0);
        // Every band keeps a row pair, those after it included.
        starts[(size_t) band] = std::clamp (row, starts[(size_t) band - 1] + 2, 2 * (rowPairs - (bandCount - band)));
    }
    starts[(size_t) bandCount] = rowCount;
}
} // namespace qrv::ui3d
