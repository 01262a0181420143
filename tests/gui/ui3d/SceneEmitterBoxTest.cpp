// The emit kit's boxes in every view's look: each look's face table describes a box, and which faces a box
// shows by where the eye stands and what the caller asks for.
#include "SceneEmitterKitFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace qrv::ui3d;

// Each test here loops over this list, so a look that is not in it goes unchecked.
constexpr StyledView kFacedBoxViews[] = { StyledView::console,       StyledView::scanner,     StyledView::tonewheel, StyledView::springReverb,
                                          StyledView::rotaryCabinet, StyledView::keyContacts, StyledView::tubePreamp };

struct Kit : test::SceneEmitterKit
{
    using SceneEmitterKit::SceneEmitterKit;

    // A cube of side 1 about the origin. Each of the last three flags leaves out one face when
    // false.
    void pushUnitBox (bool cull, bool top = true, bool lowZ = true, bool highZ = true)
    {
        const juce::Colour wood { 0xff8a5a30 };
        emitter.pushFacedBox3D ({ -0.5f, -0.5f, -0.5f }, { 0.5f, 0.5f, 0.5f }, { wood, wood, wood }, kNone, 0.0f, 0.5f, cull, top, lowZ, highZ,
                                0.0f);
    }

    // The outward direction of each face pushed, as the sign of its corners' mean along each axis.
    std::vector<Vec3> faceSides() const
    {
        std::vector<Vec3> sides;
        for (const auto& p : log.polygons)
        {
            // A face's mean is 0.5 or -0.5 on its own axis and 0 on the others, so 0.25 tells them
            // apart: the top's (0, 0.5, 0) becomes (0, 1, 0). Each logged polygon must have at
            // least four corners.
            const Vec3 mean = (p[0] + p[1] + p[2] + p[3]) * 0.25f;
            sides.push_back ({ mean.x > 0.25f ? 1.0f : mean.x < -0.25f ? -1.0f : 0.0f, mean.y > 0.25f ? 1.0f : mean.y < -0.25f ? -1.0f : 0.0f,
                               mean.z > 0.25f ? 1.0f : mean.z < -0.25f ? -1.0f : 0.0f });
        }
        return sides;
    }
};

// Exact comparison works because the sides hold only -1, 0 and 1.
int countSide (const std::vector<Vec3>& sides, Vec3 side)
{
    int n = 0;
    for (const auto& s : sides)
        n += s.x == side.x && s.y == side.y && s.z == side.z ? 1 : 0;
    return n;
}

TEST (SceneEmitterBox, EveryLooksFaceTableGoesRoundSixDifferentFaces)
{
    for (const auto view : kFacedBoxViews)
    {
        const auto& faces = emitterStyleOf (view).boxFaces;
        bool seen[3][2] {};
        for (const auto& f : faces)
        {
            // An ASSERT, since the axis is used as an index into seen right after.
            ASSERT_TRUE (f.axis >= 0 && f.axis < 3) << (int) view;
            EXPECT_FALSE (seen[f.axis][f.high ? 1 : 0]) << (int) view << " axis " << f.axis << " twice";
            seen[f.axis][f.high ? 1 : 0] = true;
            const unsigned onPlane = 1u << f.axis;
            for (int k = 0; k < 4; ++k)
            {
                // Four corner numbers are packed four bits each, the first in the highest bits,
                // and the modulo joins the last to the first. Bit 0, 1 or 2 of a number means the
                // high side of x, y or z. For the high x face, 0x1375 would pass: 1, 3, 7 and 5
                // all have bit 0 set and each step changes one bit.
                const unsigned c = (f.corners >> (12 - 4 * k)) & 0xfu, next = (f.corners >> (12 - 4 * ((k + 1) % 4))) & 0xfu;
                EXPECT_LT (c, 8u) << (int) view;
                EXPECT_EQ ((c & onPlane) != 0, f.high) << (int) view << " corner " << c << " off its face";
                // Round the outline, not across it: neighbouring corners differ along one axis.
                const unsigned change = c ^ next;
                EXPECT_TRUE (change == 1u || change == 2u || change == 4u) << (int) view << " corners " << c << ", " << next;
            }
        }
    }
}

TEST (SceneEmitterBox, ACulledBoxShowsTheFacesTurnedToTheEyeAndAnUnculledOneAll)
{
    for (const auto view : kFacedBoxViews)
    {
        Kit culled (view);
        culled.pushUnitBox (true);
        const auto eye = culled.emitter.camera.eye;
        // Beyond 0.5 on all three axes the eye sees exactly one face of each opposite pair, hence
        // the three faces expected below.
        ASSERT_TRUE (std::abs (eye.x) > 0.5f && std::abs (eye.y) > 0.5f && std::abs (eye.z) > 0.5f) << (int) view;
        const auto shown = culled.faceSides();
        ASSERT_EQ (shown.size(), 3u) << (int) view;
        const auto towards = [] (float v) { return v > 0.0f ? 1.0f : -1.0f; };
        for (const Vec3 side : { Vec3 { towards (eye.x), 0, 0 }, Vec3 { 0, towards (eye.y), 0 }, Vec3 { 0, 0, towards (eye.z) } })
            EXPECT_EQ (countSide (shown, side), 1) << (int) view;

        Kit open (view);
        open.pushUnitBox (false);
        EXPECT_EQ (open.faceSides().size(), 6u) << (int) view;

        struct LeftOut
        {
            bool top, lowZ, highZ;
            Vec3 side;
        };
        // Culling is off in these cases, so a missing face can only be due to its flag.
        for (const auto& c : { LeftOut { false, true, true, { 0, 1, 0 } }, LeftOut { true, false, true, { 0, 0, -1 } },
                               LeftOut { true, true, false, { 0, 0, 1 } } })
        {
            Kit kit (view);
            kit.pushUnitBox (false, c.top, c.lowZ, c.highZ);
            EXPECT_EQ (kit.faceSides().size(), 5u) << (int) view;
            EXPECT_EQ (countSide (kit.faceSides(), c.side), 0) << (int) view;
        }
    }
}

TEST (SceneEmitterBox, AnEyeInAFacesPlaneSeesItOnlyInTheGeneratorsLook)
{
    for (const auto view : kFacedBoxViews)
    {
        Kit kit (view);
        // The eye's y equals the top's height, so the top is seen exactly edge-on. Its z of 3 is
        // well in front of the high z face.
        kit.emitter.camera.eye = { 0.2f, 0.5f, 3.0f };
        kit.pushUnitBox (true);
        // Edge-on is the boundary of the culling test: the tonewheel look counts it as facing the
        // eye, the others do not.
        EXPECT_EQ (countSide (kit.faceSides(), { 0, 1, 0 }), view == StyledView::tonewheel ? 1 : 0) << (int) view;
        // The control: a face plainly turned to the eye must show in all looks, so a missing top
        // is not just an empty box.
        EXPECT_EQ (countSide (kit.faceSides(), { 0, 0, 1 }), 1) << (int) view;
    }
}
} // namespace
