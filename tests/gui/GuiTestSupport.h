#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/HostRecorder.h"

#include <vector>

// Shared tools of the GUI tests: synthetic mouse input from the framework's main mouse source,
// headless rendering of a component into an image, colour searches in image areas, and a recorder
// of what a host sees from a processor. The test binary's JUCE initialiser lives in the .cpp.
namespace qrvtest
{
// The background that renders sit on: pure magenta, a colour no console widget paints.
inline const juce::Colour kTestBackground { 0xffff00ff };

// The component painted as the framework would paint it, over an opaque background.
juce::Image render (juce::Component& component, juce::Colour background = kTestBackground);

// Pixels inside area whose red, green and blue each lie within tolerance of colour.
int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6);

inline bool hasColourIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6)
{
    return countPixelsNear (image, area, colour, tolerance) > 0;
}

// Pixels that differ between two renders of one size inside an area.
int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

// Mean colour of an area (opaque images).
juce::Colour averageColour (const juce::Image& image, juce::Rectangle<int> area);

// Mouse events for one component, all from the main mouse source, as a user's hand makes them.
class MouseDriver
{
public:
    explicit MouseDriver (juce::Component& target) : component (target) {}

    static juce::ModifierKeys left() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
    static juce::ModifierKeys right() { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }
    static juce::ModifierKeys ctrlLeft()
    {
        return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    }
    static juce::ModifierKeys shiftLeft()
    {
        return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods = left(), int clicks = 1);
    void drag (juce::Point<float> to);
    void release (juce::Point<float> at);
    // A click: press and release at one point.
    void click (juce::Point<float> at, juce::ModifierKeys mods = left());
    // Two clicks in the order JUCE 7 delivers them: press, release, press, release, then the double-click.
    void doubleClick (juce::Point<float> at);
    void wheel (float deltaY, juce::Point<float> at = {});

    // An event at a point of the target, as the framework builds it.
    juce::MouseEvent eventAt (juce::Point<float> at, juce::ModifierKeys mods, int clicks, bool dragged) const;

private:
    juce::Component& component;
    juce::Point<float> downAt;
    juce::ModifierKeys downMods;
    int downClicks = 1;
    juce::Time downTime;
};

// While it lives, popup menus open as children of a plain component instead of desktop windows,
// which a bare X server without a window manager cannot show; counts the menus that opened.
class MenuCatcher
{
public:
    MenuCatcher();
    ~MenuCatcher();
    MenuCatcher (const MenuCatcher&) = delete;
    MenuCatcher& operator= (const MenuCatcher&) = delete;

    // Menus shown since the last call; they are dismissed.
    int takeShownMenus();
    // Item texts of the menus laid out since the last call, in menu order (a section header first).
    juce::StringArray takeItemTexts();

private:
    struct HostingLook : juce::LookAndFeel_V4
    {
        juce::Component* host = nullptr;
        juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override { return host; }
        void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardHeight, int& idealWidth,
                                                   int& idealHeight, const juce::PopupMenu::Options& options) override
        {
            if (! isSeparator)
                itemTexts.add (text);
            LookAndFeel_V4::getIdealPopupMenuItemSizeWithOptions (text, isSeparator, standardHeight, idealWidth, idealHeight, options);
        }
        juce::StringArray itemTexts;
    };

    juce::Component host;
    HostingLook look;
};

// The host index of a parameter by ID, from the processor's parameter list.
int parameterIndex (juce::AudioProcessor& processor, const juce::String& id);

// Runs the messages and window events already waiting, as the message loop would, and returns when
// none is left; the tests otherwise run no message loop.
void dispatchPendingMessages();

// Counts the repaints a component asks for while it is installed; it paints nothing itself.
struct RepaintCounter : juce::CachedComponentImage
{
    explicit RepaintCounter (int& countToUse) : count (countToUse) {}
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return ++count > 0; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++count > 0; }
    void releaseResources() override {}
    int& count;
};

// Counts component's repaints from now on into repaints: installing the counter repaints once, which
// is not counted. The test removes it with setCachedComponentImage (nullptr) or lets the component go.
inline void countRepaintsFromNow (juce::Component& component, int& repaints)
{
    component.setCachedComponentImage (new RepaintCounter (repaints));
    repaints = 0;
}
} // namespace qrvtest
