// A kit in one view's style that records the polygons it pushes, for the tests of the kit's shapes.
#pragma once

#include "ui3d/core/SceneEmitter3D.h"

#include <vector>

namespace qrv::ui3d::test
{
struct PolygonLog : ScenePushObserver3D
{
    std::vector<std::vector<Vec3>> polygons;

    void line (Vec3, Vec3, juce::Colour, float, bool, float, int) override {}
    void polygon (const Vec3* points, int count, juce::Colour, juce::Colour, float, float, int) override
    {
        polygons.emplace_back (points, points + count);
    }

    int countWithPoints (std::size_t n) const
    {
        int count = 0;
        for (const auto& p : polygons)
            count += p.size() == n ? 1 : 0;
        return count;
    }
};

// The camera looks at the origin from the front right and above, off every face plane of a unit box there.
struct SceneEmitterKit
{
    explicit SceneEmitterKit (StyledView view) : emitter (zbuffer, emitterStyleOf (view))
    {
        const juce::Rectangle<float> viewport { 0.0f, 0.0f, 400.0f, 300.0f };
        zbuffer.beginFrame (viewport, juce::Colours::black, juce::Colours::black);
        emitter.camera.setup (emitter.getStyle(), {}, 0.6f, 0.3f, 1.0f, viewport);
        emitter.observer = &log;
    }

    SoftwareZBuffer3D zbuffer;
    SceneEmitter3D emitter;
    PolygonLog log;
};
} // namespace qrv::ui3d::test
