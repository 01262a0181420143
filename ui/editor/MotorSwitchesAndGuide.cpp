/*
 * Handles clicks on the editor's own painted areas, above all the motor's START and RUN switches,
 * and paints the start-up guide card that explains them. Painting stores the guide's rectangles
 * and mouseDown() tests clicks against them, so layout and hit areas stay together. Clicks write
 * to the processor's live motor, while the guide paints from the snapshot motorShown, which is
 * taken anew after each flip. The same small predicates for locked, stalled and ready choose the
 * row colours and the status text.
 */
#include "ui/editor/PluginEditor.h"

#include "ui/controls/ConsoleFonts.h"

#include <cmath>

namespace
{
// Scales the normalised speed to RPM: the ready speed of 0.82 is 984 RPM and the stall limit of
// 0.2 is 240 RPM.
constexpr float kRpmAtSync = 1200.0f;
// From this speed the RUN switch is the next step: the synchronous motor can pull in.
constexpr float kReadySpeed = 0.82f;
// Below this speed, with RUN on and no lock, the synchronous motor only chatters.
constexpr float kStallSpeed = 0.2f;
// Up to this many RPM the coasting shaft counts as stopped.
constexpr long kCoastingRpm = 20;
// Clicks pass through a card this faint; one fainter still is not drawn.
constexpr float kGuideClickableAlpha = 0.05f;
// Lower than the clickable limit, so a card that still takes clicks is also one that gets drawn,
// with its row rectangles stored.
constexpr float kGuideDrawnAlpha = 0.005f;
// Added on each side of the close box, so its 18 pixel square takes clicks over 24 pixels.
constexpr float kCloseBoxSlop = 3.0f;

constexpr float kCardWidth = 340.0f;
constexpr float kCardHeight = 178.0f;
// Measured from the window's right edge to the card's left side; less the width of 340 it leaves a
// 14 pixel margin.
constexpr float kCardRightInset = 354.0f;
constexpr float kCardGapBelowSwitches = 18.0f;
constexpr float kCardTopWithoutSwitches = 124.0f;

long rpmOf (float speed) noexcept
{
    return std::lround (speed * kRpmAtSync);
}

bool isLockedRunning (const MotorSnapshot& m) noexcept
{
    return m.locked && m.runEnabled;
}

// Needs RUN on: a slow shaft with RUN off is coasting or stopped, not stalled.
bool isStalled (const MotorSnapshot& m) noexcept
{
    return m.runEnabled && ! m.locked && m.speed < kStallSpeed;
}

// Looks at the speed alone, whether or not RUN is already on; a locked motor is past this step.
bool isReadyToRun (const MotorSnapshot& m) noexcept
{
    return m.speed >= kReadySpeed && ! m.locked;
}

void drawLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, const juce::Font& font, juce::Colour colour,
               juce::Justification justification = juce::Justification::centredLeft)
{
    g.setColour (colour);
    g.setFont (font);
    g.drawText (text, box, justification, true);
}
} // namespace

// Tests the layers from front to back, and the first that claims the click ends the search: the
// credits card, the guide, then the console. Changing this order would let a click reach something
// covered by a card.
void NewProjectAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    auto& motor = audioProcessor.motor;

    // With the credits open, a click anywhere closes them and does nothing else.
    if (creditsVisible)
    {
        closeCreditsCard();
        return;
    }

    if (guideVisible && guideAlpha > kGuideClickableAlpha)
    {
        // Tested before the card as a whole, which contains this box and would otherwise swallow
        // the click.
        if (guideCloseBounds.expanded (kCloseBoxSlop).contains (p))
        {
            guideVisible = false;
            repaint();
            return;
        }
        if (guideStartBounds.contains (p))
        {
            // START is a latch here: one click holds it and the next releases it.
            motor.motorStartHeld.store (! motor.motorStartHeld.load());
            showMotorSwitchChange();
            return;
        }
        if (guideRunBounds.contains (p))
        {
            motor.motorRunEnabled.store (! motor.motorRunEnabled.load());
            // Flipping RUN either way also releases START, so the starter does not stay engaged
            // after the motor is handed over. The console's RUN switch follows the same rule.
            motor.motorStartHeld.store (false);
            showMotorSwitchChange();
            return;
        }
        // The rest of the card absorbs the click, so that console parts underneath do not react.
        if (guideCardBounds.contains (p))
            return;
    }

    // The expander does not show the console, whose hit rectangles stay from its last paint:
    // a click on the expander's background must not start the motor through a hidden switch.
    if (expanderMode)
        return;

    if (guideButtonBounds.contains (p))
    {
        guideVisible = ! guideVisible;
        // A fade may have left a lower alpha and a running hold time; resetting both makes a
        // reopened guide appear at full strength.
        guideAlpha = 1.0f;
        guideHold = 0.0f;
        repaint();
        return;
    }
    if (plateBounds.contains (p))
    {
        openCreditsCard();
        return;
    }
    if (startSwitchBounds.contains (p))
    {
        motor.motorStartHeld.store (! motor.motorStartHeld.load());
        showMotorSwitchChange();
    }
    else if (runSwitchBounds.contains (p))
    {
        motor.motorRunEnabled.store (! motor.motorRunEnabled.load());
        motor.motorStartHeld.store (false);
        showMotorSwitchChange();
    }
}

// Call this after the motor's switches have been stored, since the snapshot reads them back.
void NewProjectAudioProcessorEditor::showMotorSwitchChange()
{
    // The flipped switch shows at once instead of at the next tick.
    motorShown = MotorSnapshot::of (audioProcessor.motor);
    repaint();
}

// Lays the card out from the top: START row at 30 to 76, RUN row at 82 to 128, status line at 134
// to 168, within a height of 178. The card and close rectangles are stored before the early return
// for a faint card, the two row rectangles only when the card is drawn.
void NewProjectAudioProcessorEditor::paintStartupGuide (juce::Graphics& g)
{
    const float a = guideAlpha;
    const float W = (float) getWidth();
    const auto& S = startSwitchBounds;
    // The card hangs below the painted START switch; while that rectangle has no width, a fixed
    // top is used.
    const float cardY = S.getWidth() > 0.0f ? S.getBottom() + kCardGapBelowSwitches : kCardTopWithoutSwitches;
    const juce::Rectangle<float> card { W - kCardRightInset, cardY, kCardWidth, kCardHeight };
    guideCardBounds = card;
    guideCloseBounds = { card.getRight() - 24.0f, card.getY() + 6.0f, 18.0f, 18.0f };
    if (a <= kGuideDrawnAlpha)
        return;

    const auto& m = motorShown;
    const bool belowReady = m.speed < kReadySpeed;
    // Multiplies each colour's own alpha by the guide's, so that all parts of the card fade
    // together.
    auto colour = [a] (juce::uint32 argb, float alpha = 1.0f) { return juce::Colour (argb).withMultipliedAlpha (alpha * a); };

    // Pointer: at START while the shaft is still spinning up, at RUN once it can pull in.
    {
        const auto& target = belowReady ? startSwitchBounds : runSwitchBounds;
        const float fallback = card.getRight() - (belowReady ? 74.0f : 40.0f);
        // Aims at the target switch's centre, or at a fixed place near the card's right end if
        // that switch has no area. The limits keep the 16 pixel wide base clear of the rounded
        // corners.
        const float x = juce::jlimit (card.getX() + 24.0f, card.getRight() - 24.0f,
                                      target.getWidth() > 0.0f && target.getHeight() > 0.0f ? target.getCentreX() : fallback);
        juce::Path pointer;
        pointer.addTriangle (x - 8.0f, card.getY(), x + 8.0f, card.getY(), x, card.getY() - 9.0f);
        g.setColour (colour (0xff1f1a16));
        g.fillPath (pointer);
        g.setColour (colour (belowReady || isLockedRunning (m) ? 0xffffa020 : 0xffffb84d, 0.85f));
        g.strokePath (pointer, juce::PathStrokeType (1.2f));
    }

    g.setColour (colour (0xff000000, 0.65f));
    g.fillRoundedRectangle (card.translated (2.0f, 4.0f), 7.0f);
    g.setGradientFill (juce::ColourGradient (colour (0xff1f1a16), card.getX(), card.getY(), colour (0xff100e0c), card.getX(),
                                             card.getBottom(), false));
    g.fillRoundedRectangle (card, 6.0f);
    g.setColour (colour (0xffb8860b, 0.55f));
    g.drawRoundedRectangle (card, 6.0f, 1.0f);

    // The title holds a non-ASCII character as UTF-8 bytes, so it has to be decoded with
    // fromUTF8(); the plain char constructor of juce::String expects ASCII.
    drawLine (g, juce::String::fromUTF8 ("QUORVANE 91  \xc2\xb7  Q-91 STARTUP SEQUENCE"),
              { card.getX() + 12.0f, card.getY() + 7.0f, card.getWidth() - 40.0f, 16.0f }, ConsoleFonts::optima (11.0f),
              colour (0xffe8c37d));
    drawLine (g, juce::String::fromUTF8 ("\xc3\x97"), guideCloseBounds, ConsoleFonts::bold (12.0f), colour (0xff9e8770),
              juce::Justification::centred);

    // Both steps share this layout and differ in colours, texts and noteDy, the note's distance
    // from the top of the row.
    auto paintRow = [&] (juce::Rectangle<float> row, juce::uint32 fill, juce::uint32 outline, juce::uint32 cap, const char* capText,
                         juce::uint32 capTextColour, const juce::String& step, const juce::String& note, juce::uint32 noteColour,
                         float noteDy) {
        g.setColour (colour (fill));
        g.fillRoundedRectangle (row, 4.0f);
        g.setColour (colour (outline));
        g.drawRoundedRectangle (row, 4.0f, 0.8f);
        const juce::Rectangle<float> capBox { row.getX() + 6.0f, row.getY() + 6.0f, 54.0f, 20.0f };
        g.setColour (colour (cap));
        g.fillRoundedRectangle (capBox, 3.0f);
        drawLine (g, capText, capBox, ConsoleFonts::bold (9.5f), colour (capTextColour), juce::Justification::centred);
        drawLine (g, step, { row.getX() + 68.0f, row.getY() + 4.0f, 248.0f, 14.0f }, ConsoleFonts::bold (10.0f), colour (0xfff0f4fa));
        drawLine (g, note, { row.getX() + 68.0f, row.getY() + noteDy, 248.0f, 13.0f }, juce::Font (8.5f), colour (noteColour));
    };

    const juce::Rectangle<float> startRow { card.getX() + 12.0f, card.getY() + 30.0f, 316.0f, 46.0f };
    guideStartBounds = startRow;
    paintRow (startRow, m.startHeld ? 0xff3a2810 : 0xff181716, m.startHeld ? 0xffffa020 : 0xff4a3a2a, m.startHeld ? 0xffffa020 : 0xff332b24,
              "START", m.startHeld ? 0xff000000 : 0xfff0e4cc,
              expanderMode ? "1. Tap START to engage the starter motor" : "1. Hold START on the upper switch plate (or tap here)",
              "Engages Bendix pinion and spins 91 wheels to 1200 RPM.", 0xffb8b0a4, 19.0f);

    const juce::Rectangle<float> track { startRow.getX() + 6.0f, startRow.getBottom() - 8.0f, 304.0f, 4.0f };
    g.setColour (colour (0xff0a0908));
    g.fillRoundedRectangle (track, 2.0f);
    // The bar measures progress to the ready speed, not to full speed: 0.41 fills half of it, 152
    // of 304 pixels, and from 0.82 on it stays full.
    const float filled = juce::jmin (m.speed / kReadySpeed, 1.0f);
    if (filled > 0.0f)
    {
        g.setColour (colour (belowReady ? 0xffffa020 : 0xffffb84d));
        g.fillRoundedRectangle (track.withWidth (track.getWidth() * filled), 2.0f);
    }

    const bool stall = isStalled (m);
    const bool ready = isReadyToRun (m);
    const juce::Rectangle<float> runRow { card.getX() + 12.0f, card.getY() + 82.0f, 316.0f, 46.0f };
    guideRunBounds = runRow;
    // Locked wins over stall and stall over ready. Zero stands for no accent and makes the calls
    // below fall back to the plain outline and cap colours.
    const juce::uint32 runAccent = m.locked ? 0xffffa020 : stall ? 0xffff3a24 : ready ? 0xffffb84d : 0u;
    paintRow (runRow, m.locked ? 0xff3a2210 : stall ? 0xff381414 : ready ? 0xff2b1b10 : 0xff181716,
              runAccent != 0u ? runAccent : 0xff4a3a2a, runAccent != 0u ? runAccent : 0xff332b24, "RUN",
              belowReady && ! m.locked ? 0xfff0e4cc : 0xff000000,
              expanderMode ? "2. Tap RUN once up to speed" : "2. Flip RUN once up to speed (or tap here)",
              stall ? juce::String::fromUTF8 ("No starting torque (STALL) \xe2\x80\x94 hold START first.")
                    : juce::String ("Locks synchronous motor at 1200 RPM (START releases)."),
              stall ? 0xffff7060 : 0xffb8b0a4, 20.0f);

    const juce::Rectangle<float> status { card.getX() + 12.0f, card.getY() + 134.0f, 316.0f, 34.0f };
    const auto text = guideStatusText (m.startHeld, m.runEnabled, m.locked, m.speed);
    if (isLockedRunning (m))
    {
        g.setColour (colour (0xff104422));
        g.fillRoundedRectangle (status, 4.0f);
        g.setColour (colour (0xff39ff14));
        g.drawRoundedRectangle (status, 4.0f, 1.0f);
        drawLine (g, text, status, ConsoleFonts::optima (11.5f), colour (0xff39ff14), juce::Justification::centred);
    }
    else
    {
        g.setColour (colour (0xff0c0b0a));
        g.fillRoundedRectangle (status, 4.0f);
        drawLine (g, text, status, ConsoleFonts::bold (10.0f), colour (0xffc49a45), juce::Justification::centred);
    }
}

// The order of the tests matters. START comes before the stall test, so spinning up from rest with
// RUN already on reads as starting and not as a stall.
juce::String NewProjectAudioProcessorEditor::guideStatusText (bool startHeld, bool runEnabled, bool locked, float speed)
{
    const MotorSnapshot m { startHeld, runEnabled, locked, speed };
    const auto rpm = rpmOf (speed);
    if (isLockedRunning (m))
        return juce::String::fromUTF8 ("\xe2\x9c\x93 1200 RPM \xe2\x80\x94 SYNCHRONOUS MOTOR LOCKED");
    if (m.startHeld)
        return juce::String ((int) rpm) + juce::String::fromUTF8 (" RPM \xc2\xb7 STARTING (BENDIX ENGAGED)");
    if (isStalled (m))
        return juce::String::fromUTF8 ("STALL \xc2\xb7 60 HZ SYNCHRONOUS MOTOR CHATTER");
    // At a speed of 0.02 the shaft turns at 24 RPM and still reads as coasting; at 0.01 it is 12
    // RPM, which is reported as 0 RPM and stopped.
    if (rpm > kCoastingRpm)
        return juce::String ((int) rpm) + juce::String::fromUTF8 (" RPM \xc2\xb7 COASTING DOWN");
    return juce::String::fromUTF8 ("0 RPM \xc2\xb7 MOTOR STOPPED (COLD)");
}
