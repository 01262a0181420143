#pragma once

// The one clock of the 3D workbench: the deck's tick and every view's animation step read it, so
// tests can step time exactly. Message thread only.
namespace qrv::ui3d::FrameClock3D
{
using Source = double (*)();

// High-resolution milliseconds (the framework's counter unless a test put in its own source).
double nowMs();

// Puts in another source; nullptr restores the framework's counter.
void setSource (Source source);
} // namespace qrv::ui3d::FrameClock3D
