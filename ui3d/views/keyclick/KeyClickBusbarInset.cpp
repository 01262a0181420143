/*
 * Draws the flat busbar panel that KeyClick3DView::paint lays beside the 3D frame. One method
 * works out a column layout shared by the nine rows, paints the parts that span them, then draws
 * each row from the travel, flash, pressure and spark values the key simulation left behind. The
 * 22 keys are merged: a row shows the deepest travel and the strongest effects among them, not one
 * particular key. The paint may run this while workers still build the 3D scene, so it must not
 * read the key shapes or tags that the scene writes. A frame is requested only when pictureKey
 * changes, so further animated values drawn here have to be added there.
 */
#include "ui3d/views/keyclick/KeyClick3DView.h"

#include <algorithm>
#include <cmath>

#include "ui3d/views/CabinetOverlayWidgets.h"

// The busbar inset: a schematic of the window keys' nine busbars, one row per footage, showing which
// contacts are made, which busbars carry a signal, how far the contacts wipe and where clicks spark.
namespace qrv::ui3d
{
namespace
{
constexpr float kPi = 3.14159265359f;
// Compared with the inner height, which is 10 pixels less than the inset's, so headings need an
// inset at least 255 pixels high.
constexpr float kColumnHeadingsMinHeight = 245.0f;
constexpr float kOhmLabelsMinWidth = 188.0f;
// Screen y grows downwards, so negative angles point up: -0.5 is straight up, and the outer rays
// lie 14.4 degrees above the horizontal.
constexpr float kRayBase[] = { -0.92f, -0.71f, -0.5f, -0.29f, -0.08f };   // an upward fan, in turns of pi
} // namespace

// Paints back to front, so the order of the blocks decides what covers what. Though const, it
// updates the mutable text lines that keep their glyph layouts.
void KeyClick3DView::paintPalineyBusbarsInset (juce::Graphics& g) const
{
    if (insetRect.isEmpty())
        return;

    juce::Graphics::ScopedSaveState outerState (g);
    // One pixel of slack keeps the frame's stroke, which straddles the rectangle's edge, from
    // being cut.
    g.reduceClipRegion (insetRect.expanded (1.0f).getSmallestIntegerContainer());
    drawFramedRoundedRect (g, insetRect, 4.5f, juce::Colour (0xe6100c08), juce::Colour (0xff9c7034), 1.0f);

    const auto X0 = insetRect.getX() + 7.0f;
    const auto Y0 = insetRect.getY() + 5.0f;
    const auto iw = std::max (insetRect.getWidth() - 14.0f, 0.0f);
    const auto ih = std::max (insetRect.getHeight() - 10.0f, 0.0f);
    const auto s = uiScale;
    const auto running = isRunning();

    const auto hh = std::clamp (17.5f * s, 15.0f, 21.0f);
    g.setFont (insetFont);
    g.setColour (juce::Colour (running ? 0xfff5d79e : 0xffa89278));
    insetHeaderLine.draw (g, busbarHeaderText, roundedBox (X0, Y0, iw, hh), juce::Justification::centredLeft);
    g.setColour (juce::Colour (0x669c7034));
    g.drawLine (X0, Y0 + hh + 1.0f, X0 + iw, Y0 + hh + 1.0f, 1.0f);
    // The cursor moves down past the header and the optional headings; the rows take whatever
    // height is left.
    auto cursorY = Y0 + hh + 4.0f;

    if (ih >= kColumnHeadingsMinHeight)
    {
        const auto rh = std::clamp (11.5f * s, 10.5f, 13.5f);
        g.setColour (juce::Colour (0xff9c8468));
        columnHeadingText[0].draw (g, ftgLabel, roundedBox (X0, cursorY, 0.19f * iw, rh), juce::Justification::centredLeft);
        columnHeadingText[1].draw (g, pdBusLabel, roundedBox (X0 + 0.21f * iw, cursorY, 0.25f * iw, rh), juce::Justification::centred);
        columnHeadingText[2].draw (g, actuatorLabel, roundedBox (X0 + 0.46f * iw, cursorY, 0.24f * iw, rh), juce::Justification::centred);
        columnHeadingText[3].draw (g, waferLabel, roundedBox (X0 + 0.70f * iw, cursorY, 0.30f * iw, rh), juce::Justification::centredRight);
        cursorY += rh + 2.0f;
        g.setColour (juce::Colour (0x349c7034));
        g.drawLine (X0, cursorY - 1.0f, X0 + iw, cursorY - 1.0f, 1.0f);
    }

    const auto y0 = cursorY;
    // With scale 1 and an inner height of 260, header and headings use 35 pixels, leaving 224 for
    // the rows, about 24.9 each. The floor of 36 keeps a row at least 4 pixels high in a tiny
    // inset, where the clips cut the excess.
    const auto rows = std::max (Y0 + ih - y0 - 1.0f, 36.0f);
    const auto r = rows / 9.0f;
    juce::Graphics::ScopedSaveState rowState (g);
    g.reduceClipRegion (juce::Rectangle<float> (X0, y0, iw, rows).getSmallestIntegerContainer());

    const auto anyDrawbar = std::any_of (state.upperDrawbarSteps.begin(), state.upperDrawbarSteps.end(), [] (auto step) { return step > 0; });
    // A key that swings above its rest position has negative travel and counts as resting.
    const auto maxTravel = std::max (0.0f, *std::max_element (keyTravel.begin(), keyTravel.end()));
    const auto railX = X0 + 0.235f * iw;
    const auto actX = X0 + 0.555f * iw;
    const auto waferX = X0 + 0.725f * iw;
    const auto ww = std::clamp (0.054f * iw, 9.5f, 13.5f);
    // The eccentric shifter moves every busbar by up to 1.8 pixels either way with the scrub.
    const auto busX = X0 + 0.355f * iw + (state.clickScrub - 0.5f) * 3.6f;
    const auto du = std::clamp (0.19f * r, 3.2f, 8.6f);
    const auto su = std::clamp (0.27f * r, 5.5f, 12.0f);
    const auto tu = std::clamp (0.16f * r, 2.5f, 7.5f);
    const auto R = X0 + iw;
    // The wires stop 26 pixels short of the right edge when resistance labels fit there, otherwise
    // 3.
    const auto wx = iw >= kOhmLabelsMinWidth ? R - 26.0f : R - 3.0f;
    // The spring's knee sits between the actuator column and the wafer, a little nearer the actuator.
    const auto kneeX = actX + 0.45f * (waferX + 2.2f - actX);

    for (int k = 1; k < 9; k += 2)
    {
        g.setColour (juce::Colour (0x182b2016));
        g.fillRect (X0, y0 + (float) k * r, iw, r);
    }
    g.setColour (juce::Colour (0x2458422c));
    for (int k = 1; k <= 8; ++k)
        g.drawLine (X0, y0 + (float) k * r, X0 + iw, y0 + (float) k * r, 1.0f);

    drawFramedRoundedRect (g, { railX, y0 + 2.0f, 4.2f, rows - 4.0f }, 1.2f, juce::Colour (0x667f8a3e), juce::Colour (0x99aab65c), 0.7f);

    drawFramedRoundedRect (g, { waferX, y0 + 1.5f, ww, rows - 3.0f }, 1.5f, juce::Colour (0xff78823a), juce::Colour (0xffaab65a), 0.8f);
    g.setColour (juce::Colour (0x5542481e));
    g.drawLine (waferX + ww / 2.0f, y0 + 2.0f, waferX + ww / 2.0f, y0 + rows - 2.0f, 1.0f);

    // The actuator slides down as a whole by 0.55 * tu per unit of travel, about 2.2 pixels in a
    // 25-pixel row. Its height stays fixed, so the row clip trims the lower end.
    const auto actuatorTop = y0 + 0.5f + 0.55f * tu * maxTravel;
    drawFramedRoundedRect (g, { actX - ww / 2.0f, actuatorTop, ww, rows - 2.5f }, 1.6f, juce::Colour (0xff1b1816),
                           juce::Colour (0xff5c5248), 0.85f);
    g.setColour (juce::Colour (0xff9aa2ab));
    g.fillRect (actX - 0.62f * ww, actuatorTop, 1.24f * ww, 2.8f);

    const auto sparksShown = running && state.keyClickLevel > 0.001f;
    for (int j = 0; j < kNumContacts; ++j)
    {
        const auto sj = (size_t) j;
        const auto rt = y0 + (float) j * r;
        const auto busY = rt + 0.62f * r;
        const auto m = makePoint (j);
        // With every drawbar in, the solo click drives all nine busbars.
        const auto rowOn = anyDrawbar ? state.upperDrawbarSteps[sj] > 0 : (auditionHeld || soloClickLatched);
        // Derived from the deepest travel and this row's make point, so rows close in turn: at a
        // strike factor of 1 the first closes at 0.42 and the last at 0.5; softer strikes spread
        // them further.
        const auto made = maxTravel >= m;
        // A busbar can be hot while its drawbar is in; only a row that is also on gets the glow.
        const auto busHot = running && (busbarLive[sj] || made);
        const auto lit = busHot && rowOn;
        auto sparkMax = 0.0f, flashMax = 0.0f, pressMax = 0.0f;
        for (int i = 0; i < kNumWindowSlots; ++i)
        {
            sparkMax = std::max (sparkMax, contactSpark[(size_t) i][sj]);
            flashMax = std::max (flashMax, contactFlash[(size_t) i][sj]);
            pressMax = std::max (pressMax, contactPressure[(size_t) i][sj]);
        }
        // Only the sparks are dropped here; flash and pressure still move the contact.
        if (! sparksShown)
            sparkMax = 0.0f;

        g.setFont (buttonFont);
        g.setColour (juce::Colour (! rowOn ? 0xff76624d : busHot ? 0xffffeaad : 0xffe6c27a));
        footageText[sj].draw (g, footageLabels[sj], roundedBox (X0, rt + 1.0f, 0.19f * iw, r - 2.0f), juce::Justification::centredLeft);

        g.setColour (juce::Colour (0x888b9646));
        g.fillRect (railX + 3.5f, busY + 3.8f, busX - 7.5f - railX - 3.5f, 2.0f);

        if (lit)
        {
            g.setColour (juce::Colour (0x30ffb84d));
            g.fillEllipse (busX - 10.5f, busY - 5.5f, 21.0f, 11.5f);
            g.setColour (juce::Colour (0x2478dcff));
            g.fillEllipse (busX - 7.5f, busY - 4.0f, 15.0f, 8.0f);
        }

        drawFramedRoundedRect (g, { busX - 7.8f, busY + 1.8f, 15.6f, 4.0f }, 1.3f, juce::Colour (0xffd28048),
                               juce::Colour (0xff6e3b1c), 0.7f);

        drawFramedRoundedRect (g, { busX - 5.6f, busY - 0.7f, 11.2f, 2.7f }, 1.1f, juce::Colour (lit ? 0xffffffff : 0xfff0f4fa),
                               juce::Colour (0xff8c98a6), 0.55f);
        g.setColour (juce::Colours::white);
        g.drawLine (busX - 4.4f, busY - 0.4f, busX + 4.4f, busY - 0.4f, 1.0f);

        const auto drop = (0.48f * m + 0.72f) * du;
        // Travel is scaled so that the tip closes its whole drop exactly at the make point. In a
        // 25-pixel row with m = 0.42 the drop is about 4.4 pixels: travel 0.21 covers half, 0.42
        // all of it. The cap of 0.3 * r, here 7.5, limits further travel.
        const auto deflection = std::min (drop / std::max (m, 0.28f) * maxTravel, 0.3f * r);
        const auto tipY = busY - 0.8f - drop + deflection;
        // The slot's top stays inside its own row even when the tip sits high, and the minimum
        // height keeps the slot visible.
        const auto slotTop = std::max (tipY - su, rt + 1.2f);
        const auto slotHeight = std::max (tipY - slotTop, 3.5f);
        g.setColour (juce::Colour (0xff080605));
        g.fillRect (actX - (ww - 2.6f) / 2.0f, slotTop, ww - 2.6f, slotHeight);
        g.setColour (juce::Colour (0xff6c6054));
        g.drawLine (actX - ww / 2.0f + 0.8f, slotTop, actX + ww / 2.0f - 0.8f, slotTop, 1.0f);
        g.drawLine (actX - ww / 2.0f + 0.8f, slotTop + slotHeight, actX + ww / 2.0f - 0.8f, slotTop + slotHeight, 1.0f);

        // A flashing contact chatters on the busbar; a pressed one wipes along it.
        const auto cy = made ? busY - 0.9f - 1.9f * flashMax * std::abs (std::sin (0.92f * (float) j + runPhase))
                             : std::min (busY - 1.2f, tipY - 0.8f);
        // Pressure 0 puts the contact 1.8 pixels right of the busbar's centre, pressure 1 puts it
        // 2 pixels left.
        const auto cx = busX + 1.8f - 3.8f * pressMax;
        const juce::Point<float> B { waferX + 2.2f, busY - 0.52f * drop };
        const juce::Point<float> K { kneeX, B.y + 0.34f * (cy - B.y) };
        // The wire runs from wafer anchor B through knee K and actuator point A to the contact.
        // Once made, the contact's height stays near the busbar, so travel beyond the make point
        // shows as A rising, by 0.93 pixels at travel 1 with m = 0.42.
        auto ay = B.y + 0.72f * (cy - B.y);
        if (maxTravel > m)
            ay -= 1.6f * (maxTravel - m);
        const juce::Point<float> A { actX, ay };
        g.setColour (juce::Colour (lit ? 0xfff7bf74 : 0xffcf8b46));
        g.drawLine (B.x, B.y, K.x, K.y, 1.75f);
        g.drawLine (K.x, K.y, A.x, A.y, 1.65f);
        g.drawLine (A.x, A.y, cx, cy, 1.55f);
        g.setColour (juce::Colour (0x88ffe3b0));
        g.drawLine (A.x, A.y - 0.6f, cx, cy - 0.6f, 0.65f);

        g.setColour (juce::Colour (0xfff2f6fc));
        g.fillRect (cx - 1.6f, cy - 0.4f, 3.2f, 1.5f);
        g.setColour (juce::Colour (0xff3c341c));
        g.fillRect (waferX + 1.0f, B.y - 1.3f, ww - 2.0f, 2.6f);
        g.setColour (juce::Colour (0xffd89648));
        g.fillRect (waferX + ww, B.y - 1.4f, 3.6f, 2.8f);

        const juce::Colour wire (kOrlemWireHex[sj]);
        if (wx > waferX + ww + 4.0f)
        {
            g.setColour (wire);
            g.drawLine (waferX + ww + 3.4f, B.y, wx, B.y, 1.45f);
        }
        // The body ends 12.2 pixels right of the wafer, so it is left out when the wire is too
        // short to pass through it.
        if (wx + 1.0f >= waferX + ww + 12.4f)
            drawFramedRoundedRect (g, { waferX + ww + 5.2f, B.y - 2.3f, 7.0f, 4.6f }, 1.8f, rowOn ? wire.brighter (0.22f) : wire,
                                   juce::Colour (0xaa1a1410), 0.65f);

        if (iw >= kOhmLabelsMinWidth)
        {
            g.setFont (insetFont);
            g.setColour (rowOn ? wire.brighter (0.35f) : juce::Colour (0xff7c6e5e));
            ohmText[sj].draw (g, busbarOhmLabels[sj], roundedBox (R - 25.5f, rt + 1.0f, 26.0f, r - 2.0f), juce::Justification::centredRight);
        }

        if (sparkMax > 0.025f)
        {
            // Capped at 1 because it scales both opacity and size: a = 0.5 gives rho = 6.75, and
            // rho never exceeds 10.
            const auto a = std::min (1.0f, sparkMax);
            const auto rho = 6.5f * a + 3.5f;
            const juce::Point<float> P { cx, busY - 0.7f };
            g.setColour (juce::Colour (0xffffb444).withAlpha (0.42f * a));
            g.fillEllipse (P.x - rho, P.y - 0.75f * rho, 2.0f * rho, 1.5f * rho);
            g.setColour (juce::Colour (0xffa8eeff).withAlpha (0.72f * a));
            g.fillEllipse (P.x - 0.45f * rho, P.y - 0.4f * rho, 0.9f * rho, 0.8f * rho);
            g.setColour (juce::Colour (0xfffffaea).withAlpha (0.92f * a));
            for (int k = 0; k < 5; ++k)
            {
                // The row and ray offsets keep the rays from swaying in unison. The sway of 0.14
                // radians is less than the outer rays' 0.25 above the horizontal, so none dips
                // below it. runPhase enters pictureKey only while a flash or spark is above zero,
                // so it may move nothing else here.
                const auto phi = kRayBase[k] * kPi + 0.14f * std::sin (1.37f * (float) j + runPhase + (float) k);
                const auto length = (2.5f + 4.8f * a) * (k % 2 == 1 ? 0.68f : 1.0f);
                g.drawLine (P.x, P.y, P.x + length * std::cos (phi), P.y + length * std::sin (phi), 0.95f);
            }
        }
    }
}
} // namespace qrv::ui3d
