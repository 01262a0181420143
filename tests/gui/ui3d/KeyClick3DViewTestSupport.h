#pragma once

#include "gui/ui3d/KeyClick3DViewTestAccess.h"
#include "gui/ui3d/ManualFrameClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Shared tools of the key-contact view's tests: a recorder of the six callback slots and a view
// laid out at the deck's view size.
namespace qrvtest
{
// Every slot call of a view, in order.
struct SlotCall
{
    enum Slot { level, color, scrub, release, velToClick, audition } slot;
    float value = 0.0f;
    int note = 0;
    bool down = false;
};

struct SlotRecorder
{
    explicit SlotRecorder (qrv::ui3d::KeyClick3DView& view)
    {
        view.onKeyClickLevelChanged = [this] (float v) { calls.push_back ({ SlotCall::level, v }); };
        view.onClickColorChanged = [this] (float v) { calls.push_back ({ SlotCall::color, v }); };
        view.onClickScrubChanged = [this] (float v) { calls.push_back ({ SlotCall::scrub, v }); };
        view.onClickReleaseChanged = [this] (float v) { calls.push_back ({ SlotCall::release, v }); };
        view.onVelToClickChanged = [this] (float v) { calls.push_back ({ SlotCall::velToClick, v }); };
        view.onAuditionKey = [this] (int note, float velocity, bool down) { calls.push_back ({ SlotCall::audition, velocity, note, down }); };
    }

    int auditions (bool down) const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c.slot == SlotCall::audition && c.down == down ? 1 : 0;
        return n;
    }

    std::vector<SlotCall> calls;
};

// A point of a key's drawn faces that the view's hit test gives to that key (a nearer key may cover
// parts of it).
inline juce::Point<float> pointOnKey (const qrv::ui3d::KeyClick3DViewTestAccess& inside, int slot)
{
    const auto& hit = inside.keyHits()[(size_t) slot];
    for (int f = 0; f < hit.faceCount; ++f)
    {
        const auto& q = hit.faces[(size_t) f].corners;
        for (int a = 1; a < 8; ++a)
            for (int b = 1; b < 8; ++b)
            {
                const auto u = (float) a / 8.0f, v = (float) b / 8.0f;
                const auto p = (q[0] * (1 - u) + q[1] * u) * (1 - v) + (q[3] * (1 - u) + q[2] * u) * v;
                if (inside.hitTestVisibleKey (p) == slot)
                    return p;
            }
    }
    ADD_FAILURE() << "no visible point on key " << slot;
    return {};
}

class KeyClickViewTest : public ::testing::Test
{
protected:
    static constexpr float kStep = 1.0f / 60.0f;

    KeyClickViewTest() { view.setBounds (0, 0, 1180, 381); }

    // A deck tick one frame after the previous one.
    void tick (const qrv::ui3d::KeyClick3DView::State& s)
    {
        clock.advance (1000.0 / 60.0);
        view.setState (s);
    }

    // A timer tick one frame after the previous one.
    void timerFrame()
    {
        clock.advance (1000.0 / 60.0);
        inside.timerCallback();
    }

    static qrv::ui3d::KeyClick3DView::State withKeys (std::initializer_list<int> keys)
    {
        qrv::ui3d::KeyClick3DView::State s;
        for (auto k : keys)
            s.activeKeyMask |= std::uint64_t { 1 } << k;
        s.anyKeyActive = keys.size() > 0;
        return s;
    }

    ManualFrameClock clock;
    qrv::ui3d::KeyClick3DView view;
    qrv::ui3d::KeyClick3DViewTestAccess inside { view };
};
} // namespace qrvtest
