/*
 * Places three microphones from the spread and distance settings, aims them, and draws each with
 * its stand, body and pick-up beam. For each one the builder makes a frame of axes, derives the
 * mount point behind the body, draws the stand up to it, and lets the body function return the
 * point where the beam starts. Rotor angle and output level together set the beam's brightness.
 * The anchors are world positions, while the handles are screen points made with the current
 * camera, so the camera must be set before this runs.
 */
#include "ui3d/views/rotary/RotaryCabinet3DView.h"
#include "ui3d/views/rotary/RotarySceneMath.h"
#include "ui3d/core/FiniteValues.h"

#include <array>
#include <cmath>

// The studio microphones around the cabinet: a stereo pair on boom stands at the horn's height and
// one microphone on a short stand at the drum, drawn as the selected set, with pick-up beams that
// brighten when a rotor faces them; and the DI box on the floor. The builder also records where
// the microphones are, for the callouts, the studio stage and the handle hit test.
namespace qrv::ui3d
{
namespace
{
using C = juce::Colour;
using namespace rotarymath;
constexpr float kFloorY = -1.96f, kHornMicY = 1.54f, kDrumMicY = -1.24f;
// The two rotors' axes differ slightly in z, so bearings must be taken from the axis of the rotor
// concerned.
constexpr float kHornAxisX = -0.34f, kHornAxisZ = 0.02f, kDrumAxisX = -0.34f, kDrumAxisZ = 0.04f;
constexpr float kTwoPi = juce::MathConstants<float>::twoPi;

bool opaque (C c) { return c.getAlpha() == 255; }

// The axes of a microphone at p aimed at a target at its own height: f toward the rotor, r to its
// right, u up.
struct MicFrame
{
    Vec3 f, r, u;
};

// p and the target must be apart horizontally: if they coincide or lie one above the other, there
// is no direction to build r from. For f = (0, 0, 1) the result is r = (-1, 0, 0) and u = (0, 1,
// 0).
MicFrame aimedFrame (Vec3 p, Vec3 target)
{
    MicFrame m;
    m.f = normalised (target - p);
    m.r = normalised ({ -m.f.z, 0.0f, m.f.x });
    m.u = normalised (cross (m.r, m.f));
    return m;
}

// How strongly a microphone at bearing phi from its rotor's axis hears a rotor at rotorAngle, 0..1,
// before the level. The difference is reduced in double, so hours of turning leave it exact.
float facing (double rotorAngle, float phi)
{
    // The peak comes when rotorAngle equals phi, with phi measured from +z toward +x as the
    // callers' atan2 (x, z) gives it. Squaring narrows the lobe: 1 when facing, 0.25 at a right
    // angle, 0 when turned away.
    const auto c = std::cos (reducedAngle (rotorAngle - (double) phi));
    const auto k = 0.5f + 0.5f * c;
    return k * k;
}

} // namespace

// The parts of the microphone scene, each drawn through the view's emit kit.
struct RotaryCabinet3DView::MicParts
{
    static void addOrientedCylinder3D (const RotaryCabinet3DView& view, Vec3 a, Vec3 b, float ra, float rb, int n, C side, C cap, bool capA,
                                       bool capB, float depthBias, float specular);
    static void addOrientedBox3D (const RotaryCabinet3DView& view, Vec3 c, const MicFrame& m, float hr, float hu, float hf, C fill, C front,
                                  C edge, float depthBias, float specular);
    static void addMicStand3D (const RotaryCabinet3DView& view, Vec3 mount, Vec3 base, float topY, bool isShort);
    static void recordHandle (const RotaryCabinet3DView& view, Vec3 p, juce::Point<float>& handle);
    static Vec3 addHornMicBody (const RotaryCabinet3DView& view, int set, Vec3 p, Vec3 mount, const MicFrame& m);
    static Vec3 addDrumMicBody (const RotaryCabinet3DView& view, int set, Vec3 d, Vec3 mount, const MicFrame& m);
};

// A cylinder or truncated cone between two points, for parts that do not stand upright.
void RotaryCabinet3DView::MicParts::addOrientedCylinder3D (const RotaryCabinet3DView& view, Vec3 a, Vec3 b, float ra, float rb, int n, C side,
                                                       C cap, bool capA, bool capB, float depthBias, float specular)
{
    // The segment count divides the circle below. The end points must also differ, since their
    // difference gives the axis.
    if (n < 1)
        return;
    const auto w = normalised (b - a);
    // The reference must not be parallel to the axis, or the cross product vanishes. An upright
    // microphone body has w = (0, 1, 0), so for steep axes the x axis is used instead of y.
    const Vec3 reference = std::abs (w.y) < 0.92f ? Vec3 { 0.0f, 1.0f, 0.0f } : Vec3 { 1.0f, 0.0f, 0.0f };
    const auto e1 = normalised (cross (w, reference));
    const auto e2 = normalised (cross (e1, w));
    const auto radial = [&] (float theta) { return e1 * std::cos (theta) + e2 * std::sin (theta); };
    const auto& eye = view.emitter.camera.eye;
    // Opaque surfaces are skipped when they face away from the eye. Translucent ones are kept on
    // the far side too, because they show through the near one.
    const bool solidSide = opaque (side), solidCap = opaque (cap);
    // An end narrower than 0.002 gets no cap. The cap at a faces along -w and the one at b along
    // +w, hence the opposite signs in the eye tests.
    const bool showA = capA && ra > 0.002f && (! solidCap || dot (eye - a, w) < 0.0f);
    const bool showB = capB && rb > 0.002f && (! solidCap || dot (eye - b, w) > 0.0f);
    const auto length = std::sqrt (dot (b - a, b - a));
    for (int i = 0; i < n; ++i)
    {
        const auto t0 = kTwoPi * (float) i / (float) n, t1 = kTwoPi * (float) (i + 1) / (float) n;
        const auto d0 = radial (t0), d1 = radial (t1), dm = radial (0.5f * (t0 + t1));
        const Vec3 quad[4] = { a + d0 * ra, a + d1 * ra, b + d1 * rb, b + d0 * rb };
        const auto centre = (quad[0] + quad[1] + (quad[2] + quad[3])) * 0.25f;
        // Outward: radial, tilted toward the narrow end by the change of radius along the axis.
        const auto normal = dm * length + w * (ra - rb);
        if (! solidSide || dot (eye - centre, normal) > 0.0f)
            view.pushClippedPoly3D (quad, 4, view.shadeSurface (side, centre, normal, specular), kNone, depthBias);
        if (showA)
        {
            // Each pass adds one slice of the cap, so the n passes together make a full fan around
            // the axis point.
            const Vec3 tri[3] = { a, quad[1], quad[0] };
            view.pushClippedPoly3D (tri, 3, view.shadeSurface (cap, a, w * -1.0f, 0.8f * specular), kNone, depthBias);
        }
        if (showB)
        {
            const Vec3 tri[3] = { b, quad[3], quad[2] };
            view.pushClippedPoly3D (tri, 3, view.shadeSurface (cap, b, w, specular), kNone, depthBias);
        }
    }
}

// A box with its own axes: centre c, half-sizes along r, u and f; the face toward +f in its own colour.
void RotaryCabinet3DView::MicParts::addOrientedBox3D (const RotaryCabinet3DView& view, Vec3 c, const MicFrame& m, float hr, float hu, float hf,
                                                  C fill, C front, C edge, float depthBias, float specular)
{
    // One translucent colour is enough to keep all six faces, since the far faces can then be seen
    // through the box.
    const bool cull = opaque (fill) && opaque (front);
    const auto& eye = view.emitter.camera.eye;
    // n is the outward direction and hn the distance to the face; s and t span the face with
    // half-sizes hs and ht. The face's centre is also the point used for the eye test and the
    // shading.
    const auto face = [&] (Vec3 n, float hn, Vec3 s, float hs, Vec3 t, float ht, C colour, float spec) {
        const auto centre = c + n * hn;
        if (cull && dot (eye - centre, n) <= 0.0f)
            return;
        const auto ds = s * hs, dt = t * ht;
        const Vec3 quad[4] = { centre - ds - dt, centre + ds - dt, centre + ds + dt, centre - ds + dt };
        view.pushClippedPoly3D (quad, 4, view.shadeSurface (colour, centre, n, spec), edge, depthBias);
    };
    const auto minus = [] (Vec3 v) { return v * -1.0f; };
    face (m.f, hf, m.r, hr, m.u, hu, front, 0.1f + specular);
    face (minus (m.f), hf, m.r, hr, m.u, hu, fill.darker (0.2f), 0.6f * specular);
    face (m.u, hu, m.r, hr, m.f, hf, fill.brighter (0.08f), specular);
    face (minus (m.u), hu, m.r, hr, m.f, hf, fill.darker (0.16f), 0.5f * specular);
    face (minus (m.r), hr, m.u, hu, m.f, hf, fill, 0.85f * specular);
    face (m.r, hr, m.u, hu, m.f, hf, fill, 0.85f * specular);
}

// A tripod boom stand from the floor at base up to topY, its boom reaching to the mount point.
void RotaryCabinet3DView::MicParts::addMicStand3D (const RotaryCabinet3DView& view, Vec3 mount, Vec3 base, float topY, bool isShort)
{
    const C dark (0xFF1C1F24), chrome (0xFFB8C2CC);
    const auto line = [&view] (Vec3 a, Vec3 b, C colour, float width) { view.pushLine3D (a, b, colour, width, -0.002f); };
    const auto rho = isShort ? 0.22f : 0.3f;
    const Vec3 hub = base + Vec3 { 0.0f, isShort ? 0.16f : 0.24f, 0.0f };
    const auto alpha0 = isShort ? 0.45f : 0.18f;
    for (int leg = 0; leg < 3; ++leg)
    {
        // The legs are 120 degrees apart; alpha0 turns the whole tripod so that the two kinds of
        // stand do not look alike.
        const auto alpha = alpha0 + (float) leg * kTwoPi / 3.0f;
        const auto sa = std::sin (alpha), ca = std::cos (alpha);
        line (hub, base + Vec3 { rho * sa, 0.0f, rho * ca }, dark, 0.018f);
        line (base + Vec3 { 0.0f, 0.05f, 0.0f }, base + Vec3 { 0.55f * rho * sa, 0.06f, 0.55f * rho * ca }, dark.brighter (0.12f), 0.012f);
    }
    // The lower tube ends at 56% of the height. For the horn stands, from -1.96 to 1.18, the joint
    // is at about -0.20.
    const auto yJ = base.y + 0.56f * (topY - base.y);
    const Vec3 joint { base.x, yJ, base.z }, top { base.x, topY, base.z };
    line (base, joint, dark, 0.024f);
    line (joint, top, chrome, 0.017f);
    view.addVerticalCylinder3D (base.x, base.z, yJ - 0.025f, yJ + 0.025f, 0.026f, 0.026f, 8, dark, C (0xFFD49B44), kNone, true, false, 0.0f, 0.0f, 0.25f);
    view.addVerticalCylinder3D (base.x, base.z, topY - 0.03f, topY + 0.03f, 0.03f, 0.03f, 8, dark, chrome, kNone, true, false, 0.0f, 0.0f, 0.25f);
    const auto g = normalised (mount - top);
    // The boom continues past the stand's top on the side away from the microphone, and the
    // counterweight is centred near that end.
    const auto boomEnd = top - g * (isShort ? 0.18f : 0.26f);
    line (boomEnd, mount, chrome, 0.015f);
    addOrientedCylinder3D (view, boomEnd - g * 0.04f, boomEnd + g * 0.03f, 0.026f, 0.026f, 8, dark, dark, true, true, 0.0f, 0.36f);
    // The second point hangs 0.12 below the lower of the stand's top and the mount, which makes
    // the cable sag between them. It then follows the stand past the joint to the floor.
    const std::array<Vec3, 4> cable { mount - Vec3 { 0.0f, 0.04f, 0.0f },
                                      Vec3 { 0.5f * (base.x + mount.x), std::min (topY, mount.y) - 0.12f, 0.5f * (base.z + mount.z) },
                                      Vec3 { base.x + 0.02f, yJ, base.z - 0.02f }, Vec3 { base.x + 0.05f, base.y, base.z - 0.14f } };
    for (size_t i = 0; i + 1 < cable.size(); ++i)
        line (cable[i], cable[i + 1], C (0xFF141619), 0.012f);
}

// The screen point of a microphone, kept from the last frame while it stands behind the eye.
void RotaryCabinet3DView::MicParts::recordHandle (const RotaryCabinet3DView& view, Vec3 p, juce::Point<float>& handle)
{
    // Camera-space z is the depth in front of the eye. Points nearer than 0.16 are left out as
    // well, where the projection would grow without useful bound; a handle not yet written keeps
    // its initial value.
    const auto c = view.emitter.camera.toCamera (p);
    if (c.z > 0.16f)
        handle = view.emitter.camera.projectCamera (c);
}

// The horn microphone's body in the selected set; returns its capsule front.
Vec3 RotaryCabinet3DView::MicParts::addHornMicBody (const RotaryCabinet3DView& view, int set, Vec3 p, Vec3 mount, const MicFrame& m)
{
    const auto at = [p, &m] (float kf, float ku = 0.0f, float kr = 0.0f) { return p + (m.f * kf + (m.u * ku + m.r * kr)); };
    if (set == 0)
    {
        // The four sections share their end points along the axis, -0.22, -0.16, 0.02, 0.042 and
        // 0.11. Only the outermost ends have caps; a cap colour passed with both flags false has
        // no effect.
        addOrientedCylinder3D (view, at (-0.22f), at (-0.16f), 0.017f, 0.021f, 8, C (0xFF9AA4AE), C (0xFF202328), true, false, -0.004f, 0.44f);
        addOrientedCylinder3D (view, at (-0.16f), at (0.02f), 0.022f, 0.032f, 10, C (0xFF2B2E33), C (0xFF3C4047), false, false, -0.005f, 0.34f);
        addOrientedCylinder3D (view, at (0.02f), at (0.042f), 0.033f, 0.033f, 10, C (0xFFD4DDE6), C (0xFFE8F0F8), false, false, -0.006f, 0.56f);
        addOrientedCylinder3D (view, at (0.042f), at (0.11f), 0.031f, 0.029f, 10, C (0xFF15171A), C (0xFF8C96A0), false, true, -0.007f, 0.28f);
        view.pushLine3D (mount, at (-0.06f), C (0xFF181A1E), 0.024f, -0.004f);
        return at (0.11f);
    }
    if (set == 1)
    {
        // Upright, side-addressed, hanging in a shock mount around K.
        addOrientedCylinder3D (view, at (-0.02f, -0.18f), at (-0.02f, 0.05f), 0.035f, 0.044f, 12, C (0xFFC9BFA8), C (0xFF9E947E), true, false, -0.005f, 0.46f);
        view.pushGlow3D (at (-0.06f, -0.03f), 0.024f, C (0xFFD63828), -0.009f);
        addOrientedCylinder3D (view, at (-0.02f, 0.05f), at (-0.02f, 0.18f), 0.044f, 0.036f, 12, C (0xFFDCE4EC), C (0xFFF0F6FC), false, true, -0.007f, 0.58f);
        addOrientedCylinder3D (view, at (-0.02f, 0.038f), at (-0.02f, 0.06f), 0.046f, 0.046f, 12, C (0xFFE2EAF2), C (0xFFE2EAF2), false, false, -0.008f, 0.62f);
        const auto K = at (-0.02f, -0.08f);
        // Points on a horizontal circle around K in steps of 30 degrees. Index 12 falls on index 0
        // again, so the loop over i and i + 1 closes the ring.
        const auto around = [&] (int i, float radius) {
            const auto theta = (float) i * juce::MathConstants<float>::pi / 6.0f;
            return K + (m.f * std::sin (theta) + m.r * std::cos (theta)) * radius;
        };
        for (int i = 0; i < 12; ++i)
            view.pushLine3D (around (i, 0.072f), around (i + 1, 0.072f), C (0xFFB8C2CC), 0.011f, -0.006f);
        // Six spokes, one at every second point. They end at radius 0.04, about the body's own
        // radius of 0.039 at this height, so they appear to hold it.
        for (int i = 0; i < 12; i += 2)
            view.pushLine3D (around (i, 0.072f), around (i, 0.04f), C (0xFF282B30), 0.008f, -0.006f);
        // The arm meets the ring at its rearmost point, 0.072 behind K.
        view.pushLine3D (mount, K - m.f * 0.072f, C (0xFFAEB8C2), 0.016f, -0.002f);
        return at (0.04f, 0.11f);
    }
    // Set 2: an upright ribbon microphone.
    addOrientedCylinder3D (view, at (-0.02f, -0.17f), at (-0.02f, 0.01f), 0.032f, 0.032f, 12, C (0xFF9E7E56), C (0xFF785E3C), true, false, -0.005f, 0.5f);
    addOrientedCylinder3D (view, at (-0.02f, 0.01f), at (-0.02f, 0.17f), 0.032f, 0.032f, 12, C (0xFF26221E), C (0xFFB49268), false, true, -0.006f, 0.44f);
    // Three bars on the front of the upper section, whose surface reaches 0.012 ahead of p. The
    // ribbon that follows is at 0.013, just outside it.
    for (int j = -1; j <= 1; ++j)
        view.pushLine3D (at (0.011f, 0.01f, 0.016f * (float) j), at (0.011f, 0.17f, 0.016f * (float) j), C (0xFFC8A478), 0.009f, -0.008f);
    view.pushLine3D (at (0.013f, 0.03f), at (0.013f, 0.15f), C (0xFFFFD278), 0.012f, -0.010f);
    view.pushLine3D (mount, at (-0.02f, -0.12f), C (0xFF22252A), 0.02f, -0.002f);
    return at (0.03f, 0.09f);
}

// The drum microphone's body in the selected set; returns its capsule front.
Vec3 RotaryCabinet3DView::MicParts::addDrumMicBody (const RotaryCabinet3DView& view, int set, Vec3 d, Vec3 mount, const MicFrame& m)
{
    const auto at = [d, &m] (float kf, float ku = 0.0f, float kr = 0.0f) { return d + (m.f * kf + (m.u * ku + m.r * kr)); };
    if (set == 0)
    {
        // Positions are box centres and the last size is a half-length along f, so this box spans
        // -0.19 to 0.03 and the front one 0.043 to 0.147. The returned 0.15 lies just ahead of
        // that.
        addOrientedBox3D (view, at (-0.08f), m, 0.036f, 0.042f, 0.11f, C (0xFF23262B), C (0xFF32363D), C (0x88101215), -0.005f, 0.34f);
        addOrientedBox3D (view, at (0.045f), m, 0.043f, 0.049f, 0.014f, C (0xFFE0AC44), C (0xFFFFCF68), kNone, -0.007f, 0.56f);
        addOrientedBox3D (view, at (0.095f), m, 0.04f, 0.046f, 0.052f, C (0xFFB8C2CC), C (0xFFDCE6F0), C (0x66404850), -0.006f, 0.48f);
        view.pushLine3D (mount, at (-0.06f, -0.04f), C (0xFF1A1D22), 0.022f, -0.002f);
        return at (0.15f);
    }
    if (set == 1)
    {
        addOrientedCylinder3D (view, at (-0.22f), at (0.12f), 0.046f, 0.048f, 12, C (0xFFA89D86), C (0xFF383633), true, true, -0.005f, 0.4f);
        addOrientedCylinder3D (view, at (0.12f), at (0.165f), 0.048f, 0.034f, 12, C (0xFF8E8470), C (0xFF2B2926), false, true, -0.007f, 0.44f);
        // The vents sit at 0.049 to either side, just outside the body's radius of 0.046 to 0.048.
        for (const auto t : { -0.14f, -0.085f, -0.03f, 0.025f })
            for (const auto side : { -0.049f, 0.049f })
                view.pushLine3D (at (t, -0.016f, side), at (t, 0.016f, side), C (0xFF1C1A17), 0.011f, -0.009f);
        addOrientedCylinder3D (view, at (-0.05f), at (-0.01f), 0.054f, 0.054f, 10, C (0xFF3A3D42), C (0xFF3A3D42), false, false, -0.006f, 0.36f);
        view.pushLine3D (mount, at (-0.03f, -0.05f), C (0xFF525860), 0.02f, -0.002f);
        return at (0.17f);
    }
    addOrientedBox3D (view, at (0.0f, 0.02f), m, 0.056f, 0.068f, 0.026f, C (0xFF221F1D), C (0xFF332E2A), C (0xAA5C5248), -0.006f, 0.38f);
    for (int i = 0; i < 5; ++i)
    {
        // The five slats run from -0.024 to 0.064, centred on the box's own height offset of 0.02.
        // They are 0.002 in front of its face at 0.026.
        const auto h = -0.024f + 0.022f * (float) i;
        view.pushLine3D (at (0.028f, h, -0.046f), at (0.028f, h, 0.046f), C (0xFF786C5E), 0.008f, -0.009f);
    }
    addOrientedCylinder3D (view, at (0.0f, -0.13f), at (0.0f, -0.05f), 0.018f, 0.022f, 10, C (0xFFD8E2EC), C (0xFFF0F6FC), true, true, -0.005f, 0.6f);
    view.pushLine3D (mount, at (0.0f, -0.13f), C (0xFFB8C2CC), 0.018f, -0.002f);
    return at (0.04f, 0.02f);
}

// Must run with the state and camera of the frame being drawn. The anchors and handles are
// recorded even when the rotary is off; the beams are not drawn then. The DI box does not depend
// on that switch.
void RotaryCabinet3DView::buildVirtualStudioMics3D()
{
    const auto sigma = state.rotarySpread, d = state.micDistance;
    // The body functions treat whatever is not 0 or 1 as the third set, and the limit keeps the
    // index within the three.
    const auto set = juce::jlimit (0, 2, (int) state.micModel);
    const auto s = std::sin (sigma * juce::MathConstants<float>::halfPi), c = std::cos (sigma * juce::MathConstants<float>::halfPi);
    // Spread swings the pair along a quarter turn from the rear to the sides. At spread 0 and
    // distance 0 they stand at x = ±0.065, z = -1.18; at spread 1 they reach x = ±1.56, z = 0.02.
    // With both at 0.5 the result is about ±1.377 and -1.082. Distance widens the path in both
    // directions.
    const auto X = 0.065f * (1.0f - s) + (1.56f + 0.72f * d) * s;
    const auto Z = 0.02f * s - (1.18f + 0.74f * d) * c;
    micAnchor1 = { -X, kHornMicY, Z };
    micAnchor2 = { X, kHornMicY, Z };
    // The drum microphone stays behind the cabinet: distance moves it back, and spread shifts it
    // left by at most 0.216.
    micAnchor3 = { -0.38f - 0.18f * sigma * (0.88f + 0.32f * d), kDrumMicY, -1.16f - 0.78f * d };
    // The floor of 0.24 keeps the beams answering the turning horn in silence, and the cap is
    // reached at a meter of about 0.36.
    const auto hornLevel = std::min (1.0f, 2.1f * state.outputMeter + 0.24f);

    for (const bool isLeft : { true, false })
    {
        const auto p = isLeft ? micAnchor1 : micAnchor2;
        auto tx = kHornAxisX * (1.0f - s);
        // Nearly closed, the pair crosses: each microphone aims past the axis toward the other side.
        if (sigma < 0.18f)
            tx += (isLeft ? 1.4f : -1.4f) * (0.18f - sigma);
        const auto frame = aimedFrame (p, { tx, kHornMicY, kHornAxisZ });
        const auto k = facing (state.hornAngle, std::atan2 (p.x - kHornAxisX, p.z - kHornAxisZ)) * hornLevel;
        const auto mount = p - frame.f * 0.11f - Vec3 { 0.0f, 0.06f, 0.0f };
        // The stand stands 0.34 farther out than the microphone, seen from the cabinet's centre line.
        const auto L = std::sqrt (p.x * p.x + (p.z - 0.02f) * (p.z - 0.02f));
        // Scaling the offset from the centre line by 0.34 / L adds exactly 0.34 to its length: at
        // L = 1.56 the stand goes to 1.90. The limit avoids dividing by zero at the centre.
        const auto out = L * L <= 1.0e-10f ? 0.0f : 0.34f / L;
        MicParts::addMicStand3D (*this, mount, { p.x + out * p.x, kFloorY, p.z + out * (p.z - 0.02f) }, 1.18f, false);
        const auto capsule = MicParts::addHornMicBody (*this, set, p, mount, frame);
        if (state.rotaryEnabled)
        {
            const C beam (isLeft ? 0xFF5CE1FF : 0xFFFFB84D);
            pushLine3D (capsule, capsule + frame.f * 0.42f, beam.withAlpha (0.2f + 0.48f * k), 0.013f, -0.012f);
            if (k > 0.04f)
                pushGlow3D (capsule, 0.15f, beam.withAlpha (0.22f + 0.5f * k), -0.016f);
        }
        // Handle 0 is the left microphone, 1 the right and 2 the drum's, in the same order as the
        // anchors.
        MicParts::recordHandle (*this, p, micHandlePoints[isLeft ? 0 : 1]);
    }

    const auto D = micAnchor3;
    const auto frame = aimedFrame (D, { kDrumAxisX, kDrumMicY, kDrumAxisZ });
    const auto k = facing (state.drumAngle, std::atan2 (D.x - kDrumAxisX, D.z - kDrumAxisZ)) * std::min (1.0f, 2.0f * state.outputMeter + 0.22f);
    const auto mount = D - frame.f * 0.1f - Vec3 { 0.0f, 0.08f, 0.0f };
    // The drum stand is offset by a fixed amount, not radially as for the horn pair, and its top
    // at -1.48 is below the mount, so the boom rises to the microphone.
    MicParts::addMicStand3D (*this, mount, { D.x - 0.14f, kFloorY, D.z - 0.24f }, -1.48f, true);
    const auto capsule = MicParts::addDrumMicBody (*this, set, D, mount, frame);
    if (state.rotaryEnabled)
    {
        const C beam (0xFFFF8C42);
        pushLine3D (capsule, capsule + frame.f * 0.42f, beam.withAlpha (0.18f + 0.45f * k), 0.014f, -0.012f);
        if (k > 0.04f)
            pushGlow3D (capsule, 0.16f, beam.withAlpha (0.2f + 0.46f * k), -0.016f);
    }
    MicParts::recordHandle (*this, D, micHandlePoints[2]);

    // The DI box to the cabinet's right rear, lit while the direct blend is raised.
    const auto blend = state.kestroDirectDiBlend;
    const bool live = blend > 0.01f;
    addBox3D (0.71f, 0.95f, -1.84f, -1.71f, -1.28f, -1.08f, live ? C (0xFF26384A).interpolatedWith (C (0xFF32526E), blend) : C (0xFF23272C),
              live ? C (0xFF5CE1FF).withAlpha (0.75f) : C (0x88525860), true, true, -0.004f, 0.42f);
    const Vec3 plate[4] = { { 0.74f, -1.708f, -1.25f }, { 0.92f, -1.708f, -1.25f }, { 0.92f, -1.708f, -1.11f }, { 0.74f, -1.708f, -1.11f } };
    pushClippedPoly3D (plate, 4, shadeSurface (C (0xFFD49B44), { 0.83f, -1.708f, -1.18f }, { 0.0f, -0.0252f, 0.0f }, 0.5f), kNone, -0.006f);
    pushLine3D ({ 1.18f, -1.9f, -1.48f }, { 0.95f, -1.77f, -1.2f }, C (0xFF3A2719), 0.022f, -0.002f);
    // This lead ends at (0.75, -1.69, -0.96), the same point at which the amplifier scene starts
    // its own lead of the same colour and width. Move the DI box or that socket and both must be
    // changed.
    pushLine3D ({ 0.78f, -1.76f, -1.08f }, { 0.75f, -1.69f, -0.96f }, C (0xFF3A2719), 0.022f, -0.002f);
    MicParts::addOrientedCylinder3D (*this, { 0.83f, -1.77f, -1.28f }, { 0.83f, -1.77f, -1.36f }, 0.02f, 0.018f, 8, C (0xFFCFD8E2),
                                     C (0xFF1C1F24), false, true, -0.006f, 0.52f);
    pushLine3D ({ 0.83f, -1.77f, -1.36f }, { 0.66f, -1.94f, -1.56f }, C (live ? 0xFF24485C : 0xFF16181C), 0.015f, -0.002f);
    if (live)
    {
        // Blend scales the whole glow and the meter moves it between 28% and full, which it
        // reaches at 0.5. A blend of 0.5 with a meter of 0.25 gives 0.5 * (0.28 + 0.36) = 0.32.
        const auto q = clamp01 (blend * (0.28f + 0.72f * std::min (1.0f, 2.0f * state.outputMeter)));
        pushGlow3D ({ 0.83f, -1.73f, -1.24f }, 0.14f + 0.1f * q, C (0xFF5CE1FF).withAlpha (0.24f + 0.52f * q), -0.018f);
        pushGlow3D ({ 0.83f, -1.77f, -1.35f }, 0.08f + 0.06f * q, C (0xFFFFB84D).withAlpha (0.28f + 0.48f * q), -0.02f);
    }
}
} // namespace qrv::ui3d
