/*
 * Gives the GUI tests their shared tools and registers the environment that starts JUCE before the
 * first test and stops it after the last. Painting goes into an off-screen image, which the pixel
 * helpers then count, compare or average inside a clipped area. MouseDriver calls a component's
 * mouse handlers directly and keeps the point, time, modifiers and click count of the last press,
 * so a press has to come before its drag or release. MenuCatcher replaces the default look while
 * it lives, so that popup menus become children of its own component and can be counted.
 */
#include "GuiTestSupport.h"
#include "XServerWatch.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace juce
{
// One step of the framework's message loop (its Linux messaging code). The public loop that returns by
// itself, runDispatchLoopUntil, is built only with modal loops, which this build leaves off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// One JUCE GUI initialiser for the whole binary, made on the main thread, which becomes the
// message thread that the widgets and parameter attachments expect.
class JuceGuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The watch opens before JUCE starts, and TearDown closes it only after JUCE has gone, so
        // it spans the initialiser's whole life. Keep the two orders mirrored.
        qrvtest::XServerWatch::open();
        juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override
    {
        juceInit.reset();
        qrvtest::XServerWatch::close();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
};

// Registered during static initialisation, before the tests run. GoogleTest owns the object and
// deletes it, so nothing here may free it.
[[maybe_unused]] auto* const juceGuiEnvironment = ::testing::AddGlobalTestEnvironment (new JuceGuiEnvironment());
} // namespace

namespace qrvtest
{
juce::Image render (juce::Component& component, juce::Colour background)
{
    // At least 1 x 1, because a component without a size would otherwise ask for an empty image.
    juce::Image image (juce::Image::ARGB, std::max (component.getWidth(), 1), std::max (component.getHeight(), 1), true);
    juce::Graphics g (image);
    g.fillAll (background);
    // The flag ignores the component's own alpha, so a translucent component is drawn at full
    // strength.
    component.paintEntireComponent (g, true);
    return image;
}

int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    // Clipping keeps every read inside the image; an area wholly outside it counts as 0 pixels.
    const auto clipped = area.getIntersection (image.getBounds());
    int count = 0;
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Each channel is judged alone and alpha is not compared. With tolerance 6, a red of
            // 200 matches 194 to 206.
            if (std::abs (c.getRed() - colour.getRed()) <= tolerance && std::abs (c.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (c.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }
    return count;
}

int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int n = 0;
    // Clipped to both images, so renders of different sizes are compared only where they overlap.
    // Equality here is exact and includes alpha.
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

juce::Colour averageColour (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto clipped = area.getIntersection (image.getBounds());
    double r = 0, g = 0, b = 0;
    // Never below 1, so an empty area gives opaque black instead of a division by zero.
    const double n = std::max (1, clipped.getWidth() * clipped.getHeight());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
        }
    return juce::Colour ((juce::uint8) juce::roundToInt (r / n), (juce::uint8) juce::roundToInt (g / n), (juce::uint8) juce::roundToInt (b / n));
}

juce::MouseEvent MouseDriver::eventAt (juce::Point<float> at, juce::ModifierKeys mods, int clicks, bool dragged) const
{
    // The target is both the event's component and its originator, so positions are in its own
    // coordinates. The press point and time come from the last press().
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component, &component,
                             juce::Time::getCurrentTime(), downAt, downTime, clicks, dragged);
}

void MouseDriver::press (juce::Point<float> at, juce::ModifierKeys mods, int clicks)
{
    // Stored before the event is built, because eventAt reads downAt and downTime.
    downAt = at;
    downMods = mods;
    downClicks = clicks;
    downTime = juce::Time::getCurrentTime();
    component.mouseDown (eventAt (at, mods, clicks, false));
}

void MouseDriver::drag (juce::Point<float> to)
{
    component.mouseDrag (eventAt (to, downMods, downClicks, true));
}

void MouseDriver::release (juce::Point<float> at)
{
    // The release carries the modifiers held before the buttons went up, as the framework sends them.
    component.mouseUp (eventAt (at, downMods, downClicks, at != downAt));
}

void MouseDriver::click (juce::Point<float> at, juce::ModifierKeys mods)
{
    press (at, mods);
    release (at);
}

void MouseDriver::doubleClick (juce::Point<float> at)
{
    // The first click counts 1 and the second press counts 2. The handlers for both presses run
    // before mouseDoubleClick, so any edit a press makes happens first.
    click (at);
    press (at, left(), 2);
    release (at);
    component.mouseDoubleClick (eventAt (at, left(), 2, false));
}

void MouseDriver::wheel (float deltaY, juce::Point<float> at)
{
    juce::MouseWheelDetails details {};
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    component.mouseWheelMove (eventAt (at, juce::ModifierKeys(), 0, false), details);
}

MenuCatcher::MenuCatcher()
{
    host.setSize (800, 600);
    // The look needs its host before it becomes the default, since menus ask it for their parent.
    look.host = &host;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
}

MenuCatcher::~MenuCatcher()
{
    // Menus go first, while their parent still exists. The default look is then reset, because it
    // points at a member that is about to be destroyed.
    juce::PopupMenu::dismissAllActiveMenus();
    host.removeAllChildren();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

int MenuCatcher::takeShownMenus()
{
    // Counted before the dismissal, which would hide them. Emptying the host makes the next call
    // start from 0.
    int shown = 0;
    for (auto* child : host.getChildren())
        if (child->isVisible())
            ++shown;
    juce::PopupMenu::dismissAllActiveMenus();
    host.removeAllChildren();
    return shown;
}

juce::StringArray MenuCatcher::takeItemTexts()
{
    auto texts = look.itemTexts;
    look.itemTexts.clear();
    return texts;
}

int parameterIndex (juce::AudioProcessor& processor, const juce::String& id)
{
    // Parameters without an ID fail the cast and are passed over; an unknown ID gives -1.
    for (auto* parameter : processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (withId->paramID == id)
                return parameter->getParameterIndex();
    return -1;
}

void dispatchPendingMessages()
{
    // Bounded, so a message that keeps posting itself cannot hold a test forever.
    for (int i = 0; i < 100000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
} // namespace qrvtest
