#include "ConsoleInteriorTestAccess.h"
#include "DeckFixture.h"
#include "KeyClick3DViewTestAccess.h"
#include "RotaryCabinet3DViewTestAccess.h"
#include "ScannerTestAccess.h"
#include "SpringReverb3DViewTestAccess.h"
#include "TonewheelGenerator3DViewTestAccess.h"
#include "TubePreamp3DViewTestAccess.h"
#include "ZBufferTestSupport.h"
#include "gui/EditorFixture.h"
#include "gui/GuiTestSupport.h"
#include "support/RealtimeGuard.h"
#include "ui3d/core/ResampledFrameImage.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

// Frames drawn in horizontal bands on worker threads: the same bytes as one band on the calling thread,
// and no thread left behind when the views go.
namespace
{
using qrv::ui3d::KeyClick3DViewTestAccess;
using qrv::ui3d::QvConsoleInterior3DViewTestAccess;
using qrv::ui3d::RotaryCabinet3DViewTestAccess;
using qrv::ui3d::ScannerPreamp3DViewTestAccess;
using qrv::ui3d::SoftwareZBuffer3D;
using qrv::ui3d::ViewTab;
using qrvtest::PreparedDeckRun;

constexpr std::array<ViewTab, qrv::ui3d::kNumViewTabs> kTabs { ViewTab::Console, ViewTab::Tonewheels, ViewTab::KeyClick, ViewTab::Scanner,
                                                               ViewTab::Preamp,  ViewTab::Reverb,     ViewTab::Rotary };

juce::Component& viewOf (qrv::ui3d::OpenLid3DDeckComponent& deck, ViewTab tab)
{
    switch (tab)
    {
        case ViewTab::Console: return deck.consoleView;
        case ViewTab::Tonewheels: return deck.tonewheelView;
        case ViewTab::KeyClick: return deck.keyClickView;
        case ViewTab::Scanner: return deck.scannerView;
        case ViewTab::Preamp: return deck.preampView;
        case ViewTab::Reverb: return deck.reverbView;
        case ViewTab::Rotary: return deck.rotaryView;
    }
    return deck.consoleView;
}

SoftwareZBuffer3D& zbufferOf (qrv::ui3d::OpenLid3DDeckComponent& deck, ViewTab tab)
{
    switch (tab)
    {
        case ViewTab::Console: return QvConsoleInterior3DViewTestAccess (deck.consoleView).getZBuffer();
        case ViewTab::Tonewheels: return qrv::ui3d::TonewheelGenerator3DViewTestAccess (deck.tonewheelView).zbuffer();
        case ViewTab::KeyClick: return KeyClick3DViewTestAccess (deck.keyClickView).zbuffer();
        case ViewTab::Scanner: return ScannerPreamp3DViewTestAccess (deck.scannerView).zbuffer();
        case ViewTab::Preamp: return qrv::ui3d::TubePreamp3DViewTestAccess (deck.preampView).zbuffer();
        case ViewTab::Reverb: return qrv::ui3d::SpringReverb3DViewTestAccess (deck.reverbView).zbuffer();
        case ViewTab::Rotary: return RotaryCabinet3DViewTestAccess (deck.rotaryView).zbuffer();
    }
    return QvConsoleInterior3DViewTestAccess (deck.consoleView).getZBuffer();
}

juce::Image paintWhole (juce::Component& view)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    view.paintEntireComponent (g, true);
    return image;
}

// The first row where two images of one size differ, or -1.
int firstDifferingRow (const juce::Image& a, const juce::Image& b)
{
    juce::Image left (a), right (b);
    const juce::Image::BitmapData pa (left, juce::Image::BitmapData::readOnly), pb (right, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (pa.getLinePointer (y), pb.getLinePointer (y), (size_t) (a.getWidth() * pa.pixelStride)) != 0)
            return y;
    return -1;
}

// Every view at the deck's size and at two large windows', at rest, running with notes held, and zoomed
// with its tags on: the frame in 2, 3 and 8 bands equals the frame in one, byte for byte. The
// rows where bands meet move with the count and the size, so every view's primitives straddle some.
// The large windows' surfaces are capped below twice the view, so the framework resamples them.
TEST (ZBufferBands, EveryViewDrawsTheSamePictureInAnyNumberOfBands)
{
    PreparedDeckRun run (ViewTab::Console, [] (NewProjectAudioProcessor& p) { p.setRotaryEnabled (true); });
    auto& deck = *run.deck;
    const struct { int width, height; } sizes[] = { { 1180, 381 }, { 1590, 940 }, { 1920, 1080 } };
    enum class Look { AtRest, Running, ZoomedWithTags };

    for (const auto look : { Look::AtRest, Look::Running, Look::ZoomedWithTags })
    {
        if (look == Look::Running)
        {
            run.processor().motor.motorSpeed = 1.0f;
            run.processor().setRotarySpeedIndex (2);
            run.harness.render (4096, { qrvtest::noteOn (0, 1, 60), qrvtest::noteOn (0, 1, 64), qrvtest::noteOn (0, 1, 67) });
        }
        if (look == Look::ZoomedWithTags)
            deck.setGlobalTagsEnabled (true);

        for (const auto tab : kTabs)
        {
            deck.setViewTab (tab);
            for (int i = 0; i < 3; ++i)
                run.tick();
            auto& view = viewOf (deck, tab);
            auto& zbuffer = zbufferOf (deck, tab);
            for (const auto size : sizes)
            {
                view.setSize (size.width, size.height);
                if (look == Look::ZoomedWithTags)
                    qrvtest::MouseDriver (view).wheel (0.4f, view.getLocalBounds().getCentre().toFloat());
                zbuffer.setBands (1);
                const auto single = paintWhole (view);
                for (const int bands : { 2, 3, 8 })
                {
                    zbuffer.setBands (bands);
                    EXPECT_EQ (firstDifferingRow (paintWhole (view), single), -1)
                        << qrv::ui3d::DeckLayout::kTabLabels[(size_t) tab] << " at " << size.width << " x " << size.height
                        << ", look " << (int) look << ", " << bands << " bands";
                }
                zbuffer.setBands (0);
            }
        }
    }
}

// A view lays its backgrounds beside the bands only where that can pay and keeps every pixel: with more
// than one band, in an unscaled paint (a scaled one would cut its pixels at fractions).
TEST (ZBufferBands, BackgroundsGoBesideTheBandsOnlyWhereTheyGainAndStayWhole)
{
    const struct { int bands; float scale; bool beside; } cases[] = {
        { 1, 1.0f, false }, { 2, 1.0f, true }, { 8, 1.0f, true }, { 4, 1.5f, false }, { 4, 2.0f, false },
    };
    SoftwareZBuffer3D zbuffer;
    juce::Image target (juce::Image::ARGB, 64, 64, true, juce::SoftwareImageType());
    for (const auto& c : cases)
    {
        zbuffer.setBands (c.bands);
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (c.scale));
        EXPECT_EQ (zbuffer.laysBackgroundsBeside (g), c.beside) << c.bands << " bands at scale " << c.scale;
    }
}

// A few hundred opaque and translucent quads and glows over the whole viewport.
void submitBusyScene (SoftwareZBuffer3D& zbuffer, juce::Rectangle<float> viewport, int frame)
{
    using Vert = SoftwareZBuffer3D::ScreenVert;
    const int width = (int) viewport.getWidth(), height = (int) viewport.getHeight();
    for (int i = 0; i < 300; ++i)
    {
        const float x = viewport.getX() + (float) ((i * 37 + frame * 5) % width), y = viewport.getY() + (float) ((i * 53) % height);
        const float depth = 1.0f + (float) (i % 7);
        const Vert quad[4] = { { x, y, depth }, { x + 60.0f, y, depth }, { x + 60.0f, y + 40.0f, depth + 0.5f }, { x, y + 40.0f, depth } };
        zbuffer.drawConvexPoly (quad, 4, juce::Colour ((juce::uint32) ((i % 3 == 0 ? 0x70000000u : 0xff000000u) | (unsigned) i * 2654435u)), 0.0f);
        if (i % 10 == 0)
            zbuffer.drawGlow3D (x, y, depth, 30.0f, 20.0f, juce::Colours::yellow, juce::Colour (0x80ff8000), 0.0f);
    }
}

// A frame of that scene, left open.
void submitBusyFrame (SoftwareZBuffer3D& zbuffer, juce::Rectangle<float> viewport, int frame,
                      juce::Colour top = juce::Colour (0xff203040), juce::Colour bottom = juce::Colour (0xff102010))
{
    zbuffer.beginFrame (viewport, top, bottom);
    submitBusyScene (zbuffer, viewport, frame);
}

// That scene, with a circle over it, as the frame's first band submits it.
struct BusyScene final : qrv::ui3d::ZBufferScene3D
{
    BusyScene (SoftwareZBuffer3D& z, juce::Rectangle<float> v) : zbuffer (z), viewport (v) {}

    void submit() noexcept override
    {
        ++submissions;
        if (viewport.isEmpty())
            return;
        submitBusyScene (zbuffer, viewport, 2);
        zbuffer.fillCircleOverFrame (viewport.getX() + 30.0f, viewport.getY() + 20.0f, 12.5f, juce::Colour (0x9030e0ff));
    }

    SoftwareZBuffer3D& zbuffer;
    juce::Rectangle<float> viewport;
    int submissions = 0;
};

// Frames the framework resamples into their view (a surface capped below twice its view, or at one
// internal pixel per view pixel, copied, enlarged or reduced), presented in 2, 3 and 8 bands: the same bytes as in one band, with
// the view's area at fractions of a pixel, over pixels a translucent background lets through, painted
// only in part (the resampler's rows start and end at the clip), and with circles laid over the frame.
TEST (ZBufferBands, ResampledFramesLandOnTheSamePixelsInAnyNumberOfBands)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<float> viewport;
        int scale;
        juce::uint32 top, bottom;
        bool clipped;
    };
    const Case cases[] = {
        { "capped both ways", { 0.0f, 0.0f, 1920.0f, 1080.0f }, 2, 0xff203040, 0xff102010, false },
        { "capped across only, at fractions", { 3.5f, 7.25f, 1500.4f, 300.6f }, 2, 0xff203040, 0xff102010, false },
        { "translucent background", { 12.0f, 20.0f, 1300.0f, 900.0f }, 2, 0x80203040, 0x40102010, false },
        { "clipped inside the frame", { 0.0f, 0.0f, 1590.0f, 940.0f }, 2, 0xff203040, 0xff102010, true },
        { "one internal pixel per view pixel", { 5.5f, 3.0f, 400.0f, 250.0f }, 1, 0xff203040, 0xff102010, false },
        { "enlarged past the cap", { 0.0f, 0.0f, 2600.0f, 1500.0f }, 1, 0xff203040, 0xff102010, false },
        { "reduced from the smallest surface", { 2.0f, 2.0f, 20.0f, 12.0f }, 1, 0xff203040, 0xff102010, false },
    };
    for (const auto& c : cases)
    {
        const auto present = [&c] (int bands) {
            SoftwareZBuffer3D zbuffer;
            zbuffer.setBands (bands);
            zbuffer.prepare ((int) c.viewport.getWidth(), (int) c.viewport.getHeight(), c.scale);
            juce::Image target (juce::Image::ARGB, (int) c.viewport.getRight() + 8, (int) c.viewport.getBottom() + 8, true,
                                juce::SoftwareImageType());
            juce::Graphics g (target);
            g.fillCheckerBoard (target.getBounds().toFloat(), 7.0f, 5.0f, juce::Colour (0xffc04080), juce::Colour (0xff40c0a0));
            if (c.clipped)
                g.reduceClipRegion (c.viewport.toNearestInt().reduced (40, 30));
            submitBusyFrame (zbuffer, c.viewport, 0, juce::Colour (c.top), juce::Colour (c.bottom));
            zbuffer.fillCircleOverFrame (c.viewport.getX() + 30.0f, c.viewport.getY() + 20.0f, 12.5f, juce::Colour (0x9030e0ff));
            zbuffer.fillCircleOverFrame (c.viewport.getCentreX(), c.viewport.getCentreY(), 6.2f, juce::Colour (0xffffe040));
            zbuffer.endAndPresent (g);
            return target;
        };
        const auto single = present (1);
        for (const int bands : { 2, 3, 8 })
            EXPECT_EQ (firstDifferingRow (present (bands), single), -1) << c.name << ", " << bands << " bands";
    }
}

// The resampled frame against the framework's own drawImage of the whole surface into the view, as
// every frame at these sizes was presented before it was drawn in bands: the same bytes, in one band and
// in three, for opaque and translucent surfaces, at fractions of the surface's size either way, under
// a clip inside or around the frame.
TEST (ZBufferBands, ResampledRowsAreTheFrameworksResampledPixels)
{
    struct Case
    {
        int surfaceWidth, surfaceHeight;
        juce::Rectangle<int> area, clip;
        bool translucent;
    };
    const Case cases[] = {
        { 2400, 1400, { 0, 0, 1920, 1080 }, { 0, 0, 1930, 1090 }, false },
        { 2400, 1400, { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 }, false },
        { 2400, 602, { 4, 7, 1501, 301 }, { 0, 0, 1600, 400 }, true },
        { 2400, 1400, { 12, 20, 1300, 900 }, { 50, 60, 700, 500 }, true },
        { 2400, 1400, { 0, 0, 2600, 1500 }, { 0, 0, 2608, 1508 }, false },
        { 32, 32, { 2, 2, 20, 12 }, { 0, 0, 30, 30 }, true },
        { 200, 150, { 5, 3, 200, 150 }, { 0, 0, 220, 160 }, true },
    };
    qrv::ui3d::ResampledFrameImage kept;
    for (const auto& c : cases)
    {
        // Every pixel its own: a larger image than the part drawn, as the z-buffer's surface is.
        juce::Image surface (juce::Image::ARGB, c.surfaceWidth + 7, c.surfaceHeight + 5, true, juce::SoftwareImageType());
        {
            juce::Random random (c.surfaceWidth * 31 + c.area.getWidth());
            juce::Image::BitmapData pixels (surface, juce::Image::BitmapData::readWrite);
            for (int y = 0; y < surface.getHeight(); ++y)
                for (int x = 0; x < surface.getWidth(); ++x)
                {
                    const auto alpha = c.translucent ? (juce::uint8) random.nextInt (256) : (juce::uint8) 255;
                    pixels.setPixelColour (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha (alpha));
                }
        }
        const auto background = [&c] {
            juce::Image image (juce::Image::ARGB, std::max (c.area.getRight(), c.clip.getRight()) + 3,
                               std::max (c.area.getBottom(), c.clip.getBottom()) + 3, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            g.fillCheckerBoard (image.getBounds().toFloat(), 7.0f, 5.0f, juce::Colour (0xffc04080), juce::Colour (0x8040c0a0));
            return image;
        };
        auto framework = background();
        {
            juce::Graphics g (framework);
            g.reduceClipRegion (c.clip);
            g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
            g.drawImage (surface, c.area.getX(), c.area.getY(), c.area.getWidth(), c.area.getHeight(), 0, 0, c.surfaceWidth, c.surfaceHeight, false);
        }
        const auto drawOurs = [&] (qrv::ui3d::ResampledFrameImage& resampled, int bands)
        {
            auto ours = background();
            juce::Graphics g (ours);
            g.reduceClipRegion (c.clip);
            resampled.prepare (c.area, g.getClipBounds());
            const int height = c.area.getHeight();
            for (int band = 0; band < bands; ++band)
                resampled.drawRows (surface, c.surfaceWidth, c.surfaceHeight, band * height / bands, (band + 1) * height / bands);
            resampled.present (g);
            return ours;
        };
        for (const int bands : { 1, 3 })
        {
            qrv::ui3d::ResampledFrameImage resampled;
            EXPECT_EQ (firstDifferingRow (drawOurs (resampled, bands), framework), -1)
                << c.surfaceWidth << " x " << c.surfaceHeight << " into " << c.area.toString() << ", clip " << c.clip.toString() << ", "
                << bands << " bands";
        }
        // Again in the image every case before drew into, laid out anew in its room where it had to grow.
        EXPECT_EQ (firstDifferingRow (drawOurs (kept, 3), framework), -1)
            << c.surfaceWidth << " x " << c.surfaceHeight << " into " << c.area.toString() << ", clip " << c.clip.toString() << ", kept";
    }
}

// A resampled frame's image grows, as a window dragged larger needs, by being laid out anew in the room it
// has, made twice as large as it had to hold: only a larger area than that takes new room.
TEST (ZBufferBands, ResampledImagesGrowInTheRoomTheyHave)
{
    qrv::ui3d::ResampledFrameImage resampled;
    const juce::Rectangle<int> first { 0, 0, 1200, 400 };
    resampled.prepare (first, first);
    const auto* const room = resampled.areaRow (0);
    for (const auto area : { juce::Rectangle<int> { 0, 0, 1400, 560 }, juce::Rectangle<int> { 0, 0, 1300, 600 } })
    {
        resampled.prepare (area, area);
        EXPECT_EQ (resampled.areaRow (0), room) << area.toString();
        EXPECT_EQ (resampled.areaRow (1), room + 1400) << "rows as wide as the widest area, " << area.toString();
    }
    const juce::Rectangle<int> beyond { 0, 0, 1900, 900 };
    resampled.prepare (beyond, beyond);
    EXPECT_NE (resampled.areaRow (0), room);
}

// A resampled frame's rows, as each band draws them on its worker: no heap call and no lock, with the
// whole view or a clip inside it (whose right column the framework covers in part).
TEST (ZBufferBands, ResampledRowsTakeNoHeapCall)
{
    if (! qrvtest::RealtimeGuard::countsHeapCalls())
        GTEST_SKIP() << "the sanitizer keeps the heap to itself";
    juce::Image surface (juce::Image::ARGB, 2400, 1400, true, juce::SoftwareImageType());
    surface.clear (surface.getBounds(), juce::Colour (0xff336699));
    const struct
    {
        juce::Rectangle<int> area, clip;
    } cases[] = { { { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 } }, { { 12, 20, 1300, 900 }, { 50, 60, 700, 500 } } };
    for (const auto& c : cases)
    {
        qrv::ui3d::ResampledFrameImage resampled;
        resampled.prepare (c.area, c.clip);
        resampled.drawRows (surface, 2400, 1400, 0, c.area.getHeight());
        const qrvtest::RealtimeGuard guard;
        resampled.drawRows (surface, 2400, 1400, 0, c.area.getHeight() / 3);
        resampled.drawRows (surface, 2400, 1400, c.area.getHeight() / 3, c.area.getHeight());
        EXPECT_EQ (guard.heapCalls(), 0) << c.clip.toString();
        EXPECT_EQ (guard.locks(), 0) << c.clip.toString();
    }
}

// Translucent slivers and small glows a fraction of a row tall, at every fraction of a row down the
// frame, so that some end just above each band's first row and some begin just within its last: a band
// passes a translucent primitive by its rows alone, and none of these may be passed by a band it
// reaches. The same bytes in any number of bands as in one.
TEST (ZBufferBands, TranslucentSliversAtTheBandEdgesAreDrawnByTheBandsTheyReach)
{
    using Vert = SoftwareZBuffer3D::ScreenVert;
    const juce::Rectangle<float> viewport { 0.0f, 0.0f, 160.0f, 120.0f };
    const auto present = [&] (int bands) {
        SoftwareZBuffer3D zbuffer;
        zbuffer.setBands (bands);
        zbuffer.beginFrame (viewport, juce::Colour (0xff203040), juce::Colour (0xff102010));
        for (int i = 0; i < 480; ++i)
        {
            const float y = 0.25f * (float) i + 0.07f * (float) (i % 5), height = 0.1f + 0.13f * (float) (i % 6);
            const float x = (float) ((i * 29) % 140);
            const Vert sliver[4] = { { x, y, 2.0f }, { x + 18.0f, y, 2.0f }, { x + 18.0f, y + height, 2.0f }, { x, y + height, 2.0f } };
            zbuffer.drawConvexPoly (sliver, 4, juce::Colour ((juce::uint32) (0x90000000u | (unsigned) i * 2654435u)), 0.0f);
            if (i % 4 == 0)
                zbuffer.drawGlow3D (x + 9.0f, y, 2.0f, 3.0f, 0.3f + 0.1f * (float) (i % 3), juce::Colours::white, juce::Colour (0x80ff8000), 0.0f);
        }
        juce::Image target (juce::Image::ARGB, 160, 120, true, juce::SoftwareImageType());
        juce::Graphics g (target);
        zbuffer.endAndPresent (g);
        return target;
    };
    const auto expected = present (1);
    for (const int bands : { 2, 3, 5, 8 })
        EXPECT_EQ (firstDifferingRow (present (bands), expected), -1) << bands << " bands";
}

// A frame whose work lies in its top rows: after a few frames its bands are cut by their time, the
// first band short and the others long, and the picture is still the one band's, byte for byte.
TEST (ZBufferBands, BandsCutByTheirTimeDrawTheSamePicture)
{
    using Vert = SoftwareZBuffer3D::ScreenVert;
    const juce::Rectangle<float> viewport { 0.0f, 0.0f, 600.0f, 400.0f };
    const auto frame = [&] (SoftwareZBuffer3D& zbuffer) {
        zbuffer.beginFrame (viewport, juce::Colour (0xff203040), juce::Colour (0xff102010));
        for (int i = 0; i < 3000; ++i)
        {
            const float x = (float) ((i * 37) % 560), y = (float) ((i * 13) % 40), depth = 1.0f + (float) (i % 5);
            const Vert quad[4] = { { x, y, depth }, { x + 40.0f, y, depth }, { x + 40.0f, y + 30.0f, depth }, { x, y + 30.0f, depth } };
            zbuffer.drawConvexPoly (quad, 4, juce::Colour ((juce::uint32) (0x60000000u | (unsigned) i * 2654435u)), 0.0f);
        }
        const Vert floor[4] = { { 0.0f, 200.0f, 9.0f }, { 600.0f, 200.0f, 9.0f }, { 600.0f, 400.0f, 9.0f }, { 0.0f, 400.0f, 9.0f } };
        zbuffer.drawConvexPoly (floor, 4, juce::Colour (0xff806040), 0.0f);
    };
    const auto present = [&] (SoftwareZBuffer3D& zbuffer) {
        juce::Image target (juce::Image::ARGB, 600, 400, true, juce::SoftwareImageType());
        juce::Graphics g (target);
        frame (zbuffer);
        zbuffer.endAndPresent (g);
        return target;
    };

    SoftwareZBuffer3D single, banded;
    single.setBands (1);
    banded.setBands (3);
    single.prepare (600, 400, 2);
    banded.prepare (600, 400, 2);
    const auto expected = present (single);
    using Access = qrv::ui3d::SoftwareZBuffer3DTestAccess;
    const auto firstBandIsShort = [&] { return Access::firstRowOfBand (banded, 1) < Access::firstRowOfBand (banded, 3) / 6; };
    // The cut follows each frame's band times and start delays: on a loaded machine a worker woken late
    // shifts the next frame's cut, so a few more frames are allowed for it to settle.
    for (int i = 0; i < 8 || (i < 40 && ! firstBandIsShort()); ++i)
        EXPECT_EQ (firstDifferingRow (present (banded), expected), -1) << "frame " << i;
    const int surfaceRows = Access::firstRowOfBand (banded, 3);
    EXPECT_LT (Access::firstRowOfBand (banded, 1), surfaceRows / 6) << "the busy rows make a band of their own";
    EXPECT_EQ (firstDifferingRow (present (banded), expected), -1);
}

// Where the bands may write into the paint's own pixels: only where the framework's copy of a finished
// frame is a plain blend of each pixel of a rectangle list.
TEST (ZBufferBands, FramesGoStraightIntoThePaintOnlyWhereItsCopyIsAPlainBlend)
{
    struct Case
    {
        const char* name;
        juce::Image::PixelFormat format;
        std::function<void (juce::Graphics&)> setUp;
        bool opens;
    };
    const Case cases[] = {
        { "clipped to rectangles", juce::Image::ARGB, [] (juce::Graphics& g) { g.excludeClipRegion ({ 30, 30, 20, 20 }); }, true },
        { "moved, into pixels without alpha", juce::Image::RGB, [] (juce::Graphics& g) { g.setOrigin ({ 7, -3 }); }, true },
        { "clipped to a path", juce::Image::ARGB,
          [] (juce::Graphics& g) {
              juce::Path rounded;
              rounded.addRoundedRectangle (0.0f, 0.0f, 100.0f, 80.0f, 9.0f);
              g.reduceClipRegion (rounded);
          },
          false },
        { "scaled", juce::Image::ARGB, [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (1.5f)); }, false },
        { "into a single channel", juce::Image::SingleChannel, [] (juce::Graphics&) {}, false },
    };
    for (const auto& c : cases)
    {
        juce::Image image (c.format, 100, 80, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        c.setUp (g);
        qrv::ui3d::FrameTarget target;
        EXPECT_EQ (target.open (g, { 10, 10, 60, 40 }), c.opens) << c.name;
        target.close();
    }
}

// Frames written by their bands into the paint's pixels against the same frames copied in by the
// framework (a clip of the same rectangles given as a path makes the z-buffer hand its frame over through
// drawImage): the same bytes, for frames averaged and resampled, over opaque and translucent
// backgrounds, into pixels with and without alpha, moved, and under a clip with a hole.
TEST (ZBufferBands, FramesWrittenIntoThePaintAreTheFrameworksCopy)
{
    struct Case
    {
        juce::Rectangle<float> viewport;
        juce::uint32 top, bottom;
    };
    const Case cases[] = {
        { { 3.0f, 5.0f, 301.0f, 200.0f }, 0xff203040, 0xff102010 },      // averaged, opaque
        { { 3.5f, 5.0f, 300.0f, 199.5f }, 0x80203040, 0x40102010 },      // averaged, translucent
        { { 0.0f, 4.0f, 1500.0f, 900.0f }, 0xff203040, 0xff102010 },     // resampled, opaque
        { { 6.0f, 0.0f, 1400.0f, 760.0f }, 0x80203040, 0xc0102010 },     // resampled, translucent
    };
    const juce::Point<int> origins[] = { { 0, 0 }, { 11, -7 } };
    for (const auto& c : cases)
        for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
            for (const auto origin : origins)
            {
                juce::RectangleList<int> clip (c.viewport.toNearestInt().expanded (4));
                clip.subtract (c.viewport.toNearestInt().reduced (60, 40).withWidth (90));
                const auto present = [&] (bool asPath, int bands) {
                    juce::Image target (format, (int) c.viewport.getRight() + 24, (int) c.viewport.getBottom() + 16, true,
                                        juce::SoftwareImageType());
                    juce::Graphics g (target);
                    g.fillCheckerBoard (target.getBounds().toFloat(), 7.0f, 5.0f, juce::Colour (0xffc04080), juce::Colour (0x8040c0a0));
                    g.setOrigin (origin);
                    if (asPath)
                        g.reduceClipRegion (clip.toPath());
                    else
                        g.reduceClipRegion (clip);
                    SoftwareZBuffer3D zbuffer;
                    zbuffer.setBands (bands);
                    zbuffer.prepare ((int) c.viewport.getWidth(), (int) c.viewport.getHeight(), 2);
                    submitBusyFrame (zbuffer, c.viewport, 1, juce::Colour (c.top), juce::Colour (c.bottom));
                    zbuffer.fillCircleOverFrame (c.viewport.getX() + 30.0f, c.viewport.getY() + 20.0f, 12.5f, juce::Colour (0x9030e0ff));
                    zbuffer.endAndPresent (g);
                    return target;
                };
                const auto framework = present (true, 1);
                for (const int bands : { 1, 3 })
                    EXPECT_EQ (firstDifferingRow (present (false, bands), framework), -1)
                        << c.viewport.toString() << ", format " << (int) format << ", origin " << origin.toString() << ", " << bands << " bands";
            }
}

// A frame started, the paint then drawing all around it under the wider clip it restored, and the frame
// finished: the same bytes as the frame ended at once and the same drawing after it. The frame keeps the
// clip it started with although the paint let it go (a clip read after the paint freed it shows under
// AddressSanitizer), on each way a frame reaches the paint: written into its pixels, through an image
// (a clip given as a path), and resampled; and so does a frame whose scene its first band submits
// while the paint draws around it.
TEST (ZBufferBands, AFrameStartedWhileThePaintDrawsAroundItIsTheFrameEndedAtOnce)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<float> viewport;
        bool clipAsPath;
    };
    const Case cases[] = {
        { "into the paint", { 12.0f, 9.5f, 300.0f, 181.0f }, false },
        { "through an image", { 12.0f, 9.5f, 300.0f, 181.0f }, true },
        { "resampled", { 4.0f, 6.0f, 1400.0f, 760.0f }, false },
    };
    enum class End
    {
        atOnce,
        split,
        sceneOnTheBands,
    };
    for (const auto& c : cases)
    {
        const auto framePixels = c.viewport.toNearestInt();
        const auto paint = [&] (End end, int bands) {
            juce::Image target (juce::Image::ARGB, framePixels.getRight() + 20, framePixels.getBottom() + 14, true, juce::SoftwareImageType());
            juce::Graphics g (target);
            g.fillCheckerBoard (target.getBounds().toFloat(), 7.0f, 5.0f, juce::Colour (0xffc04080), juce::Colour (0x8040c0a0));
            const auto clipToFrame = [&] {
                if (c.clipAsPath)
                    g.reduceClipRegion (juce::RectangleList<int> (framePixels).toPath());
                else
                    g.reduceClipRegion (framePixels);
            };
            const auto drawAround = [&] {
                juce::Graphics::ScopedSaveState saved (g);
                g.excludeClipRegion (framePixels);
                g.fillAll (juce::Colour (0x6020ff40));
                g.setColour (juce::Colours::white);
                g.drawEllipse (target.getBounds().toFloat().reduced (3.5f), 5.0f);
            };
            SoftwareZBuffer3D zbuffer;
            zbuffer.setBands (bands);
            zbuffer.prepare ((int) c.viewport.getWidth(), (int) c.viewport.getHeight(), 2);
            BusyScene scene (zbuffer, c.viewport);
            const juce::Colour top (0xff203040), bottom (0x80102010);
            if (end == End::sceneOnTheBands)
            {
                {
                    juce::Graphics::ScopedSaveState saved (g);
                    clipToFrame();
                    zbuffer.startFrame (g, c.viewport, top, bottom, scene);
                }
                drawAround();
                juce::Graphics::ScopedSaveState saved (g);
                clipToFrame();
                zbuffer.finishAndPresent (g);
                EXPECT_EQ (scene.submissions, 1);
                return target;
            }
            zbuffer.beginFrame (c.viewport, top, bottom);
            scene.submit();
            if (end == End::split)
            {
                {
                    juce::Graphics::ScopedSaveState saved (g);
                    clipToFrame();
                    zbuffer.startFrame (g);
                }
                drawAround();
                juce::Graphics::ScopedSaveState saved (g);
                clipToFrame();
                zbuffer.finishAndPresent (g);
            }
            else
            {
                {
                    juce::Graphics::ScopedSaveState saved (g);
                    clipToFrame();
                    zbuffer.endAndPresent (g);
                }
                drawAround();
            }
            return target;
        };
        const auto expected = paint (End::atOnce, 1);
        for (const int bands : { 1, 2, 4 })
        {
            EXPECT_EQ (firstDifferingRow (paint (End::split, bands), expected), -1) << c.name << ", " << bands << " bands";
            EXPECT_EQ (firstDifferingRow (paint (End::sceneOnTheBands, bands), expected), -1)
                << c.name << ", " << bands << " bands, the scene submitted by the first";
        }
    }

    // A frame with nothing to draw still has its scene submitted, once: a view keeps what it records
    // beside its drawing (its hit shapes, its labels) in step with its picture.
    SoftwareZBuffer3D zbuffer;
    zbuffer.setBands (4);
    juce::Image target (juce::Image::ARGB, 40, 30, true, juce::SoftwareImageType());
    juce::Graphics g (target);
    BusyScene scene (zbuffer, {});
    zbuffer.startFrame (g, {}, juce::Colours::black, juce::Colours::black, scene);
    zbuffer.finishAndPresent (g);
    EXPECT_EQ (scene.submissions, 1);
    EXPECT_EQ (target.getPixelAt (20, 15), juce::Colour (0x00000000));
}

// A frame begun in bands and never presented (begun again, the view resized, its z-buffer gone) keeps no
// band waiting for the rest of its submission, and the next frame is the one a fresh z-buffer draws.
TEST (ZBufferBands, AFrameBegunAndNeverPresentedHoldsNothingUp)
{
    const juce::Rectangle<float> viewport { 0.0f, 0.0f, 320.0f, 200.0f };
    const auto present = [&] (SoftwareZBuffer3D& zbuffer) {
        submitBusyFrame (zbuffer, viewport, 7);
        juce::Image target (juce::Image::ARGB, 320, 200, true, juce::SoftwareImageType());
        juce::Graphics g (target);
        zbuffer.endAndPresent (g);
        return target;
    };
    SoftwareZBuffer3D single;
    single.setBands (1);
    const auto expected = present (single);

    const std::function<void (SoftwareZBuffer3D&)> leftBehind[] = {
        [] (SoftwareZBuffer3D&) {},
        [] (SoftwareZBuffer3D& zbuffer) { zbuffer.prepare (320, 200, 2); },
        [] (SoftwareZBuffer3D& zbuffer) { zbuffer.beginFrame ({ 0.0f, 0.0f, 500.0f, 90.0f }, juce::Colours::red, juce::Colours::blue); },
    };
    for (size_t i = 0; i < std::size (leftBehind); ++i)
    {
        SoftwareZBuffer3D zbuffer;
        zbuffer.setBands (4);
        submitBusyFrame (zbuffer, viewport, 3, juce::Colour (0xff405060), juce::Colour (0xff000000));
        leftBehind[i] (zbuffer);
        EXPECT_EQ (firstDifferingRow (present (zbuffer), expected), -1) << "case " << i;
    }
    for (int i = 0; i < 20; ++i)
    {
        SoftwareZBuffer3D gone;
        gone.setBands (4);
        submitBusyFrame (gone, viewport, i);
    }
}

int threadsOfThisProcess()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}

// A view, then the whole editor with the lid open, painted and destroyed while another thread's frames
// keep the workers drawing; then the last z-buffer goes and takes the workers with it. Under
// ThreadSanitizer this reports whatever the frame's threads share unguarded.
TEST (ZBufferBands, ViewsAndTheEditorGoWhileAnotherFrameHasTheWorkers)
{
    const int threadsBefore = threadsOfThisProcess();
    auto busy = std::make_unique<SoftwareZBuffer3D>();
    busy->setBands (8);
    std::atomic<bool> stop { false };
    std::atomic<int> busyFrames { 0 };
    // Rasterised without presenting: the framework's drawing belongs to the message thread.
    std::thread painter ([&] {
        while (! stop.load())
        {
            submitBusyFrame (*busy, { 0.0f, 0.0f, 600.0f, 300.0f }, busyFrames.fetch_add (1));
            qrv::ui3d::SoftwareZBuffer3DTestAccess::renderWithoutPresenting (*busy);
        }
    });
    while (busyFrames.load() < 3)
        std::this_thread::yield();

    {
        auto view = std::make_unique<qrv::ui3d::RotaryCabinet3DView>();
        RotaryCabinet3DViewTestAccess (*view).zbuffer().setBands (8);
        view->setSize (1180, 381);
        for (int i = 0; i < 3; ++i)
            paintWhole (*view);
        view.reset();
    }
    {
        qrvtest::EditorFixture f;
        f.setSize (1200, 900);
        f.editor->openLidButton.setToggleState (true, juce::dontSendNotification);
        f.editor->updateDrawerVisibility();
        for (const auto tab : kTabs)
        {
            f.editor->openLidDeck->setViewTab (tab);
            f.tick();
            f.paint();
        }
    }
    EXPECT_GT (busyFrames.load(), 3) << "the other frames ran meanwhile";
    stop = true;
    painter.join();
    busy.reset();

    // Once no z-buffer is left, neither is a worker: threads end with the last one, within a second.
    for (int wait = 0; wait < 100 && threadsOfThisProcess() > threadsBefore; ++wait)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    EXPECT_LE (threadsOfThisProcess(), threadsBefore);

    // And a z-buffer made afterwards draws its bands on workers of its own.
    SoftwareZBuffer3D again;
    again.setBands (4);
    juce::Image target (juce::Image::ARGB, 200, 100, true, juce::SoftwareImageType());
    juce::Graphics g (target);
    submitBusyFrame (again, { 0.0f, 0.0f, 200.0f, 100.0f }, 0);
    again.endAndPresent (g);
    EXPECT_TRUE (target.getPixelAt (100, 50).isOpaque());
}

// The audio thread renders under the realtime guard while this thread ticks the open deck and paints
// it in eight bands: no heap call and no lock reach the audio thread, and the workers never run on it.
TEST (ZBufferBands, TheAudioThreadStaysRealtimeWhileTheDeckPaintsInBands)
{
    PreparedDeckRun run (ViewTab::Rotary, [] (NewProjectAudioProcessor& p) { p.setRotaryEnabled (true); });
    auto& processor = run.processor();
    const int block = run.harness.blockSize();
    for (const auto tab : kTabs)
        zbufferOf (*run.deck, tab).setBands (8);

    std::atomic<bool> audioDone { false };
    int heapCalls = 0, locks = 0;
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        const qrvtest::RealtimeGuard guard;
        for (int i = 0; i < 400; ++i)
        {
            midi.clear();
            if (i % 50 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (i / 50) % 24, (juce::uint8) 100), 0);
            buffer.clear();
            processor.processBlock (buffer, midi);
        }
        heapCalls = guard.heapCalls();
        locks = guard.locks();
        audioDone = true;
    });

    juce::Image image (juce::Image::ARGB, run.deck->getWidth(), run.deck->getHeight(), true, juce::SoftwareImageType());
    int frames = 0;
    while (! audioDone.load())
    {
        run.deck->setViewTab (kTabs[(size_t) (frames / 4) % kTabs.size()]);
        run.tick();
        juce::Graphics g (image);
        run.deck->paintEntireComponent (g, true);
        ++frames;
    }
    audio.join();

    EXPECT_GT (frames, 0);
    EXPECT_EQ (heapCalls, 0);
    EXPECT_EQ (locks, 0);
}
} // namespace
