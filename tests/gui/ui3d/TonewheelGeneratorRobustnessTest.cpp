/*
 * Puts the view under extreme input and long running times. A recorder looks for broken
 * coordinates, a hand-driven clock replaces waiting, and a guard counts heap calls and locks
 * inside a scope. The last test joins the view to a real processor, alternating mouse drags with
 * audio blocks on one thread, so a trim travels from the graph through the callback into the
 * engine.
 */
#include <gtest/gtest.h>

#include "gui/ui3d/ManualFrameClock.h"
#include "gui/ui3d/TonewheelGeneratorViewSupport.h"
#include "gui/ui3d/ZBufferTestSupport.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorHarness.h"
#include "support/RealtimeGuard.h"

#include <cmath>
#include <limits>
#include <type_traits>

using qrv::ui3d::GeneratorAnimation;
using qrvtest::GeneratorView;
using qrvtest::GeneratorViewFixture;

namespace
{
// Counts vertices with any NaN or infinite coordinate among those that reach the z-buffer, which
// is after projection and clipping have had their chance to reject them.
struct FiniteCheck : qrv::ui3d::ZBufferRecorder3D
{
    void record (const qrv::ui3d::ZBufferSubmission3D& s) override
    {
        ++submissions;
        for (int i = 0; i < s.count; ++i)
        {
            const auto& v = s.vertices[(size_t) i];
            nonFinite += std::isfinite (v.x) && std::isfinite (v.y) && std::isfinite (v.depth) ? 0 : 1;
        }
    }
    int submissions = 0;
    int nonFinite = 0;
};

// The scene half of one paint: the frame opened and every primitive submitted.
void emitScene (GeneratorView& view)
{
    // The frame stays open on return, so a caller that wants it shown has to call endAndPresent on
    // the z-buffer itself.
    qrv::ui3d::TonewheelGenerator3DViewTestAccess (view).emitScene (juce::Colour (0xff191512), juce::Colour (0xff08090c));
}

// Distance moved by a phase that may have wrapped in between: from 6.2 to 0.1 with a period of two
// pi is a step of 0.183, not -6.1.
double stepOf (double before, double after, double period = GeneratorAnimation::kTwoPi)
{
    return GeneratorAnimation::reduce (after - before, period);
}
} // namespace

TEST (TonewheelGeneratorRobustness, NonFiniteRecordsNeverReachTheZBuffer)
{
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    for (float b : bad)
        for (int mode : { 0, 1 })
        {
            GeneratorViewFixture f;
            FiniteCheck check;
            f.inside.zbuffer().setRecorder (&check);
            GeneratorView::State s;
            s.motorRunning = true;
            s.motorSpeed = s.motorStartContact = b;
            s.shaftPhase = (double) b;
            s.wheelRotationPhase.fill (b);
            s.wheelFrequencyHz.fill (b);
            s.wheelTeeth.fill (-5);
            s.wheelActivity.fill (b);
            s.wheelUserTrimDb.fill (b);
            s.wheelUserH2Scale.fill (b);
            s.wheelUserH3Scale.fill (b);
            s.luthierVoicingPreset = std::numeric_limits<int>::min();
            s.keyClickLevel = s.clickScrub = s.leakageLevel = s.masterTuneHz = b;
            s.activeKeyCount = -3;
            s.selectedWheel = std::numeric_limits<int>::min();
            f.view.setState (s);
            f.inside.setViewMode (mode);
            f.inside.chassisZoom() = b;  // a stray zoom must not get through the magnify path either
            f.view.mouseMagnify (qrvtest::MouseDriver (f.view).eventAt ({ 10, 10 }, {}, 0, false), b);
            f.inside.chassisZoom() = 1.0f;
            f.paint();
            // Without a minimum number of submissions, a view that drew nothing would pass the
            // next check. The upper limits are the 91 wheels and 24 compartments that exist.
            EXPECT_GT (check.submissions, 100);
            EXPECT_EQ (check.nonFinite, 0);
            EXPECT_LE (f.inside.wheelPickCount(), 91u);
            EXPECT_LE (f.inside.compartmentPickCount(), 24u);
        }
}

TEST (TonewheelGeneratorRobustness, LongStatusIsCutInsideItsBox)
{
    GeneratorViewFixture f;
    auto s = f.defaultState();
    f.view.setState (s);
    const auto sliders = f.inside.miniSliderRects()[0].getUnion (f.inside.miniSliderRects()[3]).toNearestInt();
    // The copy owns its pixels, whereas a clipped image shares those of its source. The sliders
    // sit directly to the right of the status text, so any overrun would show up in this crop.
    const auto reference = f.paint().getClippedImage (sliders).createCopy();
    s.statusMessage = juce::String::repeatedString ("W", 10000);
    f.view.setState (s);
    const auto image = f.paint().getClippedImage (sliders);
    for (int y = 0; y < sliders.getHeight(); ++y)
        for (int x = 0; x < sliders.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getARGB(), reference.getPixelAt (x, y).getARGB());
}

TEST (TonewheelGeneratorRobustness, TenHoursAndTheCounterWrapMoveEveryPartByTheFirstStep)
{
    qrvtest::ManualFrameClock clock;
    GeneratorViewFixture f;
    auto s = f.defaultState();
    s.motorRunning = true;
    s.motorSpeed = 1.0f;
    s.shaftPhase = 2.0 * juce::MathConstants<double>::pi - 1e-9;
    // The clock has to move by a full tick before setState, so that the update counts as one new
    // frame for the animation.
    const auto recordATickLater = [&]
    {
        clock.advance (qrv::ui3d::FramePacer3D::kTickMs);
        f.view.setState (s);
    };

    recordATickLater();
    // Snapshots are copies, not references, because the animation moves on underneath. The step
    // between the first two is the yardstick for all later ones.
    const auto first = f.inside.animation();
    recordATickLater();
    const auto second = f.inside.animation();

    // At 60 ticks a second, 2,200,000 ticks are about 36,667 s, or 10.2 hours. The maximum comes
    // last because one more tick turns it into 0, which the check after the loop relies on.
    const std::uint32_t counts[] { 2'200'000u, std::numeric_limits<std::uint32_t>::max() };
    for (auto count : counts)
    {
        // Ten hours at 60 ticks a second.
        for (int i = 0; i < 2'200'000; ++i)
            f.inside.animation().advance (1, 1.0, 1.0);
        f.inside.runFrameCount() = count;
        const auto before = f.inside.animation();
        recordATickLater();
        const auto after = f.inside.animation();
        EXPECT_NEAR (stepOf (before.stallShake, after.stallShake), stepOf (first.stallShake, second.stallShake), 1e-4);
        EXPECT_NEAR (stepOf (before.startMotor, after.startMotor), stepOf (first.startMotor, second.startMotor), 1e-4);
        EXPECT_NEAR (stepOf (before.ribbonShimmer, after.ribbonShimmer), stepOf (first.ribbonShimmer, second.ribbonShimmer), 1e-4);
        EXPECT_NEAR (stepOf (before.fieldLines, after.fieldLines), stepOf (first.fieldLines, second.fieldLines), 1e-4);
        EXPECT_NEAR (stepOf (before.leakageWobble, after.leakageWobble), stepOf (first.leakageWobble, second.leakageWobble), 1e-4);
        EXPECT_NEAR (stepOf (before.scopeScroll, after.scopeScroll, GeneratorAnimation::kScopePeriod),
                     stepOf (first.scopeScroll, second.scopeScroll, GeneratorAnimation::kScopePeriod), 1e-4);
        EXPECT_LT (after.scopeScroll, GeneratorAnimation::kScopePeriod);
    }
    EXPECT_EQ (f.inside.runFrameCount(), 0u);  // wrapped
}

TEST (TonewheelGeneratorRobustness, NoTimerAndNoHeapCallsInTheScenesFromTheSecondFrame)
{
    static_assert (! std::is_base_of_v<juce::Timer, GeneratorView>, "the generator view repaints from setState and input only");
    for (auto size : { juce::Point<int> { 1180, 381 }, juce::Point<int> { 1200, 500 } })
        for (int mode : { 0, 1 })
            for (int roof : { 0, 1, 2 })
            {
                GeneratorViewFixture f (size.x, size.y);
                auto s = f.defaultState();
                s.leakageLevel = 0.8f;
                s.wheelActivity.fill (0.7f);
                f.view.setState (s);
                f.inside.setViewMode (mode);
                f.inside.roofMode() = roof;
                juce::Image target (juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());
                juce::Graphics g (target);
                // Two unguarded scenes come first, so buffers can grow to their working size; the
                // third is the one measured. The counts are read before endAndPresent, which
                // leaves presenting out of the measurement.
                emitScene (f.view);
                f.inside.zbuffer().endAndPresent (g);
                emitScene (f.view);
                qrvtest::RealtimeGuard guard;
                emitScene (f.view);
                EXPECT_EQ (guard.heapCalls(), 0) << "mode " << mode << " roof " << roof;
                EXPECT_EQ (guard.locks(), 0);
                f.inside.zbuffer().endAndPresent (g);
            }
}

TEST (TonewheelGeneratorRobustness, BarDragBetweenBlocksKeepsTheAudioThreadClean)
{
    qrvtest::ProcessorHarness harness (48000.0, 256);
    auto& p = harness.processor();
    harness.render (2048, { qrvtest::noteOn (0, 1, 60) });

    GeneratorViewFixture f;
    // The deck's binding of the trim slot: the engine stores the clamped trim and the preset goes custom.
    f.view.onWheelTrimChanged = [&p] (int wheel, float dB)
    {
        p.engine.setWheelUserTrimDb (juce::jlimit (0, 90, wheel), juce::jlimit (-12.0f, 6.0f, dB));
        p.engine.luthierVoicingPreset = -1;
    };
    qrvtest::MouseDriver mouse (f.view);
    const auto& g = f.inside.barGraphRect();
    // One column per wheel, so 45.5 columns from the left is the middle of the bar for wheel index
    // 45.
    const float column = g.getWidth() / 91.0f;
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    mouse.press ({ g.getX() + 45.5f * column, g.getCentreY() });
    for (int b = 0; b < 24; ++b)
    {
        // The drag cycles through columns 45 to 50 and through seven heights from top to bottom.
        // As 6 and 7 share no factor, the 24 steps never repeat a position: step 6 is back in
        // column 45, but at the bottom instead of the top.
        mouse.drag ({ g.getX() + (45.5f + (float) (b % 6)) * column, g.getY() + (float) (b % 7) / 6.0f * g.getHeight() });
        buffer.clear();
        // Created after the drag and the clearing of the buffer, so that only processBlock is
        // counted and not the work of the mouse handling.
        qrvtest::RealtimeGuard guard;
        p.processBlock (buffer, midi);
        EXPECT_EQ (guard.heapCalls(), 0) << b;
        EXPECT_EQ (guard.locks(), 0) << b;
    }
    mouse.release ({ g.getX(), g.getY() });
    // Equal values show that the callback delivered the last edit and that the engine's limits did
    // not alter it.
    EXPECT_FLOAT_EQ (p.engine.getWheelUserTrimDb (f.inside.selectedWheel()), f.inside.state().wheelUserTrimDb[(size_t) f.inside.selectedWheel()]);
}
