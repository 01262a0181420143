#pragma once

#include "ui3d/core/ZBufferBandWorkers.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qrv::ui3d
{
// Where a frame's bands start, so that they all end about together rather than take the same rows: a
// scene's work is rarely spread evenly down the surface, and the frame lasts as long as its last band.
// The last frames' band times give each stretch of rows its cost. Bands are taken in order, and a band
// taken later (its thread woke late, or had work of its own first) is given that much less of the
// cost; when all are taken at once the cost is cut into equal parts. Part of a band's work cannot begin
// before the submission closes (the translucent primitives and the box average): a band begun early
// draws the rest while the scene is still being submitted, and ends no sooner for it. Band starts
// fall on even rows and every band keeps a row pair. Which rows a band draws never changes a pixel:
// each is drawn whole by one band. Message thread only.
class ZBufferBandBalance
{
public:
    static constexpr int kSlices = 256;  // stretches of rows the cost is kept for

    // For a surface of height rows cut into bands; the cost is forgotten when either changes.
    void prepare (int height, int bands) noexcept;

    // The first row of a band; band `bands` gives the height.
    int firstRowOf (int band) const noexcept { return starts[(std::size_t) band]; }

    // Each band's time in the frame just drawn, in any unit, and when each was begun after the first could
    // have been, in the same unit (none late when not given); of each band's time, the part that could
    // not begin before the submission closed, and when it closed after the first band could have begun
    // (none, and at once, when not given). A frame with a time that is not positive teaches nothing.
    void learn (const std::array<std::int64_t, kMaxZBufferBands>& bandTimes,
                const std::array<std::int64_t, kMaxZBufferBands>& bandStarts = {},
                const std::array<std::int64_t, kMaxZBufferBands>& afterClose = {}, std::int64_t closedAt = 0) noexcept;

private:
    using Cuts = std::array<double, kMaxZBufferBands + 1>;  // where each band starts, in slices
    using SliceSums = std::array<double, kSlices + 1>;
    struct SliceWork  // the work of the slices before each, in the unit of the times: what may come before the close, and the rest
    {
        SliceSums early, afterClose;
    };

    void cutEvenly() noexcept;
    void cutByCost() noexcept;
    bool bandsEndBy (double end, const SliceWork& work, Cuts& cuts) const noexcept;

    int rowCount = 0, bandCount = 0;
    std::array<int, kMaxZBufferBands + 1> starts {};
    std::array<double, kSlices> sliceCost {};        // smoothed, per slice of rowCount / kSlices rows
    std::array<double, kSlices> sliceAfterClose {};  // of it, what cannot begin before the close
    std::array<double, kMaxZBufferBands> startDelay {};  // smoothed, in the unit of the times
    double frameCost = 0.0;                              // smoothed sum of the band times
    double closeDelay = 0.0;                             // smoothed, in the unit of the times
    bool learned = false;
};
} // namespace qrv::ui3d
