// The emit kit's outlined and shaded quads: a quad wholly in front of the near plane is taken to the screen
// once for its face and its outlines, and must reach the z-buffer exactly as its face and edges pushed one by
// one do (the path every quad takes while an observer watches the pushes).
#include "SceneEmitterKitFixture.h"
#include "ZBufferTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace qrv::ui3d;

struct QuadCase
{
    const char* name;
    float nearness;      // how far the quad stands from the target towards the eye
    float edgeWidth;
    juce::Colour fill;
    bool rolled;
};

const juce::Colour kWood { 0xff8a5a30 };
const juce::Colour kEdge { 0xff202020 };

// In front, with transparent fill or no outline width, half behind the near plane, in a rolled model.
const QuadCase kCases[] = {
    { "in front", 0.0f, 0.8f, kWood, false },          { "transparent fill", 0.0f, 0.8f, juce::Colour (0x00000000), false },
    { "no outline width", 0.0f, 0.0f, kWood, false },  { "rolled", 0.0f, 0.8f, kWood, true },
    { "across near plane", -1.0f, 0.8f, kWood, false },
};

enum class QuadKind { outlined, shaded };

std::vector<ZBufferSubmission3D> submissionsOf (StyledView view, const QuadCase& c, QuadKind kind, bool watched)
{
    test::SceneEmitterKit kit (view);
    qrvtest::SubmissionLog log;
    kit.zbuffer.setRecorder (&log);
    kit.emitter.observer = watched ? &kit.log : nullptr;
    if (c.rolled)
    {
        kit.emitter.setModelRoll (0.35f);
        kit.emitter.modelRolled = true;
    }
    // A unit quad facing the eye; with a nearness below 0 it reaches past the eye, through the near plane.
    const Vec3 towardEye = kit.emitter.camera.eye - kit.emitter.camera.target;
    const float reach = c.nearness < 0.0f ? 1.0f - c.nearness : 0.0f;
    const Vec3 quad[4] = { { -0.5f, -0.5f, 0.0f }, { 0.5f, -0.5f, 0.0f }, towardEye * reach + Vec3 { 0.5f, 0.5f, 0.0f }, { -0.5f, 0.5f, 0.0f } };
    if (kind == QuadKind::outlined)
        kit.emitter.pushOutlinedQuad3D (quad, c.fill, kEdge, c.edgeWidth, 0.01f);
    else
        kit.emitter.pushShadedQuad3D (quad, { 0.0f, 0.0f, 1.0f }, c.fill, kEdge, c.edgeWidth, 0.5f, 0.01f);
    kit.zbuffer.setRecorder (nullptr);
    return log.submissions;
}

void expectSame (const std::vector<ZBufferSubmission3D>& got, const std::vector<ZBufferSubmission3D>& want, const std::string& where)
{
    ASSERT_EQ (got.size(), want.size()) << where;
    for (size_t i = 0; i < got.size(); ++i)
    {
        const auto& g = got[i];
        const auto& w = want[i];
        EXPECT_EQ (g.kind, w.kind) << where << " #" << i;
        ASSERT_EQ (g.count, w.count) << where << " #" << i;
        for (int v = 0; v < g.count; ++v)
        {
            EXPECT_EQ (g.vertices[(size_t) v].x, w.vertices[(size_t) v].x) << where << " #" << i << " vertex " << v;
            EXPECT_EQ (g.vertices[(size_t) v].y, w.vertices[(size_t) v].y) << where << " #" << i << " vertex " << v;
            EXPECT_EQ (g.vertices[(size_t) v].depth, w.vertices[(size_t) v].depth) << where << " #" << i << " vertex " << v;
        }
        EXPECT_EQ (g.colour.getARGB(), w.colour.getARGB()) << where << " #" << i;
        EXPECT_EQ (g.width, w.width) << where << " #" << i;
        EXPECT_EQ (g.depthBias, w.depthBias) << where << " #" << i;
    }
}

TEST (SceneEmitterQuad, QuadsInFrontReachTheZBufferAsTheirFaceAndEdgesPushedOneByOne)
{
    constexpr StyledView kViews[] = { StyledView::console,       StyledView::scanner,     StyledView::tonewheel, StyledView::springReverb,
                                      StyledView::rotaryCabinet, StyledView::keyContacts, StyledView::tubePreamp };
    for (const auto view : kViews)
        for (const auto& c : kCases)
            for (const auto kind : { QuadKind::outlined, QuadKind::shaded })
            {
                const std::string where = std::string (c.name) + (kind == QuadKind::outlined ? " outlined" : " shaded") + ", view "
                                          + std::to_string ((int) view);
                const auto oneByOne = submissionsOf (view, c, kind, true);
                expectSame (submissionsOf (view, c, kind, false), oneByOne, where);
                // A quad that draws nothing would make the comparison empty.
                EXPECT_FALSE (oneByOne.empty()) << where;
            }
}
} // namespace
