#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace qrv::ui3d
{
// One emit-kit call of the console scene in world terms, as the builder made it (before culling,
// clipping or any drop), for tests that check what the scene shows without reading pixels back.
struct ConsoleScenePush
{
    enum class Kind { Line, Polygon, Box, Cylinder, DiskX, DiskZ, Glow };

    struct Point
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };

    Kind kind = Kind::Line;
    int count = 0;                  // points held
    std::array<Point, 8> points {}; // line ends; polygon corners; box centre and half size; cylinder base; disk or glow centre
    juce::Colour colour;            // line colour, polygon or box fill, cylinder side, disk rim, glow core
    juce::Colour second;            // polygon or box edge, cylinder top, disk face, glow halo
    juce::Colour third;             // cylinder and disk edge
    float size = 0.0f;              // line width, cylinder or disk radius, glow world radius
    float extent = 0.0f;            // cylinder height, disk half thickness, glow aspect
    float angle = 0.0f;             // x-disk start angle
    bool flag = false;              // line: perspective width; x-disk: rotation marks
    float depthBias = 0.0f;
    int module = 0;
};

// Sees every push of a console view it is attached to. Tests attach one; the view never does.
class ConsolePushRecorder
{
public:
    virtual ~ConsolePushRecorder() = default;
    virtual void record (const ConsoleScenePush& push) = 0;
};
} // namespace qrv::ui3d
