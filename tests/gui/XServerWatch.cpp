#include "XServerWatch.h"

#include <X11/Xlib.h>

namespace qrvtest::XServerWatch
{
namespace
{
Display* display = nullptr;

// The window-manager atoms the framework looks up but does not create.
const char* const kWindowManagerAtoms[] { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "WM_CHANGE_STATE" };
} // namespace

void open()
{
    if (display != nullptr)
        return;
    display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    for (const auto* name : kWindowManagerAtoms)
        XInternAtom (display, name, False);
    XSync (display, False);
}

void close()
{
    if (display != nullptr)
        XCloseDisplay (display);
    display = nullptr;
}

bool isTopLevelWindow (std::uint64_t window)
{
    if (display == nullptr)
        return false;
    // Only the root's own list is asked: a query about a window that is gone would be an X error.
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count; ++i)
        found = found || children[i] == (Window) window;
    if (children != nullptr)
        XFree (children);
    return found;
}

bool isViewable (std::uint64_t window)
{
    if (! isTopLevelWindow (window))
        return false;
    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, (Window) window, &attributes) != 0 && attributes.map_state == IsViewable;
}
} // namespace qrvtest::XServerWatch
