/*
 * Drives the editor's refresh tick by hand and checks which areas it asks to repaint and which
 * processor state it takes over. The tests write processor fields directly, tick, and then read
 * the editor or the log, in which an empty area stands for the whole component. Change detection
 * compares with the previous tick, so a test first ticks once and clears the log before it makes
 * its change. One test goes further and copies the logged areas onto an older picture of the
 * window, to prove that the repaints asked for are enough to bring it up to date.
 */
#include "EditorFixture.h"
#include "processor/ProcessorHarness.h"
#include "ui/editor/ConsoleGeometry.h"
#include "ui/editor/EditorDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using qrvtest::EditorFixture;
using qrvtest::RepaintLog;

namespace
{
using Editor = NewProjectAudioProcessorEditor;

// A hosted editor whose timer has run once, so every change detector holds the current state.
struct SettledEditor : EditorFixture
{
    // The first tick repaints every drawbar and both manuals, so it has to come before the log is
    // cleared; otherwise its entries would mix with those of the change under test.
    SettledEditor() : EditorFixture (false)
    {
        editor->repaintListener = &log;
        tick();
        log.clear();
    }
    // The log is a member of this class and the editor belongs to the base, so the log is
    // destroyed first. Without the reset the editor would be torn down while holding a pointer to
    // a dead log.
    ~SettledEditor() { editor->repaintListener = nullptr; }

    RepaintLog log;
};

// "editor (area)" or "child <index> (area)": readable and unique per target.
std::vector<std::string> describeAll (const Editor& e, const std::vector<RepaintLog::Entry>& entries)
{
    std::vector<std::string> names;
    for (const auto& entry : entries)
    {
        const auto target = entry.target == &e ? std::string ("editor") : "child " + std::to_string (e.getIndexOfChildComponent (entry.target));
        names.push_back (target + " (" + entry.area.toString().toStdString() + ")");
    }
    // Sorting drops the order of the requests but keeps duplicates, so a widget repainted twice in
    // one tick fails against an expectation that names it once.
    std::sort (names.begin(), names.end());
    return names;
}

// The widgets that show processor state and are repainted whenever the state hash changes.
std::vector<RepaintLog::Entry> mirroringWidgets (Editor& e)
{
    // Each entry has an empty area, meaning the whole widget. The list has to match the editor's
    // own set of mirrors exactly: one missing or one too many fails the drawbar and rotary cases.
    std::vector<RepaintLog::Entry> list;
    for (juce::Component* c : std::initializer_list<juce::Component*> { e.rotaryCabinetRocker.get(), e.vibratoKnob.get(), e.vibratoSwellRocker.get(),
                                                                       e.vibratoGreatRocker.get(), e.percPowerRocker.get(), e.percVolumeRocker.get(),
                                                                       e.percDecayRocker.get(), e.percHarmRocker.get(), e.consoleReverbKnob.get(),
                                                                       e.halfMoonSwitch.get(), e.mainEchoSwitch.get() })
        list.push_back ({ c, {} });
    return list;
}

std::vector<RepaintLog::Entry> plus (std::vector<RepaintLog::Entry> a, const std::vector<RepaintLog::Entry>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Placed from the right edge of the 1200 px design width, so x is 1174; it holds only for editors
// left at that size.
const juce::Rectangle<int> kConsoleLamp { 1200 - 26, 8, 18, 18 };

// The expected repaints are a function, not a list, because they point at children of an editor
// that does not exist until the test builds it.
struct StimulusCase
{
    const char* name;
    std::function<void (EditorFixture&)> stimulus;
    std::function<std::vector<RepaintLog::Entry> (Editor&)> expected;  // the repaints of the next tick, exactly
};

// The key masks carry one bit per key, counted from kFirstPlayingNote. The 1 is made 64 bits wide
// before the shift, because a plain int could not reach the bits of the upper keys.
const StimulusCase kStimuli[] {
    { "nothing changed", [] (EditorFixture&) {}, [] (Editor&) { return std::vector<RepaintLog::Entry> {}; } },
    { "one MIDI event lights the lamp only", [] (EditorFixture& f) { ++f.processor->midiEventCounter; },
      [] (Editor& e) { return std::vector<RepaintLog::Entry> { { &e, kConsoleLamp } }; } },
    { "MIDI learn armed turns the lamp orange", [] (EditorFixture& f) { f.processor->midiLearn.learnPendingIndex = 4; },
      [] (Editor& e) { return std::vector<RepaintLog::Entry> { { &e, kConsoleLamp } }; } },
    { "a key held in the engine repaints that manual only",
      [] (EditorFixture& f) { f.processor->engine.lowerPlayingKeyMask = std::uint64_t { 1 } << (60 - qrv::kFirstPlayingNote); },
      [] (Editor& e) { return std::vector<RepaintLog::Entry> { { e.lowerManualKeyboard.get(), {} } }; } },
    { "the top key held in the engine",
      [] (EditorFixture& f) { f.processor->engine.upperPlayingKeyMask = std::uint64_t { 1 } << (96 - qrv::kFirstPlayingNote); },
      [] (Editor& e) { return std::vector<RepaintLog::Entry> { { e.upperManualKeyboard.get(), {} } }; } },
    { "a drawbar step set in the processor repaints that drawbar and the mirrors",
      [] (EditorFixture& f) { f.processor->setLowerASharpDrawbarStep (5, (f.processor->getLowerASharpDrawbarStep (5) + 3) % 9); },
      [] (Editor& e) {
          // The stimulus sets (old + 3) % 9, which stays within 0 to 8 and differs from the old
          // step, 7 becoming 1 for example, so there is a change to show whatever the default is.
          return plus (mirroringWidgets (e), { { e.lowerASharpDrawbars[5].get(), {} }, { e.upperManualKeyboard.get(), {} },
                                               { e.lowerManualKeyboard.get(), {} } });
      } },
    { "rotary toggled repaints the mirrors and the manuals, not the window",
      [] (EditorFixture& f) { f.processor->setRotaryEnabled (! f.processor->isRotaryEnabled()); },
      [] (Editor& e) { return plus (mirroringWidgets (e), { { e.upperManualKeyboard.get(), {} }, { e.lowerManualKeyboard.get(), {} } }); } },
};

TEST (MotorRefreshTimer, EachStimulusRepaintsExactlyWhatShowsIt)
{
    for (const auto& c : kStimuli)
    {
        // A new editor for each case, so that no lamp, key or drawbar change carries over into the
        // next.
        SettledEditor f;
        c.stimulus (f);
        f.tick();
        EXPECT_EQ (describeAll (*f.editor, f.log.entries), describeAll (*f.editor, c.expected (*f.editor))) << c.name;

        // The change is shown; the next tick has nothing to do unless the lamp is still flashing.
        f.log.clear();
        f.tick();
        // The exemption goes by the case's name: whichever name contains "MIDI event" skips the
        // check, so renaming a case can change what is tested.
        if (std::string (c.name).find ("MIDI event") == std::string::npos)
        {
            EXPECT_TRUE (f.log.entries.empty()) << c.name;
        }
    }
}

TEST (MotorRefreshTimer, FirstTickRepaintsEveryDrawbarAndBothManuals)
{
    // A plain fixture, since SettledEditor would already have used up the first tick.
    EditorFixture f (false);
    RepaintLog log;
    f.editor->repaintListener = &log;
    f.tick();
    for (auto* bank : { &f.editor->upperASharpDrawbars, &f.editor->upperBDrawbars, &f.editor->lowerASharpDrawbars, &f.editor->lowerBDrawbars })
        for (auto& drawbar : *bank)
            EXPECT_EQ (log.count (drawbar.get()), 1);
    for (auto& pedal : f.editor->pedalDrawbars)
        EXPECT_EQ (log.count (pedal.get()), 1);
    EXPECT_EQ (log.count (f.editor->upperManualKeyboard.get()), 1);
    EXPECT_EQ (log.count (f.editor->rotaryCabinetRocker.get()), 1);
    f.editor->repaintListener = nullptr;
}

TEST (MotorRefreshTimer, MidiLampStaysLitThroughABurstAndGoesDarkSixTicksAfterTheLast)
{
    SettledEditor f;
    auto& e = *f.editor;
    for (int burst = 0; burst < 4; ++burst)
    {
        // Three events arrive between two ticks, yet they may cost no more than one change of the
        // lamp.
        f.processor->midiEventCounter += 3;
        f.tick();
        EXPECT_TRUE (e.midiLedLit);
    }
    // Lit since the first event of the burst: only that tick changed the lamp.
    EXPECT_EQ (f.log.entries.size(), 1u);
    f.log.clear();

    // The counter stands still from here on. Ticks 1 to 5 must leave the lamp lit and unpainted;
    // tick 6 turns it off and is the only one to repaint it.
    for (int tick = 1; tick <= 6; ++tick)
    {
        f.tick();
        EXPECT_EQ (e.midiLedLit, tick < 6) << tick;
        EXPECT_EQ (f.log.contains (&e, kConsoleLamp), tick == 6) << tick;
    }
}

TEST (MotorRefreshTimer, LearnLampFollowsArmingAndCancellingWithoutTraffic)
{
    SettledEditor f;
    // Index 0 is a parameter waiting to be learned and -1 means none, so a test for non-zero would
    // miss the first parameter.
    f.processor->midiLearn.learnPendingIndex = 0;
    f.tick();
    EXPECT_TRUE (f.editor->midiLedLearning);
    f.processor->midiLearn.learnPendingIndex = -1;
    f.log.clear();
    f.tick();
    EXPECT_FALSE (f.editor->midiLedLearning);
    EXPECT_TRUE (f.log.contains (f.editor.get(), kConsoleLamp));
}

TEST (MotorRefreshTimer, MidiEventsBeforeTheEditorOpenedDoNotFlashTheLamp)
{
    EditorFixture f (false);
    f.processor->midiEventCounter += 7;
    // The new editor has to take the count of 7 as its starting point; starting from zero, its
    // first tick would see seven new events and light the lamp.
    f.editor = std::make_unique<Editor> (*f.processor);
    f.tick();
    EXPECT_FALSE (f.editor->midiLedLit);
}

TEST (MotorRefreshTimer, MovingMotorRepaintsTheSwitchBoxWhereThePaintingDrawsIt)
{
    // In the rows the console top is 36 at a height of 540 and moves down by half of the extra
    // height. At 800 that adds 130, so the box starts at 36 + 130 + 12 = 178; at 900 it adds 180,
    // giving 228.
    struct Case
    {
        int width, height;
        bool startHeld;
        // A speed of 0.5 counts as moving, while 0.001, 0.999 and 1.0 count as at rest or at full
        // speed. A held START repaints the box even at speed 0.
        float speed;
        juce::Rectangle<int> box;  // empty: no motor repaint
    };
    // The box is (W - 124, consoleTop + 12, 84, 58); the console block is centred in taller windows.
    const Case cases[] {
        { 1200, 540, false, 0.5f, { 1076, 48, 84, 58 } },
        { 1200, 800, false, 0.5f, { 1076, 178, 84, 58 } },
        { 1600, 900, true, 0.0f, { 1476, 228, 84, 58 } },
        { 1200, 540, false, 0.999f, {} },
        { 1200, 540, false, 0.001f, {} },
        { 1200, 540, false, 1.0f, {} },
    };
    for (const auto& c : cases)
    {
        SettledEditor f;
        f.setSize (c.width, c.height);
        f.processor->motor.motorStartHeld = c.startHeld;
        f.processor->motor.motorSpeed = c.speed;
        f.log.clear();
        // The speed stays the same over the three ticks, so three repaints show that the box is
        // redrawn on each tick of a moving motor and not only when the value changes.
        for (int tick = 0; tick < 3; ++tick)
            f.tick();

        if (c.box.isEmpty())
            EXPECT_TRUE (f.log.entries.empty()) << c.speed;
        else
        {
            ASSERT_EQ (f.log.entries.size(), 3u) << c.width << " x " << c.height;
            for (const auto& entry : f.log.entries)
                EXPECT_EQ (entry.area, c.box) << c.width << " x " << c.height;
        }
    }
}

// What the window shows: the frame painted when the editor opened, with every area the timer asked to
// repaint since painted anew. A window system draws nothing else while the editor is left alone.
struct Screen
{
    explicit Screen (Editor& e) : editor (e), image (qrvtest::render (e)) {}

    // Paints the editor as it is now but copies only the logged areas into the old picture. An
    // area that nobody asked to repaint keeps its old pixels, so a forgotten repaint shows up as a
    // difference.
    void showRepaints (const RepaintLog& log)
    {
        const auto frame = qrvtest::render (editor);
        juce::Graphics g (image);
        for (const auto& entry : log.entries)
        {
            // Entry areas are in the target's own coordinates; both images use the editor's, so
            // each area is converted first.
            const auto area = editor.getLocalArea (entry.target, entry.area.isEmpty() ? entry.target->getLocalBounds() : entry.area);
            g.drawImage (frame.getClippedImage (area), area.toFloat());
        }
    }

    Editor& editor;
    juce::Image image;
};

// A state restore stops a running motor at once, as the standalone's first load does: the switch box
// goes from RUN up, the lamp lit and 1200 SYNC to its stopped picture at the next tick, lid open or closed.
TEST (MotorRefreshTimer, ARestoreThatStopsTheRunningMotorShowsInTheSwitchBoxAtTheNextTick)
{
    for (const bool lidOpen : { false, true })
    {
        SCOPED_TRACE (lidOpen ? "lid open" : "lid closed");
        qrvtest::ScopedStandaloneForm form (true);
        qrvtest::ProcessorHarness harness (48000.0, 512);
        auto& p = harness.processor();
        // Saved before the motor is started, so loading it later is what stops the motor.
        const auto saved = qrvtest::saveState (p);
        // Long after START and RUN: locked at synchronous speed.
        p.motor.motorRunEnabled = true;
        // A block is rendered after the request, and only then is the lock read.
        p.motor.requestForcedState (true);
        harness.render (512);
        ASSERT_TRUE (p.motor.motorLocked.load());

        Editor e (p);
        // Opened on a running motor, the editor leaves the guide down. With the guide up, its
        // repaints of the whole window could hide a missing repaint of the box.
        ASSERT_FALSE (e.guideVisible);
        e.openLidButton.setToggleState (lidOpen, juce::dontSendNotification);
        e.updateDrawerVisibility();
        // Brings motorShown up to date with the running motor, so that the picture taken below
        // shows it and the next tick has a change to find.
        e.timerCallback();
        const auto box = ConsoleGeometry::compute (e.getWidth(), e.getHeight(), ConsoleGeometry::deckCoversConsole (e.openLidDeck.get()))
                             .motorBoxBounds();
        const juce::Rectangle<int> lamp { box.getX() + 38, box.getY() + 6, 8, 8 };
        const juce::Colour litLamp { 0xffff6e1a };
        Screen screen (e);
        // A juce::Image copy shares its pixels, so without createCopy the later showRepaints would
        // alter this picture too.
        const auto running = screen.image.createCopy();
        ASSERT_EQ (Editor::motorBoxFaceOf (e.motorShown), (MotorBoxFace { false, true, "1200 SYNC" }));
        ASSERT_TRUE (qrvtest::hasColourIn (running, lamp, litLamp));

        RepaintLog log;
        e.repaintListener = &log;
        qrvtest::loadState (p, saved);
        ASSERT_TRUE (p.motorStateRestored);
        harness.render (512);
        e.timerCallback();
        screen.showRepaints (log);
        // The log was declared after the editor and is destroyed before it, so the listener is
        // taken off here.
        e.repaintListener = nullptr;

        // The box as a fresh paint shows the stopped motor: RUN down, the lamp dark, COLD.
        ASSERT_EQ (Editor::motorBoxFaceOf (e.motorShown), (MotorBoxFace { false, false, "COLD" }));
        const auto stopped = qrvtest::render (e);
        // Proves that the two pictures differ inside the box. Without that, the zero difference
        // below would hold even if nothing had been repainted.
        ASSERT_GT (qrvtest::changedPixels (running, stopped, box), 0);
        EXPECT_EQ (qrvtest::changedPixels (screen.image, stopped, box), 0);
        EXPECT_FALSE (qrvtest::hasColourIn (screen.image, lamp, litLamp));
    }
}

TEST (MotorRefreshTimer, ExpanderLayoutNeitherRepaintsTheMotorBoxNorTheManuals)
{
    SettledEditor f;
    f.editor->expanderMode = true;
    f.editor->updateDrawerVisibility();
    f.tick();
    f.log.clear();

    // In the console layout either change would cause a repaint: the speed that of the switch box,
    // the key that of the upper manual.
    f.processor->motor.motorSpeed = 0.5f;
    f.processor->engine.upperPlayingKeyMask = std::uint64_t { 1 } << 28;
    f.tick();
    EXPECT_TRUE (f.log.entries.empty());

    // The lamp sits in the expander's header instead.
    ++f.processor->midiEventCounter;
    f.tick();
    EXPECT_TRUE (f.log.contains (f.editor.get(), { 1200 - 42, 18, 20, 20 }));
}

TEST (MotorRefreshTimer, TributeFromMidiUpdatesItsToggleAndVisibilityOnTheSameTick)
{
    SettledEditor f;
    auto& e = *f.editor;
    ASSERT_FALSE (e.kestroCheekPanel->isVisible());
    // Set on the processor and not through the button, so the editor can learn of it only from its
    // tick.
    f.processor->setKestroTributeMode (true, true);
    f.tick();
    EXPECT_TRUE (e.tributeButton.getToggleState());
    EXPECT_TRUE (e.kestroCheekPanel->isVisible());
    EXPECT_TRUE (e.kestroUnderReverbKnob->isVisible());
    EXPECT_TRUE (f.log.contains (&e, {}));
}

TEST (MotorRefreshTimer, TopBarTogglesFollowTheProcessorWithoutNotifying)
{
    SettledEditor f;
    auto& e = *f.editor;
    int clicks = 0;
    // JUCE calls onClick when a toggle changes with a click notification, so a tick that set the
    // button that way would be counted here.
    e.testToneButton.onClick = [&clicks] { ++clicks; };
    f.processor->testToneEnabled = true;
    f.processor->splitEnabled = true;
    // Flipped from its present value, so the tick has something to change whatever the default is.
    f.processor->engine.lowerFoldbackEnabled = ! f.processor->engine.lowerFoldbackEnabled.load();
    f.processor->splitPointMidiNote = 61;
    f.tick();
    EXPECT_TRUE (e.testToneButton.getToggleState());
    EXPECT_TRUE (e.splitButton.getToggleState());
    EXPECT_EQ (e.foldbackButton.getToggleState(), f.processor->engine.lowerFoldbackEnabled.load());
    EXPECT_EQ (e.shownSplitPoint, 61);
    EXPECT_EQ (clicks, 0);
}

TEST (MotorRefreshTimer, DeviceDetectionRunsOnceASecondAtEitherRateAndAfterTheRateDrops)
{
    // Stands in for the device lookup and counts how often the editor asks for the MIDI inputs.
    struct CountingDevices : EditorDevices
    {
        juce::Array<juce::MidiDeviceInfo> getMidiInputs() override
        {
            ++lookups;
            return {};
        }
        int lookups = 0;
    } devices;
    // Put in place before the editor is built. As declarations are undone in reverse, the editor
    // goes first, then the scope, then the counter, so the editor does not outlive the
    // replacement.
    EditorDevices::ScopedUse use (devices);
    SettledEditor f;
    auto& e = *f.editor;

    auto lookupsOver = [&] (int ticks) {
        devices.lookups = 0;
        for (int tick = 0; tick < ticks; ++tick)
            f.tick();
        return devices.lookups;
    };

    // The settling tick has already been counted, so the count is set back to make the lookup fall
    // on the 30th tick from here.
    e.midiDetectTicks = 0;
    EXPECT_EQ (lookupsOver (29), 0);
    EXPECT_EQ (lookupsOver (1), 1);
    // Only the flag is set. The ticks are called by hand, so the real timer interval plays no part
    // and a second is simply 60 calls.
    e.deckTimerFast = true;
    EXPECT_EQ (lookupsOver (59), 0);
    EXPECT_EQ (lookupsOver (1), 1);

    // Three quarters of a second at 60 Hz, then the deck closes: the count is already past 30.
    EXPECT_EQ (lookupsOver (45), 0);
    // 45 is short of 60 but past 30, so the first slow tick has to look up at once. A test for
    // exactly 30 would miss it and leave the count running.
    e.deckTimerFast = false;
    EXPECT_EQ (lookupsOver (1), 1);
    EXPECT_EQ (lookupsOver (30), 1);
}

TEST (MotorRefreshTimer, VisibleDeckDoublesTheRateAndIsTickedEveryTick)
{
    SettledEditor f;
    auto& e = *f.editor;
    EXPECT_EQ (e.getTimerInterval(), 1000 / 30);

    e.openLidButton.setToggleState (true, juce::dontSendNotification);
    e.updateDrawerVisibility();
    EXPECT_TRUE (e.deckTimerFast);
    EXPECT_EQ (e.getTimerInterval(), 1000 / 60);

    // The count is compared with its value here because opening the deck may already have moved
    // it.
    const auto before = e.openLidDeck->telemetryTicks;
    for (int tick = 0; tick < 5; ++tick)
        f.tick();
    EXPECT_EQ (e.openLidDeck->telemetryTicks, before + 5);

    e.openLidButton.setToggleState (false, juce::dontSendNotification);
    e.updateDrawerVisibility();
    EXPECT_FALSE (e.deckTimerFast);
    EXPECT_EQ (e.getTimerInterval(), 1000 / 30);
    f.tick();
    // A hidden deck is not ticked, so the count stays where the five visible ticks left it.
    EXPECT_EQ (e.openLidDeck->telemetryTicks, before + 5);
}

TEST (MotorRefreshTimer, ManualsAreLeftAloneWhileADeckCoversThem)
{
    SettledEditor f;
    auto& e = *f.editor;
    e.openLidButton.setToggleState (true, juce::dontSendNotification);
    e.updateDrawerVisibility();
    // Takes up the repaints caused by opening the deck, so that the log afterwards holds only what
    // the key press brings.
    f.tick();
    f.log.clear();
    f.processor->engine.upperPlayingKeyMask = std::uint64_t { 1 } << 18;
    f.tick();
    EXPECT_EQ (f.log.count (e.upperManualKeyboard.get()), 0);
}

TEST (MotorRefreshTimer, RotaryReadoutRepaintsPageZerosPanelOnlyWhenATenthChanges)
{
    SettledEditor f;
    auto& e = *f.editor;
    e.expanderMode = true;
    e.expanderPage = 0;
    e.updateDrawerVisibility();
    f.processor->setRotaryEnabled (true);
    // Switching the rotary on changes the readout by itself, so that repaint is ticked through and
    // cleared first.
    f.tick();
    f.log.clear();

    // The panel under the left column's manual panel: (16, t + 202, 246, h - 202) with t 58, h H - 66.
    const juce::Rectangle<int> panel { 16, 58 + 202, 246, 540 - 66 - 202 };
    f.processor->cabinet.hornSpeedHz = 6.72f;
    f.processor->cabinet.drumSpeedHz = 5.81f;
    f.tick();
    EXPECT_EQ (e.rotaryReadout, "Horn: 6.7 Hz | Drum: 5.8 Hz");
    EXPECT_TRUE (f.log.contains (&e, panel));

    f.log.clear();
    // 6.72 and 6.74 both read 6.7, so the text stays the same and the panel is left alone.
    f.processor->cabinet.hornSpeedHz = 6.74f;
    f.tick();
    EXPECT_FALSE (f.log.contains (&e, panel));

    f.processor->setRotaryEnabled (false);
    f.tick();
    EXPECT_EQ (e.rotaryReadout, "BYPASS");
    EXPECT_TRUE (f.log.contains (&e, panel));
}
} // namespace
