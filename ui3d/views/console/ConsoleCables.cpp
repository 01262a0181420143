/*
 * Draws cables as chains of short straight lines in world space. A route of corner points is split
 * into straight runs and rounded bends, and both go to the braided-cable method, which samples a
 * quadratic curve and pushes a coloured strand and a thin highlight for each segment, plus twine
 * ties where asked. A travelling glow depends on the caller's signal level and on
 * percussionPulsePhase, which the view's simulation step advances, so a cable with no signal is
 * drawn in its plain colours.
 */
#include "ui3d/views/console/ConsoleSceneGeometry.h"

namespace qrv::ui3d
{
using namespace ConsoleScene;

namespace
{
constexpr int kMaxRoutePoints = 12;
constexpr int kMinBraidSegments = 4;
constexpr int kMaxBraidSegments = 64;  // a caller's count bounds the frame's primitives
constexpr float kDegenerateLength = 1e-4f;

// The three weights add up to 1, so t = 0 gives start and t = 1 gives end, while control only
// pulls the curve towards itself.
Vec3 quadraticBezier (Vec3 start, Vec3 control, Vec3 end, float t)
{
    const float u = 1.0f - t;
    return start * (u * u) + control * (2.0f * t * u) + end * (t * t);
}
} // namespace

void QvConsoleInterior3DView::pushRoutedCable3D (std::initializer_list<Vec3> points, float width, juce::Colour base, juce::Colour stripe,
                                                 float signalLevel, juce::Colour glow, int moduleIndex, bool ties) const
{
    // Points past the twelfth are dropped, so a longer route ends at its twelfth point.
    const int count = std::min ((int) points.size(), kMaxRoutePoints);
    if (count < 2)
        return;
    const Vec3* p = points.begin();
    auto straightRun = [&] (Vec3 from, Vec3 to) {
        const float runLength = length (to - from);
        // One segment per 0.12 units of length, held within 4 to 24: a run of 1.5 gives 12.
        const int segments = juce::jlimit (4, 24, (int) (runLength / 0.12f));
        // With the midpoint as control the curve is a straight line with evenly spaced samples.
        pushBraidedCable3D (from, (from + to) * 0.5f, to, segments, width, base, stripe, signalLevel, glow, moduleIndex, ties);
    };

    // Straight runs joined by rounded corners (short Bezier bends around each inner point).
    Vec3 start = p[0];
    for (int i = 1; i + 1 < count; ++i)
    {
        const Vec3 in = p[i] - p[i - 1];
        const Vec3 out = p[i + 1] - p[i];
        const float inLength = length (in);
        const float outLength = length (out);
        // A corner that coincides with a neighbour has no direction, and its zero length would be
        // divided by below. start stays put, so the next run leaves from the last bend.
        if (inLength < kDegenerateLength || outLength < kDegenerateLength)
            continue;
        // At most 45% of the shorter leg, so the bends at both ends of a leg cannot overlap: a leg
        // of 0.2 loses up to 0.09 at each end and keeps 0.02 straight.
        const float k = std::min (0.45f * std::min (inLength, outLength), 0.1f);
        const Vec3 a = p[i] - in * (k / inLength);
        const Vec3 b = p[i] + out * (k / outLength);
        if (length (a - start) >= kDegenerateLength)
            straightRun (start, a);
        pushBraidedCable3D (a, p[i], b, 4, width, base, stripe, signalLevel, glow, moduleIndex, false);
        start = b;
    }
    // Also draws the whole of a two-point route, for which the loop above does not run.
    if (length (p[count - 1] - start) >= kDegenerateLength)
        straightRun (start, p[count - 1]);
}

void QvConsoleInterior3DView::pushBraidedCable3D (const Vec3& start, const Vec3& control, const Vec3& end, int segments, float width,
                                                  juce::Colour base, juce::Colour stripe, float signalLevel, juce::Colour glow,
                                                  int moduleIndex, bool ties) const
{
    const int n = juce::jlimit (kMinBraidSegments, kMaxBraidSegments, segments);
    // A NaN or infinite level counts as no signal; a level of 1 gives 0.85.
    const float strength = std::isfinite (signalLevel) ? juce::jlimit (0.0f, 1.0f, 0.85f * signalLevel) : 0.0f;
    const auto oddStrand = base.interpolatedWith (stripe, 0.42f);
    const auto highlight = stripe.withAlpha (0.72f);
    for (int j = 0; j < n; ++j)
    {
        const Vec3 p0 = quadraticBezier (start, control, end, (float) j / (float) n);
        const Vec3 p1 = quadraticBezier (start, control, end, (float) (j + 1) / (float) n);
        auto colour = j % 2 == 0 ? base : oddStrand;
        // A signal pulse travels along the cable.
        if (strength > 0.02f)
        {
            // As the phase grows the crest moves from start to end, with about one and a half
            // waves along the curve. Cubing the wave below narrows the crest: 0.5 falls to 0.125.
            // Each call starts its own wave, so every run of a routed cable has one.
            const float wave = 0.5f + 0.5f * std::sin (percussionPulsePhase - 9.4f * (float) j / (float) n);
            const float g = strength * wave * wave * wave;
            if (g > 0.03f)
                colour = colour.interpolatedWith (glow, std::min (g, 0.95f));
        }
        pushLine3D (p0, p1, colour, width, true, -0.008f, moduleIndex);
        const Vec3 m = (p0 + p1) * 0.5f;
        // The highlight slants from above the strand to below it within the first half of the
        // segment, which gives the twisted look. It is pushed under noModule; the strand alone
        // carries moduleIndex.
        pushLine3D ({ p0.x, p0.y + 0.25f * width, p0.z + 0.35f * width }, { m.x, m.y - 0.25f * width, m.z + 0.35f * width }, highlight,
                    0.38f * width, true, -0.009f, noModule);
        // Ties sit at every second segment from the third on: ten segments give j = 2, 4, 6 and 8.
        // A segment that climbs more than it runs sideways gets its tie across x, any other an
        // upright one.
        if (ties && j >= 2 && j % 2 == 0)
            pushWaxedTwineTie3D (p0, 1.18f * width, std::abs (p1.y - p0.y) > std::abs (p1.x - p0.x));
    }
}

// A tie is one stroke of twine with a shorter highlight set slightly off it. size is half the
// stroke's length, while the stroke widths are fixed, so a thicker cable gets a longer tie but no
// thicker twine.
void QvConsoleInterior3DView::pushWaxedTwineTie3D (const Vec3& p, float size, bool acrossX) const
{
    if (acrossX)
    {
        pushLine3D ({ p.x - size, p.y, p.z + 0.6f * size }, { p.x + size, p.y, p.z + 0.6f * size }, kTwine, 0.014f, true, -0.012f, noModule);
        pushLine3D ({ p.x - 0.7f * size, p.y + 0.012f, p.z + 0.7f * size }, { p.x + 0.7f * size, p.y + 0.012f, p.z + 0.7f * size },
                    kTwineHighlight, 0.011f, true, -0.013f, noModule);
    }
    else
    {
        pushLine3D ({ p.x, p.y - size, p.z + 0.65f * size }, { p.x, p.y + size, p.z + 0.65f * size }, kTwine, 0.015f, true, -0.012f, noModule);
        pushLine3D ({ p.x + 0.01f, p.y - 0.75f * size, p.z + 0.75f * size }, { p.x + 0.01f, p.y + 0.75f * size, p.z + 0.75f * size },
                    kTwineHighlight, 0.011f, true, -0.013f, noModule);
    }
}
} // namespace qrv::ui3d
