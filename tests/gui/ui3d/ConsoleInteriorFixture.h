#pragma once

#include "ConsoleInteriorTestAccess.h"
#include "DeckFixture.h"
#include "gui/GuiTestSupport.h"

#include "ui3d/views/console/QvConsoleInterior3DView.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace qrvtest
{
using ConsoleView = qrv::ui3d::QvConsoleInterior3DView;
using ConsoleAccess = qrv::ui3d::QvConsoleInterior3DViewTestAccess;
using ScenePush = qrv::ui3d::ConsoleScenePush;

// Every push of a console view's scene, kept for the test to search.
class ScenePushLog : public qrv::ui3d::ConsolePushRecorder
{
public:
    void record (const ScenePush& push) override { pushes.push_back (push); }

    std::vector<ScenePush> matching (const std::function<bool (const ScenePush&)>& predicate) const
    {
        std::vector<ScenePush> found;
        for (const auto& p : pushes)
            if (predicate (p))
                found.push_back (p);
        return found;
    }

    std::vector<ScenePush> pushes;
};

inline bool near (const ScenePush::Point& p, float x, float y, float z, float tolerance = 1e-4f)
{
    return std::abs (p.x - x) <= tolerance && std::abs (p.y - y) <= tolerance && std::abs (p.z - z) <= tolerance;
}

// A console view at its size in the deck of a 1200 x 540 window, with the workbench clock under
// the test's hand.
class ConsoleInteriorTest : public ::testing::Test
{
protected:
    void SetUp() override { view.setBounds (0, 0, 1180, 381); }
    void TearDown() override { inside.setPushRecorder (nullptr); }

    // A record as the deck gives it for a quiet, running organ.
    static ConsoleView::State quietState()
    {
        ConsoleView::State s;
        s.motorRunning = true;
        s.motorRunEnabled = true;
        s.motorLocked = true;
        s.motorSpeed = 1.0f;
        return s;
    }

    // One deck tick stepMs after the last.
    void tick (const ConsoleView::State& s, double stepMs = 1000.0 / 60.0)
    {
        clock.advance (stepMs);
        view.setState (s);
    }

    // The pushes of one paint of the current state.
    ScenePushLog paintAndRecord()
    {
        ScenePushLog log;
        inside.setPushRecorder (&log);
        render (view);
        inside.setPushRecorder (nullptr);
        return log;
    }

    ManualFrameClock clock;
    ConsoleView view;
    ConsoleAccess inside { view };
};
} // namespace qrvtest
