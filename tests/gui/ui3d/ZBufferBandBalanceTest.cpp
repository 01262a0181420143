#include "ui3d/core/ZBufferBandBalance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <numeric>
#include <vector>

// Where a frame's bands start when the scene's work lies unevenly down the surface.
namespace
{
using qrv::ui3d::ZBufferBandBalance;
using Times = std::array<std::int64_t, qrv::ui3d::kMaxZBufferBands>;

// A band's time as the sum of its rows' costs.
Times timesOf (const ZBufferBandBalance& balance, int bands, const std::vector<double>& rowCost)
{
    Times times {};
    for (int band = 0; band < bands; ++band)
        times[(size_t) band] = (std::int64_t) std::accumulate (rowCost.begin() + balance.firstRowOf (band),
                                                               rowCost.begin() + balance.firstRowOf (band + 1), 0.0);
    return times;
}

// Band starts run from 0 to the height on even rows, each band with a row pair (the last may end on
// an odd height's single row).
void expectWellFormed (const ZBufferBandBalance& balance, int height, int bands, const char* name)
{
    EXPECT_EQ (balance.firstRowOf (0), 0) << name;
    EXPECT_EQ (balance.firstRowOf (bands), height) << name;
    for (int band = 1; band < bands; ++band)
    {
        EXPECT_EQ (balance.firstRowOf (band) % 2, 0) << name << ", band " << band;
        EXPECT_GE (balance.firstRowOf (band) - balance.firstRowOf (band - 1), 2) << name << ", band " << band;
    }
    EXPECT_GE (balance.firstRowOf (bands) - balance.firstRowOf (bands - 1), 1) << name;
}

// Frames whose work lies in the rows as each profile lays it: within a few frames the slowest band
// takes little more than an even share of the frame, where equal rows left it far more.
TEST (ZBufferBandBalance, BandsFollowTheWorkDownTheSurface)
{
    struct Case
    {
        const char* name;
        int height, bands;
        std::function<double (int row, int height)> cost;
        double evenCutWorst;  // the slowest band's share of an even share with equal rows, at least
    };
    const Case cases[] = {
        { "work in the top tenth", 2700, 4, [] (int row, int h) { return row < h / 10 ? 50.0 : 1.0; }, 2.5 },
        { "work growing down the surface", 2160, 4, [] (int row, int) { return 1.0 + row * 0.01; }, 1.3 },
        { "a busy stripe in the middle, odd height", 763, 3, [] (int row, int) { return row > 300 && row < 360 ? 80.0 : 1.0; }, 2.0 },
        { "eight bands, work at the bottom", 1400, 8, [] (int row, int h) { return row > h - 200 ? 30.0 : 1.0; }, 3.0 },
    };
    for (const auto& c : cases)
    {
        std::vector<double> rowCost ((size_t) c.height);
        for (int row = 0; row < c.height; ++row)
            rowCost[(size_t) row] = c.cost (row, c.height);
        const double evenShare = std::accumulate (rowCost.begin(), rowCost.end(), 0.0) / c.bands;
        const auto worstShare = [&] (const ZBufferBandBalance& balance) {
            const auto times = timesOf (balance, c.bands, rowCost);
            return (double) *std::max_element (times.begin(), times.begin() + c.bands) / evenShare;
        };

        ZBufferBandBalance balance;
        balance.prepare (c.height, c.bands);
        EXPECT_GE (worstShare (balance), c.evenCutWorst) << c.name;
        for (int frame = 0; frame < 16; ++frame)
        {
            balance.learn (timesOf (balance, c.bands, rowCost));
            expectWellFormed (balance, c.height, c.bands, c.name);
        }
        EXPECT_LT (worstShare (balance), 1.2) << c.name;
    }
}

// Bands are taken in order; one taken later (its thread woke late, or painted first) gets that much
// less work: within a few frames every band ends at about the same time, where the cost-only cut let
// the late ones end last. A band that would begin after the others end keeps its row pair.
TEST (ZBufferBandBalance, BandsBegunLaterEndWithTheOthers)
{
    struct Case
    {
        const char* name;
        int height, bands;
        Times starts;  // when each band is begun, in the times' unit; the rows cost 1 each
    };
    const Case cases[] = {
        { "the last band begun late", 1080, 4, { 0, 0, 0, 200 } },
        { "bands begun one after another", 2160, 4, { 0, 100, 200, 300 } },
        { "the first band begun late, three bands", 763, 3, { 150, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        const std::vector<double> rowCost ((size_t) c.height, 1.0);
        const auto latestEnd = [&] (const ZBufferBandBalance& balance) {
            const auto times = timesOf (balance, c.bands, rowCost);
            double latest = 0.0;
            for (size_t band = 0; band < (size_t) c.bands; ++band)
                latest = std::max (latest, (double) (c.starts[band] + times[band]));
            return latest;
        };
        ZBufferBandBalance balance;
        balance.prepare (c.height, c.bands);
        const double evenEnd = latestEnd (balance);
        for (int frame = 0; frame < 16; ++frame)
        {
            balance.learn (timesOf (balance, c.bands, rowCost), c.starts);
            expectWellFormed (balance, c.height, c.bands, c.name);
        }
        double sumOfEnds = 0.0;
        for (size_t band = 0; band < (size_t) c.bands; ++band)
            sumOfEnds += (double) c.starts[band] + (double) timesOf (balance, c.bands, rowCost)[band];
        EXPECT_LT (latestEnd (balance), evenEnd - 0.5 * (evenEnd - sumOfEnds / c.bands)) << c.name;
        EXPECT_LT (latestEnd (balance) - sumOfEnds / c.bands, 4.0) << c.name;
    }

    ZBufferBandBalance balance;
    balance.prepare (400, 4);
    for (int frame = 0; frame < 8; ++frame)
        balance.learn (Times { 100, 100, 100, 100 }, Times { 0, 0, 0, 100000 });
    expectWellFormed (balance, 400, 4, "a band begun long after the frame");
    EXPECT_EQ (balance.firstRowOf (4) - balance.firstRowOf (3), 2);
}

// Even work keeps the even cut; a frame with a band that took no time teaches nothing; a new size or
// band count starts again from equal rows; more bands than row pairs keep the even cut.
TEST (ZBufferBandBalance, EvenCutWhereNothingIsKnown)
{
    const auto evenCut = [] (int height, int bands) {
        ZBufferBandBalance balance;
        balance.prepare (height, bands);
        std::vector<int> starts;
        for (int band = 0; band <= bands; ++band)
            starts.push_back (balance.firstRowOf (band));
        return starts;
    };
    const auto startsOf = [] (const ZBufferBandBalance& balance, int bands) {
        std::vector<int> starts;
        for (int band = 0; band <= bands; ++band)
            starts.push_back (balance.firstRowOf (band));
        return starts;
    };

    ZBufferBandBalance balance;
    balance.prepare (1080, 4);
    EXPECT_EQ (startsOf (balance, 4), (std::vector<int> { 0, 270, 540, 810, 1080 }));
    for (int frame = 0; frame < 5; ++frame)
        balance.learn (Times { 1000, 1000, 1000, 1000 });
    EXPECT_EQ (startsOf (balance, 4), evenCut (1080, 4));

    balance.learn (Times { 9000, 0, 1000, 1000 });
    balance.learn (Times { 9000, -5, 1000, 1000 });
    EXPECT_EQ (startsOf (balance, 4), evenCut (1080, 4));

    balance.learn (Times { 9000, 1000, 1000, 1000 });
    EXPECT_LT (balance.firstRowOf (1), 270);
    balance.prepare (1080, 3);
    EXPECT_EQ (startsOf (balance, 3), evenCut (1080, 3));
    balance.learn (Times { 9000, 1000, 1000 });
    balance.prepare (760, 3);
    EXPECT_EQ (startsOf (balance, 3), evenCut (760, 3));

    balance.prepare (9, 8);
    balance.learn (Times { 9, 1, 1, 1, 1, 1, 1, 1 });
    EXPECT_EQ (startsOf (balance, 8), evenCut (9, 8));
}

// Frames whose translucent work waits for the submission's close: the bands begun at once draw only
// their opaque work before it, the band whose thread submits the scene begins at the close, and the
// message thread's begins later still. Told which part of each band followed the close, the cut ends
// the bands together, sooner than the cut that takes every band's work as movable.
TEST (ZBufferBandBalance, WorkThatWaitsForTheCloseIsCutFromTheClose)
{
    struct Case
    {
        const char* name;
        int height, bands;
        Times starts;
        std::int64_t closedAt;
        std::function<double (int row, int height)> opaque, translucent;  // each row's work before and after the close
    };
    const Case cases[] = {
        { "translucent wires in the middle rows", 762, 4, { 1000, 60, 80, 1200 }, 1000,
          [] (int, int) { return 2.0; }, [] (int row, int h) { return row > h / 4 && row < 3 * h / 4 ? 12.0 : 1.0; } },
        { "translucent work at the bottom, all begun at once", 1080, 3, { 0, 0, 0 }, 1500,
          [] (int row, int h) { return row < h / 2 ? 3.0 : 0.5; }, [] (int row, int h) { return row > 3 * h / 4 ? 10.0 : 0.5; } },
    };
    for (const auto& c : cases)
    {
        std::vector<double> before ((size_t) c.height), after ((size_t) c.height), whole ((size_t) c.height);
        for (int row = 0; row < c.height; ++row)
        {
            before[(size_t) row] = c.opaque (row, c.height);
            after[(size_t) row] = c.translucent (row, c.height);
            whole[(size_t) row] = before[(size_t) row] + after[(size_t) row];
        }
        // A band ends when the later of its start plus its opaque work, and the close, is followed by
        // its translucent work.
        const auto latestEnd = [&] (const ZBufferBandBalance& balance) {
            const auto early = timesOf (balance, c.bands, before), late = timesOf (balance, c.bands, after);
            double latest = 0.0;
            for (size_t band = 0; band < (size_t) c.bands; ++band)
                latest = std::max (latest, (double) std::max (c.starts[band] + early[band], c.closedAt) + (double) late[band]);
            return latest;
        };
        ZBufferBandBalance knowingTheClose, notKnowingIt;
        for (auto* balance : { &knowingTheClose, &notKnowingIt })
            balance->prepare (c.height, c.bands);
        for (int frame = 0; frame < 16; ++frame)
        {
            knowingTheClose.learn (timesOf (knowingTheClose, c.bands, whole), c.starts, timesOf (knowingTheClose, c.bands, after), c.closedAt);
            notKnowingIt.learn (timesOf (notKnowingIt, c.bands, whole), c.starts);
            expectWellFormed (knowingTheClose, c.height, c.bands, c.name);
        }
        // The best any cut can do: the close, then the translucent work shared by every band.
        const double afterWork = std::accumulate (after.begin(), after.end(), 0.0);
        EXPECT_LT (latestEnd (knowingTheClose), latestEnd (notKnowingIt) - 0.2 * afterWork / c.bands) << c.name;
        EXPECT_LT (latestEnd (knowingTheClose), (double) c.closedAt + 1.2 * afterWork / c.bands + 200.0) << c.name;
    }
}
} // namespace
