// The emit kit's capped cylinders in the scanner's and the TP-91's looks: how many side facets a cylinder
// along x is cut into, and which way its end caps are wound.
#include "ui3d/core/SceneEmitter3D.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace qrv::ui3d;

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

// A kit in one view's style, its camera looking at the origin from the front right and above.
struct Kit
{
    explicit Kit (StyledView view) : emitter (zbuffer, emitterStyleOf (view))
    {
        const juce::Rectangle<float> viewport { 0.0f, 0.0f, 400.0f, 300.0f };
        zbuffer.beginFrame (viewport, juce::Colours::black, juce::Colours::black);
        emitter.camera.setup (emitter.getStyle(), {}, 0.6f, 0.3f, 1.0f, viewport);
        emitter.observer = &log;
    }

    // A see-through cylinder from x = -0.5 to 0.5 about the x axis: nothing of it is culled.
    void pushSeeThroughCylinderX (int segments, bool caps)
    {
        const juce::Colour glass { 0x80a0b0c0 };
        emitter.pushCylinderX3D (-0.5f, 0.5f, 0.0f, 0.0f, 0.3f, segments, glass, glass, kNone, 0.5f, caps, caps, 0.0f,
                                 juce::MathConstants<float>::twoPi, 0.0f, 0.0f);
    }

    SoftwareZBuffer3D zbuffer;
    SceneEmitter3D emitter;
    PolygonLog log;
};

TEST (SceneEmitterCylinder, AnXCylinderHasItsStylesRangeOfFacets)
{
    struct Case
    {
        StyledView view;
        int segments, facets;
    };
    const Case cases[] = { { StyledView::scanner, 40, 28 }, { StyledView::tubePreamp, 40, 16 }, { StyledView::tubePreamp, 12, 12 },
                           { StyledView::scanner, 2, 4 },   { StyledView::tubePreamp, 2, 4 } };
    for (const auto& c : cases)
    {
        Kit kit (c.view);
        kit.pushSeeThroughCylinderX (c.segments, false);
        EXPECT_EQ (kit.log.countWithPoints (4), c.facets) << (int) c.view << " asked for " << c.segments;
        EXPECT_EQ (kit.log.countWithPoints (3), 0);
    }
}

TEST (SceneEmitterCylinder, EndCapsAreWoundAsTheStyleWindsThem)
{
    // The sign of each cap triangle's normal along x, by the end it closes.
    struct Case
    {
        StyledView view;
        float lowCap, highCap;
    };
    const Case cases[] = { { StyledView::scanner, -1.0f, -1.0f }, { StyledView::tubePreamp, -1.0f, 1.0f } };
    for (const auto& c : cases)
    {
        Kit kit (c.view);
        kit.pushSeeThroughCylinderX (8, true);
        ASSERT_EQ (kit.log.countWithPoints (3), 16) << (int) c.view;
        for (const auto& tri : kit.log.polygons)
        {
            if (tri.size() != 3)
                continue;
            const float along = cross (tri[1] - tri[0], tri[2] - tri[0]).x;
            EXPECT_GT (along * (tri[0].x < 0.0f ? c.lowCap : c.highCap), 0.0f) << (int) c.view << " cap at x " << tri[0].x;
        }
    }
}
} // namespace
