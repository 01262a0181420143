// The ROTARY view's pixels at 1000 x 400: header lamp and pills, the callout badges of each look,
// and the power amplifier's glow tube and can; at 1590 x 940, a frame drawn through a clip of
// several rectangles.
#include "gui/GuiTestSupport.h"
#include "gui/ui3d/RotaryCabinet3DViewTestAccess.h"
#include "ui3d/views/CabinetOverlayWidgets.h"
#include "ui3d/views/rotary/RotaryCabinet3DView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using qrv::ui3d::RotaryCabinet3DView;
using Access = qrv::ui3d::RotaryCabinet3DViewTestAccess;
using Vec3 = RotaryCabinet3DView::Vec3;

// Each test gets a fresh view, so the shell mode, yaw and size that a test writes directly do not
// carry over to the next.
struct RotaryPaint : ::testing::Test
{
    void SetUp() override
    {
        view = std::make_unique<RotaryCabinet3DView>();
        view->setBounds (0, 0, 1000, 400);
    }

    // Built on each call, because the view does not exist until SetUp has run.
    Access inside() const { return Access (*view); }

    // Uses the camera as the last frame left it, so render first and ask afterwards.
    juce::Point<float> screenOf (Vec3 p) const { return inside().screenOf (p); }

    // A square of half-size r view pixels around a world point, as the last frame projected it.
    juce::Rectangle<int> boxAround (Vec3 p, float r) const
    {
        // With r = 4 this is a box of 8 x 8 pixels.
        return juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (screenOf (p)).toNearestInt();
    }

    std::unique_ptr<RotaryCabinet3DView> view;
};

// One callout badge as the callout table places it.
struct BadgeSpot
{
    // The caption's length also goes into the badge layout, so a changed caption can move the
    // expected rectangle.
    const char* caption;
    Vec3 anchor;
    float offsetX, offsetY;
};

// Selects what badgesOf returns. In the compact layout front loses the crossover and the
// microphones, while rear loses only the crossover.
enum class BadgeList
{
    front,      // horn, drum, crossover, amplifier, then the microphones
    rear,       // motor first, the part badges turned to the other side
    closedFront // the microphones only
};

// Must match the point the view uses for this callout; the other part anchors are read from the
// view itself.
constexpr Vec3 kCrossoverAnchor { 0.74f, -0.38f, 0.32f };

// The horizontal offsets change sign between the two lists, because left and right swap when the
// cabinet is seen from behind: the horn's badge goes from -130 to 24. Compact drops the crossover,
// leaving four rear badges or three front ones.
std::vector<BadgeSpot> partBadges (const Access& v, bool rear, bool compact)
{
    const auto woofer = "15\" WOOFER & DRUM";
    std::vector<BadgeSpot> spots;
    if (rear)
    {
        spots.push_back ({ "UPPER MOTOR", v.upperMotorAnchor(), -130, -12 });
        if (! compact)
            spots.push_back ({ "800 Hz X-OVER", kCrossoverAnchor, -120, 4 });
        spots.push_back ({ "6550 AMP (RC-1)", v.ampAnchor(), -110, -16 });
        spots.push_back ({ "ALNICO V HORN", v.hornAnchor(), 24, -16 });
        spots.push_back ({ woofer, v.drumAnchor(), 24, 4 });
        return spots;
    }
    spots.push_back ({ "ALNICO V HORN", v.hornAnchor(), -130, -16 });
    spots.push_back ({ woofer, v.drumAnchor(), -130, 4 });
    if (! compact)
        spots.push_back ({ "800 Hz X-OVER", kCrossoverAnchor, 26, 4 });
    spots.push_back ({ "6550 AMP (RC-1)", v.ampAnchor(), 26, -16 });
    return spots;
}

// The captions are those of microphone set 0, so they hold only while a test leaves the model at
// its default. As with the parts, the offsets swap sides for the rear.
std::vector<BadgeSpot> micBadges (const Access& v, bool rear)
{
    if (rear)
        return { { "SM57 L", v.micAnchor1(), 16, -18 }, { "SM57 R", v.micAnchor2(), -100, -18 }, { "MD 421", v.micAnchor3(), 18, 14 } };
    return { { "SM57 L", v.micAnchor1(), -110, -18 }, { "SM57 R", v.micAnchor2(), 14, -18 }, { "MD 421", v.micAnchor3(), -110, 14 } };
}

// Part badges come first, then the microphones. A closed front has no part badges, so it yields
// the three microphones alone.
std::vector<BadgeSpot> badgesOf (const Access& v, BadgeList list, bool compact)
{
    auto spots = list == BadgeList::closedFront ? std::vector<BadgeSpot>() : partBadges (v, list == BadgeList::rear, compact);
    if (list == BadgeList::rear || ! compact)
        for (const auto& m : micBadges (v, list == BadgeList::rear))
            spots.push_back (m);
    return spots;
}
} // namespace

TEST_F (RotaryPaint, HeaderLampAndSpeedPillFollowTheState)
{
    struct Case
    {
        bool enabled;
        int speed;
        juce::uint32 lamp;
    };
    // The second case is off but at FAST: the lamp follows the switch, while the pill keeps the
    // accent of the chosen speed even with the cabinet off.
    for (const auto& c : { Case { true, 1, 0xffd068ff }, Case { false, 2, 0xff4a3f36 } })
    {
        RotaryCabinet3DView::State s;
        s.rotaryEnabled = c.enabled;
        s.rotarySpeedIndex = c.speed;
        view->setState (s);
        const auto image = qrvtest::render (*view);
        const auto lamp = inside().powerLampRect().getCentre().toInt();
        EXPECT_TRUE (qrvtest::hasColourIn (image, { lamp.x - 1, lamp.y - 1, 2, 2 }, juce::Colour (c.lamp), 8)) << c.enabled;
        const auto slow = inside().speedPillRects()[1].toNearestInt();
        // Compared with EXPECT_EQ, so the accent must also be missing from the pill that is not
        // chosen.
        EXPECT_EQ (qrvtest::hasColourIn (image, slow, juce::Colour (0xff42f0c8), 6), c.speed == 1) << "the SLOW accent";
        const auto fast = inside().speedPillRects()[2].toNearestInt();
        EXPECT_EQ (qrvtest::hasColourIn (image, fast, juce::Colour (0xffff8b2b), 6), c.speed == 2) << "the FAST accent";
    }
}

// Renders every case twice, without and with tags, and counts the pixels that differ. The expected
// badge rectangles are worked out here from the anchors and the view's camera.
TEST_F (RotaryPaint, TagBadgesForTheFrontTheRearAndTheClosedCabinet)
{
    struct Case
    {
        const char* name;
        int width, height, shellMode;
        float yaw;
        BadgeList shown, absent;
    };
    const Case cases[] = {
        { "cutaway from the front", 1000, 400, Access::cutaway, -0.43f, BadgeList::front, BadgeList::rear },
        { "x-ray from behind", 1000, 400, Access::xRay, 3.0f, BadgeList::rear, BadgeList::front },
        { "closed from the front", 1000, 400, Access::closed, -0.43f, BadgeList::closedFront, BadgeList::front },
        { "closed from behind", 1000, 400, Access::closed, 3.0f, BadgeList::rear, BadgeList::front },
        { "compact front", 600, 300, Access::cutaway, -0.43f, BadgeList::front, BadgeList::rear },
    };
    const qrv::ui3d::CabinetOverlayWidgets widgets { qrv::ui3d::kRotaryWidgetStyle };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        view->setSize (c.width, c.height);
        inside().shellMode() = c.shellMode;
        inside().yaw() = c.yaw;
        // The yaw is written directly, so the rear flag has to be set with it. The limit is a
        // little over a quarter turn: 3.0 counts as rear, -0.43 as front.
        inside().viewFromRear() = std::abs (c.yaw) > 1.65f;
        view->setTagsEnabled (false);
        const auto plain = qrvtest::render (*view);
        view->setTagsEnabled (true);
        const auto tagged = qrvtest::render (*view);

        const auto rectOf = [&] (const BadgeSpot& b) {
            const auto cam = inside().camera().toCamera (b.anchor);
            // Projecting divides by the depth, so an anchor at or behind the eye gets a
            // placeholder point, and its depth goes along for the layout to judge.
            const qrv::ui3d::ProjectedAnchor anchor { cam.z > 0.0f ? inside().camera().projectCamera (cam) : juce::Point<float>(), cam.z };
            const auto layout = widgets.layoutCalloutBadge (inside().viewportRect(), anchor, b.offsetX, b.offsetY,
                                                            juce::String (b.caption).length());
            return layout.visible ? layout.badge.toNearestInt() : juce::Rectangle<int>();
        };
        const auto shown = badgesOf (inside(), c.shown, inside().compactLayout());
        std::vector<juce::Rectangle<int>> shownRects;
        for (const auto& b : shown)
        {
            const auto r = rectOf (b);
            // An empty rectangle must stay empty: expanded by 2 it would become a 4 x 4 box at the
            // origin and pass for a badge.
            shownRects.push_back (r.isEmpty() ? r : r.expanded (2));
        }

        // Of the pixels in r outside every shown badge: how many the tags changed, and how many there are.
        const auto changedIn = [&] (juce::Rectangle<int> r, bool outsideShown) {
            int changed = 0, total = 0;
            for (int y = r.getY(); y < r.getBottom(); ++y)
                for (int x = r.getX(); x < r.getRight(); ++x)
                {
                    bool covered = false;
                    // With outsideShown false nothing counts as covered, and every pixel of r is
                    // compared.
                    for (const auto& s : shownRects)
                        covered = covered || (outsideShown && s.contains (x, y));
                    if (covered)
                        continue;
                    ++total;
                    changed += plain.getPixelAt (x, y) != tagged.getPixelAt (x, y) ? 1 : 0;
                }
            return std::make_pair (changed, total);
        };

        int drawn = 0;
        for (size_t i = 0; i < shown.size(); ++i)
        {
            if (shownRects[i].isEmpty())
                continue;  // anchor outside the viewport: the widget leaves it out
            ++drawn;
            // Reducing by 4 takes back the margin of 2 and trims 2 more from each side, so only
            // the badge's interior is measured. The flag is false because the badge would
            // otherwise exclude itself.
            const auto [changed, total] = changedIn (shownRects[i].reduced (4), false);
            EXPECT_GT (changed, total * 6 / 10) << shown[i].caption;
        }
        // The full front list has seven badges and the rear list eight; the closed and the compact
        // front have three each. The limits leave room for one or two anchors outside the
        // viewport.
        EXPECT_GE (drawn, c.shown == BadgeList::closedFront || inside().compactLayout() ? 2 : 6);

        // Where the other list would put its part badges, nothing but a leader line crosses.
        int checked = 0;
        for (const auto& b : partBadges (inside(), c.absent == BadgeList::rear, inside().compactLayout()))
        {
            const auto r = rectOf (b);
            const auto [changed, total] = changedIn (r, true);
            // Too few pixels left over make the share below meaningless.
            if (total < 40)
                continue;  // covered by a badge that belongs there
            ++checked;
            EXPECT_LT (changed, total / 4) << b.caption << " drawn where it does not belong";
        }
        // Guards against a pass in which every place was covered and nothing was compared.
        EXPECT_GE (checked, 2);

        if (inside().compactLayout())
            for (const auto& b : micBadges (inside(), false))
            {
                const auto [changed, total] = changedIn (rectOf (b), true);
                // The added 1 lets a fully covered badge pass: with a total of 0 the test is 0 <
                // 1.
                EXPECT_LT (changed, total / 4 + 1) << b.caption << ": no microphone callouts when compact";
            }
    }
}

TEST_F (RotaryPaint, XRayShowsTheRc1GlowTubeVioletAndNotWithRc2)
{
    struct Case
    {
        const char* name;
        bool enabled, rc2, violet;
    };
    const Case cases[] = { { "RC-1 on", true, false, true }, { "RC-2 on", true, true, false }, { "RC-1 off", false, false, false } };
    for (const auto& c : cases)
    {
        RotaryCabinet3DView::State s;
        s.rotaryEnabled = c.enabled;
        s.rotaryModelRc2 = c.rc2;
        view->setState (s);
        inside().shellMode() = Access::xRay;
        const auto image = qrvtest::render (*view);
        const Vec3 glowTube { 0.74f, -1.34f, 0.18f };
        // A quarter of a world unit turned into pixels at the tube's depth: a focal length of 600
        // and a depth of 3 would give 50 px. It needs this frame's camera, hence the render before
        // it.
        const auto box = boxAround (glowTube, 0.25f * inside().camera().focal / inside().camera().toCamera (glowTube).z);
        // Pixels outside the viewport could not show the tube, and the cases that expect no violet
        // would then pass for the wrong reason.
        ASSERT_TRUE (inside().viewportRect().toNearestInt().contains (box)) << c.name;

        int violet = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                const int r = p.getRed(), g = p.getGreen(), b = p.getBlue();
                // Violet means strong blue, clear red, green under three quarters of blue and more
                // than 40 below red. (180, 90, 220) counts; the grey-blue (120, 130, 180) fails on
                // red against green.
                violet += b > 170 && r > 110 && g * 4 < b * 3 && g + 40 < r ? 1 : 0;
            }
        if (c.violet)
            EXPECT_GT (violet, 15) << c.name;
        else
            EXPECT_EQ (violet, 0) << c.name;
    }
}

TEST_F (RotaryPaint, FastLightsTheAmplifierCanOnlyWhileOn)
{
    // Mean red over blue around the can's centre: the lit can is amber, the unlit one grey-blue.
    const auto warmth = [&] (bool enabled, int speed) {
        RotaryCabinet3DView::State s;
        s.rotaryEnabled = enabled;
        s.rotarySpeedIndex = speed;
        view->setState (s);
        inside().shellMode() = Access::xRay;
        const auto image = qrvtest::render (*view);
        const auto box = boxAround ({ 1.14f, -1.46f, -0.09f }, 4.0f);
        const auto mean = qrvtest::averageColour (image, box);
        // Signed, so a bluish mean gives a negative warmth; (190, 140, 80) gives 110.
        return (int) mean.getRed() - (int) mean.getBlue();
    };
    // Comparing two speeds at the same spot cancels the can's own tint and leaves what FAST adds.
    EXPECT_GT (warmth (true, 2) - warmth (true, 1), 20) << "FAST lights the can";
    EXPECT_LT (std::abs (warmth (false, 2) - warmth (false, 1)), 8) << "not while the cabinet is off";
}

TEST_F (RotaryPaint, AClipOfSeveralRectanglesDrawsTheFrameAsItsBoundsDo)
{
    // Wide enough that the frame is resampled, whose rows start and end at the clip's edges. The
    // clip's widest rectangle lies in the header's rows, apart from the frame's.
    view->setBounds (0, 0, 1590, 940);
    const auto frame = inside().viewportRect().toNearestInt();
    const auto inFrame = juce::Rectangle<int> (240, 160).withCentre (frame.getCentre());
    // The header strip ends 4 px above the frame, so the two rectangles stay separate and the
    // header keeps index 0 for the last check.
    juce::RectangleList<int> headerAndFrame (juce::Rectangle<int> (0, 0, view->getWidth(), frame.getY() - 4));
    headerAndFrame.add (inFrame);

    const auto paintClippedTo = [&] (const juce::RectangleList<int>& region) {
        juce::Image image (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
        juce::Graphics g (image);
        // The clip has to be set before painting, since the paint takes its region from the
        // graphics context.
        g.reduceClipRegion (region);
        view->paintEntireComponent (g, true);
        return image;
    };
    const auto cut = paintClippedTo (headerAndFrame);
    // The bounds are one rectangle that also covers the gap between the two, so this paint touches
    // more pixels; the comparisons therefore stay inside the shared areas.
    const auto whole = paintClippedTo (juce::RectangleList<int> (headerAndFrame.getBounds()));
    const juce::Image blank (juce::Image::ARGB, view->getWidth(), view->getHeight(), true);
    // Every one of the 38400 pixels must differ from a transparent image. Without this, two
    // undrawn frames would match just as well.
    ASSERT_EQ (qrvtest::changedPixels (cut, blank, inFrame), inFrame.getWidth() * inFrame.getHeight()) << "the frame is drawn";
    EXPECT_EQ (qrvtest::changedPixels (cut, whole, inFrame), 0);
    EXPECT_EQ (qrvtest::changedPixels (cut, whole, headerAndFrame.getRectangle (0)), 0) << "the header";
}
