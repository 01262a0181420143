#include <benchmark/benchmark.h>

#include "gui/GuiBenchSupport.h"
#include "tests/gui/ui3d/ZBufferTestSupport.h"

#include <cstdint>

namespace
{
using qrv::ui3d::SoftwareZBuffer3D;
using Vert = SoftwareZBuffer3D::ScreenVert;

// Every view's 3D area on the deck over the console, at the supersampling every view uses.
constexpr int kViewWidth = 1180, kViewHeight = 381, kSupersample = 2;
const juce::Rectangle<float> kViewport { 0.0f, 0.0f, (float) kViewWidth, (float) kViewHeight };

// A repeatable scatter of values, the same in every run.
struct Scatter
{
    std::uint32_t state = 12345u;
    float next (float lo, float hi)
    {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float) (state >> 8) / 16777216.0f;
    }
};

struct ZBufferAtViewSize
{
    ZBufferAtViewSize()
    {
        ensureJuceForBenchmarks();
        zbuffer.prepare (kViewWidth, kViewHeight, kSupersample);
    }

    void begin() { zbuffer.beginFrame (kViewport, juce::Colour (0xff202830), juce::Colour (0xff080a0c)); }
    void render() { qrv::ui3d::SoftwareZBuffer3DTestAccess::renderWithoutPresenting (zbuffer); }

    SoftwareZBuffer3D zbuffer;
    juce::Image target { juce::Image::ARGB, kViewWidth, kViewHeight, true, juce::SoftwareImageType() };
};

// Triangles of about the given side in view pixels, scattered over the view at scattered depths.
void submitTriangles (SoftwareZBuffer3D& zbuffer, int count, float side, juce::Colour colour)
{
    Scatter scatter;
    for (int i = 0; i < count; ++i)
    {
        const float x = scatter.next (0.0f, (float) kViewWidth - side), y = scatter.next (0.0f, (float) kViewHeight - side);
        const float depth = scatter.next (1.0f, 8.0f);
        const Vert tri[3] = { { x, y, depth }, { x + side, y + 0.3f * side, depth + 0.1f }, { x + 0.4f * side, y + side, depth } };
        zbuffer.drawConvexPoly (tri, 3, colour, 0.0f);
    }
}

// A whole clear: a frame over the background the surface holds clears only what the last one wrote,
// so the background changes every frame here, as when a view's colours or size change.
void BM_ZBufferClearOnly (benchmark::State& state)
{
    ZBufferAtViewSize z;
    bool other = false;
    for (auto _ : state)
    {
        z.zbuffer.beginFrame (kViewport, juce::Colour (other ? 0xff202831 : 0xff202830), juce::Colour (0xff080a0c));
        other = ! other;
        z.render();
    }
    state.counters["pixels/s"] = benchmark::Counter ((double) state.iterations() * kViewWidth * kViewHeight * 4, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_ZBufferClearOnly)->Unit (benchmark::kMillisecond);

// The cost of handing the finished surface to JUCE: an empty frame over an unchanged background
// (nothing to clear) closed into a view-sized image.
void BM_ZBufferEmptyFrameEndAndPresent (benchmark::State& state)
{
    ZBufferAtViewSize z;
    for (auto _ : state)
    {
        juce::Graphics g (z.target);
        z.begin();
        z.zbuffer.endAndPresent (g);
    }
}
BENCHMARK (BM_ZBufferEmptyFrameEndAndPresent)->Unit (benchmark::kMillisecond);

void BM_ZBufferTriangles (benchmark::State& state)
{
    ZBufferAtViewSize z;
    const int count = (int) state.range (0);
    const float side = (float) state.range (1);
    for (auto _ : state)
    {
        z.begin();
        submitTriangles (z.zbuffer, count, side, juce::Colour (0xff8090a0));
        z.render();
    }
    state.counters["triangles/s"] = benchmark::Counter ((double) state.iterations() * count, benchmark::Counter::kIsRate);
}
// Small: 6 view pixels a side (about 70 internal pixels each); large: 200 view pixels a side.
BENCHMARK (BM_ZBufferTriangles)->Args ({ 20000, 6 })->Args ({ 500, 200 })->Unit (benchmark::kMillisecond);

// Whole-view layers, each nearer than the last, so that every pixel is written every time.
void fillLayers (benchmark::State& state, juce::Colour colour)
{
    ZBufferAtViewSize z;
    constexpr int layers = 8;
    for (auto _ : state)
    {
        z.begin();
        for (int i = 0; i < layers; ++i)
        {
            const float depth = 8.0f - (float) i;
            const Vert quad[4] = { { 0, 0, depth }, { (float) kViewWidth, 0, depth },
                                   { (float) kViewWidth, (float) kViewHeight, depth }, { 0, (float) kViewHeight, depth } };
            z.zbuffer.drawConvexPoly (quad, 4, colour, 0.0f);
        }
        z.render();
    }
    const double pixels = (double) kViewWidth * kViewHeight * kSupersample * kSupersample * layers;
    state.counters["pixels/s"] = benchmark::Counter ((double) state.iterations() * pixels, benchmark::Counter::kIsRate);
}

void BM_ZBufferFillOpaque (benchmark::State& state) { fillLayers (state, juce::Colour (0xff406080)); }
void BM_ZBufferFillTransparent (benchmark::State& state) { fillLayers (state, juce::Colour (0x60406080)); }
BENCHMARK (BM_ZBufferFillOpaque)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ZBufferFillTransparent)->Unit (benchmark::kMillisecond);

void BM_ZBufferGlows (benchmark::State& state)
{
    ZBufferAtViewSize z;
    constexpr int count = 400;
    for (auto _ : state)
    {
        z.begin();
        Scatter scatter;
        for (int i = 0; i < count; ++i)
            z.zbuffer.drawGlow3D (scatter.next (0.0f, (float) kViewWidth), scatter.next (0.0f, (float) kViewHeight),
                                  scatter.next (1.0f, 8.0f), 16.0f, 12.0f, juce::Colour (0xffffe0a0), juce::Colour (0x80ff8020), 0.0f);
        z.render();
    }
    state.counters["glows/s"] = benchmark::Counter ((double) state.iterations() * count, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_ZBufferGlows)->Unit (benchmark::kMillisecond);

// Opaque quads of scattered sizes, each with an edge line along its top: groupsOf quads around
// each scattered centre, as a scene emits the faces of one part together, or 1 for no coherence.
void submitOpaqueQuads (SoftwareZBuffer3D& zbuffer, Scatter& scatter, int count, int groupsOf)
{
    float cx = 0.0f, cy = 0.0f, cdepth = 1.0f;
    for (int i = 0; i < count; ++i)
    {
        if (i % groupsOf == 0)
        {
            cx = scatter.next (40.0f, (float) kViewWidth - 80.0f);
            cy = scatter.next (30.0f, (float) kViewHeight - 60.0f);
            cdepth = scatter.next (1.0f, 8.0f);
        }
        const float w = scatter.next (3.0f, 40.0f), h = scatter.next (3.0f, 30.0f);
        const float x = cx + scatter.next (-40.0f, 40.0f), y = cy + scatter.next (-30.0f, 30.0f);
        const float depth = cdepth + scatter.next (0.0f, 0.3f);
        const Vert quad[4] = { { x, y, depth }, { x + w, y, depth + 0.05f }, { x + w, y + h, depth + 0.05f }, { x, y + h, depth } };
        zbuffer.drawConvexPoly (quad, 4, juce::Colour (0xff607080), 0.0f);
        zbuffer.drawLine3D (x, y, depth, x + w, y, depth + 0.05f, 1.0f, juce::Colour (0xff101418), -0.002f);
    }
}

// A scene-like frame of 20,000 triangles: 4,500 opaque quads of scattered sizes with an edge line
// each (18,000 triangles), 500 translucent quads and 100 glows, closed and presented into the
// view's image. Every view must draw its whole frame in at most 8 ms on one core. The arguments are
// how many quads share a place (1: every quad somewhere else, the worst case for the caches) and the
// pixel loops: 0 the fastest this processor runs, 1 the baseline of every x86-64 processor.
void BM_ZBufferSceneFrame20k (benchmark::State& state)
{
    ZBufferAtViewSize z;
    const int groupsOf = (int) state.range (0);
    if (state.range (1) == 1)
        qrv::ui3d::SoftwareZBuffer3DTestAccess::usePixelLoops (z.zbuffer, qrv::ui3d::baselinePixelLoops());
    for (auto _ : state)
    {
        juce::Graphics g (z.target);
        z.begin();
        Scatter scatter;
        submitOpaqueQuads (z.zbuffer, scatter, 4500, groupsOf);
        for (int i = 0; i < 500; ++i)
        {
            const float w = scatter.next (10.0f, 80.0f), h = scatter.next (10.0f, 60.0f);
            const float x = scatter.next (0.0f, (float) kViewWidth - w), y = scatter.next (0.0f, (float) kViewHeight - h);
            const float depth = scatter.next (1.0f, 8.0f);
            const Vert quad[4] = { { x, y, depth }, { x + w, y, depth }, { x + w, y + h, depth }, { x, y + h, depth } };
            z.zbuffer.drawConvexPoly (quad, 4, juce::Colour (0x50a0c0ff), 0.0f);
        }
        for (int i = 0; i < 100; ++i)
            z.zbuffer.drawGlow3D (scatter.next (0.0f, (float) kViewWidth), scatter.next (0.0f, (float) kViewHeight),
                                  scatter.next (1.0f, 8.0f), 10.0f, 8.0f, juce::Colour (0xffffe0a0), juce::Colour (0x80ff8020), 0.0f);
        z.zbuffer.endAndPresent (g);
    }
    state.counters["opaque_tris"] = (double) z.zbuffer.getOpaqueTriCount();
    state.counters["trans_prims"] = (double) z.zbuffer.getTransPrimCount();
}
BENCHMARK (BM_ZBufferSceneFrame20k)->ArgNames ({ "groupsOf", "baselineLoops" })->ArgsProduct ({ { 1, 8 }, { 0, 1 } })->Unit (benchmark::kMillisecond);

// The opaque part of that frame alone, rasterised without presenting.
void BM_ZBufferSceneOpaqueOnly (benchmark::State& state)
{
    ZBufferAtViewSize z;
    for (auto _ : state)
    {
        z.begin();
        Scatter scatter;
        submitOpaqueQuads (z.zbuffer, scatter, 4500, (int) state.range (0));
        z.render();
    }
}
BENCHMARK (BM_ZBufferSceneOpaqueOnly)->Arg (1)->Arg (8)->Unit (benchmark::kMillisecond);
} // namespace
