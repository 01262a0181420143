#include "ui3d/core/TouchPinchGesture.h"

#include <gtest/gtest.h>

namespace
{
using Finger = TouchPinchGesture::FingerRecord;

Finger touchAt (int index, float x, float y, bool down = true) { return { index, true, down, { x, y } }; }

TEST (TouchPinchGesture, TwoFingersSpreadingZoomAboutTheirMidpoint)
{
    TouchPinchGesture pinch;
    EXPECT_FALSE (pinch.fingerDown (touchAt (1, 100.0f, 50.0f)));
    EXPECT_TRUE (pinch.fingerDown (touchAt (2, 200.0f, 50.0f)));
    EXPECT_TRUE (pinch.pinchActive);
    EXPECT_FLOAT_EQ (pinch.lastPinchDistance, 100.0f);

    const auto step = pinch.fingerDrag (touchAt (2, 210.0f, 50.0f));
    EXPECT_TRUE (step.ignoreDrag);
    ASSERT_TRUE (step.magnify);
    EXPECT_FLOAT_EQ (step.scale, 1.1f);
    EXPECT_EQ (step.centre, juce::Point<float> (155.0f, 50.0f));
}
} // namespace
