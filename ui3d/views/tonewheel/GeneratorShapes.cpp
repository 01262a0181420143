/*
 * Builds the generator's recurring parts from the view's own polygon, box and cylinder pushes,
 * then adds flat marks over the result. A visible tone wheel also leaves its screen centre,
 * radius, depth and index in wheelPicks. layChassisDots reads that list for the glows, so the
 * wheels must be pushed first. paintChassisOverlays draws the labels with Graphics once the frame
 * is on screen. Both project points again, so the camera must still be the one used for the
 * solids.
 */
#include "ui3d/views/tonewheel/TonewheelGenerator3DView.h"

#include <algorithm>
#include <cmath>

// The generator's recurring shapes (helical spring, chassis tone wheel, wire ribbon, LC can, axial
// capacitor in five era looks) and the 2D layer over the finished chassis frame.
namespace qrv::ui3d
{
namespace
{
using juce::Colour;
constexpr float kTwoPi = 6.2831853f;
} // namespace

void TonewheelGenerator3DView::pushHelicalSpringX3D (float x0, float x1, float centreY, float centreZ, float coilRadius,
                                                     float wireRadius, float turns, float phase, Colour colour)
{
    const auto dark = colour.darker (0.45f), bright = colour.brighter (0.45f), edge = colour.darker (0.55f);
    ProjPt prevOuter, prevInner;
    for (int i = 0; i <= 44; ++i)
    {
        const float v = (float) i / 44.0f;
        const float x = x0 + v * (x1 - x0);
        const float theta = turns * v * kTwoPi + phase;
        const float c = std::cos (theta), s = std::sin (theta);
        const auto outer = project ({ x - 0.35f * wireRadius, centreY + (coilRadius + wireRadius) * c, centreZ + (coilRadius + wireRadius) * s });
        const auto inner = project ({ x + 0.35f * wireRadius, centreY + (coilRadius - wireRadius) * c, centreZ + (coilRadius - wireRadius) * s });
        if (i > 0)
        {
            const float k = std::clamp (0.5f + 0.42f * c - 0.2f * s, 0.0f, 1.0f);
            const ProjPt quad[4] { prevOuter, outer, inner, prevInner };
            pushPolyPts (quad, 4, dark.interpolatedWith (bright, k), edge, 0.35f, 0.0f);
        }
        prevOuter = outer;
        prevInner = inner;
    }
}

void TonewheelGenerator3DView::pushChassisWheelDiskX3D (int wheel, float x, float y, float z, float radius,
                                                        float halfThickness, float angle, bool selected, bool hovered)
{
    const Vec3& eye = emitter.camera.eye;
    const auto w = (std::size_t) std::clamp (wheel, 0, kNumWheels - 1);
    const float a = state.wheelActivity[w];
    // Counts below 3 are treated as 2. Just 2 and 4 shape the outline further down; other counts
    // give a round disk.
    const int teeth = state.wheelTeeth[w] < 3 ? 2 : state.wheelTeeth[w];

    auto base = Colour (0xff9aa6b6);
    // Activity blends grey to amber up to 0.55 and amber to cyan above it, with 0.275 and 0.775 as
    // the halfway points. The selection tint comes afterwards, so it shows on a sounding wheel
    // too.
    if (a > 0.01f)
        base = a <= 0.55f ? Colour (0xff9aa6b6).interpolatedWith (Colour (0xffffaa33), a / 0.55f)
                          : Colour (0xffffb84d).interpolatedWith (Colour (0xff48f0e4), (a - 0.55f) / 0.45f);
    if (selected)
        base = base.interpolatedWith (Colour (0xffffecab), 0.58f);
    else if (hovered)
        base = base.brighter (0.32f);

    // The same wheel range as the second entry of kZoneBands in the bar graph; the two should
    // change together.
    const bool copper = wheel >= 12 && wheel <= 42;
    const auto edge = selected ? Colour (0xfffff2bd) : (a > 0.05f ? base.brighter (0.45f) : (copper ? Colour (0xffd4793e) : Colour (0xff5c6776)));
    const float edgeWidth = selected ? 0.9f : 0.35f;

    ProjPt left[15], right[15];
    for (int i = 0; i < 15; ++i)
    {
        const float phi = (float) (i % 14) / 14.0f * kTwoPi;
        // f depends on phi, not theta, so the lobes turn with the wheel. Two teeth vary the radius
        // between 0.8 and 1, four between 0.88 and 1.
        const float f = teeth == 4 ? 0.94f + 0.06f * std::cos (4.0f * phi) : (teeth == 2 ? 0.9f + 0.1f * std::cos (2.0f * phi) : 1.0f);
        const float theta = phi + angle;
        const float r = radius * f;
        left[i] = project ({ x - halfThickness, y + r * std::cos (theta), z + r * std::sin (theta) });
        right[i] = project ({ x + halfThickness, y + r * std::cos (theta), z + r * std::sin (theta) });
    }

    const auto rimDark = base.darker (0.28f), rimBright = base.brighter (0.42f);
    const bool flicker = state.motorRunning;
    for (int j = 0; j < 14; ++j)
    {
        const float m = ((float) j + 0.5f) / 14.0f * kTwoPi + angle;
        const float cm = std::cos (m), sm = std::sin (m);
        if ((eye.y - y) * cm + (eye.z - z) * sm < -0.12f * radius)
            continue;
        auto fill = rimDark.interpolatedWith (rimBright, std::clamp (0.52f + 0.38f * cm - 0.22f * sm, 0.0f, 1.0f));
        // Halving the counter swaps the bright and plain rim facets every second count: 0 and 1
        // light the even j, 2 and 3 the odd ones.
        if (flicker && ((runFrameCount / 2 + (std::uint32_t) j) % 2) == 0)
            fill = fill.brighter (0.14f);
        const ProjPt quad[4] { left[j], right[j], right[j + 1], left[j + 1] };
        pushPolyPts (quad, 4, fill, edge, edgeWidth, 0.0f);
    }

    // Unlike on the cylinders, a face is chosen even when the eye lies between the two face
    // planes.
    const bool rightFace = x <= eye.x;
    const float faceX = rightFace ? x + halfThickness : x - halfThickness;
    const auto centre = project ({ faceX, y, z });
    // This return also skips the pick entry below, so a wheel without a visible centre gets no
    // glow either.
    if (! centre.visible)
        return;
    const ProjPt* ring = rightFace ? right : left;
    const auto faceDark = base.darker (0.18f), faceBright = base.brighter (0.36f);
    for (int j = 0; j < 14; ++j)
    {
        // A sheen with two opposite bright lobes. The wheel angle is part of the argument, so the
        // sheen stays put while the wheel turns.
        auto fill = faceDark.interpolatedWith (faceBright, 0.5f + 0.5f * std::cos (2.0f * (((float) j + 0.5f) / 14.0f * kTwoPi + angle - 0.65f)));
        // Markers are chosen by index and so rotate with the wheel. Their uneven spacing of 5, 4
        // and 5 facets makes the rotation visible.
        const bool marker = j == 0 || j == 5 || j == 9;
        if (copper && (j % 2) == 1 && ! marker && a < 0.35f)
            fill = fill.interpolatedWith (Colour (0xffcd743a), 0.42f);
        if (marker)
            fill = fill.darker (selected ? 0.42f : 0.62f);
        const ProjPt tri[3] { centre, ring[j], ring[j + 1] };
        pushPolyPts (tri, 3, fill, edge, selected ? 0.75f : 0.0f, 0.0f);
    }

    // When the list is full, further wheels are drawn but not recorded. The count just grows here,
    // so it has to be reset before a new frame's wheels. The radius is half the projected height,
    // with a floor of 5.5 pixels that keeps distant wheels from shrinking to a tiny target.
    if (wheelPickCount < wheelPicks.size())
    {
        const auto top = project ({ x, y + radius, z });
        const auto bottom = project ({ x, y - radius, z });
        if (top.visible && bottom.visible)
            wheelPicks[wheelPickCount++] = { centre.x, centre.y,
                                             std::max (5.5f, 0.5f * juce::Point<float> (top.x, top.y).getDistanceFrom ({ bottom.x, bottom.y })),
                                             centre.depth, (std::int32_t) w };
    }
}

// width is applied both upwards and downwards, so the ribbon is 2 * width tall. The offset runs
// along y, so a wire going straight along y would have no area.
void TonewheelGenerator3DView::pushWireRibbon3D (Vec3 a, Vec3 b, float width, Colour colour, float depthBias)
{
    const ProjPt corners[4] { project ({ a.x, a.y - width, a.z }), project ({ a.x, a.y + width, a.z }),
                              project ({ b.x, b.y + width, b.z }), project ({ b.x, b.y - width, b.z }) };
    pushPolyPts (corners, 4, colour, kNone, 0.0f, depthBias);
}

void TonewheelGenerator3DView::pushLcTransformerCan3D (float x, float baseY, float z, float halfWidth, float height,
                                                       float halfDepth, float alpha, bool highlighted)
{
    auto A = [alpha] (std::uint32_t argb) { return Colour (argb).withAlpha (alpha); };
    pushBox3D (x - halfWidth, baseY, z - halfDepth, x + halfWidth, baseY + height, z + halfDepth, A (highlighted ? 0xffb5c2d1 : 0xff788391),
               A (highlighted ? 0xff7d8999 : 0xff4e5662), A (highlighted ? 0xff636e7d : 0xff3b424c),
               Colour (highlighted ? 0xffffd073 : 0xff9aa6b5).withAlpha (0.85f * alpha), highlighted ? 0.9f : 0.4f, 0.0f);
    pushBox3D (x - 0.42f * halfWidth, baseY + height, z - 0.42f * halfDepth, x + 0.42f * halfWidth, baseY + 1.12f * height,
               z + 0.42f * halfDepth, A (0xffcfa052), A (0xff8c6628), A (0xff6e4e1b), kNone, 0.0f, 0.0f);
}

void TonewheelGenerator3DView::pushAxialEraCapacitor3D (float x0, float x1, float centreY, float centreZ, float radius,
                                                        int look, float alpha, bool highlighted, Vec3 leadEndA, Vec3 leadEndB, bool leads)
{
    const float L = x1 - x0, M = 0.5f * (x0 + x1), R = radius;
    auto A = [alpha] (std::uint32_t argb) { return Colour (argb).withAlpha (alpha); };
    if (leads)
    {
        const auto lead = Colour (0xffcfd8e3).withAlpha (0.9f * alpha);
        pushWireRibbon3D ({ x0, centreY, centreZ }, leadEndA, 0.16f * R, lead, 0.0f);
        pushWireRibbon3D ({ x1, centreY, centreZ }, leadEndB, 0.16f * R, lead, 0.0f);
    }
    const auto edge = highlighted ? A (0xffffdf88) : kNone;
    const float edgeWidth = highlighted ? 0.85f : 0.0f;
    auto part = [&] (float a, float b, float y, float r, int segments, std::uint32_t argb, bool caps)
    { pushCylinderX3D (a, b, y, centreZ, r, segments, A (argb), kNone, 0.0f, caps, 0.0f, 0.0f); };

    // Look 3 has no case of its own and takes the default, as does a number out of range. Part
    // radii are a factor times the body's own factor: below 1 an end part shows where it sticks
    // out past the body, above 1 it forms a raised band.
    switch (look)
    {
        case 0:
            pushCylinderX3D (x0 + 0.04f * L, x1 - 0.04f * L, centreY, centreZ, 0.94f * R, 10, A (0xffad262b), edge, edgeWidth, true, 0.35f, 0.0f);
            // The lighter cylinder is raised by 0.14 and shrunk to 0.86 of the body radius. Those
            // add up to 1, so it touches the body's top line and sinks inside elsewhere. Look 4
            // does the same with 0.16 and 0.84.
            part (M - 0.3f * L, M + 0.3f * L, centreY + 0.14f * 0.94f * R, 0.86f * 0.94f * R, 8, 0xffd94146, false);
            break;
        case 1:
            pushCylinderX3D (x0, x1, centreY, centreZ, 1.18f * R, 10, A (0xffcc984c), edge, edgeWidth, true, 0.2f, 0.0f);
            part (x0 - 0.04f * L, x0 + 0.12f * L, centreY, 0.94f * 1.18f * R, 8, 0xff5c3a18, true);
            part (x1 - 0.12f * L, x1 + 0.04f * L, centreY, 0.94f * 1.18f * R, 8, 0xff5c3a18, true);
            part (x0 + 0.22f * L, x0 + 0.33f * L, centreY, 1.03f * 1.18f * R, 10, 0xff1c1712, false);
            break;
        case 2:
            pushCylinderX3D (x0, x1, centreY, centreZ, 1.14f * R, 10, A (0xff8c5d2b), edge, edgeWidth, true, 0.1f, 0.0f);
            part (M - 0.22f * L, M + 0.22f * L, centreY, 1.02f * 1.14f * R, 8, 0xff593617, false);
            part (x0 - 0.03f * L, x0 + 0.13f * L, centreY, 0.93f * 1.14f * R, 8, 0xff2e1d0f, true);
            part (x1 - 0.13f * L, x1 + 0.03f * L, centreY, 0.93f * 1.14f * R, 8, 0xff2e1d0f, true);
            break;
        case 4:
            pushCylinderX3D (x0 + 0.03f * L, x1 - 0.03f * L, centreY, centreZ, 0.96f * R, 12, A (0xffb81a24), edge, edgeWidth, true, 0.4f, 0.0f);
            part (M - 0.28f * L, M + 0.28f * L, centreY + 0.16f * 0.96f * R, 0.84f * 0.96f * R, 8, 0xffea333d, false);
            part (x0 + 0.16f * L, x0 + 0.24f * L, centreY, 1.02f * 0.96f * R, 10, 0xff1a1412, false);
            break;
        default:
            pushCylinderX3D (x0 + 0.03f * L, x1 - 0.03f * L, centreY, centreZ, 1.02f * R, 12, A (0xffb8c4d2), edge, edgeWidth, true, 0.0f, 0.0f);
            part (M - 0.08f * L, M + 0.08f * L, centreY, 1.03f * 1.02f * R, 10, 0xff48cfc2, false);
            break;
    }
}

// Dots and glows go out with the frame, laid over it by the z-buffer in one pass.
void TonewheelGenerator3DView::layChassisDots (float x0, float pitch, float roofY)
{
    // Terminal dots on the roof strips.
    for (int i = 0; i < generator::kTerminals; ++i)
    {
        const int s = i / kTerminalsPerStrip, t = i % kTerminalsPerStrip;
        // A strip spans six pitches less a margin of 0.06 at both ends. With a pitch of 1 the dots
        // are 5.88 / 24 = 0.245 apart and the first lies at 0.1825. The 24 must equal
        // kTerminalsPerStrip.
        const auto p = project ({ x0 + 6.0f * (float) s * pitch + 0.06f + ((float) t + 0.5f) * (6.0f * pitch - 0.12f) / 24.0f, roofY + 0.15f, 2.02f });
        if (! p.visible)
            continue;
        // Entries are wheel numbers counted from 1, so n - 1 is the state index and the range test
        // must come before the lookup. Tests on n go by the wheel, tests on i by the terminal's
        // position.
        const int n = kTessiverTerminals[(std::size_t) i];
        Colour colour;
        if (n >= 1 && n <= kNumWheels && state.wheelActivity[(std::size_t) (n - 1)] > 0.05f)
            colour = Colour (0xff52f7e8);
        else if (n >= 1 && n <= 12)
            colour = Colour (0xffd97b38);
        else if (i == 91 || i == 92)
            colour = Colour (0xff555555);
        else if (i >= 93)
            colour = Colour (0xff58d68d);
        else
            colour = Colour (0xffd8dde6);
        // The dot follows the distance within limits: 40 pixels per unit give a size of 2.2, while
        // 20 give 1.1 and are raised to 1.2.
        zbuffer.fillCircleOverFrame (p.x, p.y, std::clamp (0.055f * p.pixelsPerUnit, 1.2f, 2.8f), colour);
    }

    // Glows of the selected and sounding wheels.
    for (std::size_t i = 0; i < std::min (wheelPickCount, wheelPicks.size()); ++i)
    {
        const auto& pick = wheelPicks[i];
        const float a = state.wheelActivity[(std::size_t) pick.wheel];
        const bool selected = pick.wheel == selectedWheel;
        if (! selected && a <= 0.03f)
            continue;
        // A wheel at activity 0.5 glows at 1.27 times its pick radius with alpha 0.11. The
        // selected wheel's glow has a fixed strength and replaces the activity glow.
        zbuffer.fillCircleOverFrame (pick.x, pick.y, pick.radius * (selected ? 1.32f : 1.08f + 0.38f * a),
                                     selected ? Colour (0xffffd479).withAlpha (0.26f) : Colour (0xff3ef2e4).withAlpha (0.22f * a));
    }
}

// The labels, over the presented frame.
void TonewheelGenerator3DView::paintChassisOverlays (juce::Graphics& g, float x0, float pitch, float roofY, float frontZ)
{
    g.setOpacity (1.0f);

    auto label = [&] (const juce::String& text, Vec3 at, int halfW, int halfH, const juce::Font& font, Colour colour)
    {
        const auto p = project (at);
        if (! p.visible)
            return;
        const int sx = (int) p.x, sy = (int) p.y;
        g.setFont (font);
        g.setColour (colour);
        g.drawText (text, sx - halfW, sy - halfH, 2 * halfW, 2 * halfH, juce::Justification::centred, false);
    };

    const int sel = std::clamp ((int) selectedCompartment, 0, generator::kCompartments - 1);
    // With tags on, the full layout labels the compartments and strips, and the compact one names
    // just the selected compartment above the roof. With tags off, the selected compartment alone
    // is named, at its place in the full row, whatever the layout.
    if (tagsEnabled && ! compactLayout)
    {
        for (int k = 0; k < generator::kCompartments; ++k)
            label (compartmentLabels[(std::size_t) k], { x0 + ((float) k + 0.5f) * pitch, -1.62f, -0.25f - frontZ }, 14, 6, tagFont,
                   Colour (k == sel ? 0xffffcc66 : 0xff9aa5b4));
        // A strip covers six compartments, so strip s is centred at 6s + 3 pitches: 9 for the
        // second.
        for (int s = 0; s < kNumBakeliteStrips; ++s)
            label (stripLabels[(std::size_t) s], { x0 + (6.0f * (float) s + 3.0f) * pitch, roofY + 0.78f, 2.05f }, 36, 7, stripFont,
                   Colour (0xffe0a96d));
    }
    else if (tagsEnabled)
    {
        label (compartmentLabels[(std::size_t) sel], { x0 + ((float) sel + 0.5f) * pitch, roofY + 0.85f, 0.0f }, 24, 7, selectedTagFont,
               Colour (0xffffcc66));
    }
    else
    {
        label (compartmentLabels[(std::size_t) sel], { x0 + ((float) sel + 0.5f) * pitch, -1.62f, -0.25f - frontZ }, 16, 6, tagFont,
               Colour (0xffffcc66));
    }
}
} // namespace qrv::ui3d
