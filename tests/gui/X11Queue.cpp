// The framework's X11 classes are public only with this flag, set before its module header is read.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "X11Queue.h"
#include "ui3d/core/WindowSystemQueue.h"

namespace qrvtest::X11Queue
{
bool queueButtonEvent (juce::Component& window, bool press)
{
    auto* x11 = juce::X11Symbols::getInstance();
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto handle = (::Window) (juce::pointer_sized_uint) window.getWindowHandle();

    XEvent event {};
    event.xbutton.type = press ? ButtonPress : ButtonRelease;
    event.xbutton.display = display;
    event.xbutton.window = handle;
    event.xbutton.root = x11->xRootWindow (display, x11->xDefaultScreen (display));
    event.xbutton.x = 40;
    event.xbutton.y = 30;
    event.xbutton.button = Button1;
    // The state of an X button event describes the buttons just before it: none held for a press,
    // the left one held for its release.
    event.xbutton.state = press ? 0u : (unsigned int) Button1Mask;
    event.xbutton.same_screen = True;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    x11->xSendEvent (display, handle, False, press ? ButtonPressMask : ButtonReleaseMask, &event);
    // The round trip brings the sent event back into the client queue. False keeps queued events;
    // True would throw away the one just sent.
    x11->xSync (display, False);
    // QueuedAlready counts what is in the queue without reading the connection, so the check
    // cannot pull the event in itself.
    return x11->xEventsQueued (display, QueuedAlready) > 0;
}

void settleFrames()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    {
        // The inner scope releases the lock once the sync is done, before the read input is
        // delivered.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xSync (display, False);
    }
    qrv::ui3d::WindowSystemQueue::deliverReadInput();
}
} // namespace qrvtest::X11Queue
