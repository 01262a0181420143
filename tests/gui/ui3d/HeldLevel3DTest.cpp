/*
 * Feeds levels one by one to a HeldLevel3D and checks the value it holds, then that a picture key
 * built from it changes only when that value does. A new level is taken when it lies at least a
 * step from the held one, or at once when it is 0; one that is not a number is held as 0.
 */
#include "ui3d/core/PictureKey3D.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
using qrv::ui3d::HeldLevel3D;
constexpr float kStep = HeldLevel3D::kStep;

TEST (HeldLevel3D, MovesByWholeStepsAndAlwaysComesToRest)
{
    // Each case starts from a level held at `from` and follows the values in turn.
    struct Case
    {
        const char* what;
        float from;
        std::vector<float> values;
        float held;
    };
    const Case cases[] = {
        { "a waver astride where a rounding would cut holds", 4.5f * kStep, { 4.4f * kStep, 4.6f * kStep, 4.45f * kStep, 4.55f * kStep }, 4.5f * kStep },
        { "a waver just under a step either way holds", 0.25f, { 0.25f + 0.99f * kStep, 0.25f - 0.99f * kStep }, 0.25f },
        { "a whole step is taken", 0.25f, { 0.25f + kStep }, 0.25f + kStep },
        { "a slow creep is taken a step at a time", 0.25f, { 0.25f + 0.5f * kStep, 0.25f + kStep, 0.25f + 1.5f * kStep }, 0.25f + kStep },
        { "rest is taken however close", 1.5f * kStep, { 0.5f * kStep, 0.0f }, 0.0f },
        { "a level that is not a number rests", 0.3f, { std::numeric_limits<float>::quiet_NaN() }, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HeldLevel3D level;
        level.follow (c.from);
        // A taken level is held exactly, not rounded to a whole step: 4.5 steps stays 4.5.
        ASSERT_EQ (level.value(), c.from);
        for (const auto v : c.values)
            level.follow (v);
        // In the creep, +0.5 step is ignored, +1 is taken, and +1.5 is then only half a step away.
        EXPECT_EQ (level.value(), c.held);
    }
}

TEST (HeldLevel3D, AKeyChangesOnlyWithTheHeldLevel)
{
    HeldLevel3D level;
    level.follow (0.3f);
    const auto keyOf = [&] { return qrv::ui3d::PictureKey3D().add (level).value(); };
    const auto before = keyOf();
    level.follow (0.3f + 0.5f * kStep);
    EXPECT_EQ (keyOf(), before);
    level.follow (0.3f + kStep);
    EXPECT_NE (keyOf(), before);
}
} // namespace
