// The emit kit's capped cylinders in the scanner's and the TP-91's looks: how many side facets a cylinder
// along x is cut into, and which way its end caps are wound.
#include "SceneEmitterKitFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace qrv::ui3d;

struct Kit : test::SceneEmitterKit
{
    using SceneEmitterKit::SceneEmitterKit;

    // A see-through cylinder from x = -0.5 to 0.5 about the x axis: nothing of it is culled.
    void pushSeeThroughCylinderX (int segments, bool caps)
    {
        const juce::Colour glass { 0x80a0b0c0 };
        emitter.pushCylinderX3D (-0.5f, 0.5f, 0.0f, 0.0f, 0.3f, segments, glass, glass, kNone, 0.5f, caps, caps, 0.0f,
                                 juce::MathConstants<float>::twoPi, 0.0f, 0.0f);
    }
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
