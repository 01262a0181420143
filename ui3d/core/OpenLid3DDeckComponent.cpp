/*
 * Draws the deck's title strip and view button, tracks the button's hover and mode, and advances a
 * shaft phase from the motor speed. The layout stores only the strip; the button is derived from
 * it on each request, so painting and hit testing agree on its place. A click flips the mode and
 * then tells the listener, while each tick moves the phase and asks for a repaint if the deck is
 * visible.
 */
#include "ui3d/core/OpenLid3DDeckComponent.h"

#include <algorithm>
#include <cmath>

#include "processor/PluginProcessor.h"

namespace qrv::ui3d
{
namespace
{
constexpr float kMinimumLaidOutSize = 16.0f;
constexpr float kDbButtonWidth = 84.0f;
// The shaft turns 20 times a second at the synchronous 1200 RPM.
constexpr double kShaftTurnsPerSecondAtSync = 20.0;
// A frame step stays within 1..50 ms, so a stalled message loop does not make the animation jump.
constexpr double kMinFrameMs = 1.0;
constexpr double kMaxFrameMs = 50.0;
constexpr double kFirstFrameMs = 1000.0 / 60.0;
} // namespace

OpenLid3DDeckComponent::OpenLid3DDeckComponent (NewProjectAudioProcessor& p) : processor (p)
{
    // Opaque promises that paint covers every pixel, which is why paint fills the whole area
    // before any early return.
    setOpaque (true);
    setWantsKeyboardFocus (false);
    updateLayout();
    // This first call sets lastTickMs, so the next tick measures real elapsed time.
    tickAndPushTelemetry();
}

OpenLid3DDeckComponent::~OpenLid3DDeckComponent() = default;

void OpenLid3DDeckComponent::resized()
{
    updateLayout();
}

void OpenLid3DDeckComponent::updateLayout()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Below this size the previous strip is kept. If there was none it stays empty, and paint then
    // draws only the background.
    if (w < kMinimumLaidOutSize || h < kMinimumLaidOutSize)
        return;

    // A fifth of the height, held to 24..30: a height of 100 gives 24, 140 gives 28 and 200 gives
    // 30.
    stripBounds = { 2.0f, 2.0f, w - 4.0f, juce::jlimit (24.0f, 30.0f, h / 5.0f) };
}

juce::Rectangle<float> OpenLid3DDeckComponent::dbButtonBounds() const
{
    // An empty rectangle contains no point, so hover and clicks are off along with the drawing.
    if (! embeddedInConsole || stripBounds.isEmpty())
        return {};
    // A strip 296 wide gets the full 84; one 56 wide gets 48, leaving a margin of 4 on either
    // side.
    const auto width = std::min (kDbButtonWidth, stripBounds.getWidth() - 8.0f);
    return { stripBounds.getRight() - width - 4.0f, stripBounds.getY() + 3.0f, std::max (width, 0.0f),
             std::max (stripBounds.getHeight() - 6.0f, 0.0f) };
}

void OpenLid3DDeckComponent::tickAndPushTelemetry()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    const auto frameMs = lastTickMs < 0.0 ? kFirstFrameMs : juce::jlimit (kMinFrameMs, kMaxFrameMs, now - lastTickMs);
    lastTickMs = now;
    ++telemetryTicks;

    const auto speed = (double) processor.motor.motorSpeed.load (std::memory_order_relaxed);
    // At speed 1 a 50 ms step adds 20 * 0.05 = 1 turn, which wraps back to the same phase. Relaxed
    // order is enough for the load, since no other data is read on the strength of it.
    shaftPhase = std::fmod (shaftPhase + speed * kShaftTurnsPerSecondAtSync * frameMs / 1000.0, 1.0);
    if (isVisible())
        repaint();
}

void OpenLid3DDeckComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0b0c0f));
    if (stripBounds.isEmpty())
        return;

    g.setColour (juce::Colour (0xff1a1510));
    g.fillRoundedRectangle (stripBounds, 4.0f);
    g.setColour (juce::Colour (0xff6e4b2a));
    g.drawRoundedRectangle (stripBounds, 4.0f, 1.0f);

    g.setColour (juce::Colour (0xffffb84d));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawFittedText ("OPEN-LID 3D WORKBENCH", stripBounds.reduced (10.0f, 0.0f).toNearestInt(), juce::Justification::centredLeft, 1);

    const auto button = dbButtonBounds();
    if (button.isEmpty())
        return;
    g.setColour (juce::Colour (dbButtonHovered ? 0xff4a3018 : 0xff2b1c11));
    g.fillRoundedRectangle (button, 3.0f);
    g.setColour (juce::Colour (0xffdda14b));
    g.drawRoundedRectangle (button, 3.0f, 1.0f);
    g.setColour (juce::Colour (0xfff2e4ca));
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    // The button offers the other view: the drawbars from full 3D, full 3D from the drawbars view.
    g.drawFittedText (drawbarsMode ? "FULL 3D" : "DRAWBARS", button.toNearestInt(), juce::Justification::centred, 1);
}

void OpenLid3DDeckComponent::mouseMove (const juce::MouseEvent& e)
{
    const auto hovered = dbButtonBounds().contains (e.position);
    if (hovered != dbButtonHovered)
    {
        // Only the button's pixels are redrawn, rounded outwards so that its fractional edges are
        // included.
        dbButtonHovered = hovered;
        repaint (dbButtonBounds().getSmallestIntegerContainer());
    }
}

void OpenLid3DDeckComponent::mouseExit (const juce::MouseEvent&)
{
    if (dbButtonHovered)
    {
        dbButtonHovered = false;
        repaint (dbButtonBounds().getSmallestIntegerContainer());
    }
}

void OpenLid3DDeckComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! embeddedInConsole || ! dbButtonBounds().contains (e.position))
        return;

    drawbarsMode = ! drawbarsMode;
    repaint (dbButtonBounds().getSmallestIntegerContainer());
    // Called last, with the mode already flipped, so a listener reads the same value from the
    // field as from the argument.
    if (onDrawbarsModeChanged)
        onDrawbarsModeChanged (drawbarsMode);
}
} // namespace qrv::ui3d
