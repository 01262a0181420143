#pragma once

namespace juce
{
class Component;
}

// What the window system holds back from the message loop. On X11 the loop waits on the display
// connection's socket, but any request that waits for a reply (a pointer query, a check for a frame
// the server has finished) reads every event that arrived meanwhile into the library's queue: a
// click read that way sits there, unseen by the loop, until more data comes, with slow and sparse
// frames for seconds. And a window sends no new frame until the server has acknowledged the last,
// which is read the same way. Elsewhere both are nothing. Message thread only.
namespace qrv::ui3d::WindowSystemQueue
{
// Hands input already read from the server to the window system's own handler now. Does nothing
// with nothing queued, or when called again from inside an event it delivers.
void deliverReadInput();

// Paints what is pending for the component's window at once, taking in the server's word on the
// frames it has finished first, so that a small answer to a click (a tab lit on the strip) is shown
// before anything slower is drawn.
void paintPendingNow (juce::Component& component);
} // namespace qrv::ui3d::WindowSystemQueue
