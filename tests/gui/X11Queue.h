#pragma once

namespace juce
{
class Component;
}

// The framework's own X connection, driven as the window system drives it, for tests of what the
// library's event queue and the server's frame acknowledgements hold back from the message loop.
namespace qrvtest::X11Queue
{
// A left-button press or release on the window, sent through the X server and read back into the
// library's queue by a round trip, as a pointer query or a check for a finished frame reads it: the
// connection's socket is empty again, so the message loop's wait on it does not wake for the event.
// False when the event is not waiting in the queue afterwards.
bool queueButtonEvent (juce::Component& window, bool press);

// Every frame sent so far has been taken by the server, and the framework has heard so.
void settleFrames();
} // namespace qrvtest::X11Queue
