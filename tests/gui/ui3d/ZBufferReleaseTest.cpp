#include "ZBufferTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// A z-buffer gives back its buffers while its view is off screen and takes them again with its next
// frame, which is drawn as a new z-buffer draws it.
namespace
{
using qrv::ui3d::SoftwareZBuffer3D;
using qrvtest::rawPixel;
using Vert = SoftwareZBuffer3D::ScreenVert;

// Opaque quads in a row, a translucent cover over part of them and a glow: every kind of primitive,
// moved by `shift` so that two frames write different pixels.
void submitScene (SoftwareZBuffer3D& zbuffer, juce::Rectangle<float> viewport, float shift)
{
    const float x0 = viewport.getX(), y0 = viewport.getY(), w = viewport.getWidth(), h = viewport.getHeight();
    for (int i = 0; i < 12; ++i)
    {
        const float left = x0 + w * ((float) i / 13.0f) + shift, top = y0 + h * (0.1f + 0.05f * (float) (i % 5));
        const Vert quad[4] = { { left, top, 2.0f + 0.1f * (float) i }, { left + w / 10.0f, top, 2.0f },
                               { left + w / 10.0f, top + h / 2.0f, 2.5f }, { left, top + h / 2.0f, 2.0f } };
        zbuffer.drawConvexPoly (quad, 4, juce::Colour ((juce::uint32) (0xff000000u | (0x9e3779b9u * (juce::uint32) (i + 1)))), 0.0f);
    }
    const Vert cover[4] = { { x0 + shift, y0 + h * 0.3f, 1.5f }, { x0 + w * 0.7f, y0 + h * 0.3f, 1.5f },
                            { x0 + w * 0.7f, y0 + h * 0.9f, 1.5f }, { x0 + shift, y0 + h * 0.9f, 1.5f } };
    zbuffer.drawConvexPoly (cover, 4, juce::Colour (0x70ff4010), 0.0f);
    zbuffer.drawGlow3D (x0 + w * 0.8f - shift, y0 + h * 0.4f, 1.8f, w / 12.0f, h / 8.0f, juce::Colour (0xffffe0a0),
                        juce::Colour (0x80ff8020), 0.0f);
}

struct FrameCase
{
    const char* name;
    juce::Rectangle<float> viewport;
    juce::uint32 top, bottom;
    int bands;
};

juce::Image drawFrame (SoftwareZBuffer3D& zbuffer, const FrameCase& c, float shift)
{
    juce::Image target (juce::Image::ARGB, (int) c.viewport.getRight() + 4, (int) c.viewport.getBottom() + 4, true,
                        juce::SoftwareImageType());
    juce::Graphics g (target);
    zbuffer.beginFrame (c.viewport, juce::Colour (c.top), juce::Colour (c.bottom));
    submitScene (zbuffer, c.viewport, shift);
    zbuffer.fillCircleOverFrame (c.viewport.getCentreX(), c.viewport.getCentreY(), 6.5f, juce::Colour (0xc030e0ff));
    zbuffer.endAndPresent (g);
    return target;
}

int firstDifferingRow (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (rawPixel (a, x, y) != rawPixel (b, x, y))
                return y;
    return -1;
}

// After the buffers went, a prepare takes none; the next frame takes them and draws, surface and
// presented picture, what a new z-buffer draws, though the frames before the release wrote elsewhere
// (what the clear skips and where the bands start are kept from frame to frame).
TEST (ZBufferRelease, TheFrameAfterAReleaseIsTheFrameOfANewZBuffer)
{
    const FrameCase cases[] = {
        { "box average, one band", { 0.0f, 0.0f, 300.0f, 120.0f }, 0xff203040, 0xff102010, 1 },
        { "box average, four bands", { 2.5f, 3.0f, 300.0f, 120.0f }, 0xff203040, 0xff102010, 4 },
        { "translucent background, four bands", { 0.0f, 0.0f, 300.0f, 120.0f }, 0x80203040, 0x40102010, 4 },
        { "resampled, capped surface", { 0.0f, 0.0f, 1920.0f, 1080.0f }, 0xff203040, 0xff102010, 4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SoftwareZBuffer3D used, fresh;
        used.setBands (c.bands);
        fresh.setBands (c.bands);
        used.prepare ((int) c.viewport.getWidth(), (int) c.viewport.getHeight(), 2);
        drawFrame (used, c, 17.0f);
        drawFrame (used, c, 9.0f);
        ASSERT_TRUE (used.holdsBuffers());

        used.releaseBuffers();
        EXPECT_FALSE (used.holdsBuffers());
        used.prepare ((int) c.viewport.getWidth(), (int) c.viewport.getHeight(), 2);
        EXPECT_FALSE (used.holdsBuffers()) << "a prepare only sizes a released z-buffer";

        const auto again = drawFrame (used, c, 0.0f);
        EXPECT_TRUE (used.holdsBuffers());
        fresh.prepare ((int) c.viewport.getWidth(), (int) c.viewport.getHeight(), 2);
        const auto alone = drawFrame (fresh, c, 0.0f);
        EXPECT_EQ (firstDifferingRow (again, alone), -1);
        ASSERT_EQ (used.getSurfaceWidth(), fresh.getSurfaceWidth());
        ASSERT_EQ (used.getSurfaceHeight(), fresh.getSurfaceHeight());
        EXPECT_EQ (firstDifferingRow (used.getSurface().getClippedImage ({ 0, 0, used.getSurfaceWidth(), used.getSurfaceHeight() }),
                                      fresh.getSurface().getClippedImage ({ 0, 0, fresh.getSurfaceWidth(), fresh.getSurfaceHeight() })),
                   -1);
    }
}

// Buffers another z-buffer drew into, over the same background or another, at a larger size or a
// smaller: the frame drawn with them is the frame of a new z-buffer, though the borrower's own last frame
// wrote elsewhere over the same background (what the clear skips is known of the buffers, not of the
// z-buffer).
TEST (ZBufferRelease, TheFrameInBuffersAnotherZBufferDrewIntoIsTheFrameOfANewZBuffer)
{
    const FrameCase boxAverage { "box average", { 2.5f, 3.0f, 300.0f, 120.0f }, 0xff203040, 0xff102010, 4 };
    const FrameCase otherBackground { "another background", { 2.5f, 3.0f, 300.0f, 120.0f }, 0xff605040, 0xff102010, 4 };
    const FrameCase larger { "larger", { 0.0f, 0.0f, 420.0f, 200.0f }, 0xff203040, 0xff102010, 4 };
    const FrameCase resampled { "resampled", { 0.0f, 0.0f, 1920.0f, 1080.0f }, 0xff203040, 0xff102010, 4 };
    const FrameCase oneBand { "box average, one band", { 2.5f, 3.0f, 300.0f, 120.0f }, 0xff203040, 0xff102010, 1 };
    struct Handover
    {
        const FrameCase& lender;    // what the buffers' last user drew
        const FrameCase& borrower;  // what the z-buffer given them draws
    };
    const Handover handovers[] = {
        { boxAverage, boxAverage }, { otherBackground, boxAverage }, { larger, boxAverage },
        { boxAverage, larger },     { resampled, boxAverage },       { boxAverage, resampled },
        { oneBand, boxAverage },
    };
    for (const auto& h : handovers)
    {
        SCOPED_TRACE (std::string (h.lender.name) + " -> " + h.borrower.name);
        SoftwareZBuffer3D lender, borrower, fresh;
        lender.setBands (h.lender.bands);
        borrower.setBands (h.borrower.bands);
        fresh.setBands (h.borrower.bands);
        drawFrame (borrower, h.borrower, 9.0f);
        drawFrame (lender, h.lender, 17.0f);
        drawFrame (lender, h.lender, 5.0f);

        SoftwareZBuffer3D::FrameBuffers spare;
        lender.exchangeBuffers (spare);
        EXPECT_FALSE (lender.holdsBuffers());
        borrower.exchangeBuffers (spare);
        ASSERT_TRUE (borrower.holdsBuffers());

        const auto drawn = drawFrame (borrower, h.borrower, 0.0f);
        const auto alone = drawFrame (fresh, h.borrower, 0.0f);
        EXPECT_EQ (firstDifferingRow (drawn, alone), -1);
        EXPECT_EQ (firstDifferingRow (borrower.getSurface().getClippedImage ({ 0, 0, borrower.getSurfaceWidth(), borrower.getSurfaceHeight() }),
                                      fresh.getSurface().getClippedImage ({ 0, 0, fresh.getSurfaceWidth(), fresh.getSurfaceHeight() })),
                   -1);
    }
}

// A window dragged larger, step by step: each frame is drawn in a surface laid out anew over the rows of
// the frames before it, in the room the first one made, and is the frame of a new z-buffer at that size.
TEST (ZBufferRelease, AFrameInASurfaceGrownInItsRoomIsTheFrameOfANewZBuffer)
{
    struct Step
    {
        const char* name;
        juce::Rectangle<float> viewport;
        juce::uint32 top;  // the background's, down to 0xff102010
    };
    const Step steps[] = {
        { "box average", { 2.5f, 3.0f, 300.0f, 120.0f }, 0xff203040 },
        { "taller", { 2.5f, 3.0f, 300.0f, 190.0f }, 0xff203040 },
        { "wider, not as tall, translucent", { 0.0f, 0.0f, 470.0f, 150.0f }, 0x80203040 },
        { "resampled, capped surface", { 0.0f, 0.0f, 1500.0f, 640.0f }, 0xff203040 },
        { "resampled, larger", { 0.0f, 0.0f, 1890.0f, 800.0f }, 0xff203040 },
    };
    using Access = qrv::ui3d::SoftwareZBuffer3DTestAccess;
    SoftwareZBuffer3D grown;
    grown.setBands (4);
    const void* room = nullptr;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        const FrameCase c { step.name, step.viewport, step.top, 0xff102010, 4 };
        grown.prepare ((int) c.viewport.getWidth(), (int) c.viewport.getHeight(), 2);
        const auto drawn = drawFrame (grown, c, 0.0f);
        if (room == nullptr)
            room = Access::surfaceRoom (grown);
        EXPECT_EQ (Access::surfaceRoom (grown), room);

        SoftwareZBuffer3D fresh;
        fresh.setBands (4);
        fresh.prepare ((int) c.viewport.getWidth(), (int) c.viewport.getHeight(), 2);
        const auto alone = drawFrame (fresh, c, 0.0f);
        EXPECT_EQ (firstDifferingRow (drawn, alone), -1);
        EXPECT_EQ (firstDifferingRow (grown.getSurface().getClippedImage ({ 0, 0, grown.getSurfaceWidth(), grown.getSurfaceHeight() }),
                                      fresh.getSurface().getClippedImage ({ 0, 0, fresh.getSurfaceWidth(), fresh.getSurfaceHeight() })),
                   -1);
    }
}

// Buffers fitted for the largest view that takes turns with them grow to its surface with their first
// frame, so the views after it, smaller or as large, draw into the surface they have.
TEST (ZBufferRelease, FittedBuffersGrowToTheLargestViewAtOnce)
{
    struct Case
    {
        const char* name;
        int viewWidth, viewHeight;
        int allocWidth, allocHeight;
    };
    const Case cases[] = {
        { "within the largest surface", 600, 200, 1200, 400 },
        { "beyond it: the largest surface", 1900, 900, SoftwareZBuffer3D::kMaxSurfaceWidth, SoftwareZBuffer3D::kMaxSurfaceHeight },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SoftwareZBuffer3D zbuffer;
        SoftwareZBuffer3D::FrameBuffers fitted;
        fitted.fitFor (c.viewWidth, c.viewHeight);
        zbuffer.exchangeBuffers (fitted);
        drawFrame (zbuffer, { "small", { 0.0f, 0.0f, 300.0f, 120.0f }, 0xff203040, 0xff102010, 4 }, 0.0f);
        EXPECT_EQ (zbuffer.getAllocWidth(), c.allocWidth);
        EXPECT_EQ (zbuffer.getAllocHeight(), c.allocHeight);

        const auto* const pixels = juce::Image::BitmapData (zbuffer.getSurface(), juce::Image::BitmapData::readOnly).data;
        drawFrame (zbuffer, { "as large", { 0.0f, 0.0f, (float) c.viewWidth, (float) c.viewHeight }, 0xff203040, 0xff102010, 4 }, 0.0f);
        EXPECT_EQ (juce::Image::BitmapData (zbuffer.getSurface(), juce::Image::BitmapData::readOnly).data, pixels) << "grown again";
    }
}

// A scene submitted by the first band's thread, slowly: it is still drawing when the release is asked.
struct SlowScene final : qrv::ui3d::ZBufferScene3D
{
    SlowScene (SoftwareZBuffer3D& z, juce::Rectangle<float> v) : zbuffer (z), viewport (v) {}

    void submit() noexcept override
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (60));
        submitScene (zbuffer, viewport, 0.0f);
        done = true;
    }

    SoftwareZBuffer3D& zbuffer;
    juce::Rectangle<float> viewport;
    std::atomic<bool> done { false };
};

// The buffers go only once every band has finished with them: a release while the first band of a
// started frame still submits its scene waits for the bands, and the frame then goes nowhere.
TEST (ZBufferRelease, WaitsForTheBandsStillDrawing)
{
    const FrameCase c { "", { 0.0f, 0.0f, 640.0f, 360.0f }, 0xff203040, 0xff102010, 4 };
    SoftwareZBuffer3D zbuffer;
    zbuffer.setBands (c.bands);
    zbuffer.prepare ((int) c.viewport.getWidth(), (int) c.viewport.getHeight(), 2);
    drawFrame (zbuffer, c, 5.0f);

    juce::Image target (juce::Image::ARGB, 644, 364, true, juce::SoftwareImageType());
    juce::Graphics g (target);
    SlowScene scene (zbuffer, c.viewport);
    zbuffer.startFrame (g, c.viewport, juce::Colour (c.top), juce::Colour (c.bottom), scene);
    zbuffer.releaseBuffers();
    EXPECT_TRUE (scene.done);
    EXPECT_FALSE (zbuffer.holdsBuffers());
    zbuffer.finishAndPresent (g);
    EXPECT_FALSE (zbuffer.holdsBuffers()) << "the dropped frame takes nothing back";

    SoftwareZBuffer3D fresh;
    fresh.setBands (c.bands);
    EXPECT_EQ (firstDifferingRow (drawFrame (zbuffer, c, 0.0f), drawFrame (fresh, c, 0.0f)), -1) << "the next frame draws whole";
}
} // namespace
