// The ROTARY tab end to end: the real deck on a prepared processor, pills, bars and microphone
// handles clicked and dragged on the view, the processor and cabinet read back, blocks rendered
// between the events.
#include "DeckFixture.h"
#include "RotaryCabinet3DViewTestAccess.h"

#include "ui3d/core/ZBufferRecorder3D.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using qrv::ui3d::RotaryCabinet3DView;
using Access = qrv::ui3d::RotaryCabinet3DViewTestAccess;

// A prepared organ with the motor running and the cabinet switched off at SLOW, and the deck on the
// ROTARY tab.
struct RotaryDeckRun : qrvtest::PreparedDeckRun
{
    // Index 1 is SLOW; the tests below use 0 for STOP and 2 for FAST. With the cabinet off at
    // SLOW, a click on the FAST pill has both a switch and a speed to change.
    RotaryDeckRun()
        : PreparedDeckRun (qrv::ui3d::ViewTab::Rotary, [] (NewProjectAudioProcessor& p) {
              p.motor.requestForcedState (true);
              p.setRotaryEnabled (false);
              p.setRotarySpeedIndex (1);
          })
    {
    }

    RotaryCabinet3DView& view() { return deck->rotaryView; }

    // Reads the parameter tree's own value instead of the processor's getter, so a test sees that
    // an edit got that far. The raw value is the speed index as a float, 2.0 for FAST.
    float rotarySpeedParameter() { return processor().apvts.getRawParameterValue ("rotarySpeed")->load(); }

    // Where a press grabs microphone i: the handle point the view's hit test reads, as the last
    // paint left it. Until the microphone scene has drawn a microphone its point stays (-100, -100);
    // it is then put where that microphone's anchor projects, which is where the scene records it.
    juce::Point<float> micHandle (int i)
    {
        auto& v = view();
        const Access inside (v);
        // The paint has to come first, because painting is what projects the handle points.
        qrvtest::render (v);
        // Held by reference, so that the assignment below moves the point the hit test reads and
        // not a copy.
        auto& handle = inside.micHandlePoints()[(size_t) i];
        if (! inside.viewportRect().contains (handle))
        {
            // In handle order: the two horn microphones, then the drum microphone. An i above 2
            // would read past the end.
            const RotaryCabinet3DView::Vec3 anchors[] = { inside.micAnchor1(), inside.micAnchor2(), inside.micAnchor3() };
            handle = inside.screenOf (anchors[i]);
        }
        return handle;
    }
};

// Counts what a frame submits to the z-buffer and ignores what each submission holds. The count
// runs on over frames until a test resets it.
struct SubmissionCounter : qrv::ui3d::ZBufferRecorder3D
{
    void record (const qrv::ui3d::ZBufferSubmission3D&) override { ++count; }
    int count = 0;
};
} // namespace

TEST (RotaryCabinetDeck, SpeedPillsSwitchTheCabinetOnAndSetRotarySpeed)
{
    RotaryDeckRun run;
    auto& p = run.processor();
    auto& view = run.view();
    const Access inside (view);
    ASSERT_EQ (view.getWidth(), 1180);
    ASSERT_EQ (view.getHeight(), 381);
    ASSERT_TRUE (view.isVisible());
    ASSERT_FALSE (inside.state().rotaryEnabled);

    // Starting from SLOW, this order makes each click a real change of speed: 1 to 2, 2 to 0, 0 to
    // 1.
    for (int speed : { 2, 0, 1 })
    {
        p.setRotaryEnabled (false);
        // Brings the switched-off state into the view before the click. Without it the view would
        // still show the cabinet on from the previous round, and the last checks would prove
        // nothing.
        run.tick();
        qrvtest::MouseDriver (view).click (inside.speedPillRects()[(size_t) speed].getCentre());
        EXPECT_TRUE (p.isRotaryEnabled()) << speed;
        EXPECT_EQ (run.rotarySpeedParameter(), (float) speed);
        EXPECT_EQ (p.getRotarySpeedIndex(), speed);

        run.tick();
        EXPECT_TRUE (inside.state().rotaryEnabled) << "the next record confirms the edit";
        EXPECT_EQ (inside.state().rotarySpeedIndex, speed);
    }
}

TEST (RotaryCabinetDeck, MicrophoneClickAndDragReachTheCabinet)
{
    RotaryDeckRun run;
    auto& p = run.processor();
    auto& view = run.view();
    const Access inside (view);
    ASSERT_EQ (p.cabinet.micModel.load(), 0);

    // A click on a handle cycles the microphone model.
    const auto handle = run.micHandle (0);
    qrvtest::MouseDriver mouse (view);
    mouse.click (handle);
    EXPECT_EQ (p.cabinet.micModel.load(), 1);

    // A drag down moves the microphones away: 60 px at the view's pixels per unit.
    const auto distanceBefore = inside.state().micDistance;
    // A viewport 1000 px wide gives 320 px per unit, so 60 px would add 0.1875 to the distance.
    // Below a width of 250 px the floor of 80 takes over.
    const auto pixelsPerUnit = std::max (0.32f * inside.viewportRect().getWidth(), 80.0f);
    mouse.press (handle);
    // Four steps of (-4, 15) end at (-16, 60), the point of the release, so the release itself
    // adds no movement.
    for (int step = 1; step <= 4; ++step)
        mouse.drag (handle + juce::Point<float> (-4.0f * (float) step, 15.0f * (float) step));
    mouse.release (handle + juce::Point<float> (-16.0f, 60.0f));

    EXPECT_EQ (p.cabinet.micModel.load(), 1) << "a drag is not a click";
    EXPECT_NEAR (p.cabinet.micDistance.load(), distanceBefore + 60.0f / pixelsPerUnit, 1.0e-4f);
    // Compared before the next tick, so the view must have put the new distance into its own state
    // during the drag and not have received it in a record.
    EXPECT_FLOAT_EQ (p.cabinet.micDistance.load(), inside.state().micDistance);
    // A value rounded to steps of 0.01 lies at most half a step, 0.005, from the one that was set.
    EXPECT_NEAR (p.getRotarySpread(), inside.state().rotarySpread, 0.005f) << "to the parameter's step of 0.01";
    EXPECT_NE (inside.state().rotarySpread, 0.8f) << "the pull moved the pair's spread too";

    run.tick();
    EXPECT_EQ (inside.state().micModel, 1) << "the next record confirms the edit";
    EXPECT_FLOAT_EQ (inside.state().micDistance, p.cabinet.micDistance.load());
    // The label maps distance 0 to 12 cm and distance 1 to 95 cm; 0.25 gives 32.75, shown as 33.
    EXPECT_EQ (inside.distanceText(), "DIST " + juce::String (juce::roundToInt (12.0f + 83.0f * inside.state().micDistance)) + "cm");
}

TEST (RotaryCabinetDeck, Rc3PillSetsTheCabinetFlagAndTheTabLabel)
{
    RotaryDeckRun run;
    auto& p = run.processor();
    auto& view = run.view();
    const Access inside (view);
    auto& deck = *run.deck;
    p.setRotaryEnabled (true);
    // Starting from RC-2 lets the click on RC-3 show that it clears the RC-2 choice as well.
    p.setRotaryModelRc2 (true);
    run.tick();
    const auto tab = deck.tabBounds[(size_t) qrv::ui3d::ViewTab::Rotary].toNearestInt();
    const auto plainTab = qrvtest::render (deck).getClippedImage (tab);

    qrvtest::MouseDriver (view).click (inside.modelRc3PillRect().getCentre());
    EXPECT_TRUE (p.cabinet.modelRc3.load());
    EXPECT_FALSE (p.isRotaryModelRc2());
    EXPECT_EQ (run.rotarySpeedParameter(), 0.0f) << "SLOW becomes STOP in RC-3 mode";
    EXPECT_FALSE (deck.lastModelRc3) << "the label follows on the next tick";

    run.tick();
    EXPECT_TRUE (deck.lastModelRc3);
    EXPECT_TRUE (inside.state().modelRc3);
    EXPECT_TRUE (inside.speedPillRects()[1].isEmpty()) << "no SLOW pill in RC-3 mode";
    // Rendered only after the tick, which is when the deck takes over the new label.
    const auto rc3Tab = qrvtest::render (deck).getClippedImage (tab);

    qrvtest::MouseDriver (view).click (inside.modelRc1PillRect().getCentre());
    EXPECT_FALSE (p.cabinet.modelRc3.load());
    EXPECT_EQ (run.rotarySpeedParameter(), 1.0f) << "leaving RC-3 turns STOP back into SLOW";
    run.tick();
    EXPECT_FALSE (deck.lastModelRc3);
    const auto backTab = qrvtest::render (deck).getClippedImage (tab);

    EXPECT_GT (qrvtest::changedPixels (plainTab, rc3Tab, plainTab.getBounds()), 20) << "\"ROTARY RC-3\" replaced \"ROTARY\"";
    // The first picture was taken with RC-2 and this one with RC-1, so an exact match also shows
    // that the label tells only RC-3 apart.
    EXPECT_EQ (qrvtest::changedPixels (plainTab, backTab, plainTab.getBounds()), 0);
}

TEST (RotaryCabinetDeck, EachBarSetsItsOwnTarget)
{
    struct Case
    {
        const char* name;
        // A pointer to the accessor, so one loop can fetch each bar's rectangle from the same
        // Access object.
        juce::Rectangle<float>& (Access::*bar)() const;
        // Reads the processor and not the view, so a bar wired to another bar's target fails under
        // its own name.
        std::function<float (NewProjectAudioProcessor&)> read;
    };
    const Case cases[] = {
        { "DRIVE", &Access::driveBarRect, [] (NewProjectAudioProcessor& p) { return p.getRotaryDrive(); } },
        { "SPREAD", &Access::spreadBarRect, [] (NewProjectAudioProcessor& p) { return p.getRotarySpread(); } },
        { "DIST", &Access::distanceBarRect, [] (NewProjectAudioProcessor& p) { return p.cabinet.micDistance.load(); } },
        { "ROOM", &Access::roomBarRect, [] (NewProjectAudioProcessor& p) { return p.getRotaryRoomAmount(); } },
        { "DI", &Access::diBarRect, [] (NewProjectAudioProcessor& p) { return p.kestroDirectDiBlend.load(); } },
    };
    RotaryDeckRun run;
    auto& p = run.processor();
    auto& view = run.view();
    const Access inside (view);
    qrvtest::MouseDriver mouse (view);
    for (const auto& c : cases)
    {
        const auto bar = (inside.*(c.bar))();
        // The bar is linear over its width, so a press three quarters along sets 0.75 without any
        // drag.
        mouse.press ({ bar.getX() + 0.75f * bar.getWidth(), bar.getCentreY() });
        EXPECT_NEAR (c.read (p), 0.75f, 0.01f) << c.name;
        // 30 px past the right end, where the value has to stop at 1 instead of running on.
        mouse.drag ({ bar.getRight() + 30.0f, bar.getCentreY() });
        mouse.release ({ bar.getRight() + 30.0f, bar.getCentreY() });
        EXPECT_NEAR (c.read (p), 1.0f, 1.0e-4f) << c.name << " stops at its end";
    }
    run.tick();
    EXPECT_EQ (inside.diText(), "DI 100%") << "the next record confirms the blend";
    EXPECT_FLOAT_EQ (inside.state().kestroDirectDiBlend, 1.0f);
}

TEST (RotaryCabinetDeck, MicrophoneDragsAndSpeedClicksNeverBlockTheAudioThread)
{
    RotaryDeckRun run;
    auto& p = run.processor();
    auto& view = run.view();
    const Access inside (view);
    p.setRotaryEnabled (true);
    run.renderGuardedBlock();  // the switch reaches the audio thread; the cabinet's first block
    run.tick();

    qrvtest::MouseDriver mouse (view);
    const auto handle = run.micHandle (1);
    mouse.click (handle);  // a new microphone model under the next block
    run.renderGuardedBlock();
    mouse.press (handle);
    // Six steps of (7, 9) end at (42, 54), with a block and a tick after each, so the audio side
    // meets every intermediate position.
    for (int step = 1; step <= 6; ++step)
    {
        mouse.drag (handle + juce::Point<float> (7.0f * (float) step, 9.0f * (float) step));
        run.renderGuardedBlock();
        run.tick();
    }
    mouse.release (handle + juce::Point<float> (42.0f, 54.0f));
    // In a viewport no wider than the view's 1180 px a unit is at most 377.6 px, so 54 px down add
    // at least 0.143 unless the end stop comes first.
    EXPECT_GT (p.cabinet.micDistance.load(), 0.3f);

    // From SLOW, each click changes the speed, and the last returns to index 1 for the check
    // below. FAST is left once for STOP and once for SLOW.
    for (int speed : { 2, 0, 2, 1 })
    {
        mouse.click (inside.speedPillRects()[(size_t) speed].getCentre());
        run.renderGuardedBlock();
        run.renderGuardedBlock();
        run.tick();
    }
    EXPECT_EQ (p.getRotarySpeedIndex(), 1);
    // Only the first click cycled the model; neither the drag nor the pill clicks moved it
    // further.
    EXPECT_EQ (p.cabinet.micModel.load(), 1);
}

TEST (RotaryCabinetDeck, AHiddenTabGetsNoStatesAndPaintsNothing)
{
    qrvtest::DeckFixture f;
    auto& deck = *f.deck;
    auto& p = *f.processor;
    auto& view = deck.rotaryView;
    const Access inside (view);
    SubmissionCounter submissions;
    // The z-buffer gets a pointer to a local that is destroyed before the fixture, so the recorder
    // must be taken off again at the end.
    inside.zbuffer().setRecorder (&submissions);

    p.setRotaryDrive (0.9f);
    p.setRotarySpeedIndex (2);
    f.tickAfter (16.0);
    qrvtest::render (deck);
    EXPECT_FALSE (view.isVisible());
    EXPECT_FLOAT_EQ (inside.state().rotaryDrive, 0.22f) << "no record while another tab shows";
    EXPECT_EQ (submissions.count, 0) << "and no frame";

    // No tick follows before the check, so the switch itself has to deliver the edits made while
    // the tab was hidden.
    deck.setViewTab (qrv::ui3d::ViewTab::Rotary);
    EXPECT_NEAR (inside.state().rotaryDrive, 0.9f, 1.0e-3f) << "the record arrives with the switch";
    qrvtest::render (deck);
    EXPECT_GT (submissions.count, 500);

    // Shown and nothing moving: ticks ask for no repaint; a changed value asks for one.
    p.setRotaryEnabled (false);
    // This tick absorbs the switch-off, so that its repaint is not counted below.
    f.tickAfter (16.0);
    int repaints = 0;
    qrvtest::countRepaintsFromNow (view, repaints);
    for (int i = 0; i < 5; ++i)
        f.tickAfter (16.0);
    EXPECT_EQ (repaints, 0);
    p.setRotaryDrive (0.4f);
    f.tickAfter (16.0);
    EXPECT_EQ (repaints, 1);
    view.setCachedComponentImage (nullptr);

    deck.setViewTab (qrv::ui3d::ViewTab::Reverb);
    // The visible frame left more than 500 submissions in the count; from zero, a single one would
    // show.
    submissions.count = 0;
    p.setRotaryDrive (0.1f);
    f.tickAfter (16.0);
    qrvtest::render (deck);
    // Still the value from the last record while the tab was visible, not the 0.1 set since.
    EXPECT_NEAR (inside.state().rotaryDrive, 0.4f, 1.0e-3f);
    EXPECT_EQ (submissions.count, 0);
    inside.zbuffer().setRecorder (nullptr);
}
