#include "ui3d/core/OrbitInput3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace qrv::ui3d;

constexpr OrbitLimits3D kLimits { -0.4f, 1.2f, 0.7f, 1.8f, -2.85f, 2.85f };
// A drag across 0.42 of the width, never fewer than 140 pixels, turns yaw by 1.45 (or 1.65) and pitch by 1.15.
constexpr OrbitWidthSpeeds3D kHeld { 0.42f, 140.0f, 1.45f, 1.15f };
constexpr OrbitWidthSpeeds3D kWrapped { 0.42f, 140.0f, 1.65, 1.15f };

struct WidthDragCase
{
    const char* what;
    float width, yawAtStart, dx, dy;
    float heldYaw, pitch;  // pitch starts at 0.2
};

// Widths of 1000 and 100 pixels: the first turns per 420 pixels, the second at the 140-pixel floor.
TEST (OrbitInput3D, WidthRelativeDragTurnsByTheShareOfTheWidthAndHoldsItsYaw)
{
    const WidthDragCase cases[] = {
        { "wide view", 1000.0f, 0.0f, 42.0f, 21.0f, 0.145f, 0.2f + 0.0575f },
        { "narrow view turns at the floor", 100.0f, 0.0f, 14.0f, 7.0f, 0.145f, 0.2f + 0.0575f },
        { "zero width turns at the floor", 0.0f, 0.5f, -14.0f, -7.0f, 0.5f - 0.145f, 0.2f - 0.0575f },
        { "long drag right stops at the yaw limit", 1000.0f, 0.0f, 1.0e4f, 0.0f, 2.85f, 0.2f },
        { "long drag left stops at the other", 1000.0f, 2.0f, -1.0e4f, 0.0f, -2.85f, 0.2f },
        { "pitch stops at its limits", 1000.0f, 0.0f, 0.0f, -1.0e4f, 0.0f, -0.4f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto speeds = OrbitInput3D::speedsAtWidth (kHeld, c.width);
        EXPECT_NEAR (OrbitInput3D::draggedYawClamped (kLimits, speeds, c.yawAtStart, c.dx), c.heldYaw, 1.0e-5f);
        EXPECT_NEAR (OrbitInput3D::draggedPitch (kLimits, speeds, 0.2f, c.dy), c.pitch, 1.0e-5f);
    }
}

// The double-wrapped yaw turns right round: a drag of whole turns comes back to where it started, and
// any drag, however long, ends inside -pi..pi.
TEST (OrbitInput3D, YawWrappedInDoubleTurnsRightRound)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    const float turnPixels = (float) (420.0 * twoPi / 1.65);
    struct Case { float yawAtStart, dx; double expected; };
    const Case cases[] = {
        { 0.3f, 0.0f, 0.3 },
        { 0.3f, 42.0f, 0.3 + 0.165 },
        { 0.3f, turnPixels, 0.3 },
        { 0.3f, -3.0f * turnPixels, 0.3 },
        { 3.0f, 42.0f, 3.165 - twoPi },
        { -3.0f, -42.0f, -3.165 + twoPi },
    };
    for (const auto& c : cases)
    {
        const float yaw = OrbitInput3D::draggedYawInDouble (kWrapped, 1000.0f, c.yawAtStart, c.dx);
        EXPECT_NEAR (yaw, c.expected, 2.0e-4) << c.yawAtStart << " dragged by " << c.dx;
        EXPECT_LE (std::abs (yaw), juce::MathConstants<float>::pi);
    }
}

// The two ways an eased camera moves: ease turns the short way across the -pi..pi seam and says when it
// has settled; glide moves every value straight, so from 3 towards -3 it turns the long way through 0.
TEST (OrbitInput3D, EasedCameraTurnsTheShortWayAndGlideTheStraightWay)
{
    constexpr float pi = juce::MathConstants<float>::pi;
    const OrbitPose3D<Vec3> start { { 3.0f, 0.2f, 1.0f }, { 0.0f, 0.0f, 0.0f } };
    const OrbitPose3D<Vec3> goal { { -3.0f, 0.6f, 2.0f }, { 1.0f, -1.0f, 0.5f } };

    EasedOrbit3D<Vec3> eased { start, goal };
    EXPECT_FALSE (eased.ease (0.75f));
    EXPECT_NEAR (eased.now.yaw, 3.0f + 0.75f * (2.0f * pi - 6.0f) - 2.0f * pi, 1.0e-5f) << "across the seam, wrapped";
    EXPECT_NEAR (eased.now.pitch, 0.5f, 1.0e-6f);
    EXPECT_NEAR (eased.now.zoom, 1.75f, 1.0e-6f);
    EXPECT_NEAR (eased.now.target.y, -0.75f, 1.0e-6f);

    EasedOrbit3D<Vec3> glided { start, goal };
    glided.glide (0.75f);
    EXPECT_NEAR (glided.now.yaw, -1.5f, 1.0e-6f) << "straight, the long way";
    EXPECT_EQ (glided.now.pitch, eased.now.pitch) << "the rest moves alike";
    EXPECT_EQ (glided.now.target.x, eased.now.target.x);

    // Easing says when it has settled; a camera one glide short of its goal is not within it until it jumps there.
    bool settled = false;
    for (int tick = 0; tick < 40 && ! settled; ++tick)
        settled = eased.ease (0.75f);
    EXPECT_TRUE (settled);
    EXPECT_TRUE (eased.within (0.002f));
    EXPECT_FALSE (glided.within (0.002f));
    glided.jumpToGoal();
    EXPECT_TRUE (glided.within (1.0e-6f));
}
// Each wheel rule zooms its own way and passes over its own turns: the stepped rules over a step that is not
// finite or too small, the power rule over a turn that is not finite, the notched rule over none (a turn of
// no direction scales by 1). Zoom 1 within 0.7..1.8.
TEST (OrbitInput3D, EachWheelRuleZoomsItsWayAndPassesOverItsOwnTurns)
{
    using Rule = ZoomGestures3D::WheelRule;
    constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const OrbitSpeeds3D steps { 0.0f, 0.0f, 0.3f, 0.001f };
    const OrbitSpanSpeeds3D notches { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.09f, 0.917f };
    struct Case { const char* what; Rule rule; float deltaY; bool turns; float zoom; };
    const Case cases[] = {
        { "added", Rule::added, 0.5f, true, 1.15f },
        { "added, held at the limit", Rule::added, 10.0f, true, 1.8f },
        { "added, a stray step", Rule::added, 0.002f, false, 1.0f },
        { "added, not a number", Rule::added, nan, false, 1.0f },
        { "in proportion", Rule::inProportion, -0.5f, true, 0.85f },
        { "in proportion, endless", Rule::inProportion, inf, false, 1.0f },
        { "by notch, any size", Rule::byNotch, 0.002f, true, 1.09f },
        { "by notch, down", Rule::byNotch, -40.0f, true, 0.917f },
        { "by notch, not a number", Rule::byNotch, nan, true, 1.0f },
        { "power", Rule::power, 1.0f / 2.4f, true, 1.16f },
        { "power, a tiny turn", Rule::power, 0.002f, true, std::pow (1.16f, 2.4f * 0.002f) },
        { "power, endless", Rule::power, -inf, false, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const ZoomGestures3D rules { true, c.rule, steps, notches, 1.16f, 2.4f };
        EXPECT_EQ (OrbitInput3D::wheelTurns (rules, c.deltaY), c.turns);
        if (c.turns)
        {
            EXPECT_NEAR (OrbitInput3D::wheeledBy (kLimits, rules, 1.0f, c.deltaY), c.zoom, 1.0e-5f);
        }
    }
}
} // namespace
