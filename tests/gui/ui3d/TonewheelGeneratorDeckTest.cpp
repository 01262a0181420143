/*
 * Checks that the view, the deck and the processor agree after an edit and after a tick. The first
 * two tests drive the mouse on a DeckFixture, read the engine or the parameters at once, and in
 * the bar test then tick to see the same values return to the view. The other two set a master
 * tune through PreparedDeckRun, tick, and compare frequency texts with a rendered note or with a
 * second component's text. The tick has to come before the texts are read, because it carries the
 * processor's values into the view.
 */
#include <gtest/gtest.h>

#include "gui/GuiTestSupport.h"
#include "gui/ui3d/DeckFixture.h"
#include "gui/ui3d/TonewheelGenerator3DViewTestAccess.h"
#include "processor/PluginProcessor.h"
#include "support/SignalMeasure.h"
#include "ui/controls/LuthierCalibrationDeckComponent.h"
#include "ui/controls/VoicingConditionTable.h"
#include "ui3d/deck/OpenLid3DDeckComponent.h"

// The generator view inside the real deck with the real processor: edits reach the engine's per-wheel
// calibration and come back in the next tick's record.
namespace
{
using TonewheelAccess = qrv::ui3d::TonewheelGenerator3DViewTestAccess;

struct DeckFixture
{
    // The bar test asserts the resulting view size first, so a change in the deck's margins shows
    // up as a wrong size and not as mouse points that miss their bars.
    DeckFixture()
    {
        deck.setSize (1184, 416);  // the view gets the deck's 1180 x 381 area
        deck.setViewTab (qrv::ui3d::OpenLid3DDeckComponent::ViewTab::Tonewheels);
    }

    qrv::ui3d::TonewheelGenerator3DView& view() { return deck.tonewheelView; }

    // Aims at the middle of one of 91 equal bars, so that rounding cannot tip the point into a
    // neighbour. Wheel 45 gives 45.5 / 91 = 0.5, the centre of the graph. It holds for the
    // chromatic bar order, with wheel from 0 to 90.
    juce::Point<float> barPoint (int wheel, float fraction)
    {
        const auto& r = TonewheelAccess (view()).barGraphRect();
        return { r.getX() + ((float) wheel + 0.5f) * r.getWidth() / 91.0f, r.getY() + fraction * r.getHeight() };
    }

    // Converts the stored 0 to 1 value into the parameter's own units. An unknown id gives -1 and
    // so fails a comparison such as the one with 450 instead of dereferencing null.
    float parameter (const char* id)
    {
        auto* p = processor.apvts.getParameter (id);
        return p == nullptr ? -1.0f : p->convertFrom0to1 (p->getValue());
    }

    // Must stay above the deck: members are built in this order and destroyed in reverse, so the
    // processor the deck was given exists for the deck's whole life.
    NewProjectAudioProcessor processor;
    qrv::ui3d::OpenLid3DDeckComponent deck { processor };
};
} // namespace

TEST (TonewheelGeneratorDeck, BarDragCalibratesTheEngineAndComesBack)
{
    DeckFixture f;
    ASSERT_EQ (f.view().getWidth(), 1180);
    ASSERT_EQ (f.view().getHeight(), 381);
    qrvtest::MouseDriver mouse (f.view());
    const int wheel = TonewheelAccess (f.view()).selectedWheel();
    // The wheel is already selected, so the press edits at once. Height maps to 6 - 18 * fraction
    // dB: the top gives 6 and the bottom of the next bar -12.
    mouse.press (f.barPoint (wheel, 0.0f));
    mouse.drag (f.barPoint (wheel + 1, 1.0f));
    mouse.release (f.barPoint (wheel + 1, 1.0f));
    // Read before any tick, which shows that the edit goes straight to the engine.
    EXPECT_FLOAT_EQ (f.processor.engine.getWheelUserTrimDb (wheel), 6.0f);
    EXPECT_FLOAT_EQ (f.processor.engine.getWheelUserTrimDb (wheel + 1), -12.0f);
    // A hand edit no longer matches a preset, which is marked by -1.
    EXPECT_EQ (f.processor.engine.luthierVoicingPreset, -1);
    EXPECT_EQ (f.deck.selectedWheel, wheel + 1);

    // The tick sends the engine's record to the view. Had the edit changed the view alone, the old
    // value would come back here.
    f.deck.tickAndPushTelemetry();
    EXPECT_FLOAT_EQ (TonewheelAccess (f.view()).state().wheelUserTrimDb[(size_t) wheel + 1], -12.0f);
    EXPECT_EQ (TonewheelAccess (f.view()).state().luthierVoicingPreset, -1);
    EXPECT_EQ (TonewheelAccess (f.view()).selectedWheel(), wheel + 1);

    // Shift edits H2 and Alt H3, each leaving the other scale as it was.
    const float h3Before = f.processor.engine.getWheelUserH3Scale (wheel + 1);
    // The scales map as 2.5 * (1 - fraction), so the top of the bar is 2.5 and, for the Alt press
    // below, the bottom is 0.
    mouse.press (f.barPoint (wheel + 1, 0.0f), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    mouse.release (f.barPoint (wheel + 1, 0.0f));
    EXPECT_FLOAT_EQ (f.processor.engine.getWheelUserH2Scale (wheel + 1), 2.5f);
    EXPECT_FLOAT_EQ (f.processor.engine.getWheelUserH3Scale (wheel + 1), h3Before);
    mouse.press (f.barPoint (wheel + 1, 1.0f), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    mouse.release (f.barPoint (wheel + 1, 1.0f));
    EXPECT_FLOAT_EQ (f.processor.engine.getWheelUserH3Scale (wheel + 1), 0.0f);
    // Still the value from the Shift press: the Alt edit must not send a stale or default H2 along
    // with H3.
    EXPECT_FLOAT_EQ (f.processor.engine.getWheelUserH2Scale (wheel + 1), 2.5f);
}

TEST (TonewheelGeneratorDeck, ConditionsAndMasterTune)
{
    DeckFixture f;
    qrvtest::MouseDriver mouse (f.view());
    for (int k = 0; k < 4; ++k)
    {
        mouse.click (TonewheelAccess (f.view()).presetButtonRects()[(size_t) k].getCentre());
        EXPECT_EQ (f.processor.engine.luthierVoicingPreset, k);
        // Compares against the shared table, so new table values need no change here. The
        // tolerance covers the trip through the 0 to 1 range.
        for (int p = 0; p < kNumVoicingConditionParams; ++p)
            EXPECT_NEAR (f.parameter (kVoicingConditionParamIds[(size_t) p]), kVoicingConditionTable[(size_t) k][(size_t) p], 1e-3f)
                << kVoicingConditionParamIds[(size_t) p];
    }

    // Slider 3 is the master tune. One pixel inside the right edge already gives the full 450.
    const auto& tune = TonewheelAccess (f.view()).miniSliderRects()[3];
    mouse.press ({ tune.getRight() - 1.0f, tune.getCentreY() });
    mouse.release ({ tune.getRight() - 1.0f, tune.getCentreY() });
    EXPECT_NEAR (f.parameter ("masterTune"), 450.0f, 0.01f);
    EXPECT_NEAR (f.processor.getMasterTuneHz(), 450.0f, 0.01f);
}

// Every frequency the view shows for wheel 46 (the A at 440 Hz at A = 440) is the pitch that sounds: an A4
// on the 8' alone, with the scanner, the percussion and the cabinet out of the way, measured in a render.
TEST (TonewheelGeneratorDeck, ReadoutsShowThePitchThatSoundsAtTheMasterTune)
{
    // The shown text carries one decimal, as the readouts do.
    struct Case { float tuneHz; const char* shown; };
    for (const auto& c : { Case { 430.0f, "430.0 Hz" }, Case { 440.0f, "440.0 Hz" }, Case { 450.0f, "450.0 Hz" } })
    {
        SCOPED_TRACE (c.shown);
        // The callback configures the processor for this run; a fresh run per tune keeps one case
        // from affecting the next.
        qrvtest::PreparedDeckRun run (qrv::ui3d::ViewTab::Tonewheels, [&] (NewProjectAudioProcessor& p)
        {
            p.setMasterTuneHz (c.tuneHz);
            p.setVibratoEnabled (false);
            p.setPercussionEnabled (false);
            p.setRotaryEnabled (false);
        });
        run.harness.registerUpperEightFootOnly();
        const auto out = run.harness.render (32768, { qrvtest::noteOn (0, 1, 69) });
        // Skips the first 8192 samples so the note's start does not blur the peak; 8192 + 24576
        // uses up the 32768 rendered. The 400 to 480 Hz band holds all three tunes.
        const double sounded = qrvtest::peakFrequency (out.left.data() + 8192, 24576, run.harness.sampleRate(), 400.0, 480.0);
        EXPECT_NEAR (sounded, c.tuneHz, 0.05);

        run.tick();
        auto& view = run.deck->tonewheelView;
        // Index 45 is wheel 46. The texts describe the selected wheel, so with another one
        // selected the checks below would mean nothing.
        ASSERT_EQ (TonewheelAccess (view).selectedWheel(), 45);
        // The space put before the number stops a match on the tail of a longer one, such as
        // 1430.0 Hz.
        for (const auto* text : { &TonewheelAccess (view).footerStatusText(), &TonewheelAccess (view).footerStatusCompactText(), &TonewheelAccess (view).pickupLegendText(),
                                  &TonewheelAccess (view).scopeWheelText(), &TonewheelAccess (view).dockStatusText() })
            EXPECT_TRUE (text->contains (juce::String (" ") + c.shown)) << *text;
        const auto shownHz = TonewheelAccess (view).scopeWheelText().upToFirstOccurrenceOf (" Hz", false, false).fromLastOccurrenceOf (" ", false, false);
        // One decimal can be off by 0.05 through rounding; the remaining 0.01 is for the
        // measurement.
        EXPECT_NEAR (shownHz.getDoubleValue(), sounded, 0.06) << TonewheelAccess (view).scopeWheelText();
    }
}

// The expander's luthier deck and the generator view's footer read a wheel's frequency alike, as it sounds
// at the tune in use: each to its own decimals, the two texts within those of each other.
TEST (TonewheelGeneratorDeck, LuthierDeckAndFooterShowOneWheelFrequency)
{
    // At 430 Hz wheel 0 lies just under 31.95, so two decimals give 31.95 and one gives 31.9. Both
    // must round from the full value: rounding the first text again could give 32.0.
    struct Case { float tuneHz; int wheel; const char* deckHz; const char* footerHz; };
    for (const auto& c : { Case { 430.0f, 45, "430.00", "430.0" }, Case { 430.0f, 0, "31.95", "31.9" }, Case { 430.0f, 85, "4339.09", "4339.1" },
                           Case { 440.0f, 45, "440.00", "440.0" }, Case { 440.0f, 0, "32.69", "32.7" }, Case { 440.0f, 85, "4440.00", "4440.0" },
                           Case { 450.0f, 45, "450.00", "450.0" }, Case { 450.0f, 0, "33.44", "33.4" }, Case { 450.0f, 85, "4540.91", "4540.9" } })
    {
        SCOPED_TRACE (juce::String (c.tuneHz) + " Hz, wheel #" + juce::String (c.wheel + 1));
        qrvtest::PreparedDeckRun run (qrv::ui3d::ViewTab::Tonewheels, [&] (NewProjectAudioProcessor& p) { p.setMasterTuneHz (c.tuneHz); });
        // Selected on the deck, then adopted by the view in the tick; the assertion below confirms
        // it.
        run.deck->selectedWheel = c.wheel;
        run.tick();
        auto& view = run.deck->tonewheelView;
        ASSERT_EQ (TonewheelAccess (view).selectedWheel(), c.wheel);
        const auto footer = TonewheelAccess (view).footerStatusText();
        const auto footerHz = footer.upToFirstOccurrenceOf (" Hz", false, false).fromLastOccurrenceOf (" ", false, false);

        QvLuthierCalibrationDeckComponent luthierDeck (run.processor());
        const auto info = luthierDeck.infoLineText (c.wheel);
        // Cuts out the number between the closing bracket with its divider and " Hz", so it
        // depends on the exact spacing of the info line.
        const auto deckHz = info.fromFirstOccurrenceOf (")  |  ", false, false).upToFirstOccurrenceOf (" Hz", false, false);

        EXPECT_EQ (deckHz, c.deckHz) << info;
        EXPECT_EQ (footerHz, c.footerHz) << footer;
        // Half a unit of each text's last decimal: 0.05 for the footer and 0.005 for the deck.
        EXPECT_NEAR (deckHz.getDoubleValue(), footerHz.getDoubleValue(), 0.05 + 0.005) << info << "\n" << footer;
    }
}
