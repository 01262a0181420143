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
// cost; when all are taken at once the cost is cut into equal parts. Band starts fall on even rows and
// every band keeps a row pair. Which rows a band draws never changes a pixel: each is drawn whole by
// one band. Message thread only.
class ZBufferBandBalance
{
public:
    static constexpr int kSlices = 256;  // stretches of rows the cost is kept for

    // For a surface of height rows cut into bands; the cost is forgotten when either changes.
    void prepare (int height, int bands) noexcept;

    // The first row of a band; band `bands` gives the height.
    int firstRowOf (int band) const noexcept { return starts[(std::size_t) band]; }

    // Each band's time in the frame just drawn, in any unit, and when each was begun after the first could
    // have been, in the same unit (none late when not given); a frame with a time that is not positive
    // teaches nothing.
    void learn (const std::array<std::int64_t, kMaxZBufferBands>& bandTimes,
                const std::array<std::int64_t, kMaxZBufferBands>& bandStarts = {}) noexcept;

private:
    void cutEvenly() noexcept;
    void cutByCost() noexcept;

    int rowCount = 0, bandCount = 0;
    std::array<int, kMaxZBufferBands + 1> starts {};
    std::array<double, kSlices> sliceCost {};  // smoothed, per slice of rowCount / kSlices rows
    std::array<double, kMaxZBufferBands> startDelay {};  // smoothed, in the unit of the times
    double frameCost = 0.0;                              // smoothed sum of the band times
    bool learned = false;
};
} // namespace qrv::ui3d
