/*
 * Puts a press and then a release for an on-screen component into the X11 queue and checks that
 * one deliverReadInput call after each brings it to the component, whose counters expose a lost or
 * repeated event.
 */
#include "gui/GuiTestSupport.h"
#include "gui/X11Queue.h"
#include "ui3d/core/WindowSystemQueue.h"

#include <gtest/gtest.h>

namespace
{
struct ClickTarget : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }
    int downs = 0;
    int ups = 0;
};

TEST (WindowSystemQueue, AClickAlreadyReadFromTheServerIsHandledAtOnce)
{
    ClickTarget target;
    target.setSize (200, 100);
    target.addToDesktop (0);
    target.setVisible (true);
    // Runs what showing the window left pending, so that the counts below come from the queued
    // button events alone.
    qrvtest::dispatchPendingMessages();

    ASSERT_TRUE (qrvtest::X11Queue::queueButtonEvent (target, true)) << "the press waits in the library's queue";
    // Still zero: queueing by itself must not call the component, or the next check would prove
    // nothing.
    EXPECT_EQ (target.downs, 0);
    qrv::ui3d::WindowSystemQueue::deliverReadInput();
    EXPECT_EQ (target.downs, 1) << "the press is handled without waiting for more data from the server";

    ASSERT_TRUE (qrvtest::X11Queue::queueButtonEvent (target, false));
    qrv::ui3d::WindowSystemQueue::deliverReadInput();
    EXPECT_EQ (target.ups, 1);

    qrv::ui3d::WindowSystemQueue::deliverReadInput();
    EXPECT_EQ (target.downs, 1) << "with nothing queued, nothing is handled twice";
    EXPECT_EQ (target.ups, 1);
}
} // namespace
