#include "ZBufferTestSupport.h"

#include <gtest/gtest.h>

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
} // namespace
