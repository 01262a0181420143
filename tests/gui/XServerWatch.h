#pragma once

#include <cstdint>

// The test binary's own connection to the X server, beside the framework's.
//
// A bare X server (xvfb-run without a window manager) has none of the ICCCM atoms that every desktop
// session has interned. The framework looks them up without creating them and names WM_PROTOCOLS in
// the first property of every window it creates (and WM_STATE when it asks whether a window is
// minimised): the server answers BadAtom and Xlib's default error handler ends the process. Interned
// here before the framework connects, they exist for as long as this connection keeps the server up.
// The connection also shows what the server itself holds, apart from what the framework believes.
namespace qrvtest::XServerWatch
{
// Connects and interns the atoms; does nothing without a display. Call before the framework starts.
void open();
void close();

// Whether the window is a top-level window on the server, and whether it is mapped and viewable there.
bool isTopLevelWindow (std::uint64_t window);
bool isViewable (std::uint64_t window);
} // namespace qrvtest::XServerWatch
