/*
 * Covers the START and RUN switches, the startup guide and the credits: what takes a click, how
 * the guide card is placed, coloured and faded, and which status text belongs to which motor
 * state. Painting stores the hit rectangles, so a test paints the console and then the guide
 * before it clicks. The card draws the motor as the last tick read it, so motor fields changed by
 * hand need a tick before the next paint. The last two tests run the real motor instead, rendering
 * audio and ticking the editor in turn.
 */
#include "EditorFixture.h"
#include "processor/ProcessorHarness.h"


#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using qrvtest::EditorFixture;

namespace
{
using Editor = NewProjectAudioProcessorEditor;

// The console paint leaves the hit rectangles of the switches, the "?" key and the nameplate.
void placeConsoleHitRectangles (Editor& e)
{
    // The picture is thrown away; the call is made for the rectangles that painting stores in the
    // editor.
    qrvtest::render (e);
}

juce::Image paintGuide (Editor& e)
{
    // Draws the guide alone on a flat colour, so colour checks cannot pick up console pixels and
    // an untouched pixel can be recognised. It also stores the rectangles of the card, its rows
    // and its close box.
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (qrvtest::kTestBackground);
    e.paintStartupGuide (g);
    return image;
}

// A standalone editor at the design size with the guide up and every hit rectangle in place.
struct GuideEditor : EditorFixture
{
    GuideEditor()
    {
        // The console comes first because the card takes its position from startSwitchBounds,
        // which this paint stores.
        placeConsoleHitRectangles (*editor);
        paintGuide (*editor);
    }
    bool startHeld() const { return processor->motor.motorStartHeld.load(); }
    bool runOn() const { return processor->motor.motorRunEnabled.load(); }
};

// The point is a function because the rectangles it reads belong to an editor built later. The
// three flags are the state expected after the click, not before it.
struct ClickCase
{
    const char* name;
    std::function<void (GuideEditor&)> setup;
    std::function<juce::Point<float> (Editor&)> at;
    bool startHeld, runOn, guideVisible;
};

juce::Point<float> centre (juce::Rectangle<float> r)
{
    return r.getCentre();
}

void latchStart (GuideEditor& f)
{
    f.processor->motor.motorStartHeld = true;
}

void noSetup (GuideEditor&) {}

// Open credits take a click before anything else; then comes the guide card while its alpha is
// above 0.05, and the console's own targets after that. Expander mode turns off the console
// targets but not the card's rows. The close box reaches beyond its edge: 2 px outside still
// closes, 4 px outside does not.
const ClickCase kClicks[] {
    { "credits open: the click only closes them", [] (GuideEditor& f) { f.editor->creditsVisible = true; },
      [] (Editor& e) { return centre (e.startSwitchBounds); }, false, false, true },
    { "close box", noSetup, [] (Editor& e) { return centre (e.guideCloseBounds); }, false, false, false },
    { "2 px right of the close box still closes", noSetup,
      [] (Editor& e) { return juce::Point<float> (e.guideCloseBounds.getRight() + 2.0f, e.guideCloseBounds.getCentreY()); }, false, false, false },
    { "2 px above the close box still closes", noSetup,
      [] (Editor& e) { return juce::Point<float> (e.guideCloseBounds.getCentreX(), e.guideCloseBounds.getY() - 2.0f); }, false, false, false },
    { "4 px right of the close box is card body", noSetup,
      [] (Editor& e) { return juce::Point<float> (e.guideCloseBounds.getRight() + 4.0f, e.guideCloseBounds.getCentreY()); }, false, false, true },
    { "guide START row latches the starter", noSetup, [] (Editor& e) { return centre (e.guideStartBounds); }, true, false, true },
    { "guide START row unlatches it", latchStart, [] (Editor& e) { return centre (e.guideStartBounds); }, false, false, true },
    { "guide RUN row turns RUN on and releases START", latchStart, [] (Editor& e) { return centre (e.guideRunBounds); }, false, true, true },
    { "the card body swallows the click", noSetup,
      [] (Editor& e) { return juce::Point<float> (e.guideCardBounds.getCentreX(), e.guideCardBounds.getBottom() - 2.0f); }, false, false, true },
    { "a card at alpha 0.05 passes the click on", [] (GuideEditor& f) { f.editor->guideAlpha = 0.05f; },
      [] (Editor& e) { return centre (e.guideCloseBounds); }, false, false, true },
    { "a card at alpha 0.06 still takes it", [] (GuideEditor& f) { f.editor->guideAlpha = 0.06f; },
      [] (Editor& e) { return centre (e.guideCloseBounds); }, false, false, false },
    { "the ? key hides the guide", noSetup, [] (Editor& e) { return centre (e.guideButtonBounds); }, false, false, false },
    { "the ? key brings it back", [] (GuideEditor& f) { f.editor->guideVisible = false; },
      [] (Editor& e) { return centre (e.guideButtonBounds); }, false, false, true },
    { "console START latches", noSetup, [] (Editor& e) { return centre (e.startSwitchBounds); }, true, false, true },
    { "console START unlatches", latchStart, [] (Editor& e) { return centre (e.startSwitchBounds); }, false, false, true },
    { "console RUN turns RUN on and releases START", latchStart, [] (Editor& e) { return centre (e.runSwitchBounds); }, false, true, true },
    { "console RUN off also releases START",
      [] (GuideEditor& f) {
          // RUN and START are both on beforehand, so one click has to clear both: START must not
          // stay latched when RUN is switched, in either direction.
          f.processor->motor.motorRunEnabled = true;
          latchStart (f);
      },
      [] (Editor& e) { return centre (e.runSwitchBounds); }, false, false, true },
    { "the switches' right edge is outside (half-open)", noSetup,
      [] (Editor& e) { return juce::Point<float> (e.startSwitchBounds.getRight(), e.startSwitchBounds.getCentreY()); }, false, false, true },
    { "expander: hidden console START does nothing", [] (GuideEditor& f) { f.editor->expanderMode = true; },
      [] (Editor& e) { return centre (e.startSwitchBounds); }, false, false, true },
    { "expander: hidden RUN does nothing", [] (GuideEditor& f) { f.editor->expanderMode = true; },
      [] (Editor& e) { return centre (e.runSwitchBounds); }, false, false, true },
    { "expander: hidden ? key does nothing", [] (GuideEditor& f) { f.editor->expanderMode = true; },
      [] (Editor& e) { return centre (e.guideButtonBounds); }, false, false, true },
    { "expander: the guide's own START row works", [] (GuideEditor& f) { f.editor->expanderMode = true; },
      [] (Editor& e) { return centre (e.guideStartBounds); }, true, false, true },
    { "background", noSetup, [] (Editor&) { return juce::Point<float> (20.0f, 300.0f); }, false, false, true },
};

TEST (MotorSwitchesAndGuide, MouseDownOrder)
{
    for (const auto& c : kClicks)
    {
        GuideEditor f;
        c.setup (f);
        // Nothing is painted between the setup and the click, so the expander rows aim at
        // rectangles left over from the console layout. That is how they show that a stale
        // rectangle does not react.
        f.mouse().click (c.at (*f.editor));
        EXPECT_EQ (f.startHeld(), c.startHeld) << c.name;
        EXPECT_EQ (f.runOn(), c.runOn) << c.name;
        EXPECT_EQ (f.editor->guideVisible, c.guideVisible) << c.name;
    }
}

TEST (MotorSwitchesAndGuide, OpenCreditsTakeTheFirstClickAndThePlateOpensThem)
{
    for (const bool expander : { false, true })
    {
        GuideEditor f;
        auto& e = *f.editor;
        e.expanderMode = expander;
        f.mouse().click (centre (e.plateBounds));
        // The expander hides the nameplate: its old rectangle opens nothing.
        ASSERT_EQ (e.creditsVisible, ! expander);
        if (expander)
            continue;

        // The same point is clicked twice: the first click is used up closing the credits, and the
        // second reaches the switch.
        f.mouse().click (centre (e.startSwitchBounds));
        EXPECT_FALSE (e.creditsVisible);
        EXPECT_FALSE (f.startHeld());
        f.mouse().click (centre (e.startSwitchBounds));
        EXPECT_TRUE (f.startHeld());
    }
}

TEST (MotorSwitchesAndGuide, QuestionKeyRestoresFullOpacityAndClearsTheHold)
{
    GuideEditor f;
    auto& e = *f.editor;
    // The state of a card that was halfway through its fade, with the hold long over. Without the
    // reset it would come back at 0.3 and could go on fading at the next tick.
    e.guideVisible = false;
    e.guideAlpha = 0.3f;
    e.guideHold = 2.0f;
    f.mouse().click (centre (e.guideButtonBounds));
    EXPECT_TRUE (e.guideVisible);
    EXPECT_FLOAT_EQ (e.guideAlpha, 1.0f);
    EXPECT_FLOAT_EQ (e.guideHold, 0.0f);
}

TEST (MotorSwitchesAndGuide, GuideOpensOnlyStandaloneWithRunOffAndTheGeneratorAtRest)
{
    struct Case
    {
        bool standalone, runOn;
        float speed;
        bool guide;
    };
    // The speed limit is exclusive: 0.099 still opens the guide and 0.1 does not.
    const Case cases[] {
        { true, false, 0.0f, true },   { true, false, 0.099f, true }, { true, false, 0.1f, false },
        { true, true, 0.0f, false },   { false, false, 0.0f, false },
    };
    for (const auto& c : cases)
    {
        EditorFixture f (c.standalone);
        // Visibility is decided when the editor is constructed, so the fixture's editor is
        // dropped, the motor set, and a new editor built on it.
        f.editor.reset();
        f.processor->motor.motorRunEnabled = c.runOn;
        f.processor->motor.motorSpeed = c.speed;
        f.editor = std::make_unique<Editor> (*f.processor);
        EXPECT_EQ (f.editor->guideVisible, c.guide) << c.standalone << " " << c.runOn << " " << c.speed;
        EXPECT_FLOAT_EQ (f.editor->guideAlpha, 1.0f);
    }
}

TEST (MotorSwitchesAndGuide, StatusLines)
{
    struct Case
    {
        bool held, run, locked;
        float speed;
        // The symbols are written as UTF-8 bytes, and fromUTF8 below decodes them, because the
        // plain juce::String constructor expects ASCII. The space after each symbol also ends the
        // hex escape.
        const char* text;
    };
    // RPM is the speed times 1200, rounded: 0.0174 gives 20.88 and reads 21. At 20 and below the
    // text says 0 RPM and stopped. A held START reads as starting unless RUN is on and the motor
    // is locked. RUN alone stalls at 0.1 but reads as coasting at 0.2. The lock counts only with
    // RUN on; a locked motor with RUN off is already coasting down.
    const Case cases[] {
        { false, false, false, 0.0174f, "21 RPM \xc2\xb7 COASTING DOWN" },
        { false, false, false, 20.0f / 1200.0f, "0 RPM \xc2\xb7 MOTOR STOPPED (COLD)" },
        { false, false, false, 0.0f, "0 RPM \xc2\xb7 MOTOR STOPPED (COLD)" },
        { true, false, false, 0.5f, "600 RPM \xc2\xb7 STARTING (BENDIX ENGAGED)" },
        { true, true, false, 0.1f, "120 RPM \xc2\xb7 STARTING (BENDIX ENGAGED)" },
        { false, true, false, 0.1f, "STALL \xc2\xb7 60 HZ SYNCHRONOUS MOTOR CHATTER" },
        { false, true, false, 0.2f, "240 RPM \xc2\xb7 COASTING DOWN" },
        { false, true, true, 1.0f, "\xe2\x9c\x93 1200 RPM \xe2\x80\x94 SYNCHRONOUS MOTOR LOCKED" },
        { true, true, true, 1.0f, "\xe2\x9c\x93 1200 RPM \xe2\x80\x94 SYNCHRONOUS MOTOR LOCKED" },
        { false, false, true, 1.0f, "1200 RPM \xc2\xb7 COASTING DOWN" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Editor::guideStatusText (c.held, c.run, c.locked, c.speed), juce::String::fromUTF8 (c.text)) << c.text;
}

TEST (MotorSwitchesAndGuide, CardSitsBelowTheSwitchesAndStoresItsRows)
{
    GuideEditor f;
    auto& e = *f.editor;
    // The card keeps 14 px from the right edge: 1200 - 14 - 340 = 846. Its rows are inset by 12 on
    // both sides, hence 316 wide, and lie 6 px apart: 154 + 46 + 6 = 206.
    EXPECT_EQ (e.guideCardBounds, juce::Rectangle<float> (846.0f, 124.0f, 340.0f, 178.0f));
    EXPECT_EQ (e.guideCloseBounds, juce::Rectangle<float> (1162.0f, 130.0f, 18.0f, 18.0f));
    EXPECT_EQ (e.guideStartBounds, juce::Rectangle<float> (858.0f, 154.0f, 316.0f, 46.0f));
    EXPECT_EQ (e.guideRunBounds, juce::Rectangle<float> (858.0f, 206.0f, 316.0f, 46.0f));

    // A taller window moves the switches, and the card with them; before any console paint it sits at 124.
    f.setSize (1300, 800);
    placeConsoleHitRectangles (e);
    paintGuide (e);
    // The right margin stays at 14: 1300 - 14 - 340 = 946. The console moves down by half of the
    // 260 px of extra height, and the card goes from 124 to 254 with it.
    EXPECT_EQ (e.guideCardBounds, juce::Rectangle<float> (946.0f, 254.0f, 340.0f, 178.0f));
    // Empty, as before the first console paint. The card then falls back to 124 even though the
    // window is taller.
    e.startSwitchBounds = {};
    paintGuide (e);
    EXPECT_EQ (e.guideCardBounds.getY(), 124.0f);
}

TEST (MotorSwitchesAndGuide, CardColoursFollowTheMotor)
{
    GuideEditor f;
    auto& e = *f.editor;
    auto& motor = f.processor->motor;
    const juce::Rectangle<int> bar { 864, 192, 304, 4 };  // the START row's speed bar track
    const juce::Rectangle<int> status { 858, 268, 316, 34 };

    auto image = paintGuide (e);
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 850, 128, 8, 8 }, juce::Colour (0xff1f1a16), 4));
    // In a check for absence a wide tolerance is the stricter one: no pixel even close to amber
    // may be in the track.
    EXPECT_FALSE (qrvtest::hasColourIn (image, bar, juce::Colour (0xffffa020), 30));

    motor.motorStartHeld = true;
    motor.motorSpeed = 0.41f;  // half of the bar
    f.tick();  // the card paints the motor as the last refresh tick read it
    image = paintGuide (e);
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 864, 193, 140, 2 }, juce::Colour (0xffffa020), 4));
    // The bar is full at 0.82, so 0.41 fills 152 of its 304 px and ends at x 1016. The scan above
    // stops at 1004 and this one starts at 1030, which leaves room around the edge.
    EXPECT_FALSE (qrvtest::hasColourIn (image, { 1030, 193, 130, 2 }, juce::Colour (0xffffa020), 30));
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 860, 158, 50, 16 }, juce::Colour (0xffffa020), 4));  // the lit START cap

    motor.motorStartHeld = false;
    motor.motorRunEnabled = true;
    motor.motorLocked = true;
    motor.motorSpeed = 1.0f;
    f.tick();
    image = paintGuide (e);
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 864, 193, 300, 2 }, juce::Colour (0xffffb84d), 4));
    // The area has 316 x 34 = 10744 pixels; asking for more than 3000 calls for a filled panel and
    // not just a few matching pixels.
    EXPECT_GT (qrvtest::countPixelsNear (image, status, juce::Colour (0xff104422), 4), 3000);
    EXPECT_TRUE (qrvtest::hasColourIn (image, status, juce::Colour (0xff39ff14), 10));

    motor.motorLocked = false;
    motor.motorSpeed = 0.05f;  // RUN on, no torque: stall
    f.tick();
    image = paintGuide (e);
    EXPECT_TRUE (qrvtest::hasColourIn (image, { 860, 210, 50, 16 }, juce::Colour (0xffff3a24), 4));

    // At 0.005 the rectangles are still stored, but nothing is drawn.
    e.guideAlpha = 0.005f;
    // Emptied so that the width checked below can only come from this paint.
    e.guideCardBounds = {};
    image = paintGuide (e);
    EXPECT_EQ (e.guideCardBounds.getWidth(), 340.0f);
    // 340 x 178 is the whole card, so every one of its pixels must still be the exact background.
    EXPECT_EQ (qrvtest::countPixelsNear (image, e.guideCardBounds.toNearestInt(), qrvtest::kTestBackground, 0), 340 * 178);
}

TEST (MotorSwitchesAndGuide, FadeHoldsAboutOnePointThreeSecondsAtEitherRate)
{
    for (const bool fast : { false, true })
    {
        EditorFixture f;
        auto& e = *f.editor;
        e.deckTimerFast = fast;
        f.processor->motor.motorRunEnabled = true;
        // RUN on and the motor locked together start the hold; the fade begins when the hold is
        // over.
        f.processor->motor.motorLocked = true;

        // 78 ticks at 60 Hz and 39 at 30 Hz are both 1.3 s, so the hold is measured in time and
        // not in ticks.
        const int expectedHold = fast ? 78 : 39;
        int held = 0;
        // The exact comparison with 1.0f is meant: alpha stays untouched during the hold, and the
        // first lower value ends the loop. The limit of 200 keeps a fade that never starts from
        // hanging the test.
        while (e.guideAlpha == 1.0f && held < 200)
        {
            f.tick();
            held += e.guideAlpha == 1.0f ? 1 : 0;
        }
        EXPECT_NEAR (held, expectedHold, 1) << fast;

        // Losing the lock mid-fade stops it where it is and restarts the hold.
        const float reached = e.guideAlpha;
        // Ten ticks without the lock must neither lower alpha further nor bring it back to 1, and
        // they must set the hold back to zero.
        f.processor->motor.motorLocked = false;
        for (int tick = 0; tick < 10; ++tick)
            f.tick();
        EXPECT_FLOAT_EQ (e.guideAlpha, reached);
        EXPECT_FLOAT_EQ (e.guideHold, 0.0f);
        EXPECT_TRUE (e.guideVisible);
    }
}

// The real processor, block by block, with the editor ticking every 1/30 s of audio.
TEST (MotorSwitchesAndGuide, RealMotorStartsLocksAndTheCardFadesThenTheStatusCountsDown)
{
    // Set before the harness and the editor, because the guide opens only in the standalone form.
    qrvtest::ScopedStandaloneForm form (true);
    constexpr int kBlock = 400;
    constexpr int kBlocksPerTick = 4;  // 1600 samples at 48 kHz: one 30 Hz tick
    qrvtest::ProcessorHarness harness (48000.0, kBlock);
    auto& p = harness.processor();
    Editor e (p);
    qrvtest::RepaintLog log;
    e.repaintListener = &log;
    ASSERT_TRUE (e.guideVisible);
    placeConsoleHitRectangles (e);
    paintGuide (e);
    qrvtest::MouseDriver mouse (e);

    // Audio first, then the tick, then the paint: the editor reads the motor the audio has just
    // moved, and the paint keeps the card's hit rectangles current.
    auto tick = [&] {
        harness.render (kBlock * kBlocksPerTick);
        e.timerCallback();
        paintGuide (e);
    };

    mouse.click (centre (e.guideStartBounds));
    ASSERT_TRUE (p.motor.motorStartHeld.load());
    int ticks = 0;
    // START is held until 0.82, where the guide's speed bar is full. The limit of 300 ticks is ten
    // seconds of audio.
    while (p.motor.motorSpeed.load() < 0.82f && ticks < 300)
    {
        tick();
        ++ticks;
    }
    ASSERT_LT (ticks, 300) << "the starter never brought the shaft up to speed";
    EXPECT_TRUE (Editor::guideStatusText (true, false, false, p.motor.motorSpeed.load()).endsWith ("STARTING (BENDIX ENGAGED)"));

    mouse.click (centre (e.guideRunBounds));
    EXPECT_TRUE (p.motor.motorRunEnabled.load());
    EXPECT_FALSE (p.motor.motorStartHeld.load());

    // Ticks from the first that saw the lock to the first that faded (1.3 s), then fading ticks.
    int ticksToFade = 0, fadeTicks = 0;
    bool sawLock = false;
    log.clear();
    int guideTicks = 0, guideMoves = 0;
    for (int guard = 0; e.guideVisible && guard < 600; ++guard)
    {
        // A copy, because the tick overwrites motorShown; the reference taken after the tick sees
        // the new values.
        const auto shownBefore = e.motorShown;
        const float alphaBefore = e.guideAlpha;
        tick();
        ++guideTicks;
        const auto& shown = e.motorShown;
        // Lists what may justify a repaint of the whole window: a change in a motor field or in
        // alpha, or the tick that hides the guide. islessgreater is true when two floats differ
        // and false when either is NaN.
        const bool moved = shown.startHeld != shownBefore.startHeld || shown.runEnabled != shownBefore.runEnabled
                           || shown.locked != shownBefore.locked || std::islessgreater (shown.speed, shownBefore.speed)
                           || std::islessgreater (e.guideAlpha, alphaBefore) || ! e.guideVisible;
        guideMoves += moved ? 1 : 0;
        // The hold leaves zero on the first tick that sees the lock; the flag then stays set for
        // the rest of the loop, and earlier ticks are left out of the timing.
        sawLock = sawLock || e.guideHold > 0.0f;
        if (! sawLock)
            continue;
        // Tested before fadeTicks is raised, so the tick on which the fade begins still counts
        // towards the hold.
        if (fadeTicks == 0)
            ++ticksToFade;
        if (e.guideAlpha < 1.0f)
            ++fadeTicks;
    }
    ASSERT_TRUE (sawLock);
    ASSERT_FALSE (e.guideVisible);
    EXPECT_NEAR (ticksToFade, 39, 1);
    // Twenty ticks at 30 Hz take the card from full to nothing in two thirds of a second, the tick
    // that hides it included.
    EXPECT_EQ (fadeTicks, 20);
    EXPECT_EQ (e.guideAlpha, 0.0f);
    int wholeWindowRepaints = 0;
    for (const auto& entry : log.entries)
        wholeWindowRepaints += entry.target == &e && entry.area.isEmpty() ? 1 : 0;
    // The whole window on every tick that began with the guide up and moved the motor or the fade, and
    // on no other.
    EXPECT_EQ (wholeWindowRepaints, guideMoves);
    // At least one tick must have moved nothing. Otherwise the equality above would also hold for
    // an editor that repaints on every tick.
    EXPECT_LT (guideMoves, guideTicks);

    // RUN off from the console switch: the shaft coasts down and the status counts the RPM.
    mouse.click (centre (e.runSwitchBounds));
    ASSERT_FALSE (p.motor.motorRunEnabled.load());
    bool saw21 = false, saw20 = false;
    // Checked after each block of 1/120 s instead of each tick, so that the slow end of the coast
    // is not stepped over. The limit is 2400 blocks, or 20 s.
    for (int block = 0; block < 48000 * 20 / kBlock && ! saw20; ++block)
    {
        harness.render (kBlock);
        const float v = p.motor.motorSpeed.load();
        const auto text = Editor::guideStatusText (p.motor.motorStartHeld.load(), p.motor.motorRunEnabled.load(), p.motor.motorLocked.load(), v);
        const auto rpm = std::lround (v * 1200.0f);
        // 21 is the lowest RPM the text still counts; one lower, it reads 0 and stopped.
        if (rpm == 21)
        {
            saw21 = true;
            EXPECT_EQ (text, juce::String::fromUTF8 ("21 RPM \xc2\xb7 COASTING DOWN"));
        }
        if (rpm == 20)
        {
            saw20 = true;
            EXPECT_EQ (text, juce::String::fromUTF8 ("0 RPM \xc2\xb7 MOTOR STOPPED (COLD)"));
        }
    }
    // The text checks sit inside conditions, so without these two flags the test would pass even
    // if neither speed had come up.
    EXPECT_TRUE (saw21);
    EXPECT_TRUE (saw20);
    e.repaintListener = nullptr;
}
} // namespace

namespace
{
// The console paint under the children, then the guide over them: one frame of the editor, painted
// only where the switch box's speed readout and the guide's status line are.
struct ReadoutFrame
{
    juce::Rectangle<int> readout, status;
    juce::Image image;

    // Both rectangles are worked out from bounds stored by earlier paints, so the editor must have
    // painted its console and guide before. They are rounded outwards to take in pixels that are
    // only partly covered.
    explicit ReadoutFrame (Editor& e)
        : readout (juce::Rectangle<float> (e.startSwitchBounds.getX() - 3.0f, e.startSwitchBounds.getY() + 47.0f, 76.0f, 9.0f)
                       .getSmallestIntegerContainer()),
          status (juce::Rectangle<float> (e.guideCardBounds.getX() + 12.0f, e.guideCardBounds.getY() + 134.0f, 316.0f, 34.0f)
                      .getSmallestIntegerContainer()),
          image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true)
    {
    }

    // betweenLayers runs after the console and before the guide, as the audio thread may.
    void paint (Editor& e, const std::function<void()>& betweenLayers)
    {
        juce::Graphics g (image);
        juce::RectangleList<int> areas (readout);
        areas.add (status);
        // Pixels outside the two areas stay transparent, so only the areas themselves are worth
        // comparing.
        g.reduceClipRegion (areas);
        e.paint (g);
        betweenLayers();
        e.paintOverChildren (g);
    }

    bool sameAs (const ReadoutFrame& other, juce::Rectangle<int> area) const
    {
        // Compared without tolerance: both frames come from the same painting code, so equal state
        // has to give equal pixels.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y) != other.image.getPixelAt (x, y))
                    return false;
        return true;
    }
};
} // namespace

// The audio thread moves the shaft while a frame is painted; both readouts of the frame still show
// one speed. A second editor over a still motor, set to the speed the tick saw, paints the expected pixels.
TEST (MotorSwitchesAndGuide, SwitchBoxAndGuideShowOneSpeedInEveryFrameOfASpinUp)
{
    qrvtest::ScopedStandaloneForm form (true);
    constexpr int kBlock = 400;
    constexpr int kBlocksPerTick = 4;  // one 30 Hz tick at 48 kHz
    qrvtest::ProcessorHarness harness (48000.0, kBlock);
    auto& p = harness.processor();
    Editor e (p);
    // No audio is rendered for this processor, so its motor stays at whatever the test writes into
    // it.
    EditorFixture still;
    // Both editors go through the same paints, so their rectangles agree and one frame's areas can
    // be used to compare both.
    for (auto* editor : { &e, still.editor.get() })
    {
        ASSERT_TRUE (editor->guideVisible);
        placeConsoleHitRectangles (*editor);
        paintGuide (*editor);
    }
    qrvtest::MouseDriver (e).click (centre (e.guideStartBounds));
    ASSERT_TRUE (p.motor.motorStartHeld.load());

    int frames = 0, framesWhereTheShaftMovedMidFrame = 0;
    while (p.motor.motorSpeed.load() < 0.82f && frames < 300)
    {
        harness.render (kBlock * kBlocksPerTick);
        e.timerCallback();
        // No audio is rendered between the tick and this load, so it is the speed the tick itself
        // read.
        const float seenByTick = p.motor.motorSpeed.load();

        ReadoutFrame frame (e);
        // Moves the shaft after the console layer is painted and before the guide. A guide that
        // read the live motor would show a later speed than the switch box.
        frame.paint (e, [&] { harness.render (kBlock); });
        // Adds 1 only when the whole RPM changed, since a smaller movement could not show in the
        // readouts.
        framesWhereTheShaftMovedMidFrame += std::lround (p.motor.motorSpeed.load() * 1200.0f) != std::lround (seenByTick * 1200.0f);

        auto& stillMotor = still.processor->motor;
        stillMotor.motorStartHeld = p.motor.motorStartHeld.load();
        stillMotor.motorRunEnabled = p.motor.motorRunEnabled.load();
        stillMotor.motorLocked = p.motor.motorLocked.load();
        // The speed the tick saw, not the live one, which the block rendered during the frame has
        // already moved on.
        stillMotor.motorSpeed = seenByTick;
        still.tick();
        ReadoutFrame expected (*still.editor);
        expected.paint (*still.editor, [] {});

        EXPECT_TRUE (frame.sameAs (expected, frame.readout)) << "switch box readout, frame " << frames << " at " << seenByTick;
        EXPECT_TRUE (frame.sameAs (expected, frame.status)) << "guide status, frame " << frames << " at " << seenByTick;
        ++frames;
    }
    ASSERT_LT (frames, 300) << "the starter never brought the shaft up to speed";
    // Guards the comparison itself: if the RPM seldom changed during a frame, equal pixels would
    // prove little.
    EXPECT_GT (framesWhereTheShaftMovedMidFrame, frames / 2);
}
