#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace qrv::ui3d
{
// One call into the z-buffer as the scene made it (before any clamp or drop), for tests that
// check what a view's scene submits without reading pixels back.
struct ZBufferSubmission3D
{
    enum class Kind { Poly, Line, Glow };

    struct Vertex
    {
        float x = 0.0f, y = 0.0f, depth = 0.0f;
    };

    Kind kind = Kind::Poly;
    int count = 0;                       // vertices held: a polygon's (at most 8), 2 for a line, 1 for a glow
    std::array<Vertex, 8> vertices {};   // view pixels and camera depth
    juce::Colour colour;                 // fill, line colour or glow core
    juce::Colour haloColour;             // glows only
    float width = 0.0f;                  // lines only, view pixels
    float radiusX = 0.0f, radiusY = 0.0f; // glows only, view pixels
    float depthBias = 0.0f;
};

// Sees every submission of a z-buffer it is attached to. Tests attach one; views never do, and a
// detached z-buffer pays one null test per submission.
class ZBufferRecorder3D
{
public:
    virtual ~ZBufferRecorder3D() = default;
    virtual void record (const ZBufferSubmission3D& submission) = 0;
};
} // namespace qrv::ui3d
