/*
 * Keeps the editor's picture in step with the audio processor by polling it from the timer. The
 * refresh steps compare live state with a copy of what was last shown, kept in the editor, and ask
 * for a repaint of the affected area when the two differ. timerCallback fixes the order: the motor
 * snapshot is stored before the guide fade and the motor area read it, and the state hash is
 * computed before the manuals, which take its result. Adding a displayed value usually means
 * adding both its comparison and its stored copy.
 */
#include "ui/editor/ConsoleGeometry.h"
#include "ui/editor/ExpanderGeometry.h"
#include "ui/editor/ExpanderTables.h"
#include "ui/editor/PluginEditor.h"
#include "ui3d/core/WindowSystemQueue.h"

#include <cmath>
#include <utility>

namespace
{
constexpr int kFastTicksPerSecond = 60;
constexpr int kSlowTicksPerSecond = 30;
// The hold is in seconds and lasts equally long at both timer rates. The fade step below is per
// tick, so a fade from 1.0 takes about 20 ticks: a third of a second at 60 Hz, two thirds at 30
// Hz.
constexpr float kGuideHoldSeconds = 1.3f;
constexpr float kGuideFadePerTick = 0.05f;
constexpr int kMidiLampFlashTicks = 6;
// The motor area moves while the shaft is between rest and synchronous speed.
constexpr float kMotorMovingMin = 0.001f;
constexpr float kMotorMovingMax = 0.999f;

constexpr std::uint64_t kHashSeed = 0x14650fb0739d0383ull;
constexpr std::uint64_t kHashPrime = 0x100000001b3ull;

void fold (std::uint64_t& h, long long value) noexcept
{
    // XOR followed by multiplication makes the result depend on the order of the values as well as
    // on the values, so callers must fold in a fixed sequence. The unsigned product wraps, which
    // is well defined.
    h = (h ^ (std::uint64_t) value) * kHashPrime;
}

void fold (std::uint64_t& h, bool value) noexcept
{
    fold (h, value ? 1LL : 0LL);
}

// Needed beside the bool and long long overloads: with those two alone, an int would convert
// equally well to either and the call would be ambiguous.
void fold (std::uint64_t& h, int value) noexcept
{
    fold (h, (long long) value);
}

void foldRounded (std::uint64_t& h, float value, float scale) noexcept
{
    // The scale sets the smallest change that counts: at 1000, 0.5001 and 0.5004 both fold as 500,
    // while 0.5006 folds as 501.
    fold (h, (long long) std::lround (value * scale));
}

// The part of a window under this application's other windows: menus, call-out boxes, tooltips.
juce::Rectangle<int> areaUnderOtherWindows (juce::Component& window)
{
    juce::Rectangle<int> covered;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        const auto* other = desktop.getComponent (i);
        if (other == &window || ! other->isVisible())
            continue;
        // Screen bounds are converted to the window's own coordinates and clipped to it, so a
        // window lying beside it adds an empty rectangle, which leaves the union as it was. The
        // result is one bounding box: two menus in opposite corners also count the space between
        // them.
        covered = covered.getUnion (window.getLocalArea (nullptr, other->getScreenBounds()).getIntersection (window.getLocalBounds()));
    }
    return covered;
}

template <size_t N>
void foldDrawbarStep (std::array<std::unique_ptr<PhysicalDrawbarComponent>, N>& bank, int i, std::uint64_t& h)
{
    // An absent drawbar folds as step 0 instead of being skipped, so the others keep their places
    // in the sequence.
    fold (h, bank[(size_t) i] != nullptr ? bank[(size_t) i]->getCurrentStep() : 0);
}
} // namespace

void NewProjectAudioProcessorEditor::timerCallback()
{
    // Input first: clicks and drags the window system has already read are handled before the
    // deck's tick asks for another frame.
    qrv::ui3d::WindowSystemQueue::deliverReadInput();

    const int ticksPerSecond = deckTimerFast ? kFastTicksPerSecond : kSlowTicksPerSecond;

    // At or past the limit: the rate may have dropped from 60 to 30 Hz with the count above 30.
    if (++midiDetectTicks >= ticksPerSecond)
    {
        midiDetectTicks = 0;
        autoDetectMidiHardware();
    }

    if (openLidDeck != nullptr && openLidDeck->isVisible())
        openLidDeck->tickAndPushTelemetry();

    // The start-up guide shows the motor's switches and speed at its alpha: it is repainted when one
    // of them moved, not on every tick (a whole-window repaint that also redrew an open 3D view).
    const auto motorNow = MotorSnapshot::of (audioProcessor.motor);
    // Must run before motorShown is overwritten. islessgreater is true when the speeds differ in
    // either direction, and false if one of them is NaN.
    const bool motorMoved = motorNow.startHeld != motorShown.startHeld || motorNow.runEnabled != motorShown.runEnabled
                            || motorNow.locked != motorShown.locked || std::islessgreater (motorNow.speed, motorShown.speed);
    motorShown = motorNow;
    // Copied before the fade, because the last fade step turns guideVisible off. The copy still
    // lets that tick's repaint through, which is what removes the guide from the screen.
    const bool guideWasVisible = guideVisible;
    const float guideAlphaBefore = guideAlpha;
    advanceGuideFade (1.0f / (float) ticksPerSecond);
    if (guideWasVisible && (motorMoved || std::islessgreater (guideAlpha, guideAlphaBefore) || guideVisible != guideWasVisible))
        requestRepaint();
    refreshMidiLamp();
    refreshTopBarToggles();
    // Comes before the drawbar and hash steps, so controls that it updates are compared in the
    // same tick.
    refreshRestoredParameters();
    refreshDrawbars();
    const bool hashChanged = refreshStateHash();
    refreshManuals (hashChanged);
    refreshMotorArea();
    refreshRotaryReadout();
    refreshAreaUnderClosedPopups();
}

void NewProjectAudioProcessorEditor::advanceGuideFade (float secondsPerTick)
{
    if (! guideVisible)
        return;

    // The fade needs the motor locked with run enabled for more than 1.3 seconds without a break.
    // A break clears the hold but leaves the alpha where it was, so a half-faded guide waits out a
    // new hold and then fades on from there.
    if (motorShown.locked && motorShown.runEnabled)
    {
        guideHold += secondsPerTick;
        if (guideHold > kGuideHoldSeconds)
        {
            guideAlpha -= kGuideFadePerTick;
            if (guideAlpha <= 0.0f)
            {
                guideAlpha = 0.0f;
                guideVisible = false;
            }
        }
    }
    else
    {
        guideHold = 0.0f;
    }
}

void NewProjectAudioProcessorEditor::refreshMidiLamp()
{
    const int count = audioProcessor.midiEventCounter.load();
    bool lit = false;
    if (count != lastMidiEventCount)
    {
        lastMidiEventCount = count;
        midiLedTicks = kMidiLampFlashTicks;
        lit = true;
    }
    else if (midiLedTicks >= 1)
    {
        // After an event the lamp is lit on that tick and on the next five, as the count goes from
        // 6 down to 1; the tick that finds 1 turns it off and leaves 0. So midiLedLit agrees with
        // midiLedTicks >= 1, the test paintFrame uses for the lamp's colour.
        lit = midiLedTicks != 1;
        --midiLedTicks;
    }

    const bool learning = audioProcessor.midiLearn.learnPendingIndex.load() >= 0;
    if (lit == midiLedLit && learning == midiLedLearning)
        return;

    midiLedLit = lit;
    midiLedLearning = learning;
    const int W = getWidth();
    // The same 20 by 20 square as the lamp's surround in paintFrame. With a header of 48 its top
    // is 48 / 2 - 6 = 18. Move both together.
    if (expanderMode)
        requestRepaint ({ W - 42, PageFrame (getWidth(), getHeight()).header / 2 - 6, 20, 20 });
    else
        requestRepaint ({ W - 26, 8, 18, 18 });
}

void NewProjectAudioProcessorEditor::refreshTopBarToggles()
{
    auto& p = audioProcessor;
    // Brings a button in line with the processor and reports whether it had to change. Without
    // notification, the button does not send the state back as if the user had clicked.
    auto follow = [] (juce::Button& button, bool state) {
        if (button.getToggleState() == state)
            return false;
        button.setToggleState (state, juce::dontSendNotification);
        return true;
    };

    follow (testToneButton, p.testToneEnabled.load());
    follow (splitButton, p.splitEnabled.load());
    if (p.splitPointMidiNote.load() != shownSplitPoint || p.learnSplitPointPending.load() != shownSplitLearnPending)
        refreshSplitMenuItems();
    follow (foldbackButton, p.engine.lowerFoldbackEnabled.load());
    if (follow (tributeButton, p.kestroTributeMode.load()))
        updateDrawerVisibility();
}

void NewProjectAudioProcessorEditor::refreshDrawbars()
{
    auto refresh = [this] (std::unique_ptr<PhysicalDrawbarComponent>& drawbar) {
        if (drawbar == nullptr)
            return;
        const int step = drawbar->getCurrentStep();
        if (step == drawbar->lastPaintedStep)
            return;
        // Both fields take the step just read, so the drawbar is not repainted again until its
        // step differs.
        drawbar->currentStep = step;
        drawbar->lastPaintedStep = step;
        requestRepaint (*drawbar);
    };

    for (size_t i = 0; i < (size_t) qrv::kNumDrawbars; ++i)
        for (auto* bank : { &upperASharpDrawbars, &upperBDrawbars, &lowerASharpDrawbars, &lowerBDrawbars })
            refresh ((*bank)[i]);
    for (auto& pedal : pedalDrawbars)
        refresh (pedal);
}

void NewProjectAudioProcessorEditor::refreshRestoredParameters()
{
    // A counter instead of a flag needs no clearing: several restores between two ticks cost one
    // update, and a restore that arrives while the attachments below are being updated is noticed
    // on the next tick.
    const auto restores = audioProcessor.parameterRestores.load();
    if (restores == shownParameterRestores)
        return;

    shownParameterRestores = restores;
    for (auto* attachment : tabletSliderAttachments)
        attachment->sendInitialUpdate();
    for (auto& pedal : pedalDrawbars)
        if (pedal != nullptr && pedal->attachment != nullptr)
            pedal->attachment->sendInitialUpdate();
}

bool NewProjectAudioProcessorEditor::refreshStateHash()
{
    auto& p = audioProcessor;
    // The values below are folded in a fixed order into one number, which stands for the whole
    // displayed state. State that is not folded here cannot trigger the repaints below by itself.
    std::uint64_t h = kHashSeed;
    fold (h, p.isRotaryEnabled());
    fold (h, p.getRotarySpeedIndex());
    fold (h, p.isVibratoEnabled());
    fold (h, p.isVibratoLowerEnabled());
    fold (h, p.getVibratoModeIndex());
    fold (h, p.isPercussionEnabled());
    fold (h, p.isPercussionSoft());
    fold (h, p.isPercussionFast());
    fold (h, p.isPercussionThirdHarmonic());
    fold (h, p.isReverbEnabled());
    foldRounded (h, p.getReverbMix(), 1000.0f);
    foldRounded (h, p.chorusMixDepth.load(), 1000.0f);
    foldRounded (h, p.kestroBassEqDb.load(), 100.0f);
    foldRounded (h, p.kestroTrebleEqDb.load(), 100.0f);
    foldRounded (h, p.getKestroPercVolumeTrim(), 1000.0f);
    foldRounded (h, p.kestroDirectDiBlend.load(), 1000.0f);
    fold (h, p.isPercNoDropMod());
    fold (h, p.isPercKeep9thMod());
    fold (h, p.upperPresetKey.load());
    fold (h, p.lowerPresetKey.load());
    fold (h, p.kestroTributeMode.load());
    fold (h, p.engine.luthierVoicingPreset + 10);
    for (int i = 0; i < qrv::kNumDrawbars; ++i)
    {
        foldDrawbarStep (upperBDrawbars, i, h);
        foldDrawbarStep (lowerBDrawbars, i, h);
        foldDrawbarStep (upperASharpDrawbars, i, h);
        foldDrawbarStep (lowerASharpDrawbars, i, h);
    }
    for (int i = 0; i < qrv::kNumPedalDrawbars; ++i)
        foldDrawbarStep (pedalDrawbars, i, h);

    if (h == repaintHash)
        return false;
    repaintHash = h;

    if (expanderMode)
    {
        updateExpanderButtonStates();
        requestRepaint();
    }

    // The casts give the list one element type, since the controls are of different classes.
    for (juce::Component* mirror : { (juce::Component*) rotaryCabinetRocker.get(), (juce::Component*) vibratoKnob.get(),
                                     (juce::Component*) vibratoSwellRocker.get(), (juce::Component*) vibratoGreatRocker.get(),
                                     (juce::Component*) percPowerRocker.get(), (juce::Component*) percVolumeRocker.get(),
                                     (juce::Component*) percDecayRocker.get(), (juce::Component*) percHarmRocker.get(),
                                     (juce::Component*) consoleReverbKnob.get(), (juce::Component*) halfMoonSwitch.get(),
                                     (juce::Component*) mainEchoSwitch.get() })
        if (mirror != nullptr)
            requestRepaint (*mirror);

    for (juce::Component* tribute : { (juce::Component*) kestroCheekPanel.get(), (juce::Component*) kestroUnderReverbKnob.get() })
        if (tribute != nullptr && tribute->isVisible())
            requestRepaint (*tribute);

    const bool studioRackShown = studioRackButton.getToggleState() || (expanderMode && expanderPage == 2 && rackDrawer == ExpanderTables::kStudioRackDrawer);
    const bool expertShown = expertButton.getToggleState()
                             || (expanderMode && (expanderPage == 1 || (expanderPage == 2 && rackDrawer == ExpanderTables::kExpertDrawer)));
    if (studioRackShown)
        for (auto* rocker : { springTankRocker.get(), rotaryRc1Rocker.get() })
            if (rocker != nullptr)
                requestRepaint (*rocker);
    if (expertShown)
        for (auto* rocker : { noDropModRocker.get(), keepOneFootDrawbarRocker.get() })
            if (rocker != nullptr)
                requestRepaint (*rocker);
    return true;
}

void NewProjectAudioProcessorEditor::refreshManuals (bool hashChanged)
{
    // While the manuals are covered or the expander is shown, the stored key masks stay as they
    // are. A key that differs by the time the manuals return is therefore found on the first tick
    // afterwards.
    const bool deckShown = (openLidDeck != nullptr && openLidDeck->isVisible()) || (luthierDeck != nullptr && luthierDeck->isVisible());
    if (expanderMode || deckShown)
        return;

    auto& p = audioProcessor;
    // The held keys as the audio thread publishes them for the manuals, with the preset key above them.
    auto maskOf = [] (const std::atomic<std::uint64_t>& heldKeys, int presetKey) {
        // Relaxed order is enough, because the mask is complete in itself and no other data is
        // read on the strength of it.
        return heldKeys.load (std::memory_order_relaxed) | ((std::uint64_t) presetKey << qrv::kNumPlayingKeys);
    };

    const auto upper = maskOf (p.engine.upperPlayingKeyMask, p.upperPresetKey.load());
    if ((hashChanged || upper != upperKeyMask) && upperManualKeyboard != nullptr)
    {
        upperKeyMask = upper;
        requestRepaint (*upperManualKeyboard);
    }
    const auto lower = maskOf (p.engine.lowerPlayingKeyMask, p.lowerPresetKey.load());
    if ((hashChanged || lower != lowerKeyMask) && lowerManualKeyboard != nullptr)
    {
        lowerKeyMask = lower;
        requestRepaint (*lowerManualKeyboard);
    }
}

void NewProjectAudioProcessorEditor::refreshMotorArea()
{
    if (expanderMode)
        return;

    // Every tick while the shaft moves, and whenever the box would show something else: a restored state
    // stops a running motor at once, from 1200 SYNC to COLD with no speed in between.
    const float speed = motorShown.speed;
    const bool moving = motorShown.startHeld || (speed > kMotorMovingMin && speed < kMotorMovingMax);
    auto face = motorBoxFaceOf (motorShown);
    // At rest, an unchanged face costs nothing. The face is compared even when the shaft is still,
    // so the tick on which it stops can still draw the final text.
    if (! moving && face == motorBoxShown)
        return;
    motorBoxShown = std::move (face);

    // The box where the painting draws it: it follows the console block in taller windows.
    const auto geometry = ConsoleGeometry::compute (getWidth(), getHeight(), ConsoleGeometry::deckCoversConsole (openLidDeck.get()));
    requestRepaint (geometry.motorBoxBounds());
}

void NewProjectAudioProcessorEditor::refreshRotaryReadout()
{
    auto& p = audioProcessor;
    const juce::String text = p.isRotaryEnabled() ? "Horn: " + juce::String (p.cabinet.hornSpeedHz, 1) + " Hz | Drum: "
                                                        + juce::String (p.cabinet.drumSpeedHz, 1) + " Hz"
                                                  : juce::String ("BYPASS");
    // Comparing the text limits repaints to changes that show at one decimal: going from 6.71 to
    // 6.74 Hz leaves "6.7" and asks for nothing. The text is stored on other pages too, but only
    // page 0 has the panel to repaint.
    if (text == rotaryReadout)
        return;
    rotaryReadout = text;

    if (expanderMode && expanderPage == 0)
    {
        requestRepaint (PageFrame (getWidth(), getHeight()).rotaryPanel());
    }
}

void NewProjectAudioProcessorEditor::refreshAreaUnderClosedPopups()
{
    // On X11, JUCE 7 can leave the Expose of a destroyed menu window queued until the next input event
    // reaches the application, so the menu's picture stays over the console. The area a window of ours
    // covered is repainted once that window has gone or moved (a repaint still under one is harmless),
    // in the whole top-level window: a menu reaches past the editor into the standalone window's frame.
    auto& window = *getTopLevelComponent();
    const auto covered = areaUnderOtherWindows (window);
    if (covered == areaUnderPopups)
        return;
    // Repaints the old area, not the new one, so it must come before the assignment below. When a
    // menu opens over an uncovered window the old area is empty and nothing is repainted.
    if (! areaUnderPopups.isEmpty())
        requestRepaint (window, areaUnderPopups);
    areaUnderPopups = covered;
}
