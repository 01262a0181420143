/*
 * Drives a reverb view on a hand-moved clock so that its animation is repeatable. SetUp points
 * FrameClock3D at the test clock before it builds the view, tests then move time and pass states
 * through tick, and in() hands out access to the view's internals. The clock value is static and
 * shared by all tests.
 */
#pragma once

#include "gui/GuiTestSupport.h"
#include "gui/ui3d/SpringReverb3DViewTestAccess.h"
#include "ui3d/core/FrameClock3D.h"
#include "ui3d/views/reverb/SpringReverb3DView.h"

#include <gtest/gtest.h>

// A reverb view on the test clock: every step's dt is exactly what the test advances.
namespace qrvtest
{
struct ReverbTestClock
{
    static inline double nowMs = 1000.0;
    static double read() { return nowMs; }
};

class SpringReverbViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Restarts the shared clock, so time advanced by an earlier test does not carry over.
        ReverbTestClock::nowMs = 1000.0;
        qrv::ui3d::FrameClock3D::setSource (&ReverbTestClock::read);
        view = std::make_unique<qrv::ui3d::SpringReverb3DView>();
        view->setSize (1200, 480);
    }

    void TearDown() override
    {
        // The view goes first, while the clock it was built on is still installed.
        view.reset();
        qrv::ui3d::FrameClock3D::setSource (nullptr);
    }

    qrv::ui3d::SpringReverb3DViewTestAccess in() const { return qrv::ui3d::SpringReverb3DViewTestAccess (*view); }

    static void advanceMs (double ms) { ReverbTestClock::nowMs += ms; }

    // One deck tick after ms milliseconds.
    void tick (const qrv::ui3d::SpringReverb3DView::State& s, double ms = 1000.0 / 60.0)
    {
        // Time moves before the state arrives, so the step made by setState sees ms as its dt.
        advanceMs (ms);
        view->setState (s);
    }

    static qrv::ui3d::SpringReverb3DView::State stateWith (float meter, bool enabled = true, float mix = 0.49f, float decay = 0.3f)
    {
        qrv::ui3d::SpringReverb3DView::State s;
        s.reverbEnabled = enabled;
        s.reverbMix = mix;
        s.reverbDecay = decay;
        s.outputMeter = meter;
        return s;
    }

    std::unique_ptr<qrv::ui3d::SpringReverb3DView> view;
};
} // namespace qrvtest
