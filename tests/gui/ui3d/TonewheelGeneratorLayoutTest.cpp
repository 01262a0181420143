/*
 * Pins the generator view's layout and texts to fixed numbers and strings. A test builds a view,
 * changes it by setState, a simulated click or a resize, and then reads the rectangles and cached
 * texts through a test access object, without painting. The view recomputes both on its own, so
 * the checks can follow straight after each change.
 */
#include <gtest/gtest.h>

#include "gui/ui3d/TonewheelGeneratorViewSupport.h"

using qrvtest::GeneratorView;
using qrvtest::GeneratorViewFixture;
using Rect = juce::Rectangle<float>;

namespace
{
// Compares each of the four numbers within 0.01 px, so rounded expectations such as 116.87 still
// pass. EXPECT rather than ASSERT lets the caller go on to the next rectangle.
void expectRect (const Rect& actual, Rect expected, const char* what)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 0.01f) << what;
    EXPECT_NEAR (actual.getY(), expected.getY(), 0.01f) << what;
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 0.01f) << what;
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 0.01f) << what;
}

// Turns each pipe into a middle dot with a space on both sides. Slot labels contain a real pipe,
// so they must be compared without this helper.
juce::String separated (const char* text)
{
    return juce::String (text).replace ("|", juce::String::fromUTF8 (" \xc2\xb7 "));
}
} // namespace

TEST (TonewheelGeneratorLayout, FullSizeRectangles)
{
    GeneratorViewFixture f (1200, 500);
    const auto& v = f.inside;
    EXPECT_FALSE (v.compactLayout());
    EXPECT_TRUE (v.dockVisible());
    // Each row pairs the address of a live rectangle with its expected value, which works because
    // the accessors return references. The numbers tie together: the dock ends at 475 and the
    // footer starts at 477, the label abuts both arrows (914 + 22 = 936, 936 + 50 = 986), and the
    // gauge's hit area is the gauge grown by 6 px sideways and 8 px up and down.
    const std::pair<const char*, std::pair<const Rect*, Rect>> cases[] {
        { "header", { &v.headerRect(), { 4, 3, 1192, 26 } } },
        { "footer", { &v.footerRect(), { 4, 477, 1192, 20 } } },
        { "dock", { &v.dockRect(), { 4, 291, 1192, 184 } } },
        { "viewport", { &v.viewportRect(), { 4, 31, 1192, 257.5f } } },
        { "luthier", { &v.luthierButtonRect(), { 1106, 4.5f, 88, 23 } } },
        { "roof", { &v.roofButtonRect(), { 1011, 4.5f, 92, 23 } } },
        { "next", { &v.nextCompartmentButtonRect(), { 986, 4.5f, 22, 23 } } },
        { "label", { &v.compartmentLabelRect(), { 936, 4.5f, 50, 23 } } },
        { "prev", { &v.prevCompartmentButtonRect(), { 914, 4.5f, 22, 23 } } },
        { "chassis", { &v.chassisButtonRect(), { 6, 4.5f, 450.5f, 23 } } },
        { "cutaway", { &v.cutawayButtonRect(), { 459.5f, 4.5f, 450.5f, 23 } } },
        { "top row", { &v.dockTopRowRect(), { 9, 294, 1182, 20 } } },
        { "bar graph", { &v.barGraphRect(), { 9, 316, 1182, 134 } } },
        { "bar order", { &v.barOrderButtonRect(), { 9, 294, 168, 20 } } },
        { "save", { &v.saveButtonRect(), { 1115, 294, 76, 20 } } },
        { "load", { &v.loadButtonRect(), { 1035.5f, 294, 76, 20 } } },
        { "status", { &v.dockStatusRect(), { 9, 452, 617, 20 } } },
        { "scene", { &v.cutawaySceneRect(), { 4, 31, 940, 234.5f } } },
        { "scope inset", { &v.scopeInsetRect(), { 948, 35, 244, 226.5f } } },
        { "scope title", { &v.scopeTitleRect(), { 954, 39, 232, 15 } } },
        { "plot", { &v.scopePlotRect(), { 954, 56, 232, 116.87f } } },
        { "readouts", { &v.scopeReadoutRect(), { 954, 175.87f, 232, 81.63f } } },
        { "legend", { &v.pickupLegendRect(), { 12, 36, 198, 18 } } },
        { "trim card", { &v.trimCardRect(), { 640, 230.5f, 298, 31 } } },
        { "card title", { &v.trimCardTitleRect(), { 647, 233, 284, 12.5f } } },
        { "gauge", { &v.trimSliderRect(), { 651, 248, 276, 8.5f } } },
        { "gauge hit", { &v.trimSliderHitRect(), { 645, 240, 288, 24.5f } } },
    };
    for (const auto& c : cases)
        expectRect (*c.second.first, c.second.second, c.first);

    // Left edges step by width plus gap: 210 + 3.5 for presets, 293 + 4 for slots. The mini
    // sliders take 4 x 137.375 + 3 x 3.5 = 560 px, so they end at 631 + 560 = 1191, level with the
    // top row.
    const float presetX[] { 181, 394.5f, 608, 821.5f };
    const float sliderX[] { 631, 771.875f, 912.75f, 1053.625f };
    const float slotX[] { 8, 305, 602, 899 };
    for (size_t k = 0; k < 4; ++k)
    {
        expectRect (v.presetButtonRects()[k], { presetX[k], 294, 210, 20 }, "preset");
        expectRect (v.miniSliderRects()[k], { sliderX[k], 452, 137.375f, 20 }, "mini slider");
        expectRect (v.slotButtonRects()[k], { slotX[k], 267, 293, 20 }, "slot");
    }
}

TEST (TonewheelGeneratorLayout, SmallSizesAndTheDockButton)
{
    {
        // At this size the dock hides without any click and the viewport takes its room, down to
        // 31 + 244 = 275. The graph and curve have to be empty along with it.
        GeneratorViewFixture f (700, 300);
        EXPECT_FALSE (f.inside.compactLayout());
        EXPECT_FALSE (f.inside.dockVisible());
        expectRect (f.inside.viewportRect(), { 4, 31, 692, 244 }, "viewport 700 x 300");
        EXPECT_TRUE (f.inside.barGraphRect().isEmpty());
        EXPECT_TRUE (f.inside.factoryCurvePath().isEmpty());
    }
    {
        // A view this small borrows the rectangles of a larger default size, so it is compared
        // with a second view that really is 880 x 340.
        GeneratorViewFixture f (10, 10);
        GeneratorViewFixture reference (880, 340);
        expectRect (f.inside.viewportRect(), TonewheelAccess (reference.view).viewportRect(), "10 x 10 lays out as 880 x 340");
        expectRect (f.inside.dockRect(), TonewheelAccess (reference.view).dockRect(), "dock at 880 x 340");
    }
    {
        GeneratorViewFixture f (500, 400);
        const auto& v = f.inside;
        EXPECT_TRUE (v.compactLayout());
        EXPECT_FLOAT_EQ (v.headerRect().getHeight(), 24.0f);
        EXPECT_FLOAT_EQ (v.footerRect().getHeight(), 18.0f);
        EXPECT_FLOAT_EQ (v.roofButtonRect().getWidth(), 58.0f);
        EXPECT_FLOAT_EQ (v.compartmentLabelRect().getWidth(), 42.0f);
        EXPECT_FLOAT_EQ (v.luthierButtonRect().getWidth(), 62.0f);
        EXPECT_FLOAT_EQ (v.barOrderButtonRect().getWidth(), 88.0f);
        EXPECT_FLOAT_EQ (v.loadButtonRect().getWidth(), 46.0f);
        EXPECT_FLOAT_EQ (v.saveButtonRect().getWidth(), 46.0f);
        // The dock keeps 5 px free at each side, hence the 10. Compact sliders span 0.64 of the
        // inner width, against 560 / 1182, about 0.47, at 1200 x 500.
        const float dockWidth = v.dockRect().getWidth() - 10.0f;
        EXPECT_NEAR (v.miniSliderRects()[3].getRight() - v.miniSliderRects()[0].getX(), 0.64f * dockWidth, 0.01f);
    }
    {
        // Closed with the LUTHIER button at 320 px of height: stays closed; below 190 px it is hidden anyway.
        GeneratorViewFixture f (900, 320);
        ASSERT_TRUE (f.inside.dockVisible());
        qrvtest::MouseDriver mouse (f.view);
        mouse.click (f.inside.luthierButtonRect().getCentre());
        EXPECT_FALSE (f.inside.dockVisible());
        // A resize lays everything out again but must keep the user's choice. The button's centre
        // is read afresh for the next click, since a layout may move it.
        f.view.setSize (900, 330);
        EXPECT_FALSE (f.inside.dockVisible());
        mouse.click (f.inside.luthierButtonRect().getCentre());
        EXPECT_TRUE (f.inside.dockVisible());
        f.view.setSize (900, 180);
        EXPECT_FALSE (f.inside.dockVisible());
    }
    {
        // A header area of 200 px: CHASSIS keeps its ROOF button, CUTAWAY has none.
        GeneratorViewFixture f (212, 300);
        EXPECT_FALSE (f.inside.roofButtonRect().isEmpty());
        f.inside.setViewMode (1);
        EXPECT_TRUE (f.inside.roofButtonRect().isEmpty());
    }
}

TEST (TonewheelGeneratorReadouts, ConstructionTexts)
{
    // A bare view, given neither bounds nor a state, must already hold complete texts. Numbers are
    // shown from 1: compartment index 17 reads C18 and wheel index 45 reads #46.
    GeneratorView v;
    EXPECT_EQ (TonewheelAccess (v).compartmentCounterText(), "C18/24");
    EXPECT_EQ (TonewheelAccess (v).footerStatusText(), separated ("C18|#46 A4|440.0 Hz|16T|Gap 18.0 mil (+0.0 dB)"));
    EXPECT_EQ (TonewheelAccess (v).footerStatusCompactText(), separated ("C18|#46 A4|440.0 Hz|+0.0 dB"));
    EXPECT_EQ (TonewheelAccess (v).trimCardTitleText(), "AIR GAP: 18.0 mil  (+0.0 dB)");
    EXPECT_EQ (TonewheelAccess (v).pickupLegendText(), separated ("C18|#46 A4|440.0 Hz|16T"));
    EXPECT_EQ (TonewheelAccess (v).scopeZoneText(), separated ("ZONE 3|XFMR COUPLED"));
    EXPECT_EQ (TonewheelAccess (v).scopeWheelText(), separated ("WHEEL #46 A4|440.0 Hz|16T"));
    EXPECT_EQ (TonewheelAccess (v).scopeOutputText(), separated ("OUT: 4.7 mV RMS (+0.0 dB)|H2: 1.00|H3: 1.00"));
    EXPECT_EQ (TonewheelAccess (v).scopeGapText(), separated ("AIR-GAP: 18.0 mil|STRAY LEAK: 45%"));
    EXPECT_EQ (TonewheelAccess (v).dockStatusText(), separated ("#46 A4|440.0 Hz|+0.0 dB|H2 1.00|H3 1.00"));
    EXPECT_EQ (TonewheelAccess (v).miniSliderTexts()[0], "CLICK 26%");
    EXPECT_EQ (TonewheelAccess (v).miniSliderTexts()[1], "SCRUB 50%");
    EXPECT_EQ (TonewheelAccess (v).miniSliderTexts()[2], "LEAK 45%");
    EXPECT_EQ (TonewheelAccess (v).miniSliderTexts()[3], "A=440.0");
    EXPECT_EQ (TonewheelAccess (v).rpmText(), "1200 RPM SYNC");
}

TEST (TonewheelGeneratorReadouts, SlotsTrimsPresetsAndStatus)
{
    GeneratorViewFixture f;
    auto& v = f.view;
    // Positions are numbered as 4 x compartment + slot + 1, so slot 3 of compartment 22 is 88 + 3
    // + 1 = T92. Wheel numbers are independent of that: T90 holds wheel #1. Compartment 23 has
    // four blanks, T93 to T96.
    TonewheelAccess (v).selectCompartmentInternal (22, false);
    EXPECT_EQ (TonewheelAccess (v).slotLabels()[3], "-- (BLANK BALANCING WHEEL | T92)");
    EXPECT_EQ (TonewheelAccess (v).slotLabels()[1], "#1 C1 (2T | T90)");
    TonewheelAccess (v).selectCompartmentInternal (23, false);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (TonewheelAccess (v).slotLabels()[(size_t) k], "-- (BLANK BALANCING WHEEL | T" + juce::String (93 + k) + ")");

    auto s = f.defaultState();
    s.selectedWheel = 60;
    s.wheelUserTrimDb[60] = -12.0f;
    s.luthierVoicingPreset = -1;
    v.setState (s);
    EXPECT_TRUE (TonewheelAccess (v).footerStatusText().contains ("Gap 68.0 mil (-12.0 dB)"));
    // A trim of -12 dB is a factor of about 0.25, so the output is 0.25 x 6.08 = 1.52, shown with
    // one decimal as 1.5.
    EXPECT_TRUE (TonewheelAccess (v).scopeOutputText().startsWith ("OUT: " + juce::String (0.25f * 6.08f, 1) + " mV RMS"));
    EXPECT_EQ (TonewheelAccess (v).scopeZoneText(), separated ("ZONE 4|TUNED LC (CUSTOM CAL)"));
    // The four preset buttons count from 0 to 3, so 4 matches none of them and has to read as
    // custom, just like -1.
    s.luthierVoicingPreset = 4;
    v.setState (s);
    EXPECT_EQ (TonewheelAccess (v).scopeZoneText(), separated ("ZONE 4|TUNED LC (CUSTOM CAL)"));
    s.wheelUserTrimDb[60] = 6.0f;
    v.setState (s);
    EXPECT_TRUE (TonewheelAccess (v).footerStatusText().contains ("Gap 9.0 mil (+6.0 dB)"));

    // A load result is appended and cleared by a preset button.
    s.statusMessage = "Loaded calibration.json";
    v.setState (s);
    EXPECT_TRUE (TonewheelAccess (v).dockStatusText().endsWith (separated ("|Loaded calibration.json")));
    qrvtest::MouseDriver mouse (v);
    // The click alone clears the message and stores preset 1 in the view's own state; no setState
    // follows it here.
    mouse.click (TonewheelAccess (v).presetButtonRects()[1].getCentre());
    EXPECT_FALSE (TonewheelAccess (v).dockStatusText().contains ("Loaded"));
    EXPECT_EQ (TonewheelAccess (v).state().luthierVoicingPreset, 1);
}

TEST (TonewheelGeneratorReadouts, RpmFollowsTheMotorFields)
{
    GeneratorViewFixture f;
    auto s = f.defaultState();
    struct Case
    {
        float speed;
        bool running, startHeld, locked, runOn;
        float contact;
        const char* text;
    };
    // Full speed is 1200 RPM, so 0.5 gives 600 and 0.3 gives 360; -1 with the motor running reads
    // as full speed. SYNC needs the lock, CRANK comes from a held start switch or a contact above
    // zero, and STALL marks a motor that is enabled but not turning. Rows one and two differ only
    // in the lock.
    const Case cases[] {
        { -1.0f, true, false, true, true, 0.0f, "1200 RPM SYNC" },
        { -1.0f, true, false, false, true, 0.0f, "1200 RPM" },
        { 0.5f, true, true, false, true, 0.0f, "600 RPM CRANK" },
        { 0.3f, true, false, false, true, 0.4f, "360 RPM CRANK" },
        { 0.0f, false, false, false, true, 0.0f, "0 RPM STALL" },
        { 0.0f, false, false, false, false, 0.0f, "0 RPM" },
        { 0.5f, true, false, false, true, 0.0f, "600 RPM" },
    };
    for (const auto& c : cases)
    {
        s.motorSpeed = c.speed;
        s.motorRunning = c.running;
        s.motorStartHeld = c.startHeld;
        s.motorLocked = c.locked;
        s.motorRunEnabled = c.runOn;
        s.motorStartContact = c.contact;
        f.view.setState (s);
        EXPECT_EQ (f.inside.rpmText(), c.text) << c.text;
    }
}

TEST (TonewheelGeneratorReadouts, UnchangedSignatureRebuildsNothing)
{
    GeneratorViewFixture f;
    auto s = f.defaultState();
    f.view.setState (s);
    // The marker overwrites the cached text in place, so it lasts until something rebuilds the
    // texts. Activity and shaft phase must not cause a rebuild, while a changed key count must.
    f.inside.footerStatusText() = "marker";
    s.wheelActivity[3] = 0.5f;
    s.shaftPhase = 1.0;
    f.view.setState (s);
    EXPECT_EQ (f.inside.footerStatusText(), "marker");
    s.activeKeyCount = 3;
    f.view.setState (s);
    EXPECT_NE (f.inside.footerStatusText(), "marker");
}
