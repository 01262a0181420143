/*
 * Fires the callbacks of the deck's views directly, without mouse or window, and checks what then
 * changed in the processor, its engine, the cabinet and the deck itself. Most bindings are rows of
 * one table, and a loop runs each row on its own fixture as before, call, check. Separate tests
 * cover the console modules that switch tabs, the wheel frequency cache that follows the master
 * tune in two stages, and key audition. Many inputs lie outside their range on purpose, so the
 * expected values also pin the clamping.
 */
#include "DeckFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using qrv::ui3d::ViewTab;
using qrvtest::DeckFixture;
using Deck = qrv::ui3d::OpenLid3DDeckComponent;

// Gives the parameter's value in its own units, so a test can compare masterTune with 445 rather
// than with a fraction. The id must name a ranged parameter of this processor.
float param (NewProjectAudioProcessor& p, const char* id)
{
    // The list holds base-class pointers, and the conversion out of 0..1 belongs to the ranged
    // type, hence the cast.
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[qrvtest::parameterIndex (p, id)]);
    return parameter->convertFrom0to1 (parameter->getValue());
}

TEST (DeckBindings, SlotCallsReachTheProcessorEngineAndCabinet)
{
    struct Case
    {
        // Shown with any failure in the row, so it states the input and the expected result.
        const char* what;
        // Puts the processor in a state where the effect, or the lack of one, can be told from the
        // starting values.
        std::function<void (NewProjectAudioProcessor&)> before;
        // Gets the deck alone, so whatever the check finds in the processor came through a deck
        // callback.
        std::function<void (Deck&)> call;
        std::function<void (NewProjectAudioProcessor&, Deck&)> check;
    };
    // A callable that does nothing. The loop calls before for every row, and an empty
    // std::function would throw there.
    const auto none = [] (NewProjectAudioProcessor&) {};
    const Case cases[] {
        { "wheel 95 at 9 dB trims wheel 90 to +6 and makes the voicing custom", none,
          [] (Deck& d) { d.tonewheelView.onWheelTrimChanged (95, 9.0f); },
          [] (NewProjectAudioProcessor& p, Deck& d)
          {
              // Both arguments are clamped: index 95 to 90, gain 9 dB to 6 dB.
              EXPECT_FLOAT_EQ (p.engine.getWheelUserTrimDb (90), 6.0f);
              // The edited wheel also becomes the selected one, and the clamped index is stored,
              // not the 95 passed in.
              EXPECT_EQ (d.selectedWheel, 90);
              EXPECT_EQ ((int) p.engine.luthierVoicingPreset, -1);
          } },
        { "wheel -3 H2 5.0 sets wheel 0's H2 to 4, H3 unchanged",
          [] (NewProjectAudioProcessor& p) { p.engine.setWheelUserHarmonicScales (0, 1.0f, 2.5f); },
          [] (Deck& d) { d.tonewheelView.onWheelH2Changed (-3, 5.0f); },
          [] (NewProjectAudioProcessor& p, Deck& d)
          {
              EXPECT_FLOAT_EQ (p.engine.getWheelUserH2Scale (0), 4.0f);
              // The engine's setter takes H2 and H3 together, so an edit of one must hand back the
              // current value of the other. The 2.5 set beforehand would be lost otherwise.
              EXPECT_FLOAT_EQ (p.engine.getWheelUserH3Scale (0), 2.5f);
              EXPECT_EQ (d.selectedWheel, 0);
              EXPECT_EQ ((int) p.engine.luthierVoicingPreset, -1);
          } },
        { "H3 keeps H2", [] (NewProjectAudioProcessor& p) { p.engine.setWheelUserHarmonicScales (20, 1.5f, 1.0f); },
          [] (Deck& d) { d.tonewheelView.onWheelH3Changed (20, -1.0f); },
          [] (NewProjectAudioProcessor& p, Deck&)
          {
              EXPECT_FLOAT_EQ (p.engine.getWheelUserH2Scale (20), 1.5f);
              // The lower end of the scale: -1 is stored as 0, while 5 in the row above stops at
              // 4.
              EXPECT_FLOAT_EQ (p.engine.getWheelUserH3Scale (20), 0.0f);
          } },
        { "wheel selection is clamped", none, [] (Deck& d) { d.tonewheelView.onWheelSelected (200); },
          [] (NewProjectAudioProcessor&, Deck& d) { EXPECT_EQ (d.selectedWheel, 90); } },
        { "mode 7 with both vibratos off: mode 5, upper on",
          [] (NewProjectAudioProcessor& p) { p.setVibratoEnabled (false); p.setVibratoLowerEnabled (false); },
          [] (Deck& d) { d.scannerView.onVibratoModeSelected (7); },
          [] (NewProjectAudioProcessor& p, Deck&)
          {
              EXPECT_EQ (p.getVibratoModeIndex(), 5);
              // With both vibratos off, choosing a mode also turns the upper one on.
              EXPECT_TRUE (p.isVibratoEnabled());
          } },
        { "mode with the lower vibrato on: only the mode",
          [] (NewProjectAudioProcessor& p) { p.setVibratoEnabled (false); p.setVibratoLowerEnabled (true); },
          [] (Deck& d) { d.scannerView.onVibratoModeSelected (1); },
          [] (NewProjectAudioProcessor& p, Deck&)
          {
              EXPECT_EQ (p.getVibratoModeIndex(), 1);
              // The lower vibrato is already on, so the upper one has to stay as the player left
              // it.
              EXPECT_FALSE (p.isVibratoEnabled());
          } },
        { "reverb mix 0.004 leaves the reverb off", [] (NewProjectAudioProcessor& p) { p.setReverbEnabled (false); },
          [] (Deck& d) { d.reverbView.onReverbMixChanged (0.004f); },
          [] (NewProjectAudioProcessor& p, Deck&)
          {
              // The tolerance is half a step: 0.004 may be stored as 0.00, which is 0.004 away.
              EXPECT_NEAR (p.getReverbMix(), 0.004f, 0.005f) << "the mix parameter moves in steps of 0.01";
              EXPECT_FALSE (p.isReverbEnabled());
          } },
        { "reverb mix 0.006 switches it on", [] (NewProjectAudioProcessor& p) { p.setReverbEnabled (false); },
          [] (Deck& d) { d.reverbView.onReverbMixChanged (0.006f); },
          [] (NewProjectAudioProcessor& p, Deck&)
          {
              EXPECT_NEAR (p.getReverbMix(), 0.006f, 0.005f);
              // With the row above, this places the switch-on threshold between 0.004 and 0.006.
              EXPECT_TRUE (p.isReverbEnabled());
          } },
        { "perc volume 0.1: 0.2 and 0.1", none, [] (Deck& d) { d.preampView.onPercVolumeChanged (0.1f); },
          [] (NewProjectAudioProcessor& p, Deck&)
          {
              // One slider sets two volumes, with soft at half of normal. The input 0.1 is raised
              // to 0.2 for normal, which gives 0.1 for soft.
              EXPECT_NEAR (p.getPercNormalVolume(), 0.2f, 1e-6f);
              EXPECT_NEAR (p.getPercSoftVolume(), 0.1f, 1e-6f);
          } },
        { "perc volume 3.0: 1.6 and 0.8", none, [] (Deck& d) { d.preampView.onPercVolumeChanged (3.0f); },
          [] (NewProjectAudioProcessor& p, Deck&)
          {
              // The upper limit: 3.0 is cut to 1.6, and soft follows at 0.8.
              EXPECT_NEAR (p.getPercNormalVolume(), 1.6f, 1e-6f);
              EXPECT_NEAR (p.getPercSoftVolume(), 0.8f, 1e-6f);
          } },
        { "speed 5 with the cabinet off: on, fast", [] (NewProjectAudioProcessor& p) { p.setRotaryEnabled (false); },
          [] (Deck& d) { d.rotaryView.onRotarySpeedSelected (5); },
          [] (NewProjectAudioProcessor& p, Deck&)
          {
              EXPECT_TRUE (p.isRotaryEnabled());
              // Speed 5 is clamped to index 2, the last one.
              EXPECT_EQ (p.getRotarySpeedIndex(), 2);
          } },
        { "mic model -1 stores 0", [] (NewProjectAudioProcessor& p) { p.cabinet.micModel = 2; },
          [] (Deck& d) { d.rotaryView.onMicModelSelected (-1); },
          [] (NewProjectAudioProcessor& p, Deck&) { EXPECT_EQ ((int) p.cabinet.micModel, 0); } },
        { "DI blend 1.5 stores 1", none, [] (Deck& d) { d.rotaryView.onDirectDiBlendChanged (1.5f); },
          [] (NewProjectAudioProcessor& p, Deck&) { EXPECT_EQ (p.kestroDirectDiBlend.load(), 1.0f); } },
        { "mic distance goes to the cabinet", none, [] (Deck& d) { d.rotaryView.onMicDistanceChanged (1.7f); },
          [] (NewProjectAudioProcessor& p, Deck&) { EXPECT_EQ ((float) p.cabinet.micDistance, 1.0f); } },
        { "RC-3 mode", none, [] (Deck& d) { d.rotaryView.onRotaryRc3ModeToggled (true); },
          [] (NewProjectAudioProcessor& p, Deck&) { EXPECT_TRUE ((bool) p.cabinet.modelRc3); } },
        { "condition 9 applies profile 3 and clears the status line", none,
          [] (Deck& d)
          {
              // Filled first, so that an empty message afterwards proves the callback cleared it.
              d.statusMessage = "Loaded: bench.qrvcal";
              d.tonewheelView.onVoicingConditionSelected (9);
          },
          [] (NewProjectAudioProcessor& p, Deck& d)
          {
              EXPECT_TRUE (d.statusMessage.isEmpty());
              EXPECT_EQ ((int) p.engine.luthierVoicingPreset, 3);
              // Two parameters stand for the profile, showing that it writes the parameters as
              // well as the preset number.
              EXPECT_NEAR (param (p, "leakage"), 0.05f, 1e-4f);
              EXPECT_NEAR (param (p, "clickColor"), 0.35f, 1e-4f);
          } },
        { "key-contact sliders", none,
          [] (Deck& d)
          {
              // Four different values, so two sliders wired to each other's parameter would fail
              // the check.
              d.keyClickView.onClickColorChanged (0.11f);
              d.keyClickView.onClickReleaseChanged (0.22f);
              d.keyClickView.onVelToClickChanged (0.33f);
              d.tonewheelView.onLeakageLevelChanged (0.44f);
          },
          [] (NewProjectAudioProcessor& p, Deck&)
          {
              EXPECT_NEAR (p.getClickColor(), 0.11f, 1e-6f);
              EXPECT_NEAR (p.getClickRelease(), 0.22f, 1e-6f);
              EXPECT_NEAR (p.getVelToClick(), 0.33f, 1e-6f);
              EXPECT_NEAR (p.getLeakageLevel(), 0.44f, 1e-6f);
          } },
        { "TP-91 controls", none,
          [] (Deck& d)
          {
              d.preampView.onTubeAgeModeSelected (7);
              d.preampView.onSwellPedalChanged (0.25f);
              d.preampView.onPercussionThirdToggled (false);
          },
          [] (NewProjectAudioProcessor& p, Deck&)
          {
              EXPECT_EQ (p.preampTubeAgeMode.load(), 2);
              // The swell pedal has no parameter of its own here: it moves masterGain.
              EXPECT_NEAR (param (p, "masterGain"), 0.25f, 1e-6f);
              EXPECT_FALSE (p.isPercussionThirdHarmonic());
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new fixture for each row, so no row depends on the order of the table.
        DeckFixture f;
        c.before (*f.processor);
        c.call (*f.deck);
        c.check (*f.processor, *f.deck);
    }
}

TEST (DeckBindings, ConsoleModulesOpenTheirTabs)
{
    // Indexed by module number minus one. This is not the order of the tabs: KeyClick is module 6
    // but the third tab, so a module number can't simply be cast to a ViewTab.
    const std::array<ViewTab, 6> tabs { ViewTab::Tonewheels, ViewTab::Scanner, ViewTab::Preamp,
                                        ViewTab::Reverb,     ViewTab::Rotary,  ViewTab::KeyClick };
    for (int module = 1; module <= 6; ++module)
    {
        DeckFixture f;
        f.deck->consoleView.onInspectModule (module);
        EXPECT_EQ (f.deck->activeTab, tabs[(size_t) (module - 1)]) << module;
    }
    // Numbers just outside 1 to 6, and a negative one, must leave the deck on the console without
    // an extra telemetry tick.
    for (int module : { 0, 7, -1 })
    {
        DeckFixture f;
        const auto ticks = f.deck->telemetryTicks;
        f.deck->consoleView.onInspectModule (module);
        EXPECT_EQ (f.deck->activeTab, ViewTab::Console) << module;
        EXPECT_EQ (f.deck->telemetryTicks, ticks);
    }
}

TEST (DeckBindings, MasterTuneReloadsTheWheelCachesAtOnceAndAfterTheEnginePublishes)
{
    DeckFixture f;
    auto& deck = *f.deck;
    // No wheel has a negative frequency, so a match below can only come from a reload.
    deck.wheelFrequencyHz[5] = -1.0f;
    deck.tonewheelView.onMasterTuneChanged (445.0f);
    EXPECT_NEAR (param (*f.processor, "masterTune"), 445.0f, 1e-3f);
    // The parameter has changed, but the engine's own tune is still 440 until it is set further
    // down.
    EXPECT_EQ (deck.cachedTuneHz, 440.0f) << "what the engine reports at that moment";
    EXPECT_EQ (deck.wheelFrequencyHz[5], (float) f.processor->engine.getWheelFrequencyHz (5)) << "reloaded at once";

    // Spoiled again, because the first reload has already filled it in.
    deck.wheelFrequencyHz[5] = -1.0f;
    f.processor->engine.masterTuneHz = 445.0f;  // the audio thread's next block
    f.tickAfter (16.0);
    EXPECT_EQ (deck.cachedTuneHz, 445.0f);
    // The engine's figure doesn't include the tune, so the expected value is scaled by 445/440,
    // about 1.0114.
    EXPECT_FLOAT_EQ (deck.wheelFrequencyHz[5], (float) (f.processor->engine.getWheelFrequencyHz (5) * 445.0 / 440.0)) << "as it sounds at that tune";
}

TEST (DeckBindings, AuditionAndPluckGoThroughTheProcessorsRings)
{
    DeckFixture f;
    auto& e = f.processor->engine;
    const auto before = e.soloClickWriteIndex.load();
    f.deck->keyClickView.onAuditionKey (60, 0.8f, true);
    f.deck->keyClickView.onAuditionKey (60, 0.0f, false);
    // Asks only that the press and release moved the write index, not by how many slots.
    EXPECT_NE (e.soloClickWriteIndex.load(), before);
}
} // namespace
