#include "ZBufferTestSupport.h"

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
using qrv::ui3d::SoftwareZBuffer3D;
using qrvtest::rawPixel;
using Vert = SoftwareZBuffer3D::ScreenVert;

// A z-buffer at one internal pixel per view pixel, so that view and surface coordinates agree.
struct ZBufferAtScale1 : ::testing::Test
{
    static constexpr int kWidth = 64, kHeight = 48;

    void SetUp() override
    {
        zbuffer.prepare (kWidth, kHeight, 1);
        begin();
    }

    void begin (juce::Colour top = juce::Colours::black, juce::Colour bottom = juce::Colours::black)
    {
        zbuffer.beginFrame ({ 0.0f, 0.0f, (float) kWidth, (float) kHeight }, top, bottom);
    }

    void rect (float x0, float y0, float x1, float y1, float depth, juce::Colour colour, float bias = 0.0f)
    {
        const Vert quad[4] = { { x0, y0, depth }, { x1, y0, depth }, { x1, y1, depth }, { x0, y1, depth } };
        zbuffer.drawConvexPoly (quad, 4, colour, bias);
    }

    void present() { qrvtest::presentFrame (zbuffer, kWidth, kHeight); }
    std::uint32_t pixel (int x, int y) const { return rawPixel (zbuffer.getSurface(), x, y); }

    SoftwareZBuffer3D zbuffer;
};

TEST_F (ZBufferAtScale1, EmptyFrameIsTheVerticalGradient)
{
    begin (juce::Colour (0xff000000), juce::Colour (0xffff0000));
    present();
    EXPECT_EQ (pixel (0, 0), 0xff000000u);
    EXPECT_EQ (pixel (kWidth - 1, kHeight - 1), 0xffff0000u);
    const auto expectedMiddle = juce::Colour (0xff000000).interpolatedWith (juce::Colour (0xffff0000), 20.0f / 47.0f);
    EXPECT_EQ (pixel (5, 20), expectedMiddle.getARGB());

    begin (juce::Colour (0xff203040), juce::Colour (0xff203040));
    present();
    for (int y = 0; y < kHeight; ++y)
        EXPECT_EQ (pixel (y % kWidth, y), 0xff203040u) << "row " << y;
}

TEST_F (ZBufferAtScale1, OpaqueRectangleCoversPixelCentresInsideItOnly)
{
    rect (2.0f, 3.0f, 6.0f, 5.5f, 2.0f, juce::Colour (0xff00ff00));
    present();
    int covered = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
        {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 5;  // centres x+0.5 in [2,6), y+0.5 in [3,5.5)
            EXPECT_EQ (pixel (x, y) == 0xff00ff00u, inside) << x << "," << y;
            covered += inside ? 1 : 0;
        }
    EXPECT_EQ (covered, 8);
}

// Spans are drawn four pixels at a time, their last pixels through a window that may reach back over
// pixels already drawn or sit flush with the row's end: every length from one to nine pixels, at both
// ends of a row and inside it, over a row whose every third pixel holds a nearer surface, must change
// exactly the span's farther pixels, opaque and translucent alike, and nothing in the rows around it.
TEST_F (ZBufferAtScale1, ShortAndLongSpansChangeOnlyTheirOwnFartherPixels)
{
    constexpr std::uint32_t background = 0xff000000u, nearer = 0xff0000ffu;
    for (const bool translucent : { false, true })
        for (int length = 1; length <= 9; ++length)
            for (const int first : { 0, 21, kWidth - length })
            {
                SCOPED_TRACE (juce::String (translucent ? "translucent" : "opaque") + " span of " + juce::String (length) + " from "
                              + juce::String (first));
                begin();
                for (int x = 0; x < kWidth; x += 3)
                    rect ((float) x, 5.0f, (float) x + 1.0f, 6.0f, 1.0f, juce::Colour (nearer));
                rect ((float) first, 5.0f, (float) (first + length), 6.0f, 2.0f, juce::Colour (translucent ? 0x80ffffffu : 0xffffffffu));
                present();

                const std::uint32_t drawn = translucent ? 0xff7f7f7fu : 0xffffffffu;
                for (int y = 4; y <= 6; ++y)
                    for (int x = 0; x < kWidth; ++x)
                    {
                        const bool nearerPixel = y == 5 && x % 3 == 0;
                        const bool inSpan = y == 5 && x >= first && x < first + length;
                        const auto expected = nearerPixel ? nearer : (inSpan ? drawn : background);
                        ASSERT_EQ (pixel (x, y), expected) << x << "," << y;
                    }
            }
}

TEST_F (ZBufferAtScale1, DepthDecidesAndLaterCoplanarSurfaceWins)
{
    rect (0.0f, 0.0f, 20.0f, 20.0f, 2.0f, juce::Colour (0xffff0000));   // near
    rect (10.0f, 0.0f, 30.0f, 20.0f, 3.0f, juce::Colour (0xff0000ff));  // farther, later
    rect (0.0f, 25.0f, 20.0f, 40.0f, 2.0f, juce::Colour (0xffff0000));
    rect (0.0f, 25.0f, 20.0f, 40.0f, 2.0f, juce::Colour (0xff00ff00));  // coplanar, later
    present();
    EXPECT_EQ (pixel (15, 10), 0xffff0000u);
    EXPECT_EQ (pixel (25, 10), 0xff0000ffu);
    EXPECT_EQ (pixel (10, 30), 0xff00ff00u);
}

TEST_F (ZBufferAtScale1, AlphaF8IsOpaqueAndF7Blended)
{
    rect (0.0f, 0.0f, 10.0f, 10.0f, 2.0f, juce::Colour (0xf8ffffff));
    rect (20.0f, 0.0f, 30.0f, 10.0f, 2.0f, juce::Colour (0xf7ffffff));
    rect (0.0f, 20.0f, 10.0f, 30.0f, 2.0f, juce::Colour (0x80ffffff));
    present();
    EXPECT_EQ (pixel (5, 5), juce::Colour (0xf8ffffff).getPixelARGB().getNativeARGB());  // stored, not blended
    EXPECT_EQ (pixel (5, 5) >> 24, 0xf8u);
    EXPECT_EQ (pixel (25, 5) >> 24, 0xffu);  // blended over the opaque background
    EXPECT_EQ (pixel (5, 25), 0xff7f7f7fu);
}

TEST (SoftwareZBuffer3DPrepare, SurfaceSizesAreClampedAndScaleLimited)
{
    struct Case { int width, height, scale; int surfaceW, surfaceH, supersample; };
    const Case cases[] = {
        { 10, 10, 2, 32, 32, 2 },
        { 2000, 1000, 2, 2400, 1400, 2 },
        { 100, 50, 3, 200, 100, 2 },
        { 100, 50, 0, 100, 50, 1 },
        { 1180, 381, 2, 2360, 762, 2 },
    };
    for (const auto& c : cases)
    {
        SoftwareZBuffer3D zbuffer;
        zbuffer.prepare (c.width, c.height, c.scale);
        EXPECT_EQ (zbuffer.getSurfaceWidth(), c.surfaceW) << c.width << "x" << c.height;
        EXPECT_EQ (zbuffer.getSurfaceHeight(), c.surfaceH) << c.width << "x" << c.height;
        EXPECT_EQ (zbuffer.getSupersample(), c.supersample);
        EXPECT_EQ (zbuffer.getSurface().getWidth(), c.surfaceW);
    }
}
TEST_F (ZBufferAtScale1, EdgeLineWithSmallNegativeBiasShowsOverItsFaceAlongTheWholeEdge)
{
    // A face leaning away as a box side does: its top edge runs from depth 2 to depth 2.15.
    const Vert face[4] = { { 4.0f, 10.2f, 2.0f }, { 60.0f, 10.2f, 2.15f }, { 60.0f, 40.0f, 2.15f }, { 4.0f, 40.0f, 2.0f } };
    zbuffer.drawConvexPoly (face, 4, juce::Colour (0xff404040), 0.0f);
    zbuffer.drawLine3D (4.0f, 10.2f, 2.0f, 60.0f, 10.2f, 2.15f, 1.0f, juce::Colour (0xffffffff), -0.002f);
    present();
    for (int x = 4; x < 60; ++x)
        EXPECT_EQ (pixel (x, 10), 0xffffffffu) << "x " << x;
    EXPECT_EQ (pixel (30, 11), 0xff404040u);
}

TEST_F (ZBufferAtScale1, TransparentSurfacesTestDepthButNeverWriteIt)
{
    rect (0.0f, 0.0f, 40.0f, 40.0f, 2.0f, juce::Colour (0xff000000));
    rect (0.0f, 0.0f, 10.0f, 10.0f, 2.01f, juce::Colour (0x80ffffff));   // behind by far more than the slack
    rect (20.0f, 0.0f, 30.0f, 10.0f, 2.0f, juce::Colour (0x80ffffff));   // coplanar
    rect (0.0f, 20.0f, 10.0f, 30.0f, 1.0f, juce::Colour (0x80ffffff));   // in front ...
    rect (0.0f, 20.0f, 10.0f, 30.0f, 1.5f, juce::Colour (0x80ff0000));   // ... and one behind it, still drawn: no depth write
    present();
    EXPECT_EQ (pixel (5, 5), 0xff000000u);
    EXPECT_EQ (pixel (25, 5), 0xff7f7f7fu);
    // Far to near: red over black, then white over that.
    EXPECT_EQ (pixel (5, 25), 0xffbe7f7fu);
}

TEST_F (ZBufferAtScale1, TransparentPrimitivesAreSortedFarToNearThenBySubmission)
{
    // Submitted near first: the sort still blends the far one first.
    rect (0.0f, 0.0f, 10.0f, 10.0f, 1.0f, juce::Colour (0x80ffffff));
    rect (0.0f, 0.0f, 10.0f, 10.0f, 3.0f, juce::Colour (0x80ff0000));
    // Equal keys: submission order. Red then white at one depth gives the same as above.
    rect (20.0f, 0.0f, 30.0f, 10.0f, 2.0f, juce::Colour (0x80ff0000));
    rect (20.0f, 0.0f, 30.0f, 10.0f, 2.0f, juce::Colour (0x80ffffff));
    present();
    const std::uint32_t redThenWhite = 0xffbe7f7fu;
    EXPECT_EQ (pixel (5, 5), redThenWhite);
    EXPECT_EQ (pixel (25, 5), redThenWhite);
}

// A frame's worth of translucent primitives, many at one depth (glows carry no submission nudge) and
// depths whose keys differ in every byte: blended exactly in a stable far-to-near order.
TEST_F (ZBufferAtScale1, ManyTranslucentPrimitivesKeepAStableFarToNearOrder)
{
    using Access = qrv::ui3d::SoftwareZBuffer3DTestAccess;
    const float depths[] = { 2.0f, 0.5f, 2.0f, 900.0f, 1.0001f, 2.0f, 37.5f, 0.5f, 1.0f };
    for (int i = 0; i < 700; ++i)
    {
        const float depth = depths[(size_t) i % std::size (depths)] * (i % 5 == 0 ? 1.0f : 1.0f + (float) (i % 7) * 0.013f);
        if (i % 3 == 0)
            rect (1.0f, 1.0f, 9.0f, 9.0f, depth, juce::Colour (0x40ffffff));
        else
            zbuffer.drawGlow3D (5.0f, 5.0f, depth, 3.0f, 3.0f, juce::Colour (0x80ffffff), juce::Colour (0x40ff0000), 0.0f);
    }
    Access::renderWithoutPresenting (zbuffer);

    const auto keys = Access::translucentDepthKeys (zbuffer);
    std::vector<std::size_t> expected (keys.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = i;
    std::stable_sort (expected.begin(), expected.end(), [&] (std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    ASSERT_EQ (keys.size(), 700u);
    EXPECT_EQ (Access::translucentDrawOrder (zbuffer), expected);
}

TEST_F (ZBufferAtScale1, TranslucentPolygonBlendsEachPixelOnceAcrossItsFanDiagonals)
{
    const Vert quad[5] = { { 3.3f, 2.7f, 2.0f }, { 40.2f, 5.1f, 2.2f }, { 52.0f, 20.0f, 2.5f }, { 35.8f, 40.6f, 2.4f }, { 6.1f, 38.3f, 2.1f } };
    zbuffer.drawConvexPoly (quad, 5, juce::Colour (0x80ffffff), 0.0f);
    present();
    int blended = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const auto p = pixel (x, y);
            ASSERT_TRUE (p == 0xff000000u || p == 0xff7f7f7fu) << x << "," << y << " " << std::hex << p;
            blended += p == 0xff7f7f7fu ? 1 : 0;
        }
    EXPECT_GT (blended, 900);
}

// Flat convex polygons are walked once instead of triangle by triangle: the picture must be the fan's,
// for opaque and translucent colours, and for the outlines that stay on the fan (bent or not convex),
// whichever bands the outline crosses.
TEST (SoftwareZBuffer3DPolygons, APolygonDrawsExactlyThePixelsOfItsFanOfTriangles)
{
    constexpr int size = 64;
    // Inverse depth affine in x and y, as for any flat face seen in perspective.
    const auto flatDepth = [] (float x, float y) { return 1.0f / (0.3f + 0.004f * x + 0.002f * y); };
    const auto polygon = [&] (std::initializer_list<std::pair<float, float>> points, bool bend = false) {
        std::vector<Vert> verts;
        for (const auto& [x, y] : points)
            verts.push_back ({ x, y, flatDepth (x, y) });
        if (bend)
            verts.back().depth *= 1.2f;
        return verts;
    };
    struct Case { const char* name; std::vector<Vert> verts; };
    const Case cases[] = {
        { "pentagon", polygon ({ { 3.3f, 2.7f }, { 40.2f, 5.1f }, { 52.0f, 20.0f }, { 35.8f, 40.6f }, { 6.1f, 38.3f } }) },
        { "thin slanted line", polygon ({ { 5.2f, 3.1f }, { 6.9f, 2.4f }, { 58.3f, 60.2f }, { 56.6f, 60.9f } }) },
        { "flat-topped quad", polygon ({ { 10.5f, 10.5f }, { 50.5f, 10.5f }, { 45.0f, 30.25f }, { 12.0f, 30.25f } }) },
        { "octagon", polygon ({ { 20, 4 }, { 40, 4 }, { 55, 18 }, { 55, 38 }, { 40, 52 }, { 20, 52 }, { 6, 38 }, { 6, 18 } }) },
        { "reversed winding", polygon ({ { 6.1f, 38.3f }, { 35.8f, 40.6f }, { 52.0f, 20.0f }, { 40.2f, 5.1f }, { 3.3f, 2.7f } }) },
        { "bent quad", polygon ({ { 4, 4 }, { 60, 8 }, { 56, 60 }, { 8, 50 } }, true) },
        { "not convex", polygon ({ { 4, 4 }, { 60, 4 }, { 20, 20 }, { 4, 60 } }) },
        { "star outline", polygon ({ { 32, 2 }, { 44, 60 }, { 4, 22 }, { 60, 22 }, { 20, 60 } }) },
    };
    const auto draw = [&] (const std::vector<Vert>& verts, juce::Colour colour, bool asFan, int bands = 1) {
        SoftwareZBuffer3D zbuffer;
        zbuffer.setBands (bands);
        zbuffer.prepare (size, size, 1);
        zbuffer.beginFrame ({ 0.0f, 0.0f, (float) size, (float) size }, juce::Colours::black, juce::Colours::darkblue);
        if (asFan)
            for (size_t k = 1; k + 1 < verts.size(); ++k)
            {
                const Vert tri[3] = { verts[0], verts[k], verts[k + 1] };
                zbuffer.drawConvexPoly (tri, 3, colour, 0.0f);
            }
        else
            zbuffer.drawConvexPoly (verts.data(), (int) verts.size(), colour, 0.0f);
        qrvtest::presentFrame (zbuffer, size, size);
        std::vector<std::uint32_t> picture;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                picture.push_back (rawPixel (zbuffer.getSurface(), x, y));
        return picture;
    };
    for (const auto& c : cases)
        for (const auto colour : { juce::Colour (0xff40c080), juce::Colour (0x80ffffff) })
        {
            const auto blank = draw (c.verts, juce::Colours::transparentBlack, false);
            const auto fan = draw (c.verts, colour, true);
            for (const int bands : { 1, 2, 3, 8 })
            {
                const auto whole = draw (c.verts, colour, false, bands);
                int drawn = 0;
                for (size_t i = 0; i < whole.size(); ++i)
                {
                    ASSERT_EQ (whole[i], fan[i]) << c.name << " alpha " << (int) colour.getAlpha() << " in " << bands
                                                 << " bands at " << i % size << "," << i / size;
                    drawn += whole[i] != blank[i] ? 1 : 0;
                }
                EXPECT_GT (drawn, 40) << c.name;
            }
        }
}

TEST_F (ZBufferAtScale1, GlowHasTheCoreColourAtItsCentreAndNothingAtItsRim)
{
    zbuffer.drawGlow3D (20.5f, 20.5f, 2.0f, 10.0f, 10.0f, juce::Colour (0xffff0000), juce::Colour (0x00000000), 0.0f);
    zbuffer.drawGlow3D (50.5f, 20.5f, 2.0f, 10.0f, 10.0f, juce::Colour (0x00000000), juce::Colour (0xff00ff00), 0.0f);
    present();
    EXPECT_EQ (pixel (20, 20), 0xffff0000u);
    EXPECT_EQ (pixel (30, 20), 0xff000000u);  // on the rim, t = 0
    EXPECT_EQ (pixel (20, 10), 0xff000000u);
    // A halo alone: nothing at the centre, its ring at t near 2/3 (here t = 0.64: alpha 82.7).
    EXPECT_EQ (pixel (50, 20), 0xff000000u);
    EXPECT_EQ (pixel (56, 20), 0xff005300u);
}

TEST_F (ZBufferAtScale1, GlowBehindAnOpaqueSurfaceIsHidden)
{
    rect (0.0f, 0.0f, 20.0f, 40.0f, 1.0f, juce::Colour (0xff000080));
    zbuffer.drawGlow3D (20.5f, 20.5f, 2.0f, 8.0f, 8.0f, juce::Colour (0xffffffff), juce::Colour (0xffffffff), 0.0f);
    present();
    EXPECT_EQ (pixel (18, 20), 0xff000080u);
    EXPECT_EQ (pixel (20, 20), 0xffffffffu);
}

// Every pixel of a glow, whichever way the rasteriser walks a row, against the glow's own formula:
// weights t^3 and 2.2 t^2 (1 - t), colour averaged by opacity, premultiplied, blended over the gradient.
TEST_F (ZBufferAtScale1, GlowPixelsFollowTheirFormulaExactly)
{
    struct Case { float x, y, radiusX, radiusY; juce::uint32 core, halo; };
    const Case cases[] = { { 20.3f, 17.8f, 13.7f, 9.1f, 0xffffe0a0, 0x80ff8020 },
                           { 41.0f, 30.0f, 19.0f, 15.0f, 0x40102030, 0xc0f0d0b0 },
                           { 9.6f, 40.2f, 5.3f, 7.9f, 0xff00ff00, 0x00000000 },
                           { 55.5f, 8.5f, 21.0f, 6.0f, 0x00000000, 0xff8040ff } };
    for (const auto& k : cases)
    {
        begin (juce::Colour (0xff102040), juce::Colour (0xff806020));
        zbuffer.drawGlow3D (k.x, k.y, 2.0f, k.radiusX, k.radiusY, juce::Colour (k.core), juce::Colour (k.halo), 0.0f);
        present();

        const juce::Colour core (k.core), halo (k.halo);
        const float coreAlpha = core.getAlpha(), haloAlpha = halo.getAlpha();
        const auto toByte = [] (float v) { return (juce::uint8) (v < 0.0f ? 0 : v > 255.0f ? 255 : (int) (v + 0.5f)); };
        for (int y = 0; y < kHeight; ++y)
        {
            const auto background = juce::Colour (0xff102040).interpolatedWith (juce::Colour (0xff806020), (float) y / (float) (kHeight - 1));
            for (int x = 0; x < kWidth; ++x)
            {
                const float dy = ((float) y + 0.5f - k.y) / k.radiusY, dx = ((float) x + 0.5f - k.x) / k.radiusX;
                const float q = dx * dx + dy * dy;
                std::uint32_t expected = background.getARGB();
                const float t = 1.0f - q, coreWeight = t * t * t, haloWeight = 2.2f * t * t * (1.0f - t);
                const float opacity = coreAlpha * coreWeight + haloAlpha * haloWeight;
                if (dy * dy < 1.0f && q < 1.0f && opacity > 0.5f)
                {
                    const auto channel = [&] (float c, float h) {
                        return toByte ((coreWeight * (coreAlpha * c) + haloWeight * (haloAlpha * h)) / opacity);
                    };
                    juce::PixelARGB glow (toByte (std::min (opacity, 255.0f)), channel (core.getRed(), halo.getRed()),
                                          channel (core.getGreen(), halo.getGreen()), channel (core.getBlue(), halo.getBlue()));
                    glow.premultiply();
                    const std::uint32_t src = glow.getNativeARGB(), inverse = 255u - (src >> 24);
                    std::uint32_t out = 0;
                    for (int shift = 0; shift < 32; shift += 8)
                    {
                        const std::uint32_t p = ((expected >> shift) & 0xffu) * inverse;
                        out |= ((((p + (p >> 8) + 128u) >> 8) + ((src >> shift) & 0xffu)) & 0xffu) << shift;
                    }
                    expected = out;
                }
                ASSERT_EQ (pixel (x, y), expected) << "glow at " << k.x << ", pixel " << x << ", " << y;
            }
        }
    }
}

TEST_F (ZBufferAtScale1, NineVerticesDrawTheFirstEight)
{
    qrvtest::SubmissionLog log;
    zbuffer.setRecorder (&log);
    // The ninth vertex would widen the polygon to x = 60.
    const Vert poly[9] = { { 10, 10, 2 }, { 20, 10, 2 }, { 30, 10, 2 }, { 40, 10, 2 }, { 40, 30, 2 },
                           { 30, 30, 2 }, { 20, 30, 2 }, { 10, 30, 2 }, { 60, 20, 2 } };
    zbuffer.drawConvexPoly (poly, 9, juce::Colour (0xffffffff), 0.0f);
    present();
    ASSERT_EQ (log.submissions.size(), 1u);
    EXPECT_EQ (log.submissions[0].count, 8);
    EXPECT_EQ (zbuffer.getOpaqueTriCount(), 6);
    EXPECT_EQ (pixel (39, 20), 0xffffffffu);
    EXPECT_EQ (pixel (45, 20), 0xff000000u);
}

TEST_F (ZBufferAtScale1, OpaqueBudgetDropsLaterOpaqueGeometryButNotTransparent)
{
    const Vert tri[3] = { { 0, 0, 5 }, { 1, 0, 5 }, { 0, 1, 5 } };
    for (int i = 0; i < SoftwareZBuffer3D::kOpaqueTriBudget; ++i)
        zbuffer.drawConvexPoly (tri, 3, juce::Colour (0xff101010), 0.0f);
    rect (10.0f, 10.0f, 20.0f, 20.0f, 2.0f, juce::Colour (0xffffffff));
    rect (30.0f, 10.0f, 40.0f, 20.0f, 2.0f, juce::Colour (0x80ffffff));
    EXPECT_EQ (zbuffer.getOpaqueTriCount(), SoftwareZBuffer3D::kOpaqueTriBudget);
    present();
    EXPECT_EQ (pixel (15, 15), 0xff000000u);
    EXPECT_EQ (pixel (35, 15), 0xff7f7f7fu);

    begin();
    for (int i = 0; i < SoftwareZBuffer3D::kTransPrimBudget + 10; ++i)
        zbuffer.drawConvexPoly (tri, 3, juce::Colour (0x20ffffff), 0.0f);
    EXPECT_EQ (zbuffer.getTransPrimCount(), SoftwareZBuffer3D::kTransPrimBudget);
    zbuffer.drawGlow3D (5.0f, 5.0f, 2.0f, 3.0f, 3.0f, juce::Colours::white, juce::Colours::white, 0.0f);
    EXPECT_EQ (zbuffer.getTransPrimCount(), SoftwareZBuffer3D::kTransPrimBudget);
}

TEST_F (ZBufferAtScale1, DegenerateSubmissionsDrawNothing)
{
    const Vert line[3] = { { 10, 10, 2 }, { 20, 10, 2 }, { 30, 10, 2 } };   // zero area
    zbuffer.drawConvexPoly (line, 3, juce::Colours::white, 0.0f);
    zbuffer.drawConvexPoly (line, 2, juce::Colours::white, 0.0f);
    zbuffer.drawConvexPoly (nullptr, 4, juce::Colours::white, 0.0f);
    rect (0.0f, 0.0f, 30.0f, 30.0f, 2.0f, juce::Colour (0x00ffffff));
    zbuffer.drawLine3D (5.0f, 5.0f, 2.0f, 5.04f, 5.0f, 2.0f, 3.0f, juce::Colours::white, 0.0f);
    zbuffer.drawLine3D (5.0f, 25.0f, 2.0f, 25.0f, 25.0f, 2.0f, 3.0f, juce::Colour (0x00ffffff), 0.0f);
    zbuffer.drawGlow3D (20.0f, 20.0f, 2.0f, 0.1f, 8.0f, juce::Colours::white, juce::Colours::white, 0.0f);
    zbuffer.drawGlow3D (20.0f, 20.0f, 2.0f, 8.0f, 8.0f, juce::Colour (0x00ffffff), juce::Colour (0x00ffffff), 0.0f);
    EXPECT_EQ (zbuffer.getOpaqueTriCount(), 1);  // the collinear triangle is listed but covers nothing
    EXPECT_EQ (zbuffer.getTransPrimCount(), 0);
    present();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ (pixel (x, y), 0xff000000u) << x << "," << y;
}

TEST_F (ZBufferAtScale1, ThinLinesAreWidenedToThreeQuartersOfAPixel)
{
    qrvtest::SubmissionLog log;
    zbuffer.setRecorder (&log);
    zbuffer.drawLine3D (4.6f, 20.25f, 2.0f, 40.4f, 20.25f, 2.0f, 0.1f, juce::Colours::white, 0.0f);
    present();
    ASSERT_EQ (log.submissions.size(), 1u);  // recorded once, as a line
    EXPECT_EQ (log.submissions[0].kind, qrv::ui3d::ZBufferSubmission3D::Kind::Line);
    EXPECT_FLOAT_EQ (log.submissions[0].width, 0.1f);
    // Half width 0.375 around y = 20.25 covers the centre 20.5; the ends reach 0.25 further, over
    // the centres 4.5 and 40.5.
    EXPECT_EQ (pixel (20, 20), 0xffffffffu);
    EXPECT_EQ (pixel (20, 19), 0xff000000u);
    EXPECT_EQ (pixel (20, 21), 0xff000000u);
    EXPECT_EQ (pixel (4, 20), 0xffffffffu);
    EXPECT_EQ (pixel (3, 20), 0xff000000u);
    EXPECT_EQ (pixel (40, 20), 0xffffffffu);
    EXPECT_EQ (pixel (41, 20), 0xff000000u);
}

// Two faces outline their shared edge each: an opaque copy of a recent line, either way round, is
// drawn once with the same pixels; a translucent copy blends again, and a line that differs in
// anything is drawn.
TEST_F (ZBufferAtScale1, RepeatedOpaqueLineIsDrawnOnceWithTheSamePixels)
{
    struct Line { float x0, y0, depth0, x1, y1, depth1, width; juce::uint32 argb; float bias; };
    const Line edge { 6.3f, 8.7f, 2.0f, 51.2f, 33.4f, 2.2f, 1.0f, 0xffe0c080, -0.002f };
    const auto draw = [this] (const Line& l) {
        zbuffer.drawLine3D (l.x0, l.y0, l.depth0, l.x1, l.y1, l.depth1, l.width, juce::Colour (l.argb), l.bias);
    };
    const auto face = [this] { rect (2.0f, 2.0f, 60.0f, 44.0f, 2.1f, juce::Colour (0xff303840)); };

    face();
    draw (edge);
    present();
    std::vector<std::uint32_t> once;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            once.push_back (pixel (x, y));

    struct Case { const char* name; Line second; int opaqueTris; };
    const Case cases[] = {
        { "the same", edge, 4 },
        { "reversed", { edge.x1, edge.y1, edge.depth1, edge.x0, edge.y0, edge.depth0, edge.width, edge.argb, edge.bias }, 4 },
        { "another colour", { edge.x0, edge.y0, edge.depth0, edge.x1, edge.y1, edge.depth1, edge.width, 0xffe0c081, edge.bias }, 6 },
        { "another width", { edge.x0, edge.y0, edge.depth0, edge.x1, edge.y1, edge.depth1, 2.0f, edge.argb, edge.bias }, 6 },
        { "another end", { edge.x0, edge.y0, edge.depth0, edge.x1, edge.y1 + 0.5f, edge.depth1, edge.width, edge.argb, edge.bias }, 6 },
    };
    for (const auto& k : cases)
    {
        begin();
        face();
        draw (edge);
        draw (k.second);
        present();
        EXPECT_EQ (zbuffer.getOpaqueTriCount(), k.opaqueTris) << k.name;
        if (k.opaqueTris == 4)
        {
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    ASSERT_EQ (pixel (x, y), once[(size_t) (y * kWidth + x)]) << k.name << " at " << x << ", " << y;
        }
    }

    // Translucent: both copies are kept and each blends.
    begin();
    const Line glass { edge.x0, edge.y0, edge.depth0, edge.x1, edge.y1, edge.depth1, 3.0f, 0x80ffffff, edge.bias };
    draw (glass);
    draw (glass);
    present();
    EXPECT_EQ (zbuffer.getTransPrimCount(), 2);
    EXPECT_EQ (pixel (28, 20), 0xffbebebeu);  // white at half over black twice: 0x7f, then 0x7f + 0x7f * 127 / 255
}

// Corrupt input anywhere in a primitive: the primitive is dropped, nothing else is disturbed.
TEST_F (ZBufferAtScale1, NonFiniteValuesDropThePrimitive)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const float bad : { nan, inf, -inf })
    {
        for (int slot = 0; slot < 4; ++slot)
        {
            begin();
            float v[4] = { 30.0f, 20.0f, 2.0f, 0.0f };   // x, y, depth, bias of the third vertex
            v[slot] = bad;
            const Vert poly[3] = { { 2, 2, 2 }, { 30, 2, 2 }, { v[0], v[1], v[2] } };
            zbuffer.drawConvexPoly (poly, 3, juce::Colours::white, v[3]);
            zbuffer.drawConvexPoly (poly, 3, juce::Colour (0x80ffffff), v[3]);
            zbuffer.drawLine3D (2.0f, 30.0f, 2.0f, v[0], v[1], v[2], 2.0f, juce::Colours::white, v[3]);
            zbuffer.drawLine3D (2.0f, 30.0f, 2.0f, 20.0f, 30.0f, 2.0f, bad, juce::Colours::white, 0.0f);
            zbuffer.drawGlow3D (v[0], v[1], v[2], 5.0f, 5.0f, juce::Colours::white, juce::Colours::white, v[3]);
            zbuffer.drawGlow3D (20.0f, 20.0f, 2.0f, bad, 5.0f, juce::Colours::white, juce::Colours::white, 0.0f);
            zbuffer.drawGlow3D (20.0f, 20.0f, 2.0f, 5.0f, bad, juce::Colours::white, juce::Colours::white, 0.0f);
            EXPECT_EQ (zbuffer.getOpaqueTriCount(), 0) << bad << " in slot " << slot;
            EXPECT_EQ (zbuffer.getTransPrimCount(), 0) << bad << " in slot " << slot;
            present();
            EXPECT_EQ (pixel (10, 5), 0xff000000u);
        }
    }
}

TEST_F (ZBufferAtScale1, HugeFiniteCoordinatesStayWithinTheSurface)
{
    for (const float huge : { 1e30f, -1e30f, 3e9f })
    {
        begin();
        const Vert poly[3] = { { 10, 10, 2 }, { huge, 12, 2 }, { 12, huge, 2 } };
        zbuffer.drawConvexPoly (poly, 3, juce::Colours::white, 0.0f);
        zbuffer.drawConvexPoly (poly, 3, juce::Colour (0x80ffffff), 0.0f);
        zbuffer.drawGlow3D (huge, huge, 2.0f, 1e30f, 1e30f, juce::Colours::white, juce::Colours::white, 0.0f);
        zbuffer.drawGlow3D (20.0f, 20.0f, 1e30f, 1e30f, 4.0f, juce::Colours::white, juce::Colours::white, 0.0f);
        present();  // must not write outside the surface or crash
    }
    zbuffer.beginFrame ({ std::numeric_limits<float>::quiet_NaN(), 0.0f, 1e30f, 10.0f }, juce::Colours::black, juce::Colours::black);
    EXPECT_EQ (zbuffer.getSurfaceWidth(), 32);
    EXPECT_EQ (zbuffer.getSurfaceHeight(), 32);
}

// The surface grows by being laid out anew in the room its buffers were made with, which holds the largest
// surface: a window dragged larger takes no new surface or depth buffer, only the pages its rows reach.
TEST (SoftwareZBuffer3DAllocation, ShrinkingKeepsTheSurfaceAndGrowingLaysItOutAnewInItsRoom)
{
    using Access = qrv::ui3d::SoftwareZBuffer3DTestAccess;
    SoftwareZBuffer3D zbuffer;
    zbuffer.prepare (400, 300, 2);
    const auto* const surfaceRoom = Access::surfaceRoom (zbuffer);
    const auto* const depthRoom = Access::depthRoom (zbuffer);
    ASSERT_NE (surfaceRoom, nullptr);
    ASSERT_NE (depthRoom, nullptr);
    zbuffer.prepare (200, 100, 2);
    EXPECT_EQ (zbuffer.getAllocWidth(), 800);
    EXPECT_EQ (zbuffer.getAllocHeight(), 600);
    EXPECT_EQ (zbuffer.getSurfaceWidth(), 400);

    zbuffer.beginFrame ({ 0, 0, 500, 100 }, juce::Colours::black, juce::Colours::black);
    EXPECT_EQ (zbuffer.getAllocWidth(), 1000);
    EXPECT_EQ (zbuffer.getAllocHeight(), 600);
    EXPECT_EQ (zbuffer.getSurface().getWidth(), 1000);
    EXPECT_FLOAT_EQ (zbuffer.getPixelScaleX(), 2.0f);

    zbuffer.prepare (5000, 5000, 2);
    EXPECT_EQ (zbuffer.getAllocWidth(), SoftwareZBuffer3D::kMaxSurfaceWidth);
    EXPECT_EQ (zbuffer.getAllocHeight(), SoftwareZBuffer3D::kMaxSurfaceHeight);
    EXPECT_EQ (Access::surfaceRoom (zbuffer), surfaceRoom);
    EXPECT_EQ (Access::depthRoom (zbuffer), depthRoom);
    juce::Image surface (zbuffer.getSurface());
    EXPECT_EQ (juce::Image::BitmapData (surface, juce::Image::BitmapData::readOnly).data, surfaceRoom) << "drawn in the room";
}

TEST (SoftwareZBuffer3DPresent, SurfaceIsDrawnDownscaledIntoTheRoundedViewport)
{
    SoftwareZBuffer3D zbuffer;
    zbuffer.prepare (40, 30, 2);
    juce::Image target (juce::Image::ARGB, 80, 60, true, juce::SoftwareImageType());
    {
        juce::Graphics g (target);
        g.fillAll (juce::Colours::magenta);
        zbuffer.beginFrame ({ 10.4f, 5.6f, 40.0f, 30.0f }, juce::Colour (0xff0000ff), juce::Colour (0xff0000ff));
        const Vert half[4] = { { 10.4f, 5.6f, 2 }, { 30.4f, 5.6f, 2 }, { 30.4f, 35.6f, 2 }, { 10.4f, 35.6f, 2 } };
        zbuffer.drawConvexPoly (half, 4, juce::Colour (0xff00ff00), 0.0f);
        zbuffer.endAndPresent (g);
    }
    // Drawn at (10, 6, 40, 30): left half green, right half blue, magenta around.
    EXPECT_EQ (target.getPixelAt (9, 20), juce::Colours::magenta);
    EXPECT_EQ (target.getPixelAt (12, 20), juce::Colour (0xff00ff00));
    EXPECT_EQ (target.getPixelAt (45, 20), juce::Colour (0xff0000ff));
    EXPECT_EQ (target.getPixelAt (20, 5), juce::Colours::magenta);
    EXPECT_EQ (target.getPixelAt (20, 35), juce::Colour (0xff00ff00));
    EXPECT_EQ (target.getPixelAt (20, 36), juce::Colours::magenta);
    EXPECT_EQ (target.getPixelAt (50, 20), juce::Colours::magenta);
}

// A view point is read where the frame put it: at the surface pixel the viewport's offset and scale map
// it to, whether the surface is twice the view or clamped to less, and however many bands drew it. Only
// an opaque surface leaves a depth.
TEST (SoftwareZBuffer3DPresent, TheDrawnDepthIsReadAtTheSurfacePixelUnderAViewPoint)
{
    struct Case
    {
        juce::Rectangle<float> viewport;
        int bands;
    };
    for (const auto& c : { Case { { 10.4f, 5.6f, 40.0f, 30.0f }, 1 }, Case { { 10.4f, 5.6f, 40.0f, 30.0f }, 4 },
                           Case { { 3.0f, 7.0f, 1300.0f, 40.0f }, 4 } })
    {
        SCOPED_TRACE (c.viewport.toString());
        SoftwareZBuffer3D zbuffer;
        zbuffer.setBands (c.bands);
        const auto v = c.viewport;
        zbuffer.prepare ((int) v.getWidth(), (int) v.getHeight(), 2);
        zbuffer.beginFrame (v, juce::Colours::black, juce::Colours::black);
        const auto x0 = v.getX(), xm = v.getCentreX(), x1 = v.getRight(), y0 = v.getY(), y1 = v.getBottom();
        const Vert opaque[4] = { { x0, y0, 2.0f }, { xm, y0, 2.0f }, { xm, y1, 2.0f }, { x0, y1, 2.0f } };
        const Vert glass[4] = { { xm, y0, 1.0f }, { x1, y0, 1.0f }, { x1, y1, 1.0f }, { xm, y1, 1.0f } };
        zbuffer.drawConvexPoly (opaque, 4, juce::Colour (0xff00ff00), 0.0f);
        zbuffer.drawConvexPoly (glass, 4, juce::Colour (0x8000ff00), 0.0f);
        qrvtest::presentFrame (zbuffer, (int) x1 + 1, (int) y1 + 1);

        const auto scaleX = zbuffer.getPixelScaleX();
        EXPECT_EQ (c.viewport.getWidth() > 1000.0f, scaleX < 1.9f) << "a wide view's surface is clamped below twice its size";
        for (const auto p : { juce::Point<float> (x0 + 0.3f, y0 + 0.2f), juce::Point<float> (xm - 7.77f, y1 - 3.1f) })
        {
            const auto drawn = zbuffer.drawnDepthAt (p);
            EXPECT_NEAR (drawn.inverseDepth, 0.5f, 1e-4f) << p.toString();
            const auto column = (drawn.at.x - v.getX()) * scaleX - 0.5f;
            EXPECT_NEAR (column, std::floor ((p.x - v.getX()) * scaleX), 1e-3f) << "the centre of the pixel under " << p.toString();
            EXPECT_LE (std::abs (drawn.at.y - p.y), 0.5f / zbuffer.getPixelScaleY()) << p.toString();
        }
        for (const auto p : { juce::Point<float> (xm + 4.0f, y0 + 10.0f), juce::Point<float> (x0 - 0.5f, y0 + 10.0f),
                              juce::Point<float> (x0 + 4.0f, y1 + 0.5f) })
            EXPECT_EQ (zbuffer.drawnDepthAt (p).inverseDepth, 0.0f) << p.toString();
        // A surface grown since, laid out anew over the frame's rows, holds no depth until it is drawn again.
        zbuffer.prepare ((int) v.getWidth() + 9, (int) v.getHeight() + 9, 2);
        EXPECT_EQ (zbuffer.drawnDepthAt ({ x0 + 4.0f, y0 + 4.0f }).inverseDepth, 0.0f) << "grown";
        // Buffers lent on to another z-buffer hold its depths until it draws a frame of its own.
        SoftwareZBuffer3D borrower;
        SoftwareZBuffer3D::FrameBuffers lent;
        zbuffer.exchangeBuffers (lent);
        borrower.exchangeBuffers (lent);
        EXPECT_EQ (borrower.drawnDepthAt ({ x0 + 4.0f, y0 + 4.0f }).inverseDepth, 0.0f) << "another z-buffer's frame";
        zbuffer.releaseBuffers();
        EXPECT_EQ (zbuffer.drawnDepthAt ({ x0 + 4.0f, y0 + 4.0f }).inverseDepth, 0.0f) << "released";
    }
}

// A surface made larger after a frame holds, past that frame, the depths of an earlier and larger frame,
// of another z-buffer's, or of rows laid out elsewhere: only the last frame drawn is read, within its
// own surface, until a frame is drawn at the new size.
TEST (SoftwareZBuffer3DPresent, NoDepthIsReadPastTheLastDrawnFrameAfterTheSurfaceGrows)
{
    const juce::Rectangle<float> large { 0.0f, 0.0f, 200.0f, 100.0f }, small { 0.0f, 0.0f, 100.0f, 50.0f };
    // A frame opened on v and covered by one opaque surface at a camera depth.
    const auto begin = [] (SoftwareZBuffer3D& zbuffer, juce::Rectangle<float> v, float depth) {
        zbuffer.beginFrame (v, juce::Colours::black, juce::Colours::black);
        const Vert all[4] = { { v.getX(), v.getY(), depth }, { v.getRight(), v.getY(), depth },
                              { v.getRight(), v.getBottom(), depth }, { v.getX(), v.getBottom(), depth } };
        zbuffer.drawConvexPoly (all, 4, juce::Colours::white, 0.0f);
    };
    // The same, in a view resized to v and presented.
    const auto frame = [&] (SoftwareZBuffer3D& zbuffer, juce::Rectangle<float> v, float depth) {
        zbuffer.prepare ((int) v.getWidth(), (int) v.getHeight(), 2);
        begin (zbuffer, v, depth);
        qrvtest::presentFrame (zbuffer, (int) v.getRight(), (int) v.getBottom());
    };

    enum class Grown { withinItsRoom, withinLentRoom, laidOutAnewByAFrameNotDrawn };
    struct Case
    {
        const char* name;
        Grown grown;
        float depthInside;  // at a point of the small frame: the last frame's, or none when a frame was begun since
    };
    const Case cases[] = {
        { "prepared larger within its room, after a larger frame and a smaller one", Grown::withinItsRoom, 0.25f },
        { "prepared larger within buffers lent by a z-buffer that drew a larger frame", Grown::withinLentRoom, 0.25f },
        { "laid out anew by a frame begun at the larger size and not drawn yet", Grown::laidOutAnewByAFrameNotDrawn, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SoftwareZBuffer3D zbuffer, lender;
        switch (c.grown)
        {
            case Grown::withinItsRoom:
                frame (zbuffer, large, 2.0f);
                frame (zbuffer, small, 4.0f);
                zbuffer.prepare ((int) large.getWidth(), (int) large.getHeight(), 2);
                break;
            case Grown::withinLentRoom:
            {
                frame (lender, large, 2.0f);
                SoftwareZBuffer3D::FrameBuffers lent;
                lender.exchangeBuffers (lent);
                zbuffer.exchangeBuffers (lent);
                frame (zbuffer, small, 4.0f);
                zbuffer.prepare ((int) large.getWidth(), (int) large.getHeight(), 2);
                break;
            }
            case Grown::laidOutAnewByAFrameNotDrawn:
                zbuffer.setBands (1);  // one band starts at the close: nothing has drawn a frame only begun
                frame (zbuffer, small, 4.0f);
                begin (zbuffer, large, 2.0f);
                break;
        }
        EXPECT_NEAR (zbuffer.drawnDepthAt ({ 40.0f, 20.0f }).inverseDepth, c.depthInside, 1e-4f) << "within the small frame";
        for (const auto p : { juce::Point<float> (150.0f, 20.0f), juce::Point<float> (40.0f, 75.0f), juce::Point<float> (190.0f, 95.0f) })
            EXPECT_EQ (zbuffer.drawnDepthAt (p).inverseDepth, 0.0f) << "past it, at " << p.toString();

        // Once a frame is drawn at the larger size, all of it is read.
        frame (zbuffer, large, 5.0f);
        for (const auto p : { juce::Point<float> (40.0f, 20.0f), juce::Point<float> (190.0f, 95.0f) })
            EXPECT_NEAR (zbuffer.drawnDepthAt (p).inverseDepth, 0.2f, 1e-4f) << p.toString();
    }
}

// At twice the view size the surface is reduced by its own 2x2 average: the same picture as the
// framework's medium-quality downscale of the whole surface.
TEST (SoftwareZBuffer3DPresent, OwnDownsampleMatchesTheFrameworkResampler)
{
    SoftwareZBuffer3D zbuffer;
    zbuffer.prepare (60, 40, 2);
    zbuffer.beginFrame ({ 0, 0, 60, 40 }, juce::Colour (0xff102030), juce::Colour (0xff605040));
    const Vert tri[3] = { { 3.3f, 2.1f, 2.0f }, { 55.7f, 9.4f, 3.0f }, { 20.2f, 37.9f, 2.5f } };
    zbuffer.drawConvexPoly (tri, 3, juce::Colour (0xffe0c040), 0.0f);
    zbuffer.drawConvexPoly (tri, 3, juce::Colour (0x703060ff), -0.05f);
    zbuffer.drawLine3D (1.0f, 30.0f, 1.0f, 58.0f, 4.0f, 1.0f, 1.3f, juce::Colours::white, 0.0f);
    zbuffer.drawGlow3D (40.0f, 25.0f, 1.0f, 9.0f, 6.0f, juce::Colour (0xffffffe0), juce::Colour (0xa0ff6000), 0.0f);

    juce::Image ours (juce::Image::ARGB, 60, 40, true, juce::SoftwareImageType());
    {
        juce::Graphics g (ours);
        zbuffer.endAndPresent (g);
    }
    juce::Image framework (juce::Image::ARGB, 60, 40, true, juce::SoftwareImageType());
    {
        juce::Graphics g (framework);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImage (zbuffer.getSurface(), 0, 0, 60, 40, 0, 0, 120, 80, false);
    }

    int largest = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const auto a = ours.getPixelAt (x, y), b = framework.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                  std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
        }
    EXPECT_LE (largest, 2);  // the framework truncates where the box average rounds
}

// Circles laid over the frame as it goes out must look as the framework's ellipses drawn after it:
// the same pixels wherever a pixel lies wholly inside or outside each circle (the same blend, in the
// same order), nearly the same on the rim, and nothing outside the frame's area. A frame drawn through
// the framework's resampler (supersample 1 here) gets the framework's own ellipses.
TEST (SoftwareZBuffer3DPresent, CirclesOverTheFrameLookLikeEllipsesDrawnAfterIt)
{
    struct Circle
    {
        float x, y, radius;
        juce::uint32 argb;
    };
    const Circle circles[] = { { 22.3f, 18.7f, 9.4f, 0x5a3ef2e4 },   // a wheel glow
                               { 28.0f, 15.0f, 6.0f, 0x42ffd479 },   // a later glow over it
                               { 30.2f, 20.6f, 2.0f, 0xffd97b38 },   // an opaque terminal dot
                               { 12.0f, 8.0f, 6.5f, 0xc0ffffff } };  // reaching past the frame's edge
    const juce::Rectangle<float> viewport { 10.4f, 5.6f, 40.0f, 30.0f };  // drawn at (10, 6, 40, 30)

    for (const int scale : { 2, 1 })
    {
        SCOPED_TRACE ("supersample " + juce::String (scale));
        const auto drawFrame = [&] (SoftwareZBuffer3D& zbuffer, bool withCircles) {
            zbuffer.prepare (40, 30, scale);
            zbuffer.beginFrame (viewport, juce::Colour (0xff102030), juce::Colour (0xff605040));
            const Vert tri[3] = { { 12.0f, 7.0f, 2.0f }, { 48.0f, 12.0f, 3.0f }, { 25.0f, 34.0f, 2.5f } };
            zbuffer.drawConvexPoly (tri, 3, juce::Colour (0xff2080c0), 0.0f);
            if (withCircles)
                for (const auto& c : circles)
                    zbuffer.fillCircleOverFrame (c.x, c.y, c.radius, juce::Colour (c.argb));
        };
        juce::Image ours (juce::Image::ARGB, 60, 45, true, juce::SoftwareImageType());
        juce::Image framework (juce::Image::ARGB, 60, 45, true, juce::SoftwareImageType());
        SoftwareZBuffer3D withCircles, withoutCircles;
        {
            juce::Graphics g (ours);
            g.fillAll (juce::Colours::magenta);
            drawFrame (withCircles, true);
            EXPECT_EQ (withCircles.getOverFrameCircleCount(), 4);
            withCircles.endAndPresent (g);
        }
        {
            juce::Graphics g (framework);
            g.fillAll (juce::Colours::magenta);
            drawFrame (withoutCircles, false);
            withoutCircles.endAndPresent (g);
            g.reduceClipRegion (10, 6, 40, 30);
            for (const auto& c : circles)
            {
                g.setColour (juce::Colour (c.argb));
                g.fillEllipse (c.x - c.radius, c.y - c.radius, 2.0f * c.radius, 2.0f * c.radius);
            }
        }

        int rimPixels = 0;
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 60; ++x)
            {
                bool onARim = false;
                for (const auto& c : circles)
                    onARim = onARim || std::abs (std::hypot ((float) x + 0.5f - c.x, (float) y + 0.5f - c.y) - c.radius) < 1.25f;
                const auto a = ours.getPixelAt (x, y), b = framework.getPixelAt (x, y);
                if (! onARim || scale == 1)
                {
                    ASSERT_EQ (a.getARGB(), b.getARGB()) << x << "," << y;
                    continue;
                }
                ++rimPixels;
                const int largest = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                                std::abs (a.getBlue() - b.getBlue()) });
                EXPECT_LE (largest, 40) << x << "," << y;  // a ramp against the framework's exact area
            }
        if (scale == 2)
        {
            EXPECT_GT (rimPixels, 100);
        }
    }
}

TEST (SoftwareZBuffer3DPresent, CirclesBeyondTheBudgetOrWithoutSizeAreDropped)
{
    SoftwareZBuffer3D zbuffer;
    zbuffer.prepare (40, 30, 2);
    zbuffer.beginFrame ({ 0, 0, 40, 30 }, juce::Colours::black, juce::Colours::black);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    zbuffer.fillCircleOverFrame (nan, 5.0f, 3.0f, juce::Colours::white);
    zbuffer.fillCircleOverFrame (5.0f, 5.0f, 0.0f, juce::Colours::white);
    zbuffer.fillCircleOverFrame (5.0f, 5.0f, 3.0f, juce::Colours::transparentWhite);
    EXPECT_EQ (zbuffer.getOverFrameCircleCount(), 0);
    for (int i = 0; i < SoftwareZBuffer3D::kOverFrameCircleBudget + 5; ++i)
        zbuffer.fillCircleOverFrame (5.0f, 5.0f, 1e30f, juce::Colours::white);
    EXPECT_EQ (zbuffer.getOverFrameCircleCount(), SoftwareZBuffer3D::kOverFrameCircleBudget);
    juce::Image target (juce::Image::ARGB, 40, 30, true, juce::SoftwareImageType());
    {
        juce::Graphics g (target);
        zbuffer.endAndPresent (g);  // huge circles stay within the frame
    }
    EXPECT_EQ (target.getPixelAt (20, 15), juce::Colours::white);
    zbuffer.beginFrame ({ 0, 0, 40, 30 }, juce::Colours::black, juce::Colours::black);
    EXPECT_EQ (zbuffer.getOverFrameCircleCount(), 0);
}

// After the first frame at a size, a whole frame runs without touching the heap or a lock.
// The pixel loops come in a scalar set that any processor runs, a baseline set (SSE2 on every x86-64
// processor) and a wider one for those with AVX-512; a frame must come out the same through each. The
// scene crosses every span length from one pixel to a whole row, at both row ends, with sloped depths,
// coplanar pairs, translucent layers over opaque and glows of every size, partly hidden, over the edges
// of the surface.
TEST (SoftwareZBuffer3DPixelLoops, EveryLoopSetDrawsTheSamePixelsAsTheBaseline)
{
    constexpr int width = 157, height = 61;
    const auto render = [&] (const qrv::ui3d::ZBufferPixelLoops& loops) {
        SoftwareZBuffer3D zbuffer;
        qrv::ui3d::SoftwareZBuffer3DTestAccess::usePixelLoops (zbuffer, loops);
        zbuffer.prepare (width, height, 1);
        zbuffer.beginFrame ({ 0, 0, (float) width, (float) height }, juce::Colour (0xff102030), juce::Colour (0xff302010));
        std::uint32_t state = 7u;
        const auto next = [&state] (float lo, float hi) {
            state = state * 1664525u + 1013904223u;
            return lo + (hi - lo) * (float) (state >> 8) / 16777216.0f;
        };
        for (int length = 1; length <= width; length += (length < 40 ? 1 : 13))
        {
            const float y = (float) (length % height), x = (length % 2 == 0) ? 0.0f : (float) (width - length);
            const Vert strip[4] = { { x, y, 3.0f }, { x + (float) length, y, 2.0f }, { x + (float) length, y + 1.0f, 2.0f }, { x, y + 1.0f, 3.0f } };
            zbuffer.drawConvexPoly (strip, 4, juce::Colour ((juce::uint32) (0xff000000u | (unsigned) length * 0x010307u)), 0.0f);
        }
        for (int i = 0; i < 300; ++i)
        {
            const float x = next (-20.0f, (float) width), y = next (-10.0f, (float) height), w = next (0.5f, 60.0f), h = next (0.5f, 30.0f);
            const Vert quad[4] = { { x, y, next (1.0f, 6.0f) }, { x + w, y + next (-3.0f, 3.0f), next (1.0f, 6.0f) },
                                   { x + w, y + h, next (1.0f, 6.0f) }, { x, y + h, 3.5f } };
            const auto colour = juce::Colour ((juce::uint32) ((i % 3 == 0 ? 0x60000000u : 0xff000000u) | (state & 0x00ffffffu)));
            zbuffer.drawConvexPoly (quad, 4, colour, 0.0f);
            zbuffer.drawLine3D (x, y, 3.0f, x + w, y + h, 2.5f, next (0.5f, 3.0f), juce::Colour (0xff000000u | (state >> 8)), -0.002f);
        }
        // Coplanar pairs on steep depth slopes: the later one wins only by its submission's nudge, about
        // one unit in the last place, so any pixel whose depth rounds differently shows the earlier colour.
        for (int i = 0; i < 40; ++i)
        {
            const float x = next (-10.0f, (float) width), y = next (-5.0f, (float) height), w = next (20.0f, 150.0f), h = next (2.0f, 20.0f);
            const Vert quad[4] = { { x, y, 1.0f }, { x + w, y, next (5.0f, 9.0f) }, { x + w, y + h, next (5.0f, 9.0f) }, { x, y + h, 1.3f } };
            zbuffer.drawConvexPoly (quad, 4, juce::Colour (0xffff0000u), 0.0f);
            zbuffer.drawConvexPoly (quad, 4, juce::Colour (0xff00ff00u), 0.0f);
        }
        for (int i = 0; i < 60; ++i)
            zbuffer.drawGlow3D (next (-5.0f, (float) width + 5.0f), next (-5.0f, (float) height + 5.0f), next (1.0f, 6.0f),
                                next (0.6f, 30.0f), next (0.6f, 12.0f), juce::Colour ((juce::uint32) (state | 0x20000000u)),
                                juce::Colour ((juce::uint32) (state * 2654435761u)), 0.0f);
        qrv::ui3d::SoftwareZBuffer3DTestAccess::renderWithoutPresenting (zbuffer);
        return zbuffer.getSurface().createCopy();
    };

    const auto baseline = render (qrv::ui3d::baselinePixelLoops());
    const std::pair<const char*, const qrv::ui3d::ZBufferPixelLoops*> sets[] = { { "scalar", &qrv::ui3d::scalarPixelLoops() },
                                                                                  { "AVX-512", qrv::ui3d::avx512PixelLoops() } };
    for (const auto& [name, loops] : sets)
    {
        if (loops == nullptr)
            continue;  // this processor has no AVX-512
        const auto image = render (*loops);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ (rawPixel (image, x, y), rawPixel (baseline, x, y)) << name << " at " << x << "," << y;
    }
}

// The presenting loops: 2x2 averages and alpha-less packing of rows of every length around the vector
// widths, odd source widths included, against the baseline set's result.
TEST (SoftwareZBuffer3DPixelLoops, EveryLoopSetAveragesAndPacksRowsAsTheBaseline)
{
    std::uint32_t state = 11u;
    std::vector<std::uint32_t> upper (80), lower (80);
    for (std::size_t i = 0; i < upper.size(); ++i)
    {
        upper[i] = state = state * 1664525u + 1013904223u;
        lower[i] = state = state * 1664525u + 1013904223u;
    }
    const auto& baseline = qrv::ui3d::baselinePixelLoops();
    const std::pair<const char*, const qrv::ui3d::ZBufferPixelLoops*> sets[] = { { "scalar", &qrv::ui3d::scalarPixelLoops() },
                                                                                  { "AVX-512", qrv::ui3d::avx512PixelLoops() } };
    for (const auto& [name, loops] : sets)
    {
        if (loops == nullptr)
            continue;  // this processor has no AVX-512
        for (int sourceWidth = 1; sourceWidth <= 70; ++sourceWidth)
        {
            const int width = (sourceWidth + 1) / 2;
            std::vector<std::uint32_t> expected ((std::size_t) width + 1, 0xdeadbeefu), averaged (expected);
            baseline.averageRowBlocks (upper.data(), lower.data(), expected.data(), width, sourceWidth);
            loops->averageRowBlocks (upper.data(), lower.data(), averaged.data(), width, sourceWidth);
            EXPECT_EQ (averaged, expected) << name << ": averaged from " << sourceWidth;

            std::vector<std::uint8_t> packedExpected (3 * (std::size_t) sourceWidth + 4, 0x5a), packed (packedExpected);
            baseline.packRowWithoutAlpha (upper.data(), packedExpected.data(), sourceWidth);
            loops->packRowWithoutAlpha (upper.data(), packed.data(), sourceWidth);
            EXPECT_EQ (packed, packedExpected) << name << ": packed " << sourceWidth;
        }
    }
}

TEST (SoftwareZBuffer3DRealtime, SecondFrameMakesNoHeapCall)
{
    SoftwareZBuffer3D zbuffer;
    zbuffer.prepare (300, 200, 2);
    juce::Image target (juce::Image::ARGB, 300, 200, true, juce::SoftwareImageType());

    const auto frame = [&] {
        zbuffer.beginFrame ({ 0, 0, 300, 200 }, juce::Colours::black, juce::Colours::grey);
        for (int i = 0; i < 200; ++i)
        {
            const float x = (float) (i % 20) * 14.0f, y = (float) (i / 20) * 19.0f;
            const Vert quad[4] = { { x, y, 2 }, { x + 20, y, 3 }, { x + 20, y + 25, 3 }, { x, y + 25, 2 } };
            zbuffer.drawConvexPoly (quad, 4, juce::Colour ((juce::uint32) (0xff000000u | (unsigned) i * 997u)), 0.0f);
            zbuffer.drawConvexPoly (quad, 4, juce::Colour (0x60ffffffu), -0.01f);
            zbuffer.drawLine3D (x, y, 2.0f, x + 20, y + 25, 3.0f, 1.5f, juce::Colours::white, -0.002f);
            zbuffer.drawGlow3D (x + 10, y + 10, 2.5f, 6.0f, 4.0f, juce::Colours::yellow, juce::Colour (0x80ff8000), 0.0f);
            zbuffer.fillCircleOverFrame (x + 5, y + 5, 3.0f, juce::Colour (0x603ef2e4));
        }
    };

    {
        juce::Graphics g (target);
        frame();
        zbuffer.endAndPresent (g);
    }

    qrvtest::RealtimeGuard guard;
    frame();
    qrv::ui3d::SoftwareZBuffer3DTestAccess::renderWithoutPresenting (zbuffer);
    EXPECT_EQ (guard.heapCalls(), 0);
    EXPECT_EQ (guard.locks(), 0);
}
} // namespace

// The present at twice the drawn size is the rounded box average of each 2x2 block, channel by
// channel, in the vector body of a row and in its tail alike (an odd width leaves a tail of three).
// A viewport on half pixels leaves the surface a pixel short of twice the drawn area (the last block
// takes the surface's last pixel twice) or a pixel past it (the extra pixel is left out). Over an
// opaque background the frame goes out without alpha, over a translucent one with it: both must give
// the same exact average.
TEST (SoftwareZBuffer3DPresent, BoxAverageIsExactInEveryColumn)
{
    const struct
    {
        float width, height;
        int surfaceWidth, surfaceHeight, drawnWidth, drawnHeight;
    } sizes[] = { { 63.0f, 20.0f, 126, 40, 63, 20 },
                  { 63.5f, 20.5f, 127, 41, 64, 21 },
                  { 62.3f, 19.3f, 125, 39, 62, 19 } };
    const struct
    {
        const char* name;
        juce::Colour top, bottom;
    } backgrounds[] = { { "opaque", juce::Colour (0xff0a1b2c), juce::Colour (0xfff0e1d2) },
                        { "translucent", juce::Colour (0x800a1b2c), juce::Colour (0x40f0e1d2) } };

    for (const auto& size : sizes)
        for (const auto& background : backgrounds)
        {
            SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height) + ", " + background.name);
            SoftwareZBuffer3D zbuffer;
            zbuffer.prepare ((int) size.width, (int) size.height, 2);
            zbuffer.beginFrame ({ 0, 0, size.width, size.height }, background.top, background.bottom);
            ASSERT_EQ (zbuffer.getSurfaceWidth(), size.surfaceWidth);
            ASSERT_EQ (zbuffer.getSurfaceHeight(), size.surfaceHeight);
            for (int i = 0; i < 12; ++i)
            {
                const float x = 5.3f * (float) i, y = (float) (i % 4) * 3.7f + 4.0f;
                const Vert tri[3] = { { x, y, 2.0f }, { x + 4.7f, y + 1.3f, 2.0f }, { x + 1.1f, y + 12.0f, 2.0f } };
                zbuffer.drawConvexPoly (tri, 3, juce::Colour ((juce::uint32) (0xff000000u | (0x9e3779b9u * (juce::uint32) (i + 1)))), 0.0f);
            }
            juce::Image presented (juce::Image::ARGB, 80, 30, true, juce::SoftwareImageType());
            {
                juce::Graphics g (presented);
                zbuffer.endAndPresent (g);
            }
            const auto& surface = zbuffer.getSurface();
            const auto surfacePixel = [&] (int x, int y) {
                return rawPixel (surface, std::min (x, size.surfaceWidth - 1), std::min (y, size.surfaceHeight - 1));
            };
            for (int y = 0; y < size.drawnHeight; ++y)
                for (int x = 0; x < size.drawnWidth; ++x)
                {
                    const std::uint32_t block[4] = { surfacePixel (2 * x, 2 * y), surfacePixel (2 * x + 1, 2 * y),
                                                     surfacePixel (2 * x, 2 * y + 1), surfacePixel (2 * x + 1, 2 * y + 1) };
                    std::uint32_t expected = 0;
                    for (int shift = 0; shift < 32; shift += 8)
                    {
                        std::uint32_t sum = 2;
                        for (const auto p : block)
                            sum += (p >> shift) & 0xffu;
                        expected |= (sum >> 2) << shift;
                    }
                    ASSERT_EQ (rawPixel (presented, x, y), expected) << x << "," << y;
                }
            EXPECT_EQ (rawPixel (presented, size.drawnWidth, 5), 0u);  // nothing past the drawn area
            EXPECT_EQ (rawPixel (presented, 5, size.drawnHeight), 0u);
        }
}

// The surface keeps its background outside the columns a frame wrote, so that the next clear and the
// box average touch only those: a frame must look the same after any earlier frames as on a fresh
// z-buffer, also when the background or the size changed in between.
TEST (SoftwareZBuffer3DPresent, AFrameLooksTheSameAfterAnyEarlierFrame)
{
    struct Frame
    {
        float width, height;
        juce::uint32 top, bottom;
        int scene;  // 0 nothing; 1 opaque triangles from edge to edge and a glow; 2 a translucent cover over a small opaque quad
    };
    const auto drawFrame = [] (SoftwareZBuffer3D& zbuffer, const Frame& frame) {
        zbuffer.prepare ((int) frame.width, (int) frame.height, 2);
        zbuffer.beginFrame ({ 0, 0, frame.width, frame.height }, juce::Colour (frame.top), juce::Colour (frame.bottom));
        if (frame.scene == 1)
        {
            for (int i = 0; i < 13; ++i)
            {
                const float x = 5.3f * (float) i - 1.0f, y = (float) (i % 4) * 3.7f + 1.0f;
                const Vert tri[3] = { { x, y, 2.0f + 0.1f * (float) i }, { x + 6.7f, y + 1.3f, 2.0f }, { x + 1.1f, y + 12.0f, 3.0f } };
                zbuffer.drawConvexPoly (tri, 3, juce::Colour ((juce::uint32) (0xff000000u | (0x9e3779b9u * (juce::uint32) (i + 1)))), 0.0f);
            }
            zbuffer.drawGlow3D (frame.width - 4.0f, 6.0f, 1.5f, 6.0f, 5.0f, juce::Colour (0xffffe0a0), juce::Colour (0x80ff8020), 0.0f);
        }
        else if (frame.scene == 2)
        {
            const Vert small[4] = { { 20, 6, 3.0f }, { 30, 6, 3.0f }, { 30, 12, 3.0f }, { 20, 12, 3.0f } };
            zbuffer.drawConvexPoly (small, 4, juce::Colour (0xff2080c0), 0.0f);
            const Vert cover[4] = { { 0, 0, 4.0f }, { frame.width, 0, 4.0f }, { frame.width, frame.height, 4.0f }, { 0, frame.height, 4.0f } };
            zbuffer.drawConvexPoly (cover, 4, juce::Colour (0x60ff4010), 0.0f);
        }
        juce::Image presented (juce::Image::ARGB, 80, 30, true, juce::SoftwareImageType());
        juce::Graphics g (presented);
        zbuffer.endAndPresent (g);
        return presented;
    };

    constexpr juce::uint32 darkTop = 0xff0a1b2c, darkBottom = 0xfff0e1d2, otherTop = 0xff301020, otherBottom = 0x80203040;
    const struct
    {
        const char* name;
        Frame earlier, last;
    } cases[] = {
        { "translucent cover after opaque geometry", { 63, 20, darkTop, darkBottom, 1 }, { 63, 20, darkTop, darkBottom, 2 } },
        { "nothing after a translucent cover", { 63, 20, darkTop, darkBottom, 2 }, { 63, 20, darkTop, darkBottom, 0 } },
        { "nothing after opaque geometry and a glow", { 63, 20, darkTop, darkBottom, 1 }, { 63, 20, darkTop, darkBottom, 0 } },
        { "another background", { 63, 20, darkTop, darkBottom, 1 }, { 63, 20, otherTop, otherBottom, 2 } },
        { "a smaller size", { 63.5f, 20.5f, darkTop, darkBottom, 1 }, { 62.3f, 19.3f, darkTop, darkBottom, 2 } },
        { "a larger size", { 62.3f, 19.3f, darkTop, darkBottom, 2 }, { 63.5f, 20.5f, darkTop, darkBottom, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SoftwareZBuffer3D reused, fresh;
        drawFrame (reused, c.earlier);
        drawFrame (reused, c.earlier);
        const auto afterEarlier = drawFrame (reused, c.last);
        const auto alone = drawFrame (fresh, c.last);
        ASSERT_EQ (reused.getSurfaceWidth(), fresh.getSurfaceWidth());
        ASSERT_EQ (reused.getSurfaceHeight(), fresh.getSurfaceHeight());
        for (int y = 0; y < fresh.getSurfaceHeight(); ++y)
            for (int x = 0; x < fresh.getSurfaceWidth(); ++x)
                ASSERT_EQ (rawPixel (reused.getSurface(), x, y), rawPixel (fresh.getSurface(), x, y)) << "surface " << x << "," << y;
        for (int y = 0; y < alone.getHeight(); ++y)
            for (int x = 0; x < alone.getWidth(); ++x)
                ASSERT_EQ (rawPixel (afterEarlier, x, y), rawPixel (alone, x, y)) << "presented " << x << "," << y;
    }
}
