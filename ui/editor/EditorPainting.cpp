/*
 * Paints the console that lies behind the editor's controls and turns the motor's state into
 * switch positions and a readout. paint() chooses between the expander and the console;
 * paintConsole() then works from back to front, because later shapes cover earlier ones. On the
 * way it stores the bounds of the nameplate, guide button and motor switches in members, and a
 * pass that stops after the top strip leaves those as they were. Positions come from the geometry
 * that the layout also uses, so artwork and controls line up.
 */
#include "ui/controls/ConsoleFonts.h"
#include "ui/editor/ConsoleGeometry.h"
#include "ui/editor/PluginEditor.h"
#include "ui/editor/QuorvexLogoPng.h"
#include "ui/editor/WalnutPanel.h"

#include <cmath>

namespace
{
using juce::Colour;
using juce::Rectangle;

// Motor speed is a fraction of this value: 1.0 reads as 1200 RPM and 0.5 as 600 RPM.
constexpr float kSynchronousRpm = 1200.0f;

// The dark backing is laid down first and sticks out 0.8 at the sides and 0.6 above and below,
// hence 24 + 1.6 = 25.6 by 3.2 + 1.2 = 4.4.
void paintBrassTrim (juce::Graphics& g, float x, float y)
{
    g.setColour (Colour (0xff2b180a));
    g.fillRect (x - 0.8f, y - 0.6f, 25.6f, 4.4f);
    juce::ColourGradient brass (Colour (0xffcfa044), x, y, Colour (0xffa87b28), x + 24.0f, y, false);
    brass.addColour (0.5, Colour (0xfff2d280));
    g.setGradientFill (brass);
    g.fillRoundedRectangle (x, y, 24.0f, 3.2f, 1.0f);
}

// Here r is a radius, unlike the diameter fillDisc() takes. It must exceed 0.8 for the inset ring
// to have a size; the small screws' 2.2 leaves a ring radius of 1.4. The slot scales with r and
// stays inside the head.
void paintScrewHead (juce::Graphics& g, float cx, float cy, float r)
{
    g.setColour (Colour (0xff07080a));
    g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    const float ring = r - 0.8f;
    g.setColour (Colour (0xff2e3138));
    g.drawEllipse (cx - ring, cy - ring, 2.0f * ring, 2.0f * ring, 0.9f);
    g.setColour (Colour (0xff040406));
    g.drawLine (cx - 0.65f * r, cy - 0.35f * r, cx + 0.65f * r, cy + 0.35f * r, 1.4f);
}

constexpr float kSmallScrew = 2.2f;

void fillDisc (juce::Graphics& g, float cx, float cy, float diameter)
{
    g.fillEllipse (cx - diameter * 0.5f, cy - diameter * 0.5f, diameter, diameter);
}

// A one-line bold label squeezed to fit its box.
void drawFitted (juce::Graphics& g, const juce::String& text, Rectangle<float> box, float height)
{
    g.setFont (ConsoleFonts::bold (height));
    // The text may be squeezed to 78 percent of its natural width before it is shortened. The box
    // is rounded to whole pixels first, so fractional positions can shift a label slightly.
    g.drawFittedText (text, box.toNearestInt(), juce::Justification::centred, 1, 0.78f);
}

// The point (cx, cy) is the lever's pivot, not the middle of the whole drawing, which reaches from
// 18 above it to 26 below. The two captions light in opposition: the label above is bright when
// on, the legend below when off.
void paintToggleSwitch (juce::Graphics& g, float cx, float cy, bool on, const juce::String& label, const juce::String& legend)
{
    g.setColour (Colour (on ? 0xffffe2a8 : 0xffb0b6c2));
    drawFitted (g, label, { cx - 19.0f, cy - 18.0f, 38.0f, 10.0f }, 7.2f);

    g.setColour (Colour (0xff6e747e));
    fillDisc (g, cx, cy, 12.0f);
    g.setColour (Colour (on ? 0xffe8b86b : 0xffcdd3dc));
    g.drawEllipse (cx - 4.8f, cy - 4.8f, 9.6f, 9.6f, 1.0f);
    g.setColour (Colour (0xff121316));
    fillDisc (g, cx, cy, 6.0f);

    // On throws the lever up and slightly right, off throws it down and slightly left. The shadow
    // reuses this tip with an offset and must be drawn before the lever.
    const juce::Point<float> tip = on ? juce::Point<float> (cx + 1.5f, cy - 7.5f) : juce::Point<float> (cx - 1.0f, cy + 5.5f);
    g.setColour (juce::Colours::black.withAlpha (0.65f));
    g.drawLine (cx + 0.8f, cy + 1.2f, tip.x + 0.8f, tip.y + 1.2f, 3.0f);
    g.setColour (Colour (0xffeef2f8));
    g.drawLine (cx, cy, tip.x, tip.y, 3.0f);
    fillDisc (g, tip.x, tip.y, 4.4f);

    g.setColour (Colour (on ? 0xff8a909c : 0xfff0f4fa));
    drawFitted (g, legend, { cx - 19.0f, cy + 16.0f, 38.0f, 10.0f }, 7.0f);
}

// Decoded once per process; an invalid image when the bytes do not decode.
const juce::Image& artDecoLogo()
{
    // A failed decode is kept as well and not retried, so the caller tests isValid() before
    // drawing.
    static const juce::Image sArtDecoLogo = juce::ImageFileFormat::loadFrom (kQuorvexLogoPng, kQuorvexLogoPngSize);
    return sArtDecoLogo;
}
} // namespace

// The order of the tests decides the text. A held start shows the figure even at standstill or in
// lock, and lock counts only while run is on. With run on, 0.1 gives STALL and 0.5 gives 600 RPM;
// with run off, 0.1 gives 120 RPM as the motor coasts, and 0.05 or less gives COLD.
juce::String NewProjectAudioProcessorEditor::motorReadoutText (bool startHeld, bool runEnabled, bool locked, float speed)
{
    const auto rpmText = [speed] { return juce::String (std::lround (speed * kSynchronousRpm)) + " RPM"; };
    if (startHeld)
        return rpmText();
    if (locked && runEnabled)
        return "1200 SYNC";
    // This has to precede the plain speed test, otherwise a running motor at 0.1 would read 120
    // RPM instead of STALL.
    if (runEnabled && speed < 0.2f)
        return "STALL";
    if (speed > 0.05f)
        return rpmText();
    return "COLD";
}

MotorBoxFace NewProjectAudioProcessorEditor::motorBoxFaceOf (const MotorSnapshot& motor)
{
    return { motor.startHeld, motor.runEnabled, motorReadoutText (motor.startHeld, motor.runEnabled, motor.locked, motor.speed) };
}

void NewProjectAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (expanderMode)
    {
        paintExpanderMode (g);
        return;
    }
    paintConsole (g);
}

void NewProjectAudioProcessorEditor::paintConsole (juce::Graphics& g)
{
    // These arguments match those in resized(); a different deck flag here could move the artwork
    // away from the controls.
    const auto geometry = ConsoleGeometry::compute (getWidth(), getHeight(), ConsoleGeometry::deckCoversConsole (openLidDeck.get()));
    const float W = (float) geometry.width;
    const float T = (float) geometry.top;
    const float K = (float) geometry.consoleHeight;
    const float C = (float) geometry.consoleTop;

    g.fillAll (Colour (0xff0d0906));

    g.setGradientFill (juce::ColourGradient (Colour (0xff23170e), 0.0f, 0.0f, Colour (0xff140d08), 0.0f, 36.0f, false));
    g.fillRect (0.0f, 0.0f, W, T);
    g.setColour (Colour (0xff5c3d22));
    g.drawHorizontalLine (geometry.top - 1, 0.0f, W);

    // The MIDI lamp: orange while a learn waits for its controller, green for a recent event.
    if (audioProcessor.midiLearn.learnPendingIndex.load() >= 0)
        g.setColour (Colour (0xffff901f));
    else if (midiLedTicks >= 1)
        g.setColour (Colour (0xff39ff14));
    else
        g.setColour (Colour (0xff2a3b2a));
    // The disc spans W - 22 to W - 10. The master gain slider ends at W - 30 when there is room
    // for it, so 8 pixels stay clear between them.
    g.fillEllipse (W - 22.0f, 11.0f, 12.0f, 12.0f);

    // The lamp's own repaints reach no lower than the strip: they skip the whole console block.
    if (g.getClipBounds().getBottom() <= ConsoleGeometry::kTopStripHeight)
        return;

    g.setColour (Colour (0xff0a0908));
    g.fillRoundedRectangle (4.0f, C + 2.0f, W - 8.0f, K, 5.0f);

    // Cheeks.
    const float lowerCheekHeight = juce::jmax (0.0f, K - 302.0f);
    paintWalnutPanel (g, { 4.0f, C + 2.0f, 28.0f, 300.0f }, true);
    paintWalnutPanel (g, { W - 32.0f, C + 2.0f, 28.0f, 300.0f }, true);
    // The lower cheeks start 2 below the upper ones and end level with the console body at C + 2 +
    // K. For K = 480 that is 178 high, from C + 304 to C + 482. A console shorter than 302 gets
    // zero height rather than a negative one.
    paintWalnutPanel (g, { 4.0f, C + 304.0f, 42.0f, lowerCheekHeight }, true);
    const Rectangle<float> rightLowerCheek { W - 46.0f, C + 304.0f, 42.0f, lowerCheekHeight };
    paintWalnutPanel (g, rightLowerCheek, true);
    {
        const auto lock = Rectangle<float> (8.0f, 15.0f).withCentre (rightLowerCheek.getCentre());
        g.setColour (Colour (0xffcfa246));
        g.fillRoundedRectangle (lock, 4.0f);
        g.setColour (Colour (0xff1a1209));
        // The keyhole is a disc with a slot under it. The slot starts 4.8 down, inside the disc's
        // span of 3.0 to 6.6, so the two join without a gap.
        g.fillEllipse (lock.getCentreX() - 1.8f, lock.getY() + 3.0f, 3.6f, 3.6f);
        g.fillRect (lock.getCentreX() - 0.9f, lock.getY() + 4.8f, 1.8f, 5.5f);
    }

    // Top rail.
    paintWalnutPanel (g, { 32.0f, C + 2.0f, W - 64.0f, 80.0f }, false);
    paintBrassTrim (g, 70.0f, C + 3.5f);
    // The right trim starts at W - 94 because it is 24 wide, which leaves 70 at the right just as
    // on the left.
    paintBrassTrim (g, W - 94.0f, C + 3.5f);

    // Music rack.
    const Rectangle<float> rack { 134.0f, C + 8.0f, W - 264.0f, 76.0f };
    {
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        // These dark strips abut the rack's sides at 134 and W - 130 and sit 2 lower than it, so
        // they read as its shadow.
        g.fillRect (130.0f, C + 10.0f, 4.0f, 76.0f);
        g.fillRect (W - 130.0f, C + 10.0f, 4.0f, 76.0f);

        juce::ColourGradient panel (Colour (0xff5c3318), 0.0f, rack.getY(), Colour (0xff8a5624), 0.0f, rack.getBottom(), false);
        panel.addColour (0.55, Colour (0xff6e3f1d));
        panel.addColour (0.88, Colour (0xff9c662c));
        g.setGradientFill (panel);
        g.fillRoundedRectangle (rack, 2.5f);

        for (int n = 0; n < 6; ++n)
        {
            // The last of the six grooves starts at C + 50, well above the lip at C + 66.
            const float y = C + 14.0f + 7.2f * (float) n;
            g.setColour (Colour (0xff241105));
            g.fillRect (140.0f, y, W - 136.0f - 140.0f, 2.2f);
            g.setColour (Colour (0xff9a5e32));
            g.drawLine (140.0f, y + 2.3f, W - 136.0f, y + 2.3f, 1.0f);
        }

        // The lip covers the rack's lowest 18 pixels, both ending at C + 84. The rack's outline is
        // drawn afterwards so that the lip does not hide it.
        const Rectangle<float> lip { 134.0f, C + 66.0f, W - 264.0f, 18.0f };
        g.setGradientFill (juce::ColourGradient (Colour (0xff7d4b22), 0.0f, lip.getY(), Colour (0xffa87434), 0.0f, lip.getBottom(), false));
        g.fillRoundedRectangle (lip, 2.0f);
        g.setColour (Colour (0xffb88440));
        g.drawLine (lip.getX(), lip.getBottom() - 2.0f, lip.getRight(), lip.getBottom() - 2.0f, 1.0f);

        g.setColour (Colour (0xff3b1f0d));
        g.drawRoundedRectangle (rack, 2.5f, 1.0f);
    }

    // Nameplate: the tribute console's engraved plate, or the logo.
    const bool tribute = audioProcessor.kestroTributeMode.load();
    {
        // The plate is centred on the rack, not on the window. The rack's margins are 134 and 130,
        // which puts this centre 2 pixels right of W / 2.
        const float cx = rack.getCentreX();
        // The flag was loaded once for the pass, so this plate and the keyslip badge agree even if
        // the mode changes meanwhile.
        if (tribute)
        {
            plateBounds = { cx - 114.0f, C + 17.0f, 228.0f, 26.0f };
            g.setColour (Colour (0xd81a1008));
            g.fillRoundedRectangle (plateBounds, 3.0f);
            g.setColour (Colour (0xffffb347));
            g.drawRoundedRectangle (plateBounds, 3.0f, 0.9f);
            g.setColour (Colour (0xfff7e2b8));
            g.setFont (ConsoleFonts::optima (10.6f));
            g.drawText ("PHILLY '56  CUSTOM CONSOLE", plateBounds.withY (plateBounds.getY() + 2.0f).withHeight (12.0f),
                        juce::Justification::centred, true);
            g.setColour (Colour (0xffffb347));
            g.setFont (ConsoleFonts::optima (7.6f));
            g.drawText ("HOT-RODDED '56  |  SINGLE-SPEED RC-3", plateBounds.withY (plateBounds.getY() + 13.0f).withHeight (11.0f),
                        juce::Justification::centred, true);
        }
        else
        {
            // The bounds are stored even when no logo can be drawn. The image is stretched to 136
            // by 65 whatever its own proportions.
            plateBounds = { cx - 68.0f, C + 11.5f, 136.0f, 65.0f };
            if (const auto& logo = artDecoLogo(); logo.isValid())
            {
                g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                g.drawImage (logo, plateBounds, juce::RectanglePlacement::stretchToFit);
            }
        }
    }

    // Motor switch box.
    {
        const auto box = geometry.motorBoxBounds().toFloat();
        const float bx = box.getX();
        const float by = box.getY();
        g.setColour (Colour (0xff101114));
        g.fillRoundedRectangle (box, 2.5f);
        g.setColour (Colour (0xff3a3d44));
        g.drawRoundedRectangle (box, 2.5f, 0.9f);
        g.setColour (Colour (0xff7e848e));
        // The offsets fit a box 84 wide and 58 high: 78.2 + 2.8 leaves 3 at the right and 52.2 +
        // 2.8 leaves 3 at the bottom. The switch columns, lamp and readout below rest on the same
        // size.
        for (const auto corner : { juce::Point<float> (3.0f, 3.0f), { 78.2f, 3.0f }, { 3.0f, 52.2f }, { 78.2f, 52.2f } })
            g.fillEllipse (bx + corner.x, by + corner.y, 2.8f, 2.8f);

        // This button lies outside the motor box, ending 5 pixels left of it.
        guideButtonBounds = { bx - 20.0f, by + 2.0f, 15.0f, 15.0f };
        g.setColour (Colour (0xee140e0a));
        g.fillEllipse (guideButtonBounds);
        g.setColour (Colour (0xffb8860b));
        g.drawEllipse (guideButtonBounds, 0.9f);
        g.setColour (Colour (0xffe8c37d));
        g.setFont (ConsoleFonts::optima (9.8f));
        g.drawText ("?", guideButtonBounds, juce::Justification::centred, false);

        // Switches, lamp and readout all come from this one face, so they cannot contradict each
        // other within a pass.
        const auto face = motorBoxFaceOf (motorShown);

        // Each switch's 32-wide column is centred 23 in from its side of the box.
        startSwitchBounds = { bx + 7.0f, by, 32.0f, 58.0f };
        runSwitchBounds = { bx + 45.0f, by, 32.0f, 58.0f };
        paintToggleSwitch (g, bx + 23.0f, by + 23.0f, face.startUp, "START", "OFF");
        paintToggleSwitch (g, bx + 61.0f, by + 23.0f, face.runUp, "RUN", "OFF");

        const float lampX = bx + 42.0f;
        const float lampY = by + 10.0f;
        // The lamp follows the run switch, not the speed: it glows during a STALL and is dark
        // while the motor coasts. The discs go from the widest halo to the small highlight, since
        // each covers part of the one before.
        if (face.runUp)
        {
            g.setColour (Colour (0xffff5200).withAlpha (0.45f));
            fillDisc (g, lampX, lampY, 13.0f);
            g.setColour (Colour (0xffff6e1a));
            fillDisc (g, lampX, lampY, 7.0f);
            g.setColour (Colour (0xffffad42));
            fillDisc (g, lampX, lampY, 3.6f);
            g.setColour (juce::Colours::white.withAlpha (0.7f));
            fillDisc (g, lampX - 1.2f, lampY - 1.2f, 1.4f);
        }
        else
        {
            g.setColour (Colour (0xff281a12));
            fillDisc (g, lampX, lampY, 7.0f);
            g.setColour (Colour (0xff3d2b1f).withAlpha (0.6f));
            fillDisc (g, lampX - 1.2f, lampY - 1.2f, 2.0f);
        }

        g.setColour (Colour (0xffcfd4de));
        g.setFont (ConsoleFonts::bold (6.8f));
        g.drawText (face.readout, Rectangle<float> (bx + 4.0f, by + 47.0f, 76.0f, 9.0f), juce::Justification::centred, false);
    }

    // Drawbar well, while the drawbars are shown.
    if (! ConsoleGeometry::deckCoversConsole (openLidDeck.get()))
    {
        // The well starts at the same kDrawbarRowY as the drawbars in resized(), so it stays
        // behind them when the row moves.
        const float wellTop = C + (float) ConsoleGeometry::kDrawbarRowY;
        const Rectangle<float> well { 32.0f, wellTop, W - 64.0f, 70.0f };
        g.setGradientFill (juce::ColourGradient (Colour (0xff101114), 0.0f, wellTop, Colour (0xff1a1c20), 0.0f, wellTop + 70.0f, false));
        g.fillRect (well);
        g.setColour (juce::Colours::black.withAlpha (0.85f));
        g.fillRect (well.withHeight (5.0f));
        paintScrewHead (g, W - 48.0f, C + 121.0f, 5.8f);

        // Small screws between the outer pairs of each rocker group, 3.5 above the rockers' bottom.
        const float pitch = (float) ConsoleGeometry::kRockerPitch;
        // Neighbours start one pitch apart, so the middle of their gap is (width + pitch) / 2 from
        // the first one's left edge. With a width of 40 and a pitch of 46, for example, the gap
        // runs from 40 to 46 and the screw sits at 43.
        const float betweenPair = ((float) ConsoleGeometry::kRockerWidth + pitch) * 0.5f;  // midpoint of two neighbours
        const float screwY = C + (float) (ConsoleGeometry::kRockerY + ConsoleGeometry::kRockerHeight) - 3.5f;
        const float leftX = (float) ConsoleGeometry::kLeftRockerX;
        const float percX = W - (float) ConsoleGeometry::kPercRockerFromRight;
        // The three left rockers get screws in both gaps. The four percussion rockers get them in
        // the first and third gaps, leaving the middle one bare.
        for (const float firstOfPair : { leftX, leftX + pitch, percX, percX + 2.0f * pitch })
            paintScrewHead (g, firstOfPair + betweenPair, screwY, kSmallScrew);

        g.setColour (Colour (0xff060608));
        g.fillRect (well.withTop (well.getBottom() - 3.0f));
    }

    // Metal cheeks beside the manuals.
    const auto metalCheek = [&g] (Rectangle<float> r, Colour from, Colour to, Colour edge, float edgeX) {
        g.setGradientFill (juce::ColourGradient (from, r.getX(), 0.0f, to, r.getRight(), 0.0f, false));
        g.fillRect (r);
        g.setColour (edge);
        g.drawLine (edgeX, r.getY(), edgeX, r.getBottom(), 1.0f);
        paintScrewHead (g, r.getX() + 12.0f, r.getY() + 6.0f, kSmallScrew);
        paintScrewHead (g, r.getRight() - 12.0f, r.getY() + 6.0f, kSmallScrew);
    };
    metalCheek ({ 32.0f, C + 152.0f, 62.0f, 140.0f }, Colour (0xff22242a), Colour (0xff0a0b0e), Colour (0xff32353e), 34.0f);
    g.setColour (Colour (0xff121317));
    g.fillRect (W - 54.0f, C + 152.0f, 22.0f, 140.0f);
    metalCheek ({ 46.0f, C + 310.0f, 62.0f, 128.0f }, Colour (0xff202228), Colour (0xff0b0c10), Colour (0xff30333c), 48.0f);

    // Rail under the lower manual.
    {
        // The rail starts at C + 438, where the lower manual ends (310 + 128). The dark band along
        // its top acts as the manual's shadow.
        const Rectangle<float> rail { 46.0f, C + 438.0f, W - 92.0f, 20.0f };
        paintWalnutPanel (g, rail, false);
        g.setColour (juce::Colours::black.withAlpha (0.75f));
        g.fillRect (rail.withHeight (4.0f));
    }

    // Keyslip badge, where no deck covers the keyslip.
    const bool luthierShown = luthierDeck != nullptr && luthierDeck->isVisible();
    // Visibility is what counts here, so a deck that exists but is hidden still leaves the keyslip
    // painted.
    const bool deckShown = openLidDeck != nullptr && openLidDeck->isVisible();
    if (! luthierShown && ! deckShown)
    {
        // The strip fills the gap between the manuals: the upper ends at C + 292 and the lower
        // begins at C + 310. The badge, 12 high, therefore has 3 pixels above and below it.
        const Rectangle<float> strip { 32.0f, C + 292.0f, W - 64.0f, 18.0f };
        g.setGradientFill (juce::ColourGradient (Colour (0xff24262c), 0.0f, strip.getY(), Colour (0xff090a0c), 0.0f, strip.getBottom(), false));
        g.fillRect (strip);
        g.setColour (Colour (0xff3c3f48));
        g.drawLine (strip.getX(), strip.getY(), strip.getRight(), strip.getY(), 1.0f);

        const Rectangle<float> badge { strip.getCentreX() - 44.0f, strip.getY() + 3.0f, 88.0f, 12.0f };
        g.setColour (Colour (0xff16181c));
        g.fillRoundedRectangle (badge, 1.5f);
        g.setColour (Colour (0xffb89452));
        g.drawRoundedRectangle (badge, 1.5f, 0.7f);
        g.setColour (Colour (0xfff2dfb8));
        g.setFont (ConsoleFonts::optima (8.0f));
        g.drawText (tribute ? "PHILLY '56" : "QUORVANE", badge, juce::Justification::centred, false);
    }
}
