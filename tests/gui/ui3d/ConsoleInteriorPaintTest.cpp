/*
 * Renders the console view into images and checks what can be seen or counted there: colours in
 * chosen areas, tag records, z-buffer totals, and phases that must stay finite and bounded. A test
 * ticks a state into the view, renders it and reads pixels, often twice with one field changed so
 * that the rest of the scene cancels out. World points become pixel areas through the view's own
 * projection, so the areas follow the camera. The view keeps smoothed levels and phases between
 * ticks, which is why some tests tick many times before they look.
 */
#include "ConsoleInteriorFixture.h"

#include "support/RealtimeGuard.h"

#include <cmath>
#include <cstdlib>
#include <limits>

using namespace qrvtest;

namespace
{
// QRV_DUMP_CONSOLE_VIEW=dir writes the renders of these tests there, to look at them.
void dumpIfAsked (const juce::Image& image, const char* name)
{
    if (const char* dir = std::getenv ("QRV_DUMP_CONSOLE_VIEW"))
    {
        juce::File file (juce::File (dir).getChildFile (name));
        // A juce::FileOutputStream on an existing file goes on writing at its end, so without the
        // delete a second run would append a new PNG to the old one.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

// Pixels that read as cyan: blue and green well above red.
bool isCyan (juce::Colour c)
{
    // The uint8 channels are widened to int before the margin is added, so nothing wraps. With red
    // at 185 or more the blue test would need over 255, so pale colours and white fail.
    return c.getBlue() > c.getRed() + 70 && c.getGreen() > c.getRed() + 50;
}

// The duller cyan of shaded surfaces lit by the vibrato.
bool isTeal (juce::Colour c)
{
    // Both margins are 30 here, so whatever passes isCyan passes this as well.
    return c.getBlue() > c.getRed() + 30 && c.getGreen() > c.getRed() + 30;
}

// Pixels that read as the orange of a glowing connector.
bool isOrange (juce::Colour c)
{
    return c.getRed() > 150 && c.getRed() > c.getGreen() + 30 && c.getGreen() > c.getBlue() + 30;
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, bool (*test) (juce::Colour))
{
    int n = 0;
    // Clipping keeps pixels outside the image out of the count; an area wholly outside gives 0.
    const auto clipped = area.getIntersection (image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;
    return n;
}

// The screen area around a world point at the default camera.
juce::Rectangle<int> areaAround (ConsoleView& view, ConsoleAccess::Vec3 world, int radius)
{
    const ConsoleAccess inside (view);
    // The basis is set up before projecting because this can run before the first paint. Radius 5
    // gives a square of 11 by 11 pixels around the point, and radius 0 the single pixel itself.
    inside.setupCameraBasis();
    float depth = 0.0f;
    const auto p = inside.project (world, depth).toInt();
    return { p.x - radius, p.y - radius, 2 * radius + 1, 2 * radius + 1 };
}
} // namespace

TEST_F (ConsoleInteriorTest, PaintsTheWholeInstrument)
{
    auto s = quietState();
    s.vibratoOn = true;
    s.vibratoModeIndex = 5;
    s.outputMeter = 0.8f;
    s.activeKeyCount = 3;
    s.wheelActivity[84] = 1.0f;
    s.reverbEnabled = true;
    s.reverbMix = 0.4f;
    s.rotaryEnabled = true;
    s.hornSpeedHz = 6.7f;
    s.preampDrive = 0.5f;
    s.swellPosition = 0.7f;
    // Twenty ticks are a third of a second, in which the smoothed levels can rise towards the
    // values set above.
    for (int i = 0; i < 20; ++i)
        tick (s);
    view.setTagsEnabled (true);
    const auto image = render (view);
    dumpIfAsked (image, "console_1180x381.png");
    EXPECT_TRUE (hasColourIn (image, image.getBounds(), juce::Colour (0xFF4D3720), 0));
}

TEST_F (ConsoleInteriorTest, PaintsBackgroundWalnutAndOutlineAtEverySize)
{
    for (const auto size : { juce::Point<int> (1180, 381), { 1180, 641 }, { 1148, 309 } })
    {
        view.setBounds (0, 0, size.x, size.y);
        tick (quietState());
        const auto image = render (view);
        const auto bounds = image.getBounds();
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xFF4D3720)) << size.x;
        EXPECT_EQ (image.getPixelAt (size.x - 1, size.y / 2), juce::Colour (0xFF4D3720)) << size.x;
        // A pixel the view leaves alone keeps kTestBackground, so a count of 0 shows that the
        // paint covers its whole area.
        EXPECT_EQ (countPixelsNear (image, bounds, kTestBackground, 0), 0) << "opaque: every pixel painted";
        EXPECT_GT (countPixelsNear (image, bounds, juce::Colour (0xFF0B0806), 2), 100) << "the dark ground behind the cabinet";
        EXPECT_GT (countPixelsNear (image, bounds, juce::Colour (0xFF472916), 18), 2000) << "walnut";
    }
}

TEST_F (ConsoleInteriorTest, TinyViewsKeepTheirBackgroundAndOutline)
{
    view.setBounds (0, 0, 19, 100);
    auto image = render (view);
    EXPECT_EQ (countPixelsNear (image, image.getBounds(), kTestBackground, 0), 19 * 100) << "under 20 px nothing is drawn";

    view.setBounds (0, 0, 40, 40);
    inside.viewportRect() = { 0.0f, 0.0f, 16.0f, 16.0f };  // as a viewport too small for a frame would be
    // No frame leaves a negative tag count, so finding -1 again after the paint shows that the
    // scene was skipped.
    int tagsBefore = -1;
    inside.tagCount() = tagsBefore;
    image = render (view);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xFF4D3720));
    EXPECT_EQ (image.getPixelAt (20, 20), juce::Colour (0xFF0B0806));
    EXPECT_EQ (inside.tagCount(), tagsBefore) << "no 3D frame ran";
}

TEST_F (ConsoleInteriorTest, ASoundingWheelGlowsCyanOnScreen)
{
    auto s = quietState();
    s.vibratoOn = false;
    tick (s);
    // This is where the glow of wheel 85 is pushed, in front of the wheel itself. The area holds
    // 121 pixels. The vibrato is off so that its cyan can't reach the quiet count.
    const auto area = areaAround (view, { -1.74655f, 0.54f, 0.15f }, 5);
    const int quiet = countPixels (render (view), area, isCyan);
    s.wheelActivity[84] = 1.0f;
    tick (s);
    const int sounding = countPixels (render (view), area, isCyan);
    EXPECT_EQ (quiet, 0);
    EXPECT_GT (sounding, 20);
}

TEST_F (ConsoleInteriorTest, TheVibratoShowsCyanInTheLineBox)
{
    auto s = quietState();
    s.vibratoOn = false;
    s.vibratoModeIndex = 5;
    s.outputMeter = 1.0f;
    // The meter is brought up before the first count, while the vibrato is still off. The later
    // difference then comes from the switch and not from a rising level.
    for (int i = 0; i < 20; ++i)
        tick (s);
    inside.setupCameraBasis();
    float depth = 0.0f;
    // Opposite corners of the line box: x from -2.92 to -1.02 and y from 1.39 down to 1.11. World
    // y points up and pixel rows run down, so the larger y gives the top edge.
    const auto topLeft = inside.project ({ -2.92f, 1.39f, -0.27f }, depth).toInt();
    const auto bottomRight = inside.project ({ -1.02f, 1.11f, -0.27f }, depth).toInt();
    const auto lineBox = juce::Rectangle<int>::leftTopRightBottom (topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    const int off = countPixels (render (view), lineBox, isTeal);
    s.vibratoOn = true;
    tick (s);
    const int on = countPixels (render (view), lineBox, isTeal);
    EXPECT_GT (on, off + 40);
}

TEST_F (ConsoleInteriorTest, TheCabinetSocketGlowsOrangeWhileTheCabinetIsOn)
{
    auto s = quietState();
    s.rotaryEnabled = false;
    tick (s);
    const auto area = areaAround (view, { 1.95f, -1.26f, 0.888f }, 14);
    const int off = countPixels (render (view), area, isOrange);
    s.rotaryEnabled = true;
    tick (s);
    const int on = countPixels (render (view), area, isOrange);
    EXPECT_GT (on, off + 40);
}

TEST_F (ConsoleInteriorTest, TagsShowOnlyWhileSwitchedOnAtTheirAnchors)
{
    tick (quietState());
    const auto withoutTags = render (view);
    EXPECT_EQ (inside.tagCount(), 0);

    view.setTagsEnabled (true);
    const auto withTags = render (view);
    // Label 10 is absent because it takes the place of 9 only in RC-3 mode. The size is asserted
    // first so that the loop can't index past this list.
    const std::vector<int> expectedOrder { 0, 1, 12, 5, 2, 3, 4, 6, 7, 8, 9, 11 };
    ASSERT_EQ (inside.tagCount(), (int) expectedOrder.size());
    for (int i = 0; i < inside.tagCount(); ++i)
        EXPECT_EQ (inside.tags()[(size_t) i].labelId, expectedOrder[(size_t) i]) << "in builder order";

    // The reverb's pill sits on its anchor and carries its label in the tag's colour.
    const auto& reverb = inside.tags()[9];
    ASSERT_EQ (reverb.labelId, 8);
    const auto anchor = areaAround (view, { 3.06f, -0.58f, 0.42f }, 0).getPosition();
    // The projected anchor was cut to whole pixels, which can move it by almost one pixel from the
    // tag's float position.
    EXPECT_NEAR (reverb.x, (float) anchor.x, 1.0f);
    EXPECT_NEAR (reverb.y, (float) anchor.y, 1.0f);
    const auto pill = juce::Rectangle<int> (anchor.x - 55, anchor.y - 6, 110, 12);
    // The paint without tags supplies the baseline, so scene pixels that already come near the
    // label colour are not taken for text.
    EXPECT_GT (countPixelsNear (withTags, pill, juce::Colour (0xFF9BEEFF), 50), 40 + countPixelsNear (withoutTags, pill, juce::Colour (0xFF9BEEFF), 50));
    // The top two rows of the pill lie above its text and show the fill alone.
    EXPECT_LT (averageColour (withTags, pill.withHeight (2)).getRed(), 45) << "the pill's dark fill";
}

TEST_F (ConsoleInteriorTest, LaterTagsDrawOverEarlierOnesAndOnlyTwentyFourCount)
{
    inside.tagCount() = 30;  // more than the list holds: only its 24 records are read
    for (auto& tag : inside.tags())
        tag = { 100.0f, 100.0f, 0, juce::Colour (0xFFFF0000) };
    // All records share one position, so the green text of record 23 stays visible only if it is
    // drawn after the red ones. Record 22 also shows that an unknown label doesn't end the loop
    // before the last record.
    inside.tags()[23].colour = juce::Colour (0xFF00FF00);
    inside.tags()[22].labelId = 40;  // unknown labels are skipped
    juce::Image image (juce::Image::ARGB, 300, 200, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        inside.renderActiveTags (g);
    }
    EXPECT_TRUE (hasColourIn (image, { 0, 90, 300, 20 }, juce::Colour (0xFF00FF00), 40)) << "the last tag's text is on top";
}

TEST_F (ConsoleInteriorTest, SceneStaysWellInsideTheZBufferBudgets)
{
    auto s = quietState();
    s.vibratoOn = true;
    s.rotaryEnabled = true;
    s.reverbEnabled = true;
    s.outputMeter = 1.0f;
    s.activeKeyCount = 6;
    s.wheelActivity.fill (1.0f);
    for (const float zoom : { 1.0f, 2.65f })
    {
        // Goal and current zoom are set together so that the one frame painted here is already at
        // the wanted zoom instead of on its way there.
        inside.cameraZoomGoal() = zoom;
        inside.cameraZoom() = zoom;
        tick (s);
        render (view);
        auto& z = inside.getZBuffer();
        EXPECT_LT (z.getOpaqueTriCount(), qrv::ui3d::SoftwareZBuffer3D::kOpaqueTriBudget / 2) << zoom;
        EXPECT_LT (z.getTransPrimCount(), qrv::ui3d::SoftwareZBuffer3D::kTransPrimBudget / 4) << zoom;
    }
}

TEST_F (ConsoleInteriorTest, BadValuesInEveryFieldGiveANormalFrame)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The same view lives through all five values. A NaN that stuck in a smoothed level or phase
    // would therefore spoil the later rounds too.
    for (const float bad : { nan, inf, -inf, 1e30f, -1e30f })
    {
        auto s = quietState();
        s.shaftPhase = (double) bad;
        s.wheelRotationPhase.fill (bad);
        s.wheelActivity.fill (bad);
        s.scannerPhase = bad;
        s.preampDrive = bad;
        s.swellPosition = bad;
        s.outputMeter = bad;
        s.percussionBusLevel = bad;
        s.keyClickFlashLevel = bad;
        s.reverbEnabled = true;
        s.reverbMix = bad;
        s.rotaryEnabled = true;
        s.hornSpeedHz = bad;
        s.motorSpeed = bad;
        s.motorStartContact = bad;
        s.activeKeyCount = std::numeric_limits<std::int32_t>::max();
        s.capacitorEra = std::numeric_limits<std::int32_t>::min();
        s.voicingPresetIndex = 99;
        s.vibratoModeIndex = -4;
        // Several ticks matter because smoothed levels and phases build on their own last value: a
        // bad input has to be kept out on each pass.
        for (int i = 0; i < 3; ++i)
            tick (s);
        for (const float v : { inside.smoothedOutputMeter(), inside.smoothedPercussionLevel(), inside.outputPulsePhase(), inside.percussionPulsePhase(),
                               inside.hornRotorAngle(), inside.springExcitation(), inside.springWavePhase() })
            EXPECT_TRUE (std::isfinite (v)) << bad;
        const auto& c = inside.currentState();
        EXPECT_TRUE (std::isfinite (c.shaftPhase) && c.shaftPhase >= 0.0 && c.shaftPhase < juce::MathConstants<double>::twoPi) << bad;
        EXPECT_TRUE (std::isfinite (c.wheelRotationPhase[0]) && std::isfinite (c.hornSpeedHz) && std::isfinite (c.scannerPhase)) << bad;
        const auto image = render (view);
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xFF4D3720)) << bad;
        EXPECT_GT (countPixelsNear (image, image.getBounds(), juce::Colour (0xFF472916), 18), 2000) << bad;
    }
}

TEST_F (ConsoleInteriorTest, TenHoursOfTicksKeepEveryPhaseBounded)
{
    // The deck's shaft at 4 % of synchronous speed, integrated and wrapped as the deck does.
    constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
    constexpr double dt = 1.0 / 60.0;
    double deckShaft = 0.0;
    auto s = quietState();
    s.rotaryEnabled = true;
    s.hornSpeedHz = 6.7f;
    s.reverbEnabled = true;
    s.outputMeter = 0.5f;
    const int ticks = 10 * 3600 * 60;
    for (int i = 0; i < ticks; ++i)
    {
        // One tick adds about 0.084 rad, or 0.8 turns a second. The 2,160,000 ticks make some
        // 28,800 turns.
        deckShaft = std::fmod (deckShaft + kTwoPi * 20.0 * 0.04 * dt, kTwoPi);
        s.shaftPhase = deckShaft;
        clock.advance (1000.0 * dt);
        view.setState (s);
        const float angles[] = { inside.hornRotorAngle(), inside.outputPulsePhase(), inside.percussionPulsePhase() };
        // Written as a negated range so that NaN, which fails every comparison, is reported as
        // well.
        for (const float a : angles)
            if (! (a >= 0.0f && a < juce::MathConstants<float>::twoPi))
                FAIL() << "phase " << a << " left [0, 2 pi) at tick " << i;
        // The spring wave has a longer range than the other phases, four turns or about 25.13 rad.
        if (! (inside.springWavePhase() >= 0.0f && inside.springWavePhase() < 4.0f * juce::MathConstants<float>::twoPi))
            FAIL() << "spring wave " << inside.springWavePhase() << " at tick " << i;
    }
    const auto pushes = paintAndRecord();
    const auto flywheels = pushes.matching ([] (auto& p) { return p.kind == ScenePush::Kind::DiskX && p.size == 0.165f && p.points[0].x == -2.2f; });
    ASSERT_EQ (flywheels.size(), 1u);
    // After ten hours the drawn angle still equals the deck's shaft, so the view follows the given
    // phase and gathers no drift of its own.
    EXPECT_NEAR (flywheels[0].angle, deckShaft, 1e-4);
}

TEST_F (ConsoleInteriorTest, SecondPaintMakesNoHeapCallInTheScene)
{
    auto s = quietState();
    s.vibratoOn = true;
    s.outputMeter = 0.7f;
    s.rotaryEnabled = true;
    s.reverbEnabled = true;
    s.wheelActivity.fill (0.6f);
    tick (s);
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g (image);
    view.paintEntireComponent (g, true);  // the first frame may size what it needs
    auto& zbuffer = inside.getZBuffer();
    for (int frame = 0; frame < 3; ++frame)
    {
        tick (s);
        {
            qrvtest::RealtimeGuard guard;
            // Emitting the scene also fills the z-buffer that endAndPresent draws below, so the
            // two steps of a paint are measured apart and in their real order.
            inside.emitScene3D();
            EXPECT_EQ (guard.heapCalls(), 0) << "builders, frame " << frame;
            EXPECT_EQ (guard.locks(), 0) << "builders, frame " << frame;
        }
        // Rasterising adds nothing to what the framework's own image draw costs.
        qrvtest::RealtimeGuard present;
        zbuffer.endAndPresent (g);
        // The count is stored now because this guard is still alive during the comparison draw
        // below. That draw puts the same surface on the same target and sets the limit.
        const int presentCalls = present.heapCalls();
        qrvtest::RealtimeGuard frameworkDraw;
        g.drawImage (zbuffer.getSurface(), 0, 0, view.getWidth(), view.getHeight(), 0, 0, zbuffer.getSurfaceWidth(),
                     zbuffer.getSurfaceHeight(), false);
        EXPECT_LE (presentCalls, frameworkDraw.heapCalls()) << "z-buffer, frame " << frame;
    }
}
