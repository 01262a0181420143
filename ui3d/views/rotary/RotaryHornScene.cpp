/*
 * Emits the rotor in world units around a fixed vertical axis, the still parts first and then
 * those that turn with state.hornAngle. The turning horns are built from a heading, a side and an
 * up vector, so one set of flare sizes serves both directions. Shapes go out through the view's
 * shared cylinder, polygon and line helpers, with small negative biases ordering parts that nearly
 * touch. The mouth centre is also stored in hornAnchor. The arc and sound fronts come last and
 * depend on the enabled flag and on speed or level thresholds.
 */
#include "ui3d/views/rotary/RotaryCabinet3DView.h"
#include "ui3d/views/rotary/RotarySceneMath.h"
#include "ui3d/core/FiniteValues.h"

#include <array>
#include <cmath>

// The treble rotor: the compression driver and the small parts on the rotor board, the rotor
// pulley and hub, the sounding horn with its glowing mouth and diffuser, the balancing horn, the
// rotation arc and the sound fronts that leave the mouth with a Doppler tint.
namespace qrv::ui3d
{
namespace
{
using C = juce::Colour;
using namespace rotarymath;
// The screws and the small cross below use literal positions worked out from this axis, so moving
// it means moving them too.
constexpr float kAxisX = -0.34f, kAxisZ = 0.02f;

// One cross-section of the horn: distance from the axis along the heading, rise above y = 1.5, and
// the half sizes of its ellipse.
struct FlareStation
{
    float distance, rise, halfWidth, halfHeight;
};
constexpr std::array<FlareStation, 5> kHornFlare {{
    { 0.09f, 0.01f, 0.045f, 0.044f }, { 0.25f, 0.04f, 0.062f, 0.058f }, { 0.42f, 0.08f, 0.090f, 0.078f },
    { 0.58f, 0.12f, 0.132f, 0.108f }, { 0.74f, 0.16f, 0.185f, 0.145f },
}};
// Shared by the bell, the rings and the fans, so their rim points fall in the same places.
constexpr int kBellSegments = 10;

// Phi 0 points to the side and a quarter turn points up. For the last station with heading +z and
// side +x, phi 0 gives (-0.155, 1.66, 0.76).
Vec3 stationPoint (int k, float phi, Vec3 heading, Vec3 side)
{
    const auto& st = kHornFlare[(size_t) k];
    const Vec3 c { kAxisX + heading.x * st.distance, 1.5f + st.rise, kAxisZ + heading.z * st.distance };
    return { c.x + side.x * st.halfWidth * std::cos (phi), c.y + st.halfHeight * std::sin (phi), c.z + side.z * st.halfWidth * std::cos (phi) };
}
} // namespace

void RotaryCabinet3DView::buildUpperHornAndV213D()
{
    // Takes packed ARGB colours and puts specular before bias, the reverse of
    // addVerticalCylinder3D; both are floats, so a mix-up would compile.
    const auto cyl = [this] (float x, float z, float y0, float y1, float r0, float r1, int n, std::uint32_t side, std::uint32_t cap,
                             std::uint32_t edge, bool top, bool bottom, float spec, float bias, float start = 0.0f) {
        addVerticalCylinder3D (x, z, y0, y1, r0, r1, n, C (side), C (cap), C (edge), top, bottom, start, bias, spec);
    };
    // This open ring and the cone below it share radius 0.19 at y = 1.19, which leaves no step
    // between them.
    cyl (kAxisX, kAxisZ, 1.19f, 1.25f, 0.19f, 0.21f, 14, 0xFF7E868E, 0xFF646C74, 0x55000000, false, false, 0.38f, 0.0f);
    cyl (kAxisX, kAxisZ, 1.07f, 1.19f, 0.155f, 0.19f, 14, 0xFFA6B0BA, 0xFFC5CFD8, 0x55000000, true, false, 0.46f, 0.0f);
    cyl (kAxisX, kAxisZ, 1.305f, 1.314f, 0.22f, 0.22f, 16, 0xFF9AA2AC, 0xFFBCC6D0, 0x66000000, true, false, 0.40f, 0.0f);
    // Three points on a circle of radius 0.155 round the axis, 120 degrees apart: the first is
    // -0.34 + 0.155 = -0.185 in x.
    const float screws[3][2] = { { -0.185f, 0.02f }, { -0.4175f, 0.1542f }, { -0.4175f, -0.1142f } };
    for (int k = 0; k < 3; ++k)
    {
        const auto x = screws[k][0], z = screws[k][1];
        // Head, cap and slot are only thousandths apart in height, so the bias steps from -0.003
        // to -0.005 to keep them in that order.
        cyl (x, z, 1.306f, 1.32f, 0.024f, 0.024f, 8, 0xFF1C1E20, 0xFF2A2D30, 0x00000000, true, false, 0.15f, -0.003f);
        cyl (x, z, 1.32f, 1.327f, 0.014f, 0.014f, 8, 0xFFCCD6E0, 0xFFE8F0F8, 0x00000000, true, false, 0.50f, -0.004f);
        const auto a = 0.6f + (float) k * juce::MathConstants<float>::twoPi / 3.0f;
        pushLine3D ({ x - 0.01f * std::cos (a), 1.328f, z - 0.01f * std::sin (a) }, { x + 0.01f * std::cos (a), 1.328f, z + 0.01f * std::sin (a) },
                    C (0xFF202428), 0.006f, -0.005f);
    }
    cyl (kAxisX, kAxisZ, 1.306f, 1.365f, 0.068f, 0.068f, 14, 0xFFB2BCC6, 0xFFD0D8E0, 0x55000000, false, false, 0.45f, 0.0f);
    cyl (kAxisX, kAxisZ, 1.312f, 1.322f, 0.086f, 0.086f, 14, 0xFF18191B, 0xFF26282B, 0x00000000, true, false, 0.18f, -0.003f);
    cyl (kAxisX, kAxisZ, 1.334f, 1.336f, 0.06f, 0.06f, 10, 0xFF635C4E, 0xFF7A7260, 0x00000000, true, false, 0.22f, -0.004f);
    // Four strokes cross at the axis, each reaching about 0.045 from it, which keeps them inside
    // the 0.06 disc beneath.
    pushLine3D ({ -0.385f, 1.337f, 0.02f }, { -0.295f, 1.337f, 0.02f }, C (0xFFA69468), 0.006f, -0.005f);
    pushLine3D ({ -0.34f, 1.337f, -0.025f }, { -0.34f, 1.337f, 0.065f }, C (0xFFA69468), 0.006f, -0.005f);
    pushLine3D ({ -0.372f, 1.337f, -0.012f }, { -0.308f, 1.337f, 0.052f }, C (0xFF8F8059), 0.006f, -0.005f);
    pushLine3D ({ -0.372f, 1.337f, 0.052f }, { -0.308f, 1.337f, -0.012f }, C (0xFF8F8059), 0.006f, -0.005f);
    pushLine3D ({ -0.48f, 1.318f, -0.06f }, { -0.408f, 1.33f, 0.005f }, C (0xFFC87D46), 0.012f, -0.005f);
    pushLine3D ({ -0.408f, 1.33f, 0.005f }, { -0.398f, 1.342f, 0.03f }, C (0xFFDF965C), 0.010f, -0.006f);
    pushLine3D ({ -0.48f, 1.316f, -0.06f }, { -0.56f, 1.308f, -0.14f }, C (0xFFB86633), 0.013f, -0.004f);
    cyl (-0.56f, -0.14f, 1.306f, 1.315f, 0.014f, 0.014f, 8, 0xFFCCD6E0, 0xFFE8F0F8, 0x00000000, true, false, 0.45f, -0.004f);
    addBox3D (0.08f, 0.16f, 1.305f, 1.316f, -0.24f, -0.16f, C (0xFF545C66), C (0x66000000), true, true, 0.0f, 0.28f);
    cyl (0.12f, -0.2f, 1.315f, 1.328f, 0.016f, 0.014f, 8, 0xFFA6B2BD, 0xFFC8D2DC, 0x00000000, true, false, 0.40f, -0.003f);
    pushLine3D ({ 0.12f, 1.322f, -0.2f }, { 0.08f, 1.322f, -0.06f }, C (0xFF828E9A), 0.018f, -0.003f);
    cyl (0.1f, -0.13f, 1.322f, 1.336f, 0.014f, 0.012f, 8, 0xFFCCD6E0, 0xFFE8F0F8, 0x00000000, true, false, 0.48f, -0.004f);
    pushLine3D ({ 0.082f, 1.334f, -0.13f }, { 0.118f, 1.334f, -0.13f }, C (0xFFE2EBF4), 0.009f, -0.005f);
    cyl (0.08f, -0.06f, 1.322f, 1.432f, 0.01f, 0.01f, 8, 0xFFB0BCC6, 0xFFCDD8E2, 0x00000000, true, false, 0.45f, -0.003f);
    // The small wheel turns 4.4 times per rotor turn. The factor goes in before the reduction
    // because 4.4 is not whole: scaling an already wrapped angle would make the wheel jump by 0.4
    // of a turn at each wrap.
    const auto wheelAngle = reducedAngle (4.4 * state.hornAngle);
    cyl (0.08f, -0.06f, 1.38f, 1.425f, 0.04f, 0.04f, 12, 0xFF707A84, 0xFF9AA6B0, 0x55000000, true, true, 0.40f, 0.0f, wheelAngle);
    // This band is narrower than the wheel round it, so it needs its bias to show as a groove.
    cyl (0.08f, -0.06f, 1.392f, 1.413f, 0.034f, 0.034f, 12, 0xFF485058, 0xFF5A626A, 0x00000000, false, false, 0.30f, -0.002f, wheelAngle);
    cyl (0.08f, -0.06f, 1.428f, 1.434f, 0.016f, 0.016f, 8, 0xFFC4CED6, 0xFFE0EAF2, 0x00000000, true, false, 0.50f, -0.004f);
    cyl (0.24f, -0.22f, 1.306f, 1.324f, 0.012f, 0.012f, 8, 0xFF9AA4AE, 0xFFC0CCD6, 0x00000000, true, false, 0.42f, -0.003f);
    const Vec3 springFrom { 0.092f, 1.322f, -0.122f }, springTo { 0.232f, 1.318f, -0.212f };
    Vec3 previous = springFrom;
    for (int i = 1; i <= 6; ++i)
    {
        // Joints lie evenly on the straight line and the odd ones are pushed aside, giving a
        // zigzag that still ends exactly on springTo. Joint 3 starts at the midpoint (0.162, 1.32,
        // -0.167) and moves to (0.178, 1.32, -0.183).
        auto joint = springFrom + (springTo - springFrom) * ((float) i / 6.0f);
        if (i % 2 == 1 && i < 6)
            joint = joint + Vec3 { 0.016f, 0.0f, -0.016f };
        pushLine3D (previous, joint, C (0xFF9AA6B2), 0.008f, -0.003f);
        previous = joint;
    }

    const auto theta = reducedAngle (state.hornAngle);
    // Passing theta as the start angle turns the facets and their edges with the horn; without it
    // these round parts would seem to stand still.
    cyl (kAxisX, kAxisZ, 1.355f, 1.445f, 0.25f, 0.25f, 16, 0xFF221E1C, 0xFF332C28, 0x66000000, true, true, 0.28f, 0.0f, theta);
    cyl (kAxisX, kAxisZ, 1.445f, 1.56f, 0.115f, 0.105f, 12, 0xFF181615, 0xFF262220, 0x66000000, true, false, 0.30f, 0.0f, theta);

    // Heading, side and up are unit vectors at right angles. At theta 0 the horn points along +z
    // with its side along +x; a quarter turn later it points along +x with its side along -z.
    const Vec3 d { std::sin (theta), 0.0f, std::cos (theta) }, s { std::cos (theta), 0.0f, -std::sin (theta) }, u { 0.0f, 1.0f, 0.0f };
    const auto phiOf = [] (int j) { return (float) j * juce::MathConstants<float>::twoPi / (float) kBellSegments; };
    const auto bell = [&] (Vec3 heading, Vec3 side, juce::Colour fill) {
        // Band k joins stations k and k + 1, so k stops at 3.
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < kBellSegments; ++j)
            {
                const Vec3 quad[4] = { stationPoint (k, phiOf (j), heading, side), stationPoint (k, phiOf (j + 1), heading, side),
                                       stationPoint (k + 1, phiOf (j + 1), heading, side), stationPoint (k + 1, phiOf (j), heading, side) };
                const auto centre = (quad[0] + quad[1] + (quad[2] + quad[3])) * 0.25f;
                auto normal = cross (quad[1] - quad[0], quad[3] - quad[0]);
                const Vec3 axisPoint { kAxisX + heading.x * 0.5f * (kHornFlare[(size_t) k].distance + kHornFlare[(size_t) k + 1].distance), centre.y,
                                       kAxisZ + heading.z * 0.5f * (kHornFlare[(size_t) k].distance + kHornFlare[(size_t) k + 1].distance) };
                if (dot (normal, centre - axisPoint) < 0.0f)
                    normal = normal * -1.0f;  // outward
                pushClippedPoly3D (quad, 4, shadeSurface (fill, centre, normal, 0.42f), C (0x48D8CFC2), 0.0f);
            }
    };
    // The points round an ellipse across the horn's axis, the last one closing it.
    const auto ring = [&] (Vec3 centre, float across, float up) {
        // One point more than there are segments, so fan can read j + 1 without wrapping.
        std::array<Vec3, kBellSegments + 1> points {};
        for (int j = 0; j <= kBellSegments; ++j)
            points[(size_t) j] = centre + (s * (across * std::cos (phiOf (j))) + u * (up * std::sin (phiOf (j))));
        return points;
    };
    // A cone of triangles from the apex to the rim, each facing the way outwardAt gives for its centre.
    const auto fan = [&] (Vec3 apex, const std::array<Vec3, kBellSegments + 1>& rim, juce::Colour fill, float spec, juce::Colour edge, float bias,
                          const auto& outwardAt) {
        for (int j = 0; j < kBellSegments; ++j)
        {
            const Vec3 tri[3] = { apex, rim[(size_t) j], rim[(size_t) j + 1] };
            auto normal = cross (tri[1] - tri[0], tri[2] - tri[0]);
            const auto centre = (tri[0] + tri[1] + tri[2]) * (1.0f / 3.0f);
            if (dot (normal, outwardAt (centre)) < 0.0f)
                normal = normal * -1.0f;
            pushClippedPoly3D (tri, 3, shadeSurface (fill, centre, normal, spec), edge, bias);
        }
    };

    bell (d, s, C (0xFF34312E));
    const Vec3 M { kAxisX + 0.74f * d.x, 1.66f, kAxisZ + 0.74f * d.z };
    hornAnchor = M;
    // The mouth reaches its brightest colour at a meter of about 0.45; at 0.2 it is 0.44 of the
    // way there.
    const auto glow = state.rotaryEnabled ? C (0xFFB8732A).interpolatedWith (C (0xFFFFCB6B), clamp01 (2.2f * state.outputMeter))
                                          : C (0xFF4E351E);
    // The apex sits 0.055 behind the mouth, making the glow a shallow hollow. Its rim is 0.92 of
    // the lip's size: 0.185 becomes 0.1702 and 0.145 becomes 0.1334.
    const auto A = M - d * 0.055f;
    fan (A, ring (M, 0.1702f, 0.1334f), glow, 0.35f, kNone, -0.005f, [d] (Vec3) { return d; });

    if (state.rotaryDiffuser)
    {
        // The tip stands 0.038 in front of the mouth and the base 0.022 behind it, so the diffuser
        // pokes out through the glow.
        const auto apex = M + d * 0.038f;
        const auto baseCentre = M - d * 0.022f;
        fan (apex, ring (baseCentre, 0.036f, 0.036f), C (0xFF141312), 0.28f, C (0x66000000), -0.008f,
             [baseCentre] (Vec3 centre) { return centre - baseCentre; });
        // Each pair is a side offset and a half height. The outer fins are shorter because the
        // ellipse is only about 0.13 high at 0.0777 from its middle.
        const float fins[3][2] = { { -0.0777f, 0.0986f }, { 0.0f, 0.1247f }, { 0.0777f, 0.0986f } };
        for (const auto& f : fins)
        {
            const auto base0 = M + d * 0.008f + s * f[0];
            pushLine3D (base0 + u * f[1], base0 - u * f[1], C (0xFFE8B86D), 0.013f, -0.012f);
        }
    }
    else
    {
        pushLine3D (A, M - s * 0.06475f, C (0xFFFFB44D), 0.009f, -0.008f);
        pushLine3D (A, M + s * 0.06475f, C (0xFFFFB44D), 0.009f, -0.008f);
    }
    const auto lip = ring (M, 0.185f, 0.145f);
    for (int j = 0; j < kBellSegments; ++j)
        pushLine3D (lip[(size_t) j], lip[(size_t) j + 1], C (0xFFD89B48), 0.011f, -0.01f);

    // Reversing both heading and side is a half turn about the axis, so the second bell keeps the
    // first one's handedness.
    const Vec3 back { -d.x, 0.0f, -d.z }, backSide { -s.x, 0.0f, -s.z };
    bell (back, backSide, C (0xFF2A2826));
    const Vec3 Mb { kAxisX - 0.74f * d.x, 1.66f, kAxisZ - 0.74f * d.z };
    // A plug closes this bell, its apex 0.006 beyond the rim. The negative width starts the ring
    // on backSide, so its points coincide with the bell's last station.
    fan (Mb - d * 0.006f, ring (Mb, -0.185f, 0.145f), C (0xFF242120), 0.16f, C (0x55000000), -0.004f, [back] (Vec3) { return back; });

    // Radius 0.78 clears the mouth at 0.74. The arc runs from theta - 0.57 to an arrow tip at
    // theta + 0.35.
    if (state.rotaryEnabled && state.hornSpeedHz > kRotorArcHz)
        addRotationDirectionArc3D (kAxisX, kAxisZ, 1.35f, 0.78f, theta + 0.35f, 1.0f, C (0xFF5CE1FF).withAlpha (hornArcAlpha (state.hornSpeedHz)));

    if (state.rotaryEnabled && state.outputMeter > kHornBeamsMeter)
    {
        // The square root lifts quiet signals: meter 0.1 gives L of about 0.46 and W of about
        // 0.42. From a meter of about 0.48 the limit holds W at 0.70.
        const auto L = 1.45f * std::sqrt (state.outputMeter);
        const auto W = 0.18f + 0.52f * juce::jlimit (0.08f, 1.0f, L);
        const auto k = hornBeamBend (state.hornSpeedHz);
        const auto ph = wrapPeriod (2.5 * state.hornAngle, 1.0);
        const auto alphaFactor = state.rotaryDiffuser ? 1.0f : 1.35f, spreadFactor = state.rotaryDiffuser ? 1.0f : 0.68f;
        const auto warm = C (0xFFFFAD42), cool = C (0xFF66E0FF).interpolatedWith (C (0xFFFFC258), 0.45f);
        for (int i = 0; i < 4; ++i)
        {
            // The four fronts are spaced a quarter apart. When ph wraps, each takes the place of
            // the next one out, while the outermost has faded to zero alpha and a new one starts
            // at the mouth, so no jump shows.
            const auto q = (float) (((double) i + ph) / 4.0);
            const auto R = 0.78f + 0.62f * q;
            const auto alpha = clamp01 ((1.0f - q) * W * alphaFactor);
            const auto sigma = (0.42f + 0.22f * q) * spreadFactor;
            const auto width = (1.1f - 0.4f * q) * 0.016f;
            // Positive t lies ahead in the turning direction. A positive k pulls that side in and
            // pushes the trailing side out: k = 0.2 scales the radius by 0.91 at t = 1 and by 1.09
            // at t = -1.
            const auto point = [&] (float t) {
                const auto a = theta + t * sigma;
                const auto r = R * (1.0f - 0.45f * k * t);
                return Vec3 { kAxisX + r * std::sin (a), 1.63f, kAxisZ + r * std::cos (a) };
            };
            for (int seg = 0; seg < 8; ++seg)
            {
                const auto t0 = -1.0f + 0.25f * (float) seg, t1 = t0 + 0.25f;
                // Five of the eight pieces are warm, since the one starting at t = 0 counts with
                // the trailing side.
                const auto colour = t0 <= 0.0f ? warm.withAlpha (0.88f * alpha) : cool.withAlpha (alpha);
                pushLine3D (point (t0), point (t1), colour, width, -0.02f);
            }
        }
    }
}
} // namespace qrv::ui3d
