/*
 * Checks the fixed wheel tables of the tonewheel generator view, then what setState makes of the
 * records a deck sends it. The table tests read a view through TonewheelAccess and compare it with
 * literal values and with a TonewheelEngine. The state tests take defaultState from
 * GeneratorViewFixture, change some fields, pass the record to view.setState and read the cleaned
 * result back through inside. The view carries its adopted wheel, voicing preset and run frame
 * count from one setState call to the next, so steps that share a fixture depend on their order.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "engine/WheelTables.h"
#include "ui3d/views/tonewheel/TonewheelGenerator3DView.h"
#include "gui/ui3d/ManualFrameClock.h"
#include "gui/ui3d/TonewheelGeneratorViewSupport.h"
#include "ui3d/core/FramePacer3D.h"

#include <cmath>
#include <limits>

using qrvtest::GeneratorView;
using qrvtest::GeneratorViewFixture;

TEST (TonewheelGeneratorTables, WheelFrequenciesCompartmentsAndLabels)
{
    GeneratorView view;
    struct Case
    {
        int wheel;
        float hz;
    };
    // Case counts wheels from 1 and the table from 0, so wheel 13 reads index 12. Its 65.38 Hz is
    // twice the 32.69 Hz of wheel 1, one octave up.
    for (auto c : { Case { 1, 32.69f }, Case { 12, 61.71f }, Case { 13, 65.38f }, Case { 84, 3949.71f }, Case { 85, 4189.09f }, Case { 91, 5924.57f } })
        EXPECT_NEAR (TonewheelAccess (view).defaultWheelHz()[(size_t) c.wheel - 1], c.hz, 0.006f) << "wheel " << c.wheel;

    // Index 45 is wheel 46, the one a new view selects, so the same 17 has to come back from
    // selectedCompartment below.
    EXPECT_EQ (TonewheelAccess (view).wheelCompartment()[45], 17);
    EXPECT_EQ (TonewheelAccess (view).compartmentWheelOrder()[0], 84);
    EXPECT_EQ (TonewheelAccess (view).compartmentWheelOrder()[1], 41);
    EXPECT_EQ (TonewheelAccess (view).compartmentWheelOrder()[2], 29);
    EXPECT_EQ (TonewheelAccess (view).compartmentWheelOrder()[3], 77);
    EXPECT_EQ (TonewheelAccess (view).compartmentWheelOrder()[90], 48);
    // The note is the wheel index plus 24 as a MIDI number: index 45 is note 69, A4, and index 90
    // is note 114, F#8.
    EXPECT_EQ (TonewheelAccess (view).wheelLabels()[0], "#1 C1");
    EXPECT_EQ (TonewheelAccess (view).wheelLabels()[12], "#13 C2");
    EXPECT_EQ (TonewheelAccess (view).wheelLabels()[45], "#46 A4");
    EXPECT_EQ (TonewheelAccess (view).wheelLabels()[90], "#91 F#8");
    EXPECT_EQ (TonewheelAccess (view).selectedWheel(), 45);
    EXPECT_EQ (TonewheelAccess (view).selectedCompartment(), 17);
}

TEST (TonewheelGeneratorTables, AgreeWithTheEngineAndTheLuthierDeck)
{
    GeneratorView view;
    qrv::TonewheelEngine engine;
    for (int w = 0; w < qrv::kNumWheels; ++w)
    {
        // The engine's terminal map (1-based terminals): four terminals per compartment.
        const int terminal = engine.getWheelBakeliteTerminal (w);
        EXPECT_EQ (TonewheelAccess (view).wheelPosition()[(size_t) w], terminal) << w;
        // Integer division groups the terminals: 1 to 4 give compartment 0, 5 to 8 give
        // compartment 1.
        EXPECT_EQ (TonewheelAccess (view).wheelCompartment()[(size_t) w], (terminal - 1) / 4) << w;
        // A strip takes 24 terminals and strips count from 1, so terminal 24 is on strip 1 and
        // terminal 25 on strip 2.
        EXPECT_EQ ((TonewheelAccess (view).wheelPosition()[(size_t) w] - 1) / 24 + 1, engine.getWheelBakeliteStrip (w)) << w;
        // Compared exactly: a change to a factory level in the engine has to be made in the view's
        // table too.
        EXPECT_EQ (TonewheelAccess (view).kOrlemFactoryMvRms()[(size_t) w], engine.getWheelFactoryMvRms (w));
        // The tolerance grows with the frequency: 0.01 Hz at 440 Hz, about 0.13 Hz at the top
        // wheel's 5924.57 Hz.
        EXPECT_NEAR (TonewheelAccess (view).defaultWheelHz()[(size_t) w], engine.getWheelFrequencyHz (w), 0.01 * engine.getWheelFrequencyHz (w) / 440.0);
        // The 2D luthier deck names wheel w by MIDI note w + 24.
        const auto note = NewProjectAudioProcessor::getMidiNoteName (w + qrv::kLowestEngineNote);
        EXPECT_TRUE (TonewheelAccess (view).wheelLabels()[(size_t) w].endsWith (" " + note)) << TonewheelAccess (view).wheelLabels()[(size_t) w] << " vs " << note;
    }
    // Entries 91 to 95 lie past the last wheel index, 90, and have to stay 0.
    EXPECT_EQ (TonewheelAccess (view).kTessiverTerminals()[91], 0);
    for (int j = 92; j < 96; ++j)
        EXPECT_EQ (TonewheelAccess (view).kTessiverTerminals()[(size_t) j], 0);
}

TEST (TonewheelGeneratorTables, FactoryCurveUsesTheTrimScale)
{
    GeneratorViewFixture f;
    const auto& r = f.inside.barGraphRect();
    // With an empty rectangle the expected points below would fall together and prove nothing
    // about the scale.
    ASSERT_GT (r.getWidth(), 100.0f);
    // The top edge is +6 dB and the bottom edge -12 dB, the limits setState puts on the trims.
    // -5.41 dB lies 11.41 / 18, about 63 percent, of the way down.
    auto yOf = [&r] (float dB) { return r.getY() + r.getHeight() * (6.0f - dB) / 18.0f; };
    juce::Path::Iterator it (f.inside.factoryCurvePath());
    ASSERT_TRUE (it.next());
    EXPECT_NEAR (it.y1, yOf (-5.41f), 0.02f);  // wheel 1, 14.89 mV
    // Each of the 91 wheels owns an equal slice of the width, and its point sits in the middle of
    // the slice.
    EXPECT_NEAR (it.x1, r.getX() + 0.5f * r.getWidth() / 91.0f, 0.01f);
    // The iterator already stands on wheel 1, so 25 more elements bring it to wheel 26.
    for (int i = 1; i <= 25; ++i)
        ASSERT_TRUE (it.next());
    // The floor lies 17.2 / 18 of the way down, a little above the bottom edge of the graph.
    EXPECT_NEAR (it.y1, yOf (-11.2f), 0.02f);  // wheel 26, 3.89 mV, on the floor
}

TEST (TonewheelGeneratorState, SetStateClampsEveryField)
{
    struct Case
    {
        const char* what;
        std::function<void (GeneratorView::State&)> set;
        std::function<void (GeneratorView&)> check;
    };
    // Each case edits a few fields and checks what setState kept. A zero tune falls back to 440,
    // while 470 is held at the upper limit of 450. A tooth count of zero or less takes the wheel's
    // default. Selected wheels are held to 0 to 90, even at INT_MIN.
    const Case cases[] {
        { "tune 0", [] (auto& s) { s.masterTuneHz = 0.0f; }, [] (auto& v) { EXPECT_EQ (TonewheelAccess (v).state().masterTuneHz, 440.0f); } },
        { "tune 470", [] (auto& s) { s.masterTuneHz = 470.0f; }, [] (auto& v) { EXPECT_EQ (TonewheelAccess (v).state().masterTuneHz, 450.0f); } },
        { "tune 435.2", [] (auto& s) { s.masterTuneHz = 435.2f; }, [] (auto& v) { EXPECT_EQ (TonewheelAccess (v).state().masterTuneHz, 435.2f); } },
        { "frequency 0 at 450",
          [] (auto& s)
          {
              s.masterTuneHz = 450.0f;
              // A zero frequency is replaced by the wheel's default scaled to the master tune:
              // 32.69 x 450 / 440 is about 33.4 Hz.
              s.wheelFrequencyHz[0] = 0.0f;
          },
          [] (auto& v) { EXPECT_NEAR (TonewheelAccess (v).state().wheelFrequencyHz[0], 33.44f, 0.006f); } },
        { "teeth 0", [] (auto& s) { s.wheelTeeth[5] = 0; }, [] (auto& v) { EXPECT_EQ (TonewheelAccess (v).state().wheelTeeth[5], TonewheelAccess (v).defaultWheelTeeth()[5]); } },
        { "negative teeth", [] (auto& s) { s.wheelTeeth[60] = -7; }, [] (auto& v) { EXPECT_EQ (TonewheelAccess (v).state().wheelTeeth[60], 64); } },
        { "trims",
          [] (auto& s)
          {
              // Trims are held to -12 to +6 dB, so 9 becomes 6 and -20 becomes -12.
              s.wheelUserTrimDb[3] = 9.0f;
              s.wheelUserTrimDb[4] = -20.0f;
          },
          [] (auto& v)
          {
              EXPECT_EQ (TonewheelAccess (v).state().wheelUserTrimDb[3], 6.0f);
              EXPECT_EQ (TonewheelAccess (v).state().wheelUserTrimDb[4], -12.0f);
          } },
        { "harmonics",
          [] (auto& s)
          {
              // Harmonic scales are held to 0 to 4.
              s.wheelUserH2Scale[7] = -1.0f;
              s.wheelUserH3Scale[7] = 7.0f;
          },
          [] (auto& v)
          {
              EXPECT_EQ (TonewheelAccess (v).state().wheelUserH2Scale[7], 0.0f);
              EXPECT_EQ (TonewheelAccess (v).state().wheelUserH3Scale[7], 4.0f);
          } },
        { "levels",
          [] (auto& s)
          {
              // Levels are held to 0 to 1. The 0.3 is inside the range and has to come back
              // unchanged.
              s.keyClickLevel = 2.0f;
              s.clickScrub = -1.0f;
              s.leakageLevel = 0.3f;
          },
          [] (auto& v)
          {
              EXPECT_EQ (TonewheelAccess (v).state().keyClickLevel, 1.0f);
              EXPECT_EQ (TonewheelAccess (v).state().clickScrub, 0.0f);
              EXPECT_EQ (TonewheelAccess (v).state().leakageLevel, 0.3f);
          } },
        { "preset 2", [] (auto& s) { s.luthierVoicingPreset = 2; }, [] (auto& v) { EXPECT_EQ (TonewheelAccess (v).lastVoicingPreset(), 2); } },
        { "wheel 200", [] (auto& s) { s.selectedWheel = 200; }, [] (auto& v) { EXPECT_EQ (TonewheelAccess (v).selectedWheel(), 90); } },
        { "wheel INT_MIN", [] (auto& s) { s.selectedWheel = std::numeric_limits<int>::min(); }, [] (auto& v) { EXPECT_EQ (TonewheelAccess (v).selectedWheel(), 0); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new view for each case, so that nothing a case stored, such as its preset or wheel,
        // reaches the next one.
        GeneratorViewFixture f;
        auto s = f.defaultState();
        c.set (s);
        f.view.setState (s);
        c.check (f.view);
    }
}

TEST (TonewheelGeneratorState, CustomAndOutOfRangePresetsKeepTheLastOne)
{
    GeneratorViewFixture f;
    auto s = f.defaultState();
    s.luthierVoicingPreset = 2;
    f.view.setState (s);
    // Neither value may be stored or clamped to a nearby preset: after 2 was adopted, both -1 and
    // 4 leave 2 in place.
    for (int preset : { -1, 4 })
    {
        s.luthierVoicingPreset = preset;
        f.view.setState (s);
        EXPECT_EQ (f.inside.lastVoicingPreset(), 2);
    }
}

TEST (TonewheelGeneratorState, NonFiniteFieldsTakeTheirDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Infinities have to take the default and not the nearest limit: an infinite tune gives 440,
    // where a plain clamp would give 450. NaN needs its own check because ordinary comparisons
    // with it are false.
    for (float bad : { nan, inf, -inf })
    {
        GeneratorViewFixture f;
        auto s = f.defaultState();
        s.motorSpeed = bad;
        s.motorStartContact = bad;
        s.shaftPhase = (double) bad;
        s.keyClickLevel = s.clickScrub = s.leakageLevel = bad;
        s.masterTuneHz = bad;
        s.wheelRotationPhase.fill (bad);
        s.wheelFrequencyHz.fill (bad);
        s.wheelActivity.fill (bad);
        s.wheelUserTrimDb.fill (bad);
        s.wheelUserH2Scale.fill (bad);
        s.wheelUserH3Scale.fill (bad);
        f.view.setState (s);
        const auto& v = f.inside.state();
        EXPECT_EQ (v.motorSpeed, 0.0f);
        EXPECT_EQ (v.motorStartContact, 0.0f);
        EXPECT_EQ (v.shaftPhase, 0.0);
        EXPECT_EQ (v.keyClickLevel, 0.26f);
        EXPECT_EQ (v.clickScrub, 0.5f);
        EXPECT_EQ (v.leakageLevel, 0.45f);
        EXPECT_EQ (v.masterTuneHz, 440.0f);
        for (size_t w = 0; w < 91; ++w)
        {
            EXPECT_EQ (v.wheelRotationPhase[w], 0.0f);
            // The bad master tune has already fallen back to 440, so the default frequencies
            // appear here unscaled.
            EXPECT_FLOAT_EQ (v.wheelFrequencyHz[w], f.inside.defaultWheelHz()[w]);
            EXPECT_EQ (v.wheelActivity[w], 0.0f);
            EXPECT_EQ (v.wheelUserTrimDb[w], 0.0f);
            EXPECT_EQ (v.wheelUserH2Scale[w], 1.0f);
            EXPECT_EQ (v.wheelUserH3Scale[w], 1.0f);
        }
        // The footer shows text for the user, so a NaN must not reach it either.
        EXPECT_EQ (f.inside.footerStatusText().contains ("nan"), false);
    }
}

TEST (TonewheelGeneratorState, SelectionHandOverWaitsForEditDrags)
{
    GeneratorViewFixture f;
    auto s = f.defaultState();
    s.selectedWheel = 10;
    f.view.setState (s);
    EXPECT_EQ (f.inside.selectedWheel(), 10);
    EXPECT_EQ (f.inside.selectedCompartment(), f.inside.wheelCompartment()[10]);

    // The view moves its own selection; the deck still sends its old one: the view keeps its own.
    f.inside.selectWheel (30);
    // The record still says 10, the wheel adopted last, so it counts as no news from the deck and
    // does not undo the view's move to 30.
    f.view.setState (s);
    EXPECT_EQ (f.inside.selectedWheel(), 30);

    // These modes hold the selection while a drag is under way. The deck asks for wheels 62 and
    // 63, both new to the view, and 30 still stays.
    for (std::uint8_t mode : { 2, 3 })
    {
        f.inside.dragMode() = mode;
        s.selectedWheel = 60 + mode;
        f.view.setState (s);
        EXPECT_EQ (f.inside.selectedWheel(), 30) << "drag mode " << (int) mode;
    }
    // The same record is sent again once the drag is over. It is adopted now, so the refused 63
    // must not have been noted as already seen.
    f.inside.dragMode() = 0;
    f.view.setState (s);
    EXPECT_EQ (f.inside.selectedWheel(), 63);
}

TEST (TonewheelGeneratorState, RunFrameCountCountsTheTicksTheMotorRanBetweenRecords)
{
    namespace FramePacer3D = qrv::ui3d::FramePacer3D;
    constexpr double kTickMs = FramePacer3D::kTickMs;
    // Declared before the fixture, so it is destroyed after the view that is tested against it.
    qrvtest::ManualFrameClock clock;
    GeneratorViewFixture f;
    auto s = f.defaultState();
    s.motorRunning = true;
    f.view.setState (s);
    EXPECT_EQ (f.inside.runFrameCount(), 1u) << "the first record: one tick";

    struct Step
    {
        double ticks;         // since the record before
        double frameTicks;    // how long the frames before it took: 2 spaces records four ticks apart
        bool motorRunning;
        std::uint32_t count;  // after the record
        const char* what;
    };
    // The counts are running totals, so each step builds on those before it. One record may add at
    // most the paced interval plus one tick: 1 + 1 = 2 unpaced, 4 + 1 = 5 when records come four
    // ticks apart. That takes the total from 4 to 6 after the first stall and from 10 to 15 after
    // the second.
    const Step steps[] = {
        { 1.0, 0.0, true, 2u, "a tick later" },
        { 0.0, 0.0, true, 2u, "another record at once" },
        { 0.7, 0.0, true, 3u, "early" },
        { 1.3, 0.0, true, 4u, "late, with the fraction the early one took carried" },
        { 120.0, 0.0, true, 6u, "after a stall of two seconds: two ticks at most" },
        { -3.0, 0.0, true, 6u, "a clock going back counts nothing" },
        { 4.0, 2.0, true, 10u, "paced four ticks apart" },
        { 120.0, 2.0, true, 15u, "a stall while paced: the interval and a tick" },
        { 1.0, 0.0, false, 15u, "the motor stopped" },
    };
    for (const auto& step : steps)
    {
        // The same frame time is reported sixty times so that the pacing follows this step's
        // frames and not those of the step before.
        for (int i = 0; i < 60; ++i)
            FramePacer3D::framePainted (clock.now(), clock.now() + step.frameTicks * kTickMs);
        // Time moves only after the frames are reported, so step.ticks alone is the gap between
        // two records.
        clock.advance (step.ticks * kTickMs);
        s.motorRunning = step.motorRunning;
        f.view.setState (s);
        EXPECT_EQ (f.inside.runFrameCount(), step.count) << step.what;
    }
}

TEST (TonewheelGeneratorState, ResetAndTags)
{
    GeneratorViewFixture f;
    // Move the camera, roof and view mode away from their defaults first, or the reset would have
    // nothing to show.
    f.inside.chassisYaw() = 1.0f;
    f.inside.cutawayZoom() = 1.5f;
    f.inside.roofMode() = 2;
    f.inside.setViewMode (1);
    f.view.resetCameraToDefaults();
    EXPECT_EQ (f.inside.viewMode(), 0);
    EXPECT_EQ (f.inside.roofMode(), 0);
    EXPECT_FLOAT_EQ (f.inside.chassisYaw(), -0.28f);
    EXPECT_FLOAT_EQ (f.inside.cutawayZoom(), 1.0f);
    // Nothing has been painted in this test, so the button's rectangle cannot depend on a paint.
    EXPECT_FALSE (f.inside.roofButtonRect().isEmpty());
    f.view.setTagsEnabled (true);
    EXPECT_TRUE (f.inside.tagsEnabled());
}
