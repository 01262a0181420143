/*
 * Checks where the key click view places its bars, buttons, inset and viewport, and which texts it
 * shows for held keys, motor state and auditions. The layout tests resize a bare view and read its
 * rectangles back through the test access object, since setSize is what triggers a new layout. The
 * readout test uses the shared fixture instead: it hands in a state through tick and then compares
 * strings, so each group of checks depends on the state ticked just before it.
 */
#include "KeyClick3DViewTestSupport.h"

#include "engine/TonewheelEngine.h"

using qrv::ui3d::KeyClick3DView;
using qrvtest::KeyClickViewTest;

namespace
{
void expectRect (const juce::Rectangle<float>& r, float x, float y, float w, float h, const char* what)
{
    // The expected numbers are written to two decimals, so rounding alone can put them off by up
    // to 0.005.
    constexpr float tolerance = 0.01f;
    EXPECT_NEAR (r.getX(), x, tolerance) << what;
    EXPECT_NEAR (r.getY(), y, tolerance) << what;
    EXPECT_NEAR (r.getWidth(), w, tolerance) << what;
    EXPECT_NEAR (r.getHeight(), h, tolerance) << what;
}
} // namespace

TEST (KeyClickViewLayout, RectanglesFollowTheLayoutScale)
{
    KeyClick3DView view;
    qrv::ui3d::KeyClick3DViewTestAccess inside (view);
    struct Case
    {
        // In both cases the scale is the height over 430: 505 / 430 = 1.1744 and 381 / 430 =
        // 0.8860.
        int w, h;
        float scale, top, bottom;
        juce::Rectangle<float> inset, viewport, test, bar0;
        // Left edges only; the width is the same 108 pixels at both scales.
        float camera[3];
        float pillX, pillW;
    };
    // 1180 x 381: s = 0.8860, bars 25 and 26, pad 10, gap 4.43.
    const Case cases[] = {
        { 1196, 505, 1.1744f, 31.71f, 34.0f, { 944.0f, 36.71f, 246.0f, 429.29f }, { 0.0f, 31.71f, 940.0f, 439.29f },
          { 1005.08f, 4.11f, 178.0f, 23.49f }, { 12.92f, 475.70f, 229.33f, 24.60f }, { 12.92f, 126.79f, 240.66f }, 761.45f, 236.0f },
        { 1180, 381, 0.8860f, 25.0f, 26.0f, { 928.0f, 30.0f, 246.0f, 320.0f }, { 0.0f, 25.0f, 924.0f, 330.0f },
          { 992.0f, 3.10f, 178.0f, 18.80f }, { 10.0f, 358.54f, 228.46f, 18.91f }, { 10.0f, 122.43f, 234.86f }, 750.24f, 236.0f },
    };
    for (const auto& c : cases)
    {
        view.setSize (c.w, c.h);
        EXPECT_NEAR (inside.uiScale(), c.scale, 1e-3f);
        EXPECT_NEAR (inside.topBarRect().getHeight(), c.top, 0.01f);
        EXPECT_NEAR (inside.bottomBarRect().getHeight(), c.bottom, 0.01f);
        expectRect (inside.insetRect(), c.inset.getX(), c.inset.getY(), c.inset.getWidth(), c.inset.getHeight(), "inset");
        // The viewport fills the height between the bars, 505 - 31.71 - 34 = 439.29, and ends 4
        // pixels left of the inset, 944 - 4 = 940.
        expectRect (inside.viewportRect(), c.viewport.getX(), c.viewport.getY(), c.viewport.getWidth(), c.viewport.getHeight(), "viewport");
        expectRect (inside.testButtonRect(), c.test.getX(), c.test.getY(), c.test.getWidth(), c.test.getHeight(), "test button");
        // Five bars share the padded width with four gaps: (1180 - 20 - 4 * 4.43) / 5 = 228.46.
        expectRect (inside.barRects()[0], c.bar0.getX(), c.bar0.getY(), c.bar0.getWidth(), c.bar0.getHeight(), "bar 0");
        for (int k = 0; k < 3; ++k)
        {
            // Each button starts one width and one gap after the last: 10 + 108 + 4.43 = 122.43.
            EXPECT_NEAR (inside.cameraPresetRects()[(size_t) k].getX(), c.camera[k], 0.01f);
            EXPECT_NEAR (inside.cameraPresetRects()[(size_t) k].getWidth(), 108.0f, 0.01f);
        }
        EXPECT_NEAR (inside.statusPillRect().getX(), c.pillX, 0.01f);
        EXPECT_NEAR (inside.statusPillRect().getWidth(), c.pillW, 0.01f);
        EXPECT_FALSE (inside.characterPresetRects()[3].isEmpty());
    }
}

TEST (KeyClickViewLayout, SmallSizesDropBarsInsetAndPresets)
{
    KeyClick3DView view;
    qrv::ui3d::KeyClick3DViewTestAccess inside (view);
    view.setSize (620, 205);   // below 210 high: no top bar; below 640 wide: no character presets
    EXPECT_EQ (inside.topBarRect().getHeight(), 0.0f);
    EXPECT_TRUE (inside.cameraPresetRects()[0].isEmpty());
    EXPECT_TRUE (inside.testButtonRect().isEmpty());
    EXPECT_FALSE (inside.insetRect().isEmpty());

    // Tall enough for the top bar again, but still under the 640 width limit.
    view.setSize (630, 300);
    EXPECT_FALSE (inside.cameraPresetRects()[0].isEmpty());
    EXPECT_TRUE (inside.characterPresetRects()[0].isEmpty());

    view.setSize (530, 300);   // below 540 wide: no inset, the viewport takes the scene
    EXPECT_TRUE (inside.insetRect().isEmpty());
    EXPECT_EQ (inside.viewportRect(), inside.sceneRect());

    // Must be a copy, so that the comparison below is against the old layout.
    const auto before = inside.viewportRect();
    view.setSize (8, 300);   // under 9 pixels nothing changes
    EXPECT_EQ (inside.viewportRect(), before);
}

TEST_F (KeyClickViewTest, ReadoutsShowTheKeysTheSkewAndTheBusbars)
{
    EXPECT_EQ (inside.barLabels()[0], "LEVEL  26%");
    EXPECT_EQ (inside.barLabels()[4], "VEL->SPD  55%");
    EXPECT_EQ (inside.keyReadoutText(), "C4  SKEW 2.2 ms");
    EXPECT_EQ (inside.busbarHeaderText(), "9 PALINEY #7 BUSBARS  |  KEYS: 0");
    EXPECT_EQ (inside.holdStatusText(), "HOLDING KEY - 9 BUS");

    // The bytes ce a9 are the UTF-8 form of the ohm sign's omega, so they have to go through
    // fromUTF8.
    for (int j = 0; j < 9; ++j)
        EXPECT_EQ (inside.busbarOhmLabels()[(size_t) j],
                   juce::String (qrv::TonewheelEngine::getUpperManualTaperingOhms (24, j)) + juce::String::fromUTF8 ("\xce\xa9"));

    // Several keys give a count instead of a name, and a stopped motor replaces both the skew and
    // the key count.
    auto s = withKeys ({ 24, 28, 31 });
    s.motorPowered = false;
    tick (s);
    EXPECT_EQ (inside.keyReadoutText(), "3 KEYS  0V EMF");
    EXPECT_EQ (inside.busbarHeaderText(), "9 PALINEY #7 BUSBARS  |  0V OFF");
    EXPECT_EQ (inside.holdStatusText(), "HOLDING 3 KEYS - 9 BUS");

    // One key held: its name and octave, and the ohm labels of that key.
    s = withKeys ({ 45 });
    tick (s);
    // Only the start is compared, which leaves the skew value open. Key 45 is 21 semitones above
    // key 24, C4, hence A5.
    EXPECT_TRUE (inside.keyReadoutText().startsWith ("A5  SKEW ")) << inside.keyReadoutText();
    EXPECT_EQ (inside.busbarOhmLabels()[8],
               juce::String (qrv::TonewheelEngine::getUpperManualTaperingOhms (45, 8)) + juce::String::fromUTF8 ("\xce\xa9"));

    // Key 45 is still held in the last state, yet the audition's texts take precedence.
    inside.startAuditionKey (60, 0.8f);
    EXPECT_EQ (inside.holdStatusText(), "SOLO CLICK - 9 BUS");
    EXPECT_EQ (inside.busbarHeaderText(), "9 PALINEY #7 BUSBARS  |  SOLO");
}
