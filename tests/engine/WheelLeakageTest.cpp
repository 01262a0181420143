#include "engine/WheelLeakage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using qrv::WheelDrives;

// One expected crosstalk target: through a wheel filter (attenuated above wheel index 34) or into the bass floor (not).
struct Target
{
    int wheel;
    float weight;
    bool floor = false;
};

struct CrosstalkCase
{
    const char* name;
    int sourceWheel; // index 0..90
    std::vector<Target> targets;
};

// Unit amounts, so each leaked drive reads as the relation's weight.
qrv::LeakageCoupling unitCoupling()
{
    auto c = qrv::leakageCoupling (1.0f, 0.75f, 0.45f, 0.5f, 1);
    c.octave = 1.0f;
    c.spread = 1.0f;
    c.floor = 1.0f;
    return c;
}

void expectCrosstalk (const CrosstalkCase& tc)
{
    const auto coupling = unitCoupling();
    WheelDrives drive {};
    WheelDrives leaked {};
    drive[(size_t) tc.sourceWheel] = 1.0f;
    qrv::accumulateCrosstalk (drive, leaked, coupling);

    WheelDrives expected {};
    for (const auto& t : tc.targets)
        expected[(size_t) t.wheel] += t.weight * (t.floor ? 1.0f : qrv::leakageAttenuation (t.wheel, coupling.toneSlope));

    for (int j = 0; j < qrv::kNumWheels; ++j)
        EXPECT_NEAR (leaked[(size_t) j], expected[(size_t) j], 1e-6f) << tc.name << ", target wheel index " << j;
}
} // namespace

// Source -> target weights: octaves (-24, -12, +12, +24 semitones), fifths (-17, -5, +7, +19), the bass floor of the
// note class, and the neighbours on the same bakelite strip.
TEST (WheelLeakage, CrosstalkReachesExactlyTheRelatedWheels)
{
    const std::vector<CrosstalkCase> cases {
        // Wheel 13 sits on terminal 88 between wheels 61 and 1; wheel 1 is a bass wheel, so wheel 49 beyond it couples too.
        { "wheel 13", 12, { { 0, 0.24f }, { 24, 0.54f }, { 36, 0.26f },
                            { 7, 0.12f }, { 19, 0.32f }, { 31, 0.16f },
                            { 60, 0.07f }, { 0, 0.08f }, { 48, 0.05f } } },
        // Wheel 85 on the first terminal: no neighbour before it, and no octave or fifth above the generator.
        { "first terminal", 84, { { 60, 0.06f }, { 72, 0.24f }, { 67, 0.05f }, { 79, 0.12f },
                                  { 41, 0.08f },
                                  { 0, 0.42f, true }, { 12, 0.28f, true }, { 24, 1.15f, true } } },
        // Wheel 49 on the last terminal: no neighbour after it; wheel 13 two terminals back couples across wheel 1.
        { "last terminal", 48, { { 24, 0.06f }, { 36, 0.24f }, { 60, 0.54f }, { 72, 0.26f },
                                 { 31, 0.05f }, { 43, 0.12f }, { 55, 0.32f }, { 67, 0.16f },
                                 { 0, 0.07f }, { 12, 0.05f },
                                 { 0, 0.42f, true }, { 12, 0.28f, true }, { 24, 1.15f, true } } },
        // Wheel 36 (a B) ends strip 2: its floor is boosted and the first terminal of strip 3 is not its neighbour.
        { "note B at a strip end", 35, { { 11, 0.06f }, { 23, 0.24f }, { 47, 0.54f }, { 59, 0.26f },
                                         { 18, 0.05f }, { 30, 0.12f }, { 42, 0.32f }, { 54, 0.16f },
                                         { 90, 0.07f },
                                         { 11, 0.42f * 2.15f, true }, { 23, 0.28f * 1.5f, true } } },
    };
    for (const auto& tc : cases)
        expectCrosstalk (tc);
}

TEST (WheelLeakage, SilentWheelsLeakNothing)
{
    WheelDrives drive {};
    WheelDrives leaked {};
    qrv::accumulateCrosstalk (drive, leaked, unitCoupling());
    for (float v : leaked)
        EXPECT_EQ (v, 0.0f);
}

TEST (WheelLeakage, HighWheelsReceiveLessAndLessWithADarkerTone)
{
    const auto bright = qrv::leakageCoupling (1.0f, 1.0f, 0.45f, 0.5f, 1);
    const auto dark = qrv::leakageCoupling (1.0f, 0.0f, 0.45f, 0.5f, 1);
    EXPECT_FLOAT_EQ (qrv::leakageAttenuation (34, dark.toneSlope), 1.0f);
    EXPECT_LT (qrv::leakageAttenuation (60, dark.toneSlope), qrv::leakageAttenuation (60, bright.toneSlope));
    EXPECT_LT (qrv::leakageAttenuation (90, bright.toneSlope), qrv::leakageAttenuation (60, bright.toneSlope));
    // Wheel index 60 with the darkest tone: y = 26 x 1.35.
    EXPECT_NEAR (qrv::leakageAttenuation (60, dark.toneSlope), 1.0 / (1.0 + 0.095 * 35.1 + 0.0065 * 35.1 * 35.1), 1e-5);
}

TEST (WheelLeakage, CouplingFollowsLevelSpreadFloorAndKeyCount)
{
    const auto one = qrv::leakageCoupling (1.0f, 0.47f, 0.45f, 0.5f, 1);
    EXPECT_NEAR (one.octave, 0.044f, 1e-6f);
    EXPECT_NEAR (one.spread, 0.044f, 1e-6f);   // spread 0.5 is neutral
    EXPECT_NEAR (one.floor, 0.00905f, 1e-6f);  // floor 0.45 is neutral
    const auto five = qrv::leakageCoupling (1.0f, 0.47f, 0.45f, 0.5f, 5);
    EXPECT_NEAR (five.octave / one.octave, 1.0 / std::sqrt (2.4), 1e-5); // more keys, less crosstalk each
    EXPECT_FLOAT_EQ (qrv::leakageCoupling (1.0f, 0.47f, 0.45f, 0.0f, 1).spread, 0.0f);
}

TEST (WheelLeakage, IdleHumNeedsLevelRegistrationAndATurningMotor)
{
    EXPECT_GT (qrv::idleHumAmount (1.0f, 1.0f, 2.22f, 1.0f), 0.0f);
    EXPECT_EQ (qrv::idleHumAmount (1.0f, 1.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ (qrv::idleHumAmount (1.0f, 1.0f, 2.22f, 0.0f), 0.0f);
    EXPECT_EQ (qrv::idleHumAmount (0.1f, 0.58f, 2.22f, 1.0f), 0.0f); // below audibility the hum is left out
    // It grows with the drawn registration up to a registration sum of 2.22, then stays.
    EXPECT_LT (qrv::idleHumAmount (1.0f, 1.0f, 1.0f, 1.0f), qrv::idleHumAmount (1.0f, 1.0f, 2.0f, 1.0f));
    EXPECT_FLOAT_EQ (qrv::idleHumAmount (1.0f, 1.0f, 2.3f, 1.0f), qrv::idleHumAmount (1.0f, 1.0f, 5.0f, 1.0f));
}
