#include "KeyClick3DViewTestSupport.h"

#include "gui/GuiTestSupport.h"
#include "support/RealtimeGuard.h"
#include "ReferenceOrbitCamera.h"
#include "ZBufferTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <tuple>
#include <vector>

using qrv::ui3d::KeyClick3DView;
using qrv::ui3d::KeyClick3DViewTestAccess;
using qrv::ui3d::ZBufferSubmission3D;
using qrvtest::KeyClickViewTest;
using Vec3 = qrv::ui3d::Vec3;

namespace
{
// Set QRV_KEYCLICK_PNG to a directory to look at the renders.
void saveIfAsked (const juce::Image& image, const char* name)
{
    if (const auto* dir = std::getenv ("QRV_KEYCLICK_PNG"))
    {
        juce::File file (juce::File (dir).getChildFile (name));
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

bool hasPolyOfColour (const qrvtest::SubmissionLog& log, juce::Colour colour)
{
    return std::any_of (log.submissions.begin(), log.submissions.end(), [colour] (const ZBufferSubmission3D& s) {
        return s.kind == ZBufferSubmission3D::Kind::Poly && s.count >= 3 && s.colour == colour;
    });
}

int countOf (const qrvtest::SubmissionLog& log, ZBufferSubmission3D::Kind kind)
{
    return (int) std::count_if (log.submissions.begin(), log.submissions.end(), [kind] (const ZBufferSubmission3D& s) { return s.kind == kind; });
}

// The view's camera worked out on its own in double precision, to check what the view projects.
struct ReferenceCamera : qrvtest::ReferenceOrbitCamera
{
    explicit ReferenceCamera (const qrv::ui3d::KeyClick3DViewTestAccess& v)
        : ReferenceOrbitCamera (v.cameraTarget().x, v.cameraTarget().y, v.cameraTarget().z,
                                -std::sin ((double) v.cameraYaw()) * std::cos ((double) v.cameraPitch()), std::sin ((double) v.cameraPitch()),
                                std::cos ((double) v.cameraYaw()) * std::cos ((double) v.cameraPitch()), 4.65 / std::max ((double) v.cameraZoom(), 0.35))
    {
        // Scene z grows towards the bass end, on the player's left: the screen's right is up x forward,
        // the opposite of the reference's; up stays.
        for (auto& axis : right)
            axis = -axis;
        const auto vp = v.viewportRect();
        focal = std::min (0.92 * vp.getWidth(), 1.66 * vp.getHeight());
        cx = vp.getCentreX();
        cy = vp.getCentreY();
    }

    // The distance along the ray through a view pixel at which it enters the convex solid { p : n.p <= h
    // for every plane (n, h) }, or -1 when it misses.
    struct Plane
    {
        double n[3], h;
    };
    template <size_t N>
    double rayEnters (juce::Point<float> pixel, const std::array<Plane, N>& planes) const
    {
        double direction[3];
        for (int i = 0; i < 3; ++i)
            direction[i] = forward[i] + (pixel.x - cx) / focal * right[i] - (pixel.y - cy) / focal * up[i];
        double enter = 0.0, leave = 1e9;
        for (const auto& plane : planes)
        {
            const auto along = plane.n[0] * direction[0] + plane.n[1] * direction[1] + plane.n[2] * direction[2];
            const auto room = plane.h - (plane.n[0] * eye[0] + plane.n[1] * eye[1] + plane.n[2] * eye[2]);
            if (std::abs (along) < 1e-12)
            {
                if (room < 0.0)
                    return -1.0;
            }
            else if (along > 0.0)
                leave = std::min (leave, room / along);
            else
                enter = std::max (enter, room / along);
        }
        return enter <= leave ? enter : -1.0;
    }

    static std::array<Plane, 6> box (double x0, double x1, double y0, double y1, double z0, double z1)
    {
        return { { { { 1, 0, 0 }, x1 }, { { -1, 0, 0 }, -x0 }, { { 0, 1, 0 }, y1 }, { { 0, -1, 0 }, -y0 }, { { 0, 0, 1 }, z1 }, { { 0, 0, -1 }, -z0 } } };
    }

    // A leaf spring's bent strip between two points of its profile (x, y), as a solid a hair thick.
    static std::array<Plane, 6> strip (double ax, double ay, double bx, double by, double z0, double z1)
    {
        const auto length = std::hypot (bx - ax, by - ay);
        const auto dx = (bx - ax) / length, dy = (by - ay) / length;
        const auto across = dy * ax - dx * ay, hair = 1e-4;
        return { { { { dy, -dx, 0 }, across + hair }, { { -dy, dx, 0 }, -across + hair }, { { dx, dy, 0 }, dx * bx + dy * by },
                   { { -dx, -dy, 0 }, -(dx * ax + dy * ay) }, { { 0, 0, 1 }, z1 }, { { 0, 0, -1 }, -z0 } } };
    }

    // What the ray through a view pixel meets first of the window's keys at rest: the slot of the key
    // itself (the white keys' top and front blocks, the black keys' bodies and slanted fronts), or the
    // slot + kNumWindowSlots of the parts that move with it (its channel, rivets, flanges, hook and leaf
    // spring), or -1 when it meets none of them or first a solid part that stands still.
    int keyUnder (juce::Point<float> pixel) const
    {
        constexpr int slots = KeyClick3DView::kNumWindowSlots;
        constexpr int still = -1;
        int nearest = -1;
        double nearestDistance = 1e9;
        const auto consider = [&] (int slot, double distance) {
            if (distance >= 0.0 && distance < nearestDistance)
            {
                nearest = slot;
                nearestDistance = distance;
            }
        };
        for (const auto& b : kStillBoxes)
            consider (still, rayEnters (pixel, box (b[0], b[1], b[2], b[3], b[4], b[5])));
        for (int i = 0; i <= 12; ++i)   // the rear rail's key dividers
        {
            const auto c = 0.6975 - 0.275 * i;
            consider (still, rayEnters (pixel, box (0.436, 0.525, 0.632, 0.665, c - 0.014, c + 0.014)));
        }
        for (const auto& bin : { std::pair { -0.86, 0.192 }, std::pair { -2.02, -0.908 }, std::pair { -2.8, -2.075 } })   // the wafers
            for (const auto& [x0, x1, y0] : { std::tuple { -0.775, -0.715, -0.87 }, std::tuple { -0.285, -0.215, -0.87 }, std::tuple { 0.025, 0.092, -0.84 } })
                consider (still, rayEnters (pixel, box (x0, x1, y0, 0.29, bin.first, bin.second)));
        // A leaf spring through five profile points at rest, half as wide as given.
        const auto spring = [&] (int slot, const double (&profile)[5][2], double z, double halfWidth) {
            for (int n = 1; n < 5; ++n)
                consider (slot + slots, rayEnters (pixel, strip (profile[n - 1][0], profile[n - 1][1], profile[n][0], profile[n][1],
                                                                 z - halfWidth, z + halfWidth)));
        };
        for (int slot = 0; slot < slots; ++slot)
        {
            const auto& key = KeyClick3DViewTestAccess::kVisSemis[(size_t) slot];
            const double z = key.z;
            // The actuator under the key (over the cutaway's first three keys a solid block round its comb),
            // and the leaf spring's bolt and bracket.
            const auto black = key.isBlack != 0;
            const auto halfActuator = slot == 0 ? 0.042 : slot < 3 ? 0.034 : 0.024;
            consider (still, rayEnters (pixel, box (-0.542, -0.508, -0.795, 0.595, z - halfActuator, z + halfActuator)));
            consider (still, rayEnters (pixel, black ? box (0.534, 0.562, 0.625, 0.672, z - 0.018, z + 0.018)
                                                        : box (0.535, 0.565, 0.63, 0.68, z - 0.024, z + 0.024)));
            consider (still, rayEnters (pixel, black ? box (0.553, 0.602, 0.365, 0.435, z - 0.03, z + 0.03)
                                                        : box (0.555, 0.608, 0.36, 0.44, z - 0.04, z + 0.04)));
            if (key.isBlack == 0 && key.whiteIndex <= 9)   // the guide comb's blade and felt
            {
                consider (still, rayEnters (pixel, box (-1.635, -1.575, 0.204, 0.522, z - 0.015, z + 0.015)));
                consider (still, rayEnters (pixel, box (-1.652, -1.558, 0.315, 0.502, z - 0.038, z + 0.038)));
            }
            if (key.isBlack != 0)
            {
                consider (slot, rayEnters (pixel, box (-1.36, -0.36, 0.665, 0.94, z - 0.072, z + 0.072)));
                // The slanted front between A (-1.41, 0.665), B (-1.36, 0.94) and C (-1.36, 0.665).
                const std::array<Plane, 5> front { { { { 1, 0, 0 }, -1.36 }, { { 0, -1, 0 }, -0.665 },
                                                     { { -0.275, 0.05, 0 }, -0.275 * -1.41 + 0.05 * 0.665 },
                                                     { { 0, 0, 1 }, z + 0.072 }, { { 0, 0, -1 }, -(z - 0.072) } } };
                consider (slot, rayEnters (pixel, front));

                consider (slot + slots, rayEnters (pixel, box (-1.34, 0.44, 0.57, 0.665, z - 0.048, z + 0.048)));
                for (const auto x0 : { -0.09, 0.17 })
                    consider (slot + slots, rayEnters (pixel, box (x0, x0 + 0.05, 0.665, 0.682, z - 0.018, z + 0.018)));
                const double leaf[5][2] = { { 0.36, 0.665 }, { 0.47, 0.748 }, { 0.542, 0.71 }, { 0.556, 0.55 }, { 0.56, 0.35 } };
                spring (slot, leaf, z, 0.046);
            }
            else
            {
                consider (slot, rayEnters (pixel, box (-2.04, -0.28, 0.65, 0.78, z - 0.122, z + 0.122)));
                consider (slot, rayEnters (pixel, box (-2.04, -1.93, 0.43, 0.65, z - 0.122, z + 0.122)));

                consider (slot + slots, rayEnters (pixel, box (-1.86, 0.44, 0.56, 0.675, z - 0.08, z + 0.08)));
                for (const auto x0 : { -0.115, 0.155 })
                    consider (slot + slots, rayEnters (pixel, box (x0, x0 + 0.06, 0.675, 0.696, z - 0.024, z + 0.024)));
                if (key.whiteIndex <= 9)
                {
                    consider (slot + slots, rayEnters (pixel, box (-1.7, -1.5, 0.485, 0.56, z - 0.08, z - 0.06)));
                    consider (slot + slots, rayEnters (pixel, box (-1.7, -1.5, 0.485, 0.56, z + 0.06, z + 0.08)));
                    consider (slot + slots, rayEnters (pixel, box (-1.862, -1.838, 0.31, 0.56, z - 0.03, z + 0.03)));
                    consider (slot + slots, rayEnters (pixel, box (-1.862, -1.745, 0.31, 0.334, z - 0.03, z + 0.03)));
                }
                const double leaf[5][2] = { { 0.36, 0.675 }, { 0.47, 0.76 }, { 0.545, 0.72 }, { 0.558, 0.55 }, { 0.562, 0.34 } };
                spring (slot, leaf, z, 0.068);
            }
        }
        return nearest;
    }

    // The solid parts of the frame and the contact box that stand still, {x0, x1, y0, y1, z0, z1}: beds,
    // rails, felts, covers, partitions, walls, the cutaway's wafers and card, the shifter, and the nine
    // busbars taken as one block.
    static constexpr double kStillBoxes[][6] = {
        { -2.05, -0.9, 0.125, 0.172, -2.84, 0.72 }, { -2.05, -0.9, -0.05, 0.01, -2.84, 0.72 }, { -2.04, -1.88, 0.172, 0.224, -2.82, 0.7 },
        { -2.03, -1.88, 0.224, 0.284, -2.82, 0.7 }, { -1.81, -1.72, 0.335, 0.402, -2.82, 0.7 }, { -1.67, -1.54, 0.172, 0.204, -2.82, 0.7 },
        { -0.965, 0.135, -0.952, -0.74, -2.84, 0.72 }, { -0.95, -0.58, 0.3, 0.345, -2.84, 0.72 }, { -0.44, 0.48, 0.3, 0.345, -2.84, 0.72 },
        { -0.61, -0.41, 0.285, 0.32, -2.84, 0.72 }, { -0.3, -0.18, 0.345, 0.455, 0.46, 0.64 }, { -0.9, 0.13, -0.87, 0.3, 0.201, 0.229 },
        { -0.9, 0.13, -0.87, 0.3, -0.898, -0.87 }, { -0.9, 0.13, -0.87, 0.3, -2.064, -2.036 }, { -0.9, 0.44, -0.87, 0.3, -2.86, -2.82 },
        { 0.44, 0.54, 0.28, 0.66, -2.84, 0.74 }, { -0.05, 0.54, 0.3, 0.35, -2.84, 0.74 }, { 0.12, 0.59, -1.08, -0.965, -2.84, 0.72 },
        { -0.775, -0.715, -0.87, 0.3, 0.232, 0.645 }, { -0.822, -0.775, -0.84, 0.24, 0.25, 0.625 }, { -0.285, -0.215, -0.87, 0.3, 0.232, 0.645 },
        { 0.02, 0.09, -0.84, 0.3, 0.232, 0.645 }, { -0.82, -0.71, -0.87, -0.71, 0.65, 0.72 }, { -0.718, -0.665, -0.68, 0.19, -2.79, 0.68 },
    };

    // The projected middle of a key's main block at x = -0.86, where white and black keys overlap along
    // the keyboard: the white top block, the black body.
    juce::Point<float> keyCentre (int slot) const
    {
        const auto& key = KeyClick3DViewTestAccess::kVisSemis[(size_t) slot];
        return project (-0.86, key.isBlack != 0 ? 0.8025 : 0.715, key.z);
    }

    // The middle of what can be seen of each key, and of each key's moving parts, inside an area: over a
    // grid of pixels, what each ray meets first (as keyUnder numbers it); of the pixels whose four
    // neighbours show the same, the one nearest their centroid. Fewer than 12 such pixels count as not
    // visible and get (-1, -1).
    std::array<juce::Point<float>, 2 * KeyClick3DView::kNumWindowSlots> visibleMiddles (juce::Rectangle<float> area) const
    {
        constexpr float step = 2.0f;
        const auto columns = (int) (area.getWidth() / step), rows = (int) (area.getHeight() / step);
        std::vector<int> shown ((size_t) (columns * rows));
        const auto at = [&] (int c, int r) { return juce::Point<float> (area.getX() + step * ((float) c + 0.5f), area.getY() + step * ((float) r + 0.5f)); };
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                shown[(size_t) (r * columns + c)] = keyUnder (at (c, r));

        std::array<juce::Point<float>, 2 * KeyClick3DView::kNumWindowSlots> middles;
        for (int slot = 0; slot < (int) middles.size(); ++slot)
        {
            std::vector<juce::Point<float>> inner;
            for (int r = 1; r + 1 < rows; ++r)
                for (int c = 1; c + 1 < columns; ++c)
                {
                    const auto is = [&] (int cc, int rr) { return shown[(size_t) (rr * columns + cc)] == slot; };
                    if (is (c, r) && is (c - 1, r) && is (c + 1, r) && is (c, r - 1) && is (c, r + 1))
                        inner.push_back (at (c, r));
                }
            middles[(size_t) slot] = { -1.0f, -1.0f };
            if (inner.size() < 12)
                continue;
            juce::Point<float> centroid;
            for (const auto p : inner)
                centroid += p / (float) inner.size();
            middles[(size_t) slot] = *std::min_element (inner.begin(), inner.end(), [centroid] (auto a, auto b) {
                return a.getDistanceFrom (centroid) < b.getDistanceFrom (centroid);
            });
        }
        return middles;
    }
};

void setCamera (const KeyClick3DViewTestAccess& inside, float yaw, float pitch, float zoom)
{
    inside.cameraYaw() = inside.cameraYawGoal() = yaw;
    inside.cameraPitch() = inside.cameraPitchGoal() = pitch;
    inside.cameraZoom() = inside.cameraZoomGoal() = zoom;
}

bool near (juce::Point<float> a, const ZBufferSubmission3D::Vertex& b, float tolerance)
{
    return std::abs (a.x - b.x) <= tolerance && std::abs (a.y - b.y) <= tolerance;
}

class KeyClickSceneTest : public KeyClickViewTest
{
protected:
    // One paint with the recorder attached; returns the image.
    juce::Image paintRecorded()
    {
        log.submissions.clear();
        inside.zbuffer().setRecorder (&log);
        auto image = qrvtest::render (view);
        inside.zbuffer().setRecorder (nullptr);
        return image;
    }

    qrvtest::SubmissionLog log;
};
} // namespace

// The default camera sits below the white key tops, behind the keys and off the low end: of the lowest
// key's top block it sees the underside, the back and the low end, of its front block the back and the
// low end. Those five drawn faces, with the drawn faces of the parts that move with it, are its pick
// shape, each as it was submitted.
TEST_F (KeyClickSceneTest, LowestKeysPickShapeIsItsDrawnFaces)
{
    view.setState (KeyClick3DView::State {});
    const auto image = paintRecorded();
    saveIfAsked (image, "keyclick_rest.png");

    const ReferenceCamera camera (inside);
    const auto& hit = inside.keyHits()[0];
    ASSERT_GT (hit.faceCount, 5);
    EXPECT_GT (hit.boundsPointCount, 8);
    for (int f = 0; f < hit.faceCount; ++f)
    {
        const auto& corners = hit.faces[(size_t) f].corners;
        const auto drawn = std::any_of (log.submissions.begin(), log.submissions.end(), [&corners] (const ZBufferSubmission3D& s) {
            if (s.kind != ZBufferSubmission3D::Kind::Poly || s.count != 4)
                return false;
            for (size_t n = 0; n < 4; ++n)
                if (! near (corners[n], s.vertices[n], 0.01f))
                    return false;
            return true;
        });
        EXPECT_TRUE (drawn) << "face " << f << " was submitted as it is recorded";
    }

    // The underside (y 0.65) and the low end (z 0.682) of the top block, through the reference camera.
    const double underside[4][3] = { { -2.04, 0.65, 0.438 }, { -0.28, 0.65, 0.438 }, { -0.28, 0.65, 0.682 }, { -2.04, 0.65, 0.682 } };
    const double lowEnd[4][3] = { { -2.04, 0.65, 0.682 }, { -0.28, 0.65, 0.682 }, { -0.28, 0.78, 0.682 }, { -2.04, 0.78, 0.682 } };
    for (const auto* face : { underside, lowEnd })
    {
        const auto matches = [&] (const KeyClick3DViewTestAccess::KeyHitFace& recorded) {
            for (size_t n = 0; n < 4; ++n)
            {
                const auto expected = camera.project (face[n][0], face[n][1], face[n][2]);
                if (recorded.corners[n].getDistanceFrom (expected) > 0.5f)
                    return false;
            }
            return true;
        };
        EXPECT_TRUE (std::any_of (hit.faces.begin(), hit.faces.begin() + hit.faceCount, matches));
    }

    // The low end faces the key lights: its middle is ivory, and a click there plays the key.
    const auto middle = camera.project (-1.16, 0.715, 0.682);
    const auto c = image.getPixelAt ((int) middle.x, (int) middle.y);
    EXPECT_GT (c.getRed(), 190) << c.toDisplayString (false);
    EXPECT_GT (c.getRed(), c.getBlue() + 20) << c.toDisplayString (false);
    EXPECT_GE (c.getGreen(), c.getBlue()) << c.toDisplayString (false);
    EXPECT_EQ (inside.hitTestVisibleKey (middle), 0);
}

// From the player's seat the lowest key of the window is on the left and each C# right of its C; from
// behind the keys (the default cutaway) the other way round. The pick shapes follow the keys.
TEST_F (KeyClickSceneTest, KeyboardReadsLowToHighFromThePlayersSeat)
{
    view.setState (KeyClick3DView::State {});
    struct Pose
    {
        const char* what;
        float yaw, pitch;
        bool lowOnTheLeft;
    };
    const Pose poses[] = { { "player's seat", 0.85f, 0.3f, true }, { "player's seat, level", 0.6f, 0.05f, true },
                           { "default cutaway, from the rear", -0.56f, 0.11f, false } };
    for (const auto& pose : poses)
    {
        SCOPED_TRACE (pose.what);
        setCamera (inside, pose.yaw, pose.pitch, 1.05f);
        paintRecorded();
        const ReferenceCamera camera (inside);
        ASSERT_EQ (camera.depth (-2.04, 0.7, 0.0) < camera.depth (0.5, 0.7, 0.0), pose.lowOnTheLeft) << "the eye is on the key fronts' side";

        const auto leftOf = [&] (int a, int b) { return camera.keyCentre (a).x < camera.keyCentre (b).x; };
        EXPECT_EQ (leftOf (0, 21), pose.lowOnTheLeft);
        for (const auto& [white, black] : { std::pair { 0, 1 }, std::pair { 12, 13 } })   // C4 and C#4, C5 and C#5
            EXPECT_EQ (leftOf (white, black), pose.lowOnTheLeft) << white;
        // The view's own pick shapes of the window's ends.
        EXPECT_EQ (inside.keyHits()[0].bounds.getCentreX() < inside.keyHits()[21].bounds.getCentreX(), pose.lowOnTheLeft);
    }
}

// A click lands on the key whose drawn face is the surface seen under the pointer, whichever faces the
// camera sees of it: from the default camera, below the key tops and off the low end, mostly their low
// ends and undersides. The parts that move with a key play it too: from the default camera the grey rear
// ends of the keys at the left of the row are their channels and leaf springs. At each pose every key,
// and every key's moving parts, that can be seen (the reference camera's rays meet them before any
// other solid part) are clicked at the middle of what is seen of them and must audition that key; a
// click on a board, a rail or the background in front of or beside the keys plays nothing.
TEST_F (KeyClickSceneTest, AClickAtTheMiddleOfEachVisibleKeyAuditionsIt)
{
    view.setState (KeyClick3DView::State {});
    qrvtest::SlotRecorder recorder (view);
    qrvtest::MouseDriver mouse (view);
    struct Pose
    {
        const char* what;
        Vec3 target;
        float yaw, pitch, zoom;
        int keysSeenAtLeast, movingPartsSeenAtLeast;
        std::vector<juce::Point<float>> playNothing;
    };
    const Vec3 defaultTarget { -0.2f, -0.03f, -0.22f };
    const Pose poses[] = {
        { "default cutaway", defaultTarget, -0.56f, 0.11f, 1.05f, 9, 7, { { 30, 200 }, { 520, 250 }, { 450, 260 } } },
        { "9-busbar zoom", { -0.46f, -0.23f, 0.38f }, -0.38f, 0.05f, 1.62f, 4, 4, { { 244, 120 }, { 244, 140 }, { 244, 160 } } },
        { "side profile", { -0.44f, -0.03f, 0.28f }, -0.10f, 0.03f, 1.02f, 4, 3,
          { { 395, 160 }, { 403, 175 }, { 398, 190 }, { 412, 198 }, { 537, 168 }, { 545, 188 }, { 560, 168 }, { 585, 190 }, { 600, 189 } } },
        { "orbit above, from the player's side", defaultTarget, 0.7f, 0.55f, 1.05f, 18, 15, {} },
        { "orbit below, from the rear", defaultTarget, -1.2f, -0.3f, 1.3f, 9, 20, {} },
    };
    constexpr int slots = KeyClick3DView::kNumWindowSlots;
    for (const auto& pose : poses)
    {
        SCOPED_TRACE (pose.what);
        inside.cameraTarget() = inside.cameraTargetGoal() = pose.target;
        setCamera (inside, pose.yaw, pose.pitch, pose.zoom);
        paintRecorded();
        const ReferenceCamera camera (inside);
        const auto middles = camera.visibleMiddles (inside.viewportRect());
        std::array<bool, slots> keySeen {};
        int movingPartsSeen = 0;
        for (int seen = 0; seen < 2 * slots; ++seen)
        {
            const auto middle = middles[(size_t) seen];
            if (middle.x < 0.0f)
                continue;
            const auto slot = seen % slots;
            const auto what = juce::String (seen < slots ? "key " : "moving parts of key ") + juce::String (slot) + " at " + middle.toString();
            keySeen[(size_t) slot] = true;
            movingPartsSeen += seen < slots ? 0 : 1;
            recorder.calls.clear();
            mouse.click (middle);
            ASSERT_FALSE (recorder.calls.empty()) << what;
            EXPECT_EQ (recorder.calls[0].note, inside.keyWindowOrigin() + slot + 36) << what;
        }
        EXPECT_GE (std::count (keySeen.begin(), keySeen.end(), true), pose.keysSeenAtLeast);
        EXPECT_GE (movingPartsSeen, pose.movingPartsSeenAtLeast);

        for (const auto p : pose.playNothing)
        {
            ASSERT_LT (camera.keyUnder (p), 0) << p.toString();
            recorder.calls.clear();
            mouse.click (p);
            EXPECT_EQ (recorder.auditions (true), 0) << p.toString();
        }
    }
}

// A drag from left to right across the key fronts, seen from the player's seat, plays rising notes.
TEST_F (KeyClickSceneTest, AGlissandoToTheRightAcrossTheKeyFrontsRises)
{
    view.setState (KeyClick3DView::State {});
    setCamera (inside, 0.85f, 0.3f, 1.05f);
    paintRecorded();
    qrvtest::SlotRecorder recorder (view);
    qrvtest::MouseDriver mouse (view);

    // Along the white keys' front faces, from the left end of the window to its right end.
    const ReferenceCamera camera (inside);
    const auto from = camera.project (-2.04, 0.54, 0.56), to = camera.project (-2.04, 0.54, -2.74);
    const auto start = from.x < to.x ? from : to, end = from.x < to.x ? to : from;
    mouse.press (start);
    for (int n = 1; n <= 200; ++n)
        mouse.drag (start + (end - start) * ((float) n / 200.0f));
    mouse.release (end);

    std::vector<int> notes;
    for (const auto& c : recorder.calls)
        if (c.slot == qrvtest::SlotCall::audition && c.down)
            notes.push_back (c.note);
    ASSERT_GE (notes.size(), 13u) << "every white key at least";
    EXPECT_EQ (std::adjacent_find (notes.begin(), notes.end(), std::greater_equal<int>()), notes.end()) << "each note above the one before";
    EXPECT_EQ (notes.front(), inside.keyWindowOrigin() + 36);
    EXPECT_EQ (notes.back(), inside.keyWindowOrigin() + 21 + 36);
}

TEST_F (KeyClickSceneTest, FeltAndBusbarColoursFollowEraAndDrawbars)
{
    struct Case
    {
        int era;
        int drawbarStep;
        juce::uint32 felt, busbar, notBusbar;
    };
    const Case cases[] = { { 0, 8, 0xff354a32, 0xffd28048, 0xffad6638 }, { 2, 0, 0xff25272a, 0xffad6638, 0xffd28048 } };
    for (const auto& c : cases)
    {
        auto s = KeyClick3DView::State {};
        s.capacitorEra = c.era;
        s.upperDrawbarSteps.fill (c.drawbarStep);
        view.setState (s);
        paintRecorded();
        // The down-stop felt's and the busbars' top faces.
        EXPECT_TRUE (hasPolyOfColour (log, inside.shade (juce::Colour (c.felt), { 0, 1, 0 }, 0.08f))) << c.era;
        EXPECT_TRUE (hasPolyOfColour (log, inside.shade (juce::Colour (c.busbar), { 0, 1, 0 }, 0.58f))) << c.era;
        EXPECT_FALSE (hasPolyOfColour (log, inside.shade (juce::Colour (c.notBusbar), { 0, 1, 0 }, 0.58f))) << c.era;
    }
}

TEST_F (KeyClickSceneTest, TagsQueueInEmissionOrderOnlyWhenEnabled)
{
    view.setState (KeyClick3DView::State {});
    paintRecorded();
    EXPECT_EQ (inside.tagCount(), 0);

    view.setTagsEnabled (true);
    paintRecorded();
    ASSERT_EQ (inside.tagCount(), 8);
    const int expected[] = { 7, 3, 4, 5, 6, 0, 1, 2 };
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ (inside.tags()[(size_t) n].labelId, expected[n]);
}

TEST_F (KeyClickSceneTest, SparksAndTestButtonFollowTheRunMotor)
{
    auto s = withKeys ({ 24, 25, 26, 27, 28 });
    tick (s);
    for (int i = 0; i < 4; ++i)
        timerFrame();
    auto image = paintRecorded();
    EXPECT_GT (countOf (log, ZBufferSubmission3D::Kind::Glow), 0) << "a running motor sparks";
    EXPECT_TRUE (qrvtest::hasColourIn (image, inside.testButtonRect().toNearestInt(), juce::Colour (0xff8c4e18), 2));

    s.motorPowered = false;
    KeyClick3DView off;
    KeyClick3DViewTestAccess offInside (off);
    off.setBounds (view.getBounds());
    off.setState (s);
    for (int i = 0; i < 6; ++i)
        offInside.stepSimulation (1.0f / 60.0f);
    log.submissions.clear();
    offInside.zbuffer().setRecorder (&log);
    image = qrvtest::render (off);
    saveIfAsked (image, "keyclick_off.png");
    EXPECT_EQ (countOf (log, ZBufferSubmission3D::Kind::Glow), 0) << "no spark with the motor off";
    EXPECT_TRUE (qrvtest::hasColourIn (image, offInside.testButtonRect().toNearestInt(), juce::Colour (0xff3a2e24), 2));
    EXPECT_TRUE (qrvtest::hasColourIn (image, offInside.testButtonRect().toNearestInt(), juce::Colour (0xffb29d86), 24)) << "RUN OFF text";
    EXPECT_FALSE (qrvtest::hasColourIn (image, offInside.insetRect().toNearestInt(), juce::Colour (0xffa8eeff), 10)) << "no spark in the inset";
}

TEST_F (KeyClickSceneTest, InsetHeadingsAndOhmLabelsNeedTheirRoom)
{
    view.setState (KeyClick3DView::State {});
    const auto insetImage = [this] (float width, float height) {
        inside.insetRect() = { 20.0f, 10.0f, width, height };
        juce::Image image (juce::Image::ARGB, 300, 300, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        inside.paintPalineyBusbarsInset (g);
        return image;
    };
    const juce::Colour headingColour (0xff9c8468);
    // Headings sit under the header: a band from the header's line to 20 pixels below it.
    const auto headingBand = [this] { return juce::Rectangle<int> (27, 15 + (int) std::clamp (17.5f * inside.uiScale(), 15.0f, 21.0f) + 3, 200, 10); };
    EXPECT_TRUE (qrvtest::hasColourIn (insetImage (246.0f, 260.0f), headingBand(), headingColour, 8));
    EXPECT_FALSE (qrvtest::hasColourIn (insetImage (246.0f, 250.0f), headingBand(), headingColour, 8));

    // Ohm labels of the 16' row (drawbar out): the wire colour brightened, in the last 26 pixels.
    const auto labelColour = juce::Colour (KeyClick3DViewTestAccess::kOrlemWireHex[0]).brighter (0.35f);
    const auto ohmColumn = [] (float width) { return juce::Rectangle<int> (20 + (int) width - 7 - 24, 40, 22, 200); };
    EXPECT_TRUE (qrvtest::hasColourIn (insetImage (202.0f, 250.0f), ohmColumn (202.0f), labelColour, 16));
    EXPECT_FALSE (qrvtest::hasColourIn (insetImage (201.0f, 250.0f), ohmColumn (201.0f), labelColour, 16));
}

TEST_F (KeyClickSceneTest, EmitKitBoxesPickTheirFacesByTheEye)
{
    inside.cameraTarget() = { 0.0f, 0.0f, 0.0f };
    inside.cameraYaw() = 0.5f;    // eye at smaller x, larger z
    inside.cameraPitch() = 0.3f;  // and above
    inside.buildCameraBasis();
    ASSERT_LT (inside.emitter().camera.eye.x, -0.1f);
    ASSERT_GT (inside.emitter().camera.eye.y, 0.1f);
    ASSERT_GT (inside.emitter().camera.eye.z, 0.1f);

    const juce::Colour fill (0xff808080);
    const auto polyColours = [this] {
        std::vector<juce::Colour> colours;
        for (const auto& s : log.submissions)
            if (s.kind == ZBufferSubmission3D::Kind::Poly)
                colours.push_back (s.colour);
        return colours;
    };

    inside.zbuffer().setRecorder (&log);
    inside.zbuffer().beginFrame (inside.viewportRect(), juce::Colours::black, juce::Colours::black);
    inside.addBox (0.1f, -0.1f, -0.1f, 0.1f, 0.1f, -0.1f, fill, juce::Colours::transparentBlack, 0.4f, 0.0f);
    EXPECT_EQ (polyColours(), (std::vector<juce::Colour> { inside.shade (fill, { 0, 1, 0 }, 0.4f), inside.shade (fill.darker (0.06f), { -1, 0, 0 }, 0.4f),
                                                           inside.shade (fill, { 0, 0, 1 }, 0.4f) }))
        << "top, x minimum and z maximum, in that order";

    log.submissions.clear();
    inside.addRigidBoxZ (-0.1f, 0.1f, -0.1f, 0.1f, -0.1f, 0.1f, 0.0f, 0.0f, 1.0f, 0.0f, fill, juce::Colours::transparentBlack, 0.4f, -1);
    EXPECT_EQ (polyColours(), (std::vector<juce::Colour> { inside.shade (fill, { 0, 1, 0 }, 0.4f), inside.shade (fill.darker (0.04f), { -1, 0, 0 }, 0.4f),
                                                           inside.shade (fill.darker (0.05f), { 0, 0, 1 }, 0.4f) }))
        << "the turned box at angle 0 darkens its own way";

    log.submissions.clear();
    const auto e = inside.emitter().camera.eye;
    inside.addBox (e.x - 0.1f, e.x + 0.1f, e.y - 0.1f, e.y + 0.1f, e.z - 0.1f, e.z + 0.1f, fill, juce::Colours::white, 0.4f, 0.0f);
    EXPECT_TRUE (log.submissions.empty()) << "an eye inside the box sees no face";

    // Polygons take three to six points.
    Vec3 points[7];
    for (int n = 0; n < 7; ++n)
    {
        const auto a = 6.2831853f * (float) n / 7.0f;
        points[n] = { 0.2f * std::cos (a), 0.0f, 0.2f * std::sin (a) };
    }
    inside.pushPoly3D (points, 7, fill, 0.0f);
    EXPECT_TRUE (log.submissions.empty()) << "seven points would overrun the fixed arrays";
    inside.pushPoly3D (points, 6, fill, 0.0f);
    EXPECT_EQ (log.submissions.size(), 1u);
    inside.zbuffer().setRecorder (nullptr);
}

TEST_F (KeyClickSceneTest, EmitKitLinesShadeAndTagMargins)
{
    inside.buildCameraBasis();
    inside.emitter().camera.focal = 600.0f;
    inside.zbuffer().setRecorder (&log);
    inside.zbuffer().beginFrame (inside.viewportRect(), juce::Colours::black, juce::Colours::black);
    const auto at = [this] (float depth, float sideways) {
        const auto& e = inside.emitter().camera.eye;
        const auto& f = inside.emitter().camera.forward;
        const auto& r = inside.emitter().camera.right;
        return Vec3 { e.x + f.x * depth + r.x * sideways, e.y + f.y * depth + r.y * sideways, e.z + f.z * depth + r.z * sideways };
    };
    inside.pushLine3D (at (2.0f, 0.0f), at (4.0f, 0.3f), juce::Colours::white, 0.01f, 0.0f);
    inside.pushLine3D (at (400.0f, 0.0f), at (500.0f, 3.0f), juce::Colours::white, 0.01f, 0.0f);
    inside.pushLine3D (at (0.1f, 0.0f), at (0.2f, 0.1f), juce::Colours::white, 0.01f, 0.0f);
    ASSERT_EQ (log.submissions.size(), 2u) << "a line wholly nearer than 0.22 is dropped";
    EXPECT_NEAR (log.submissions[0].width, 2.25f, 1e-3f);
    EXPECT_FLOAT_EQ (log.submissions[1].width, 0.85f);

    // A line crossing the near plane is cut there.
    log.submissions.clear();
    inside.pushLine3D (at (0.1f, 0.0f), at (2.0f, 0.0f), juce::Colours::white, 0.0f, 0.0f);
    ASSERT_EQ (log.submissions.size(), 1u);
    EXPECT_NEAR (std::min (log.submissions[0].vertices[0].depth, log.submissions[0].vertices[1].depth), 0.22f, 1e-4f);
    inside.zbuffer().setRecorder (nullptr);

    const auto lit = inside.shade (juce::Colours::white, { 0, 1, 0 }, 0.0f);
    EXPECT_NEAR (lit.getFloatRed(), 0.8185f, 0.003f);
    EXPECT_EQ (lit.getRed(), lit.getBlue());

    // Tag anchors must project 24 pixels inside the viewport's left edge.
    view.setTagsEnabled (true);
    inside.tagCount() = 0;
    const auto anchorAtScreenX = [&] (float x) {
        const auto depth = 3.0f;
        return at (depth, (x - inside.emitter().camera.centre.x) * depth / inside.emitter().camera.focal);
    };
    inside.addTag3D (0, anchorAtScreenX (inside.viewportRect().getX() + 20.0f), juce::Colours::white);
    EXPECT_EQ (inside.tagCount(), 0);
    inside.addTag3D (0, anchorAtScreenX (inside.viewportRect().getX() + 30.0f), juce::Colours::white);
    EXPECT_EQ (inside.tagCount(), 1);
    for (int n = 0; n < 12; ++n)
        inside.addTag3D (1, anchorAtScreenX (inside.emitter().camera.centre.x), juce::Colours::white);
    EXPECT_EQ (inside.tagCount(), 10) << "ten tags at most";
}

TEST_F (KeyClickSceneTest, ScenePositionsFollowTheKeyTravel)
{
    // Full travel: the actuator's point sits at 0.518 and a white key's front top corner sinks.
    const auto angle = 0.058f;
    EXPECT_NEAR (0.66f - 0.985f * std::sin (angle) - 0.085f * std::cos (angle), 0.518f, 5e-4f);

    auto s = withKeys ({ 24 });
    tick (s);
    for (int i = 0; i < 40; ++i)
        timerFrame();
    ASSERT_NEAR (inside.keyTravel()[0], 1.0f, 1e-3f);
    paintRecorded();
    const ReferenceCamera camera (inside);
    const auto& hit = inside.keyHits()[0];
    // The top block's front top corner at the low end turned with the key, (-2.0428, 0.6349), is a
    // corner of its drawn low-end face.
    const auto expected = camera.project (-2.0428, 0.6349, 0.682);
    auto closest = 1e9f;
    for (int f = 0; f < hit.faceCount; ++f)
        for (const auto corner : hit.faces[(size_t) f].corners)
            closest = std::min (closest, corner.getDistanceFrom (expected));
    EXPECT_LT (closest, 0.5f);
}

TEST_F (KeyClickSceneTest, NoHeapCallInTheSimulationOrTheSceneAfterTheFirstFrame)
{
    view.setTagsEnabled (true);
    auto s = withKeys ({ 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45 });
    tick (s);
    for (int i = 0; i < 3; ++i)
        timerFrame();

    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
    const auto frame3D = [&] {
        juce::Graphics g (image);
        inside.buildCameraBasis();
        inside.zbuffer().beginFrame (inside.viewportRect(), juce::Colour (0xff1a1511), juce::Colour (0xff0b0907));
        inside.tagCount() = 0;
        for (auto& hit : inside.keyHits())
            hit = {};
        qrvtest::RealtimeGuard guard;
        inside.buildScene3D();
        const auto sceneCalls = guard.heapCalls();
        inside.zbuffer().endAndPresent (g);
        return std::make_pair (sceneCalls, guard.heapCalls());
    };
    frame3D();   // the first frame may grow the buffers
    const auto [sceneCalls, frameCalls] = frame3D();
    EXPECT_EQ (sceneCalls, 0) << "scene";

    // Presenting hands an image to the framework's renderer, which allocates its own scratch; the
    // whole frame must cost no more than a plain draw of the surface does.
    int presentCalls = 0;
    {
        juce::Graphics g (image);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        const auto& vp = inside.viewportRect();
        qrvtest::RealtimeGuard guard;
        g.drawImage (inside.zbuffer().getSurface(), (int) (vp.getX() + 0.5f), (int) (vp.getY() + 0.5f), (int) (vp.getWidth() + 0.5f),
                     (int) (vp.getHeight() + 0.5f), 0, 0, inside.zbuffer().getSurfaceWidth(), inside.zbuffer().getSurfaceHeight(), false);
        presentCalls = guard.heapCalls();
    }
    EXPECT_LE (frameCalls, presentCalls) << "scene and z-buffer";

    qrvtest::RealtimeGuard guard;
    for (int i = 0; i < 10; ++i)
        inside.stepSimulation (1.0f / 60.0f);
    EXPECT_EQ (guard.heapCalls(), 0) << "simulation";
    EXPECT_EQ (guard.locks(), 0);
}

// The backgrounds are laid only around the 3D frame, which replaces every pixel it covers: at no
// size, inset shown or not, may a pixel of what lay under the view show.
TEST_F (KeyClickSceneTest, NoPixelIsLeftUnpaintedAtAnySize)
{
    const juce::Colour underneath (0xffff00ff);
    for (auto size : { juce::Point<int> { 1180, 381 }, juce::Point<int> { 1200, 540 }, juce::Point<int> { 641, 303 } })
    {
        SCOPED_TRACE (size.toString());
        view.setBounds (0, 0, size.x, size.y);
        const auto image = qrvtest::render (view, underneath);
        EXPECT_EQ (qrvtest::countPixelsNear (image, image.getBounds(), underneath, 0), 0);
    }
}
