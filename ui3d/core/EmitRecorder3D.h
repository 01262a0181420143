#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace qrv::ui3d
{
// One push into an emit kit as a scene builder made it, in world space, for tests that check a
// scene without reading pixels.
struct EmitPush3D
{
    enum class Kind { Line, Poly, Box, Cylinder, DiskX, DiskZ, Glow };

    struct Point
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };

    Kind kind = Kind::Poly;
    int count = 0;                   // points held: polygon corners; line ends; a shape's centre (and half size)
    std::array<Point, 8> points {};
    std::array<juce::Colour, 3> colours {};  // in the push's own order: fill or side or rim, then top or face, then edge
    int moduleIndex = 0;
};

// Sees every push of an emit kit it is attached to; attached by tests only.
class EmitRecorder3D
{
public:
    virtual ~EmitRecorder3D() = default;
    virtual void record (const EmitPush3D& push) = 0;
};
} // namespace qrv::ui3d
