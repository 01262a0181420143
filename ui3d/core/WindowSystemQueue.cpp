// The framework's X11 classes are public only with this flag, set before its module header is read.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui3d/core/WindowSystemQueue.h"

#if JUCE_LINUX || JUCE_BSD
// The event loop's dispatch of one descriptor's callback, as plug-in hosts' run loops call it.
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace qrv::ui3d::WindowSystemQueue
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
::Display* displayInUse()
{
    // Asks without creating, so that a mere look at the queue never opens a display connection.
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    return windows != nullptr ? windows->getDisplay() : nullptr;
}
} // namespace
#endif

void deliverReadInput()
{
#if JUCE_LINUX || JUCE_BSD
    // Delivered events can run handlers that call this function again; the flag turns such a
    // nested call away.
    static bool delivering = false;
    auto* display = displayInUse();
    if (delivering || display == nullptr)
        return;
    auto* x11 = juce::X11Symbols::getInstance();
    int queued = 0;
    int connection = -1;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // QueuedAlready counts only the events already in the library's queue and neither flushes
        // requests nor reads the socket.
        queued = x11->xEventsQueued (display, QueuedAlready);
        connection = x11->xConnectionNumber (display);
    }
    if (queued <= 0 || connection < 0)
        return;
    // Puts the flag back to false on every way out of the function.
    const juce::ScopedValueSetter<bool> nested (delivering, true);
    // Runs the callback registered for the connection's descriptor, as if its socket had just
    // become readable.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (connection);
#endif
}

void paintPendingNow (juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return;
#if JUCE_LINUX || JUCE_BSD
    if (auto* display = displayInUse())
    {
        auto* windows = juce::XWindowSystem::getInstance();
        const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
        if (windows->getNumPaintsPendingForWindow (window) > 0)
        {
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                // Waits until the server has handled every request so far, which brings its
                // finished-frame events into the queue; False keeps the queued events instead of
                // discarding them.
                juce::X11Symbols::getInstance()->xSync (display, False);
            }
            windows->processPendingPaintsForWindow (window);
        }
    }
#endif
    // Comes last, because a frame still unacknowledged would hold this one back.
    peer->performAnyPendingRepaintsNow();
}
} // namespace qrv::ui3d::WindowSystemQueue
