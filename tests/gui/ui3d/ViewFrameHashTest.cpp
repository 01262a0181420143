// Every 3D view's whole picture, pixel for pixel, in each of its looks at the deck's size and at a large
// window: the hash of each frame against a table. A refactor of the shared drawing code that moves one
// pixel anywhere fails here. Frames are drawn with the clock standing still and with each set of pixel
// loops this processor runs, which must all give the same frame.
#include "gui/GuiTestSupport.h"
#include "gui/ui3d/ConsoleInteriorTestAccess.h"
#include "gui/ui3d/KeyClick3DViewTestAccess.h"
#include "gui/ui3d/ManualFrameClock.h"
#include "gui/ui3d/RotaryCabinet3DViewTestAccess.h"
#include "gui/ui3d/ScannerTestAccess.h"
#include "gui/ui3d/SpringReverb3DViewTestAccess.h"
#include "gui/ui3d/TonewheelGenerator3DViewTestAccess.h"
#include "gui/ui3d/TubePreamp3DViewTestAccess.h"
#include "gui/ui3d/ZBufferTestSupport.h"
#include "ui3d/core/FrameBufferLender3D.h"
#include "ui3d/views/console/QvConsoleInterior3DView.h"
#include "ui3d/views/keyclick/KeyClick3DView.h"
#include "ui3d/views/preamp/TubePreamp3DView.h"
#include "ui3d/views/reverb/SpringReverb3DView.h"
#include "ui3d/views/rotary/RotaryCabinet3DView.h"
#include "ui3d/views/scanner/ScannerPreamp3DView.h"
#include "ui3d/views/tonewheel/TonewheelGenerator3DView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace qrv::ui3d;

// Views support different subsets: console and scanner have no alternates, and kFrames lists only
// what a view can draw. A look that a prepare function does not handle leaves the view as built,
// so its hash would match the standard picture and EachLookIsItsOwnPicture would report it.
enum class Look
{
    standard,   // as built, camera at its defaults
    tags,       // TAGS on
    nearZoom,   // zoomed in as far as the wheel goes
    pitchHigh,  // orbited to the upper pitch limit
    pitchLow,   // orbited to the lower pitch limit
    live,       // the moving state: motor turning, keys held, rotors at speed
    panned,     // orbit centre moved by a right-button drag
    alternate1, // the view's first other look (X-RAY roof, open shell, x-ray cabinet, busbar camera, underside)
    alternate2, // its second (CUTAWAY compartment, closed shell, closed cabinet, side camera, chassis half rolled)
    alternate3, // its third (FULL roof, BENCH layout, orbited round to the rear)
    alternate4, // its fourth (the CUTAWAY compartment zoomed in, orbited low and round)
};

// Gives the name used in failure messages. The switch has no default, so a compiler that warns
// about unhandled enumerators points here when a look is added.
const char* lookName (Look look)
{
    switch (look)
    {
        case Look::standard: return "standard";
        case Look::tags: return "tags";
        case Look::nearZoom: return "nearZoom";
        case Look::pitchHigh: return "pitchHigh";
        case Look::pitchLow: return "pitchLow";
        case Look::live: return "live";
        case Look::panned: return "panned";
        case Look::alternate1: return "alternate1";
        case Look::alternate2: return "alternate2";
        case Look::alternate3: return "alternate3";
        case Look::alternate4: return "alternate4";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

// One frame at 60 a second, about 16.67 ms. The tick counts below turn into time through it: 12
// ticks are 200 ms and 240 ticks are 4 seconds.
constexpr double kTickMs = 1000.0 / 60.0;

// A view built and put into one look, with the z-buffer whose pixel loops the test switches.
struct PreparedView
{
    // Owns the view. It is held as the base Component so that one struct serves all the views; a
    // test that needs the 3D interface casts it back.
    std::unique_ptr<juce::Component> component;
    // Points into the view that component owns, so it is valid only while component lives.
    SoftwareZBuffer3D* zbuffer = nullptr;
};

// Mouse gestures at a point of the 3D area, as a user's hand makes them.
struct Gestures
{
    juce::Component& view;
    // The point where each gesture starts, in the view's own coordinates. Callers choose it so
    // that a press moves the camera and does not grab something in the scene.
    juce::Point<float> inScene;

    // Drags in two steps. Positions are counted from the start point and not from the step before,
    // so dy = 4000 passes through +2000 and ends at +4000.
    void orbitVertically (float dy) const
    {
        qrvtest::MouseDriver mouse (view);
        mouse.press (inScene);
        mouse.drag (inScene + juce::Point<float> (0.0f, dy * 0.5f));
        mouse.drag (inScene + juce::Point<float> (0.0f, dy));
        // Released where the last drag ended, so the release itself adds no movement.
        mouse.release (inScene + juce::Point<float> (0.0f, dy));
    }

    void orbitHorizontally (float dx) const
    {
        qrvtest::MouseDriver mouse (view);
        mouse.press (inScene);
        mouse.drag (inScene + juce::Point<float> (dx, 0.0f));
        mouse.release (inScene + juce::Point<float> (dx, 0.0f));
    }

    // The right button makes this a pan, where a plain press would orbit. Positive y is downward,
    // so { 90, -40 } drags right and up.
    void pan (juce::Point<float> by) const
    {
        qrvtest::MouseDriver mouse (view);
        mouse.press (inScene, qrvtest::MouseDriver::right());
        mouse.drag (inScene + by);
        mouse.release (inScene + by);
    }

    // Relies on the view stopping at its own zoom limit: 80 notches are meant to overshoot it, so
    // the result is the limit and not a value tied to the number of notches.
    void zoomInFully() const
    {
        qrvtest::MouseDriver mouse (view);
        for (int i = 0; i < 80; ++i)
            mouse.wheel (1.0f, inScene);
    }

    // The common looks; false for a look this view draws in its own way.
    bool apply (Look look) const
    {
        // Drags of 4000 are several times the tallest frame in the table, 940, so the pitch ends
        // at its limit at either size. With no default, a new look has to be sorted into one of
        // the two groups here.
        switch (look)
        {
            case Look::nearZoom: zoomInFully(); return true;
            case Look::pitchHigh: orbitVertically (4000.0f); return true;
            case Look::pitchLow: orbitVertically (-4000.0f); return true;
            case Look::panned: pan ({ 90.0f, -40.0f }); return true;
            case Look::standard:
            case Look::tags:
            case Look::live:
            case Look::alternate1:
            case Look::alternate2:
            case Look::alternate3:
            case Look::alternate4:
                break;
        }
        // Also the answer for standard and tags, which need nothing more: the callers have already
        // set the tags before they ask.
        return false;
    }
};

// Builds the console view, sizes it, then applies the look. The other prepare functions keep the
// same order, since most of them read their gesture point from rectangles that depend on the
// view's size.
PreparedView prepareConsole (Look look, int width, int height, qrvtest::ManualFrameClock& clock)
{
    auto view = std::make_unique<QvConsoleInterior3DView>();
    view->setBounds (0, 0, width, height);
    view->setTagsEnabled (look == Look::tags);
    // Taken from the component's size, where the other views use their viewport rectangle: at
    // 1180x381 the point is (531, 190.5).
    const Gestures gestures { *view, { 0.45f * (float) width, 0.5f * (float) height } };
    // The call to apply must stay on the left. With the operands swapped, the && would stop at any
    // look but live, the gestures would never run, and the zoom, orbit and pan looks would draw
    // the standard picture.
    if (! gestures.apply (look) && look == Look::live)
    {
        // A copy of the view's present state, so fields not set below keep the values the view
        // already has. Nothing reaches the view until setState.
        QvConsoleInterior3DView::State s = QvConsoleInterior3DViewTestAccess (*view).currentState();
        s.activeKeyCount = 6;
        s.outputMeter = 0.8f;
        s.percussionBusLevel = 0.7f;
        s.keyClickFlashLevel = 0.6f;
        s.reverbMix = 0.5f;
        s.hornSpeedHz = 6.7f;
        // Lights every seventh wheel (0, 7, 14 and so on) and gives each wheel its own angle, 0.11
        // further on than its neighbour, so that a mix-up between wheels shows in the picture.
        for (size_t w = 0; w < s.wheelActivity.size(); ++w)
        {
            s.wheelActivity[w] = (w % 7 == 0) ? 0.9f : 0.0f;
            s.wheelRotationPhase[w] = 0.11f * (float) w;
        }
        // Pushes the state twelve times, a frame apart, with the phases moving on: the shaft gains
        // 8.4 in all and the scanner 1.44. The clock moves before each setState, so no two states
        // arrive at the same instant. Changing the count or the order changes what the recorded
        // hash stands for.
        for (int tick = 0; tick < 12; ++tick)
        {
            s.shaftPhase += 0.7;
            s.scannerPhase += 0.12f;
            clock.advance (kTickMs);
            view->setState (s);
        }
    }
    // Fetched before the return moves view away, after which *view would dereference null. The
    // pointer itself stays good, because moving a unique_ptr does not move the object it owns.
    auto* zbuffer = &QvConsoleInterior3DViewTestAccess (*view).getZBuffer();
    return { std::move (view), zbuffer };
}

// Handles the common looks by gesture and the rest by changing the view's modes through its test
// access. The access object refers to the view on the heap, so it can still be used for the
// z-buffer at the end.
PreparedView prepareTonewheel (Look look, int width, int height, qrvtest::ManualFrameClock& clock)
{
    auto view = std::make_unique<TonewheelGenerator3DView>();
    const TonewheelGenerator3DViewTestAccess inside (*view);
    view->setBounds (0, 0, width, height);
    view->setTagsEnabled (look == Look::tags);
    const Gestures gestures { *view, inside.viewportRect().getCentre() };
    if (! gestures.apply (look))
    {
        // Copied for each look that gets here, but pushed only by live; the alternates write to
        // the view directly and leave this copy unused.
        auto s = inside.state();
        // Names the wheel the view reports as last adopted, so the pushed state does not depend on
        // the selection the copied state held.
        s.selectedWheel = inside.lastAdoptedDeckWheel();
        switch (look)
        {
            case Look::live:
                s.motorRunning = s.motorRunEnabled = s.motorLocked = true;
                s.motorSpeed = 1.0f;
                s.activeKeyCount = 4;
                // Every fifth wheel is lit here (0, 5, 10 and so on), each wheel turned 0.13
                // further than the one before.
                for (size_t w = 0; w < s.wheelActivity.size(); ++w)
                {
                    s.wheelActivity[w] = (w % 5 == 0) ? 0.8f : 0.0f;
                    s.wheelRotationPhase[w] = 0.13f * (float) w;
                }
                for (int tick = 0; tick < 12; ++tick)
                {
                    s.shaftPhase += 0.7;
                    clock.advance (kTickMs);
                    view->setState (s);
                }
                break;
            // roofMode() returns a reference into the view, so the assignment sets the mode
            // without a click on any control.
            case Look::alternate1: inside.roofMode() = 2; break;
            case Look::alternate2: inside.setViewMode (1); break;
            case Look::alternate3: inside.roofMode() = 1; break;
            case Look::alternate4:
            {
                // The mode is switched first, so that the gestures below act on the cutaway and
                // not on the view as built.
                inside.setViewMode (1);
                // Aimed at the cutaway's own scene rectangle, since the point chosen above is the
                // centre of the main viewport.
                const Gestures inCutaway { *view, inside.cutawaySceneRect().getCentre() };
                inCutaway.zoomInFully();
                // The zoom, the drop to the lower pitch limit and the 700 pixel turn add up, so
                // this one frame covers the cutaway from close by, from below and from the side.
                inCutaway.orbitVertically (-4000.0f);
                inCutaway.orbitHorizontally (700.0f);
                break;
            }
            case Look::standard:
            case Look::tags:
            case Look::nearZoom:
            case Look::pitchHigh:
            case Look::pitchLow:
            case Look::panned:
                break;
        }
    }
    auto* zbuffer = &inside.zbuffer();
    return { std::move (view), zbuffer };
}

// Has only the common looks and live; an alternate would fall through and draw the view as built.
PreparedView prepareScanner (Look look, int width, int height, qrvtest::ManualFrameClock& clock)
{
    auto view = std::make_unique<ScannerPreamp3DView>();
    ScannerPreamp3DViewTestAccess inside (*view);
    view->setBounds (0, 0, width, height);
    view->setTagsEnabled (look == Look::tags);
    const Gestures gestures { *view, inside.viewportRect().getCentre() };
    // As in prepareConsole, apply runs first for its effect, and the test for live only decides
    // what follows.
    if (! gestures.apply (look) && look == Look::live)
    {
        auto s = inside.getState();
        s.outputMeter = 0.9f;
        s.vibratoLowerEnabled = true;
        // Over the twelve ticks the scanner phase gains 1.38 and the shaft phase 25.2, while the
        // meter and vibrato settings stay the same in each state pushed.
        for (int tick = 0; tick < 12; ++tick)
        {
            s.scannerPhase += 0.115f;
            s.shaftPhase += 2.1;
            clock.advance (kTickMs);
            view->setState (s);
        }
    }
    auto* zbuffer = &inside.zbuffer();
    return { std::move (view), zbuffer };
}

// Mixes three ways into a look: a state pushed with setState for live, a mode written through the
// test access for the two shells, and a real click for the layout.
PreparedView prepareReverb (Look look, int width, int height, qrvtest::ManualFrameClock& clock)
{
    auto view = std::make_unique<SpringReverb3DView>();
    const SpringReverb3DViewTestAccess inside (*view);
    view->setBounds (0, 0, width, height);
    view->setTagsEnabled (look == Look::tags);
    // Left of the tank, where a press orbits instead of plucking a spring.
    const auto& viewport = inside.viewportRect();
    // A fraction of the viewport and not a fixed offset, so the point stays beside the tank at
    // each size: in a viewport 1000 wide and 300 high it lies 60 from the left and 60 from the
    // top.
    const Gestures gestures { *view, { viewport.getX() + 0.06f * viewport.getWidth(), viewport.getY() + 0.2f * viewport.getHeight() } };
    if (! gestures.apply (look))
    {
        switch (look)
        {
            case Look::live:
            {
                // Starts from a default state and not from a copy of the view's, so all fields but
                // the meter have their default values.
                SpringReverb3DView::State s;
                s.outputMeter = 0.85f;
                // Set off before the ticks, so the frame catches the spring nine ticks, or 150 ms,
                // into its motion.
                inside.triggerBoingImpulse (1, 0.3f);
                for (int tick = 0; tick < 9; ++tick)
                {
                    clock.advance (kTickMs);
                    // Swings between loud on even ticks and quiet on odd ones. The last tick is
                    // number 8, so the frame is drawn just after a loud state; one tick more or
                    // less would end on a quiet one.
                    s.outputMeter = tick % 2 == 0 ? 0.85f : 0.2f;
                    view->setState (s);
                }
                break;
            }
            case Look::alternate1: inside.shellMode() = SpringReverb3DView::shellOpen; break;
            case Look::alternate2: inside.shellMode() = SpringReverb3DView::shellClosed; break;
            // Clicked as a user would, so this look also depends on the pill's place and on the
            // view's click handling.
            case Look::alternate3: qrvtest::MouseDriver (*view).click (inside.layoutPillRect().getCentre()); break;
            case Look::alternate4:
            case Look::standard:
            case Look::tags:
            case Look::nearZoom:
            case Look::pitchHigh:
            case Look::pitchLow:
            case Look::panned:
                break;
        }
    }
    auto* zbuffer = &inside.zbuffer();
    return { std::move (view), zbuffer };
}

// Writes the two shell modes through the test access and reaches the third alternate by an
// ordinary orbit, which is why that one reuses the gestures.
PreparedView prepareRotary (Look look, int width, int height, qrvtest::ManualFrameClock& clock)
{
    auto view = std::make_unique<RotaryCabinet3DView>();
    const RotaryCabinet3DViewTestAccess inside (*view);
    view->setBounds (0, 0, width, height);
    view->setTagsEnabled (look == Look::tags);
    // Starts three tenths of the viewport's width left of its centre: in a viewport 1000 wide that
    // is 200 from the left edge.
    const Gestures gestures { *view, inside.viewportRect().getCentre() + juce::Point<float> (-0.3f * inside.viewportRect().getWidth(), 0.0f) };
    if (! gestures.apply (look))
    {
        switch (look)
        {
            case Look::live:
            {
                auto s = inside.state();
                s.rotarySpeedIndex = 2;
                s.hornSpeedHz = 6.8f;
                s.drumSpeedHz = 5.9f;
                s.outputMeter = 1.4f;
                for (int tick = 0; tick < 6; ++tick)
                {
                    // The steps fit the speeds set above, in radians a tick: 6.8 turns a second is
                    // 6.8 x 2 pi / 60 = 0.712, and 5.9 is 0.618. After six ticks the horn has
                    // gained 4.26 and the drum 3.72. Change a speed and its step together.
                    s.hornAngle += 0.71;
                    s.drumAngle += 0.62;
                    clock.advance (kTickMs);
                    view->setState (s);
                }
                break;
            }
            case Look::alternate1: inside.shellMode() = RotaryCabinet3DViewTestAccess::xRay; break;
            case Look::alternate2: inside.shellMode() = RotaryCabinet3DViewTestAccess::closed; break;
            // Orbits sideways only, so the pitch, zoom and shell are those of the standard
            // picture.
            case Look::alternate3: gestures.orbitHorizontally (300.0f); break;
            case Look::alternate4:
            case Look::standard:
            case Look::tags:
            case Look::nearZoom:
            case Look::pitchHigh:
            case Look::pitchLow:
            case Look::panned:
                break;
        }
    }
    auto* zbuffer = &inside.zbuffer();
    return { std::move (view), zbuffer };
}

// Timer steps a frame apart, until a view's camera glide or flip has long settled; a view whose timer is
// private steps through its test access.
template <typename TimerOwner>
void runTimer (TimerOwner&& owner, qrvtest::ManualFrameClock& clock, int ticks)
{
    for (int tick = 0; tick < ticks; ++tick)
    {
        // The clock moves first, so each callback finds one frame's time gone by. Without it the
        // clock would stand still and a step that measures elapsed time would see none.
        clock.advance (kTickMs);
        owner.timerCallback();
    }
}

// Unlike the other prepare functions, this one runs 240 timer steps, 4 seconds, after every look
// but live. Standard and tags run them too, so their recorded frames also show the view after that
// time. Live is left out and is drawn right after its last pushed state.
PreparedView prepareKeyClick (Look look, int width, int height, qrvtest::ManualFrameClock& clock)
{
    auto view = std::make_unique<KeyClick3DView>();
    view->setBounds (0, 0, width, height);
    view->setTagsEnabled (look == Look::tags);
    KeyClick3DViewTestAccess inside (*view);
    // No frame is drawn yet, so no key is under the press and it moves the camera.
    const Gestures gestures { *view, inside.viewportRect().getCentre() };
    if (! gestures.apply (look))
    {
        switch (look)
        {
            case Look::live:
            {
                auto s = inside.state();
                s.anyKeyActive = true;
                // Holds keys 24, 28, 31 and 36, one bit for each. The ull suffix is needed because
                // a shift by 36 does not fit in a 32-bit int. anyKeyActive and lastKeyIndex are
                // set by hand to agree with the mask, so change them together.
                s.activeKeyMask = (1ull << 24) | (1ull << 28) | (1ull << 31) | (1ull << 36);
                s.lastKeyIndex = 36;
                s.lastKeyVelocity = 0.9f;
                s.keyClickPeakLevel = 0.7f;
                for (int tick = 0; tick < 5; ++tick)
                {
                    clock.advance (kTickMs);
                    view->setState (s);
                }
                break;
            }
            // Indices count from zero, so the two alternates are the second and third presets. The
            // click only sets a goal; the timer run further down brings the camera there.
            case Look::alternate1: qrvtest::MouseDriver (*view).click (inside.cameraPresetRects()[1].getCentre()); break;
            case Look::alternate2: qrvtest::MouseDriver (*view).click (inside.cameraPresetRects()[2].getCentre()); break;
            case Look::standard:
            case Look::tags:
            case Look::nearZoom:
            case Look::pitchHigh:
            case Look::pitchLow:
            case Look::panned:
            case Look::alternate3:
            case Look::alternate4:
                break;
        }
    }
    // The camera glides to the goals the gestures and presets set.
    if (look != Look::live)
        runTimer (inside, clock, 240);
    auto* zbuffer = &inside.zbuffer();
    return { std::move (view), zbuffer };
}

// Gesture looks run no timer steps here, so their frames depend on the mouse events alone. Only
// live and the two flips step the timer.
PreparedView prepareTubePreamp (Look look, int width, int height, qrvtest::ManualFrameClock& clock)
{
    auto view = std::make_unique<TubePreamp3DView>();
    view->setBounds (0, 0, width, height);
    view->setTagsEnabled (look == Look::tags);
    const TubePreamp3DViewTestAccess inside (*view);
    // No frame is drawn yet, so no tube, pot or pedal is under the press and it moves the camera.
    const Gestures gestures { *view, inside.viewportRect().getCentre() };
    if (! gestures.apply (look))
    {
        switch (look)
        {
            case Look::live:
            {
                // The accessor returns a reference, but auto makes a copy, so the edits below
                // reach the view only through setState.
                auto s = inside.state();
                s.outputMeter = 0.9f;
                s.percussionBusLevel = 0.7f;
                s.preampTubeAgeMode = 2;
                s.swellPosition = 0.4f;
                for (int tick = 0; tick < 12; ++tick)
                {
                    clock.advance (kTickMs);
                    view->setState (s);
                    // The state goes in before the timer step, so each of the twelve steps works
                    // on the newest values. The order is part of what the recorded hash covers.
                    inside.timerCallback();
                }
                break;
            }
            case Look::alternate1:
                qrvtest::MouseDriver (*view).click (inside.viewButtonRect().getCentre());
                // 120 steps are 2 seconds, enough for the flip that the click started to come to
                // rest.
                runTimer (inside, clock, 120);
                break;
            case Look::alternate2:
                qrvtest::MouseDriver (*view).click (inside.viewButtonRect().getCentre());
                // The same click as alternate1, but stopped after 5 steps, about 83 ms, to catch
                // the chassis while it is still rolling. A change to the flip's speed shows up
                // here even where the end position stays the same.
                runTimer (inside, clock, 5);
                break;
            case Look::standard:
            case Look::tags:
            case Look::nearZoom:
            case Look::pitchHigh:
            case Look::pitchLow:
            case Look::panned:
            case Look::alternate3:
            case Look::alternate4:
                break;
        }
    }
    auto* zbuffer = &inside.zbuffer();
    return { std::move (view), zbuffer };
}

using Preparer = PreparedView (*) (Look, int, int, qrvtest::ManualFrameClock&);

// Ties a view's name in the table to the function that prepares it.
struct ViewEntry
{
    const char* name;
    Preparer prepare;
};

// Names must match those in kFrames letter for letter. The order matters too: the shared-buffer
// test pairs each view with the entry that follows it.
const ViewEntry kViews[] = {
    { "console", prepareConsole },
    { "tonewheel", prepareTonewheel },
    { "scanner", prepareScanner },
    { "reverb", prepareReverb },
    { "rotary", prepareRotary },
    { "keyclick", prepareKeyClick },
    { "tp91", prepareTubePreamp },
};

// One row of the table: which view, in which look, at which size, and the hash its picture must
// have.
struct FrameCase
{
    // Looked up in kViews by its text; a name not found there makes viewNamed throw.
    const char* view;
    Look look;
    // The size of the whole component, header and footer included, and not of the 3D area alone.
    int width, height;
    std::uint64_t hash;
};

// The pictures as they stand: a change that moves a pixel changes its frame's hash.
const FrameCase kFrames[] = {
    { "console", Look::standard, 1180, 381, 0xf03f75fabb5d08baull },
    { "console", Look::tags, 1180, 381, 0xe3c2f3119f064bf5ull },
    { "console", Look::nearZoom, 1180, 381, 0xc054f49863a0e49aull },
    { "console", Look::pitchHigh, 1180, 381, 0xdb7a0db3cff1b7e4ull },
    { "console", Look::pitchLow, 1180, 381, 0xb68d5e7128658bddull },
    { "console", Look::live, 1180, 381, 0x56111c0601f58156ull },
    { "console", Look::panned, 1180, 381, 0xb2811b7e2185ff47ull },
    { "console", Look::standard, 1590, 940, 0x61a304f78512148aull },
    { "console", Look::tags, 1590, 940, 0xb8f9e17d10f6eaf4ull },
    { "console", Look::nearZoom, 1590, 940, 0x1678a689e82c69ccull },
    { "console", Look::pitchHigh, 1590, 940, 0xcc443af27b42f3b8ull },
    { "console", Look::pitchLow, 1590, 940, 0xc06d735559ddc99eull },
    { "console", Look::live, 1590, 940, 0xba23f4a898196f0aull },
    { "console", Look::panned, 1590, 940, 0xbf942f314be67d11ull },
    { "tonewheel", Look::standard, 1180, 381, 0x116e71b7800b7191ull },
    { "tonewheel", Look::tags, 1180, 381, 0x0ca69d63ed6ac66cull },
    { "tonewheel", Look::nearZoom, 1180, 381, 0xf579c166fc44cdb7ull },
    { "tonewheel", Look::pitchHigh, 1180, 381, 0xb411eb14ee2724abull },
    { "tonewheel", Look::pitchLow, 1180, 381, 0x2fed1e2526bb1391ull },
    { "tonewheel", Look::live, 1180, 381, 0x644b548424496755ull },
    { "tonewheel", Look::alternate1, 1180, 381, 0x9b2122c14781c182ull },
    { "tonewheel", Look::alternate2, 1180, 381, 0x9b3047140e2925b9ull },
    { "tonewheel", Look::alternate3, 1180, 381, 0x6fac8098bae40d07ull },
    { "tonewheel", Look::alternate4, 1180, 381, 0x0a8fbbe16fd0e02eull },
    { "tonewheel", Look::standard, 1590, 940, 0x64aaf520cfb8574eull },
    { "tonewheel", Look::tags, 1590, 940, 0xbd6cf0aa445ca643ull },
    { "tonewheel", Look::nearZoom, 1590, 940, 0xc54e1281417a7ccbull },
    { "tonewheel", Look::pitchHigh, 1590, 940, 0x9fb45b81a32549e7ull },
    { "tonewheel", Look::pitchLow, 1590, 940, 0x9dd8222845f5ab5cull },
    { "tonewheel", Look::live, 1590, 940, 0x53571bedca8adb9eull },
    { "tonewheel", Look::alternate1, 1590, 940, 0x451b8e589c4d7553ull },
    { "tonewheel", Look::alternate2, 1590, 940, 0x7cce679097590a58ull },
    { "tonewheel", Look::alternate3, 1590, 940, 0xbee930756bb9b053ull },
    { "tonewheel", Look::alternate4, 1590, 940, 0x214f47913338ae49ull },
    // Too low for the dock: the footer and header alone beside the frame.
    { "tonewheel", Look::standard, 1180, 300, 0x1dbd6c5691839744ull },
    { "tonewheel", Look::live, 1180, 300, 0x5eb66be15d27ba14ull },
    { "tonewheel", Look::alternate2, 1180, 300, 0x01a5ce83ccdc4d79ull },
    { "scanner", Look::standard, 1180, 381, 0xa037692ff0fee40bull },
    { "scanner", Look::tags, 1180, 381, 0xaf7b7cc2b34e799cull },
    { "scanner", Look::nearZoom, 1180, 381, 0x0313808abec042e1ull },
    { "scanner", Look::pitchHigh, 1180, 381, 0x518006feabf147f5ull },
    { "scanner", Look::pitchLow, 1180, 381, 0x23647b61efa3338eull },
    { "scanner", Look::live, 1180, 381, 0xce5ee8438f75d406ull },
    { "scanner", Look::panned, 1180, 381, 0xd1385d763ab0c237ull },
    { "scanner", Look::standard, 1590, 940, 0xf0782433150356ebull },
    { "scanner", Look::tags, 1590, 940, 0x8d73ea9802b4029bull },
    { "scanner", Look::nearZoom, 1590, 940, 0x1ba39b940ad69b10ull },
    { "scanner", Look::pitchHigh, 1590, 940, 0x3f43ca18103b352aull },
    { "scanner", Look::pitchLow, 1590, 940, 0xb86ce14dd0f3fc51ull },
    { "scanner", Look::live, 1590, 940, 0x671660e3c84e8fe6ull },
    { "scanner", Look::panned, 1590, 940, 0x8718fd3dbbb49755ull },
    { "reverb", Look::standard, 1180, 381, 0xfc2fba0c4a20b4c8ull },
    { "reverb", Look::tags, 1180, 381, 0x315e051d825caa4dull },
    { "reverb", Look::nearZoom, 1180, 381, 0xf9d3b2b48f77e1e9ull },
    { "reverb", Look::pitchHigh, 1180, 381, 0x04886e15dd082cefull },
    { "reverb", Look::pitchLow, 1180, 381, 0x292e66756b6111afull },
    { "reverb", Look::live, 1180, 381, 0x087b50acbd1dae58ull },
    { "reverb", Look::alternate1, 1180, 381, 0x49f3344476cfec80ull },
    { "reverb", Look::alternate2, 1180, 381, 0x067b02e97c1d09e2ull },
    { "reverb", Look::alternate3, 1180, 381, 0x87caa9f0e1b1fff1ull },
    { "reverb", Look::standard, 1590, 940, 0x53b2ec6d0db12151ull },
    { "reverb", Look::tags, 1590, 940, 0xd34d5d95c157a01aull },
    { "reverb", Look::nearZoom, 1590, 940, 0x68646e79cb56cbc3ull },
    { "reverb", Look::pitchHigh, 1590, 940, 0x5d69f1cbe2ac5a25ull },
    { "reverb", Look::pitchLow, 1590, 940, 0x08b912b69aa51f88ull },
    { "reverb", Look::live, 1590, 940, 0x2aa5e97e88e247bcull },
    { "reverb", Look::alternate1, 1590, 940, 0x3531da6968a261f7ull },
    { "reverb", Look::alternate2, 1590, 940, 0xe03e875be6f51352ull },
    { "reverb", Look::alternate3, 1590, 940, 0xa054c5be5f6409e1ull },
    // Low enough that the footer shares a pixel row with the frame: it is painted after it.
    { "reverb", Look::standard, 1180, 300, 0x6acc23d78e69be09ull },
    { "reverb", Look::tags, 1180, 300, 0x911664ebe108cdc3ull },
    { "reverb", Look::alternate1, 1180, 300, 0x5c6dde40a58ff2beull },
    { "rotary", Look::standard, 1180, 381, 0xed6db388e0eb97a2ull },
    { "rotary", Look::tags, 1180, 381, 0x14354e83f6d4b386ull },
    { "rotary", Look::nearZoom, 1180, 381, 0xcaab3baa8f48f4f5ull },
    { "rotary", Look::pitchHigh, 1180, 381, 0x9a7ea37771c21690ull },
    { "rotary", Look::pitchLow, 1180, 381, 0xe399bfcec55f67d1ull },
    { "rotary", Look::live, 1180, 381, 0x3fce330e5b77c9d0ull },
    { "rotary", Look::alternate1, 1180, 381, 0x2693ece3d7a0b435ull },
    { "rotary", Look::alternate2, 1180, 381, 0x7f90742909368629ull },
    { "rotary", Look::alternate3, 1180, 381, 0xf23a89ded0c87022ull },
    { "rotary", Look::standard, 1590, 940, 0xbc35626639f7ceabull },
    { "rotary", Look::tags, 1590, 940, 0x98e17aaaaa6e531dull },
    { "rotary", Look::nearZoom, 1590, 940, 0x42ff62145816a229ull },
    { "rotary", Look::pitchHigh, 1590, 940, 0x8f451c68d5469111ull },
    { "rotary", Look::pitchLow, 1590, 940, 0x3968174b6012132aull },
    { "rotary", Look::live, 1590, 940, 0x0afd38ba6bd93a1eull },
    { "rotary", Look::alternate1, 1590, 940, 0xb78d98fde49606e8ull },
    { "rotary", Look::alternate2, 1590, 940, 0x0a8bc20be34abec6ull },
    { "rotary", Look::alternate3, 1590, 940, 0xcdbd418dba392e0full },
    // The compact header and footer.
    { "rotary", Look::standard, 560, 260, 0x62ce6c27db3081c9ull },
    { "rotary", Look::tags, 560, 260, 0x33c61b5955729ebcull },
    { "keyclick", Look::standard, 1180, 381, 0xb0965be088ef6a84ull },
    { "keyclick", Look::tags, 1180, 381, 0x44739647726244aaull },
    { "keyclick", Look::nearZoom, 1180, 381, 0xb7bf0d1f794627b9ull },
    { "keyclick", Look::pitchHigh, 1180, 381, 0x88abd8f100238329ull },
    { "keyclick", Look::pitchLow, 1180, 381, 0x58a12e6d6db13cecull },
    { "keyclick", Look::live, 1180, 381, 0x25a75ef4b65feeafull },
    { "keyclick", Look::panned, 1180, 381, 0xafa2e813c23501f6ull },
    { "keyclick", Look::alternate1, 1180, 381, 0xe076056fa9f7b0efull },
    { "keyclick", Look::alternate2, 1180, 381, 0x5ffa19134b282a72ull },
    { "keyclick", Look::standard, 1590, 940, 0x8bdba66b271431b2ull },
    { "keyclick", Look::tags, 1590, 940, 0x472484be8211bc81ull },
    { "keyclick", Look::nearZoom, 1590, 940, 0x7533888dc7f1bd00ull },
    { "keyclick", Look::pitchHigh, 1590, 940, 0x91492ee3691f87e7ull },
    { "keyclick", Look::pitchLow, 1590, 940, 0x8cecbd12cbe95c4full },
    { "keyclick", Look::live, 1590, 940, 0x1faa87ffe867ea45ull },
    { "keyclick", Look::panned, 1590, 940, 0xe518626a6fbc4fd2ull },
    { "keyclick", Look::alternate1, 1590, 940, 0x2d593d802a29403bull },
    { "keyclick", Look::alternate2, 1590, 940, 0x416c0bb1157ad2f2ull },
    { "tp91", Look::standard, 1180, 381, 0x74c02ee3725f1a99ull },
    { "tp91", Look::tags, 1180, 381, 0xd7f99da2ac600d75ull },
    { "tp91", Look::nearZoom, 1180, 381, 0xb46417396f1be553ull },
    { "tp91", Look::pitchHigh, 1180, 381, 0x15a9034330d8856full },
    { "tp91", Look::pitchLow, 1180, 381, 0xea9465374bff993bull },
    { "tp91", Look::live, 1180, 381, 0x48187df3ab5abc3cull },
    { "tp91", Look::panned, 1180, 381, 0xde1ee4d8bc0c843bull },
    { "tp91", Look::alternate1, 1180, 381, 0x646043299b065d44ull },
    { "tp91", Look::alternate2, 1180, 381, 0x9640e40afd3cc02bull },
    { "tp91", Look::standard, 1590, 940, 0xb40bd8eb478ec93eull },
    { "tp91", Look::tags, 1590, 940, 0x0315a280f71f5c60ull },
    { "tp91", Look::nearZoom, 1590, 940, 0xb7fa8ab7de8e83beull },
    { "tp91", Look::pitchHigh, 1590, 940, 0xce0ab26267b0f862ull },
    { "tp91", Look::pitchLow, 1590, 940, 0x63b7a199037fb196ull },
    { "tp91", Look::live, 1590, 940, 0x9826d576a5c44e29ull },
    { "tp91", Look::panned, 1590, 940, 0xe7937646824d6711ull },
    { "tp91", Look::alternate1, 1590, 940, 0x0f4e3c89685c2064ull },
    { "tp91", Look::alternate2, 1590, 940, 0xe13857eac8cbc57aull },
    // Too low for the HUD's controls to stand apart from the frame, and just high enough for them to.
    { "tp91", Look::standard, 1180, 50, 0xd6260edb934aa6a6ull },
    { "tp91", Look::live, 1180, 50, 0x0b3d90142d183e7eull },
    { "tp91", Look::standard, 1180, 60, 0x35c6acb28c89e6bdull },
};

// FNV-1a over every pixel's colour, row by row.
std::uint64_t frameHash (const juce::Image& image)
{
    // The standard 64-bit FNV starting value. The image's size is not mixed in, so an empty image
    // would return this number unchanged.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // A 32-bit value with alpha in the top byte and blue in the lowest.
            const auto argb = image.getPixelAt (x, y).getARGB();
            // Feeds the lowest byte first: 0xff102030 goes in as 0x30, 0x20, 0x10, 0xff. Taking
            // bytes by shifting and not from memory gives the same hash whatever the machine's
            // byte order.
            for (int shift = 0; shift < 32; shift += 8)
            {
                hash ^= (argb >> shift) & 0xffu;
                // The multiplication wraps at 64 bits, which the algorithm counts on and unsigned
                // arithmetic guarantees. It follows the xor; the other order would be plain FNV-1
                // and would match none of the table.
                hash *= 0x100000001b3ull;
            }
        }
    return hash;
}

// Returns a reference into kViews, which lives as long as the program.
const ViewEntry& viewNamed (const char* name)
{
    // Compares the text, because equal string literals need not share an address.
    for (const auto& entry : kViews)
        if (std::strcmp (entry.name, name) == 0)
            return entry;
    // A misspelt name in the table ends the test with this message instead of quietly skipping the
    // row.
    throw std::runtime_error (std::string ("no view ") + name);
}

// Labels a failure, for instance "console live 1180x381".
std::string describe (const FrameCase& c)
{
    return std::string (c.view) + " " + lookName (c.look) + " " + std::to_string (c.width) + "x" + std::to_string (c.height);
}

// Writes a hash the way the table does, so the value in a failure message can be pasted into its
// row.
std::string hexOf (std::uint64_t hash)
{
    char text[32];
    // Pads to 16 digits, so a hash such as 0x0313808abec042e1 keeps its leading zero. The text is
    // 21 characters and a terminator, well within the 32 available.
    std::snprintf (text, sizeof (text), "0x%016" PRIx64 "ull", hash);
    return text;
}

TEST (ViewFrameHash, EveryLookOfEveryViewDrawsItsRecordedFrame)
{
    // Baseline and scalar loops are tested on any machine. The AVX-512 set comes as a pointer that
    // may be null, and is added only when there is one.
    std::vector<const qrv::ui3d::ZBufferPixelLoops*> loopSets { &qrv::ui3d::baselinePixelLoops(), &qrv::ui3d::scalarPixelLoops() };
    if (const auto* wide = qrv::ui3d::avx512PixelLoops())
        loopSets.push_back (wide);

    for (const auto& c : kFrames)
    {
        // A new clock for each row, so time spent on one frame does not carry over to the next. It
        // is declared before the view and so is destroyed after it.
        qrvtest::ManualFrameClock clock;
        auto prepared = viewNamed (c.view).prepare (c.look, c.width, c.height, clock);
        // The view is prepared once and drawn once for each loop set, with no clock step between.
        // Drawing must therefore leave nothing behind that changes the next picture.
        for (const auto* loops : loopSets)
        {
            // Must come before the render, which draws with whichever loops the z-buffer holds at
            // that moment.
            qrv::ui3d::SoftwareZBuffer3DTestAccess::usePixelLoops (*prepared.zbuffer, *loops);
            const auto image = qrvtest::render (*prepared.component);
            const auto hash = frameHash (image);
            // EXPECT lets the run go on, so one pass lists every frame that moved, with its new
            // hash. The loop set is recognised by address, and whatever is neither baseline nor
            // scalar is labelled AVX-512.
            EXPECT_EQ (hash, c.hash) << describe (c) << (loops == &qrv::ui3d::baselinePixelLoops() ? " baseline" : loops == &qrv::ui3d::scalarPixelLoops() ? " scalar" : " AVX-512")
                                     << ": now " << hexOf (hash);
        }
    }
}

// The table shows what the views draw: each recorded look differs from the view's standard picture.
TEST (ViewFrameHash, EachLookIsItsOwnPicture)
{
    // Compares the recorded hashes with each other and draws nothing, so it catches a row recorded
    // from a look that had no effect.
    for (const auto& c : kFrames)
    {
        if (c.look == Look::standard)
            continue;
        for (const auto& other : kFrames)
        {
            // Matches on width and not height, so a 1180x300 row is held against the view's
            // standard pictures at both 1180x381 and 1180x300.
            if (other.look == Look::standard && std::strcmp (other.view, c.view) == 0 && other.width == c.width)
            {
                EXPECT_NE (other.hash, c.hash) << describe (c) << " draws the standard picture";
            }
        }
    }
}

// A view whose frame buffers were given back, as a view off screen gives them, draws its recorded frame
// again once shown: nothing of the frames before is left to show through.
TEST (ViewFrameHash, AViewDrawsItsRecordedFrameAgainAfterGivingBackItsBuffers)
{
    for (const auto& c : kFrames)
    {
        // Standard and live stand for the rest: one view as built and one with its moving state.
        if (c.look != Look::standard && c.look != Look::live)
            continue;
        qrvtest::ManualFrameClock clock;
        auto prepared = viewNamed (c.view).prepare (c.look, c.width, c.height, clock);
        // The picture is thrown away. It is drawn so that there are buffers with a frame in them
        // to give back.
        qrvtest::render (*prepared.component);
        prepared.zbuffer->releaseBuffers();
        // Without this check the test could pass with the old buffers still in place. A failed
        // ASSERT leaves the test at once, so later rows are not tried.
        ASSERT_FALSE (prepared.zbuffer->holdsBuffers()) << describe (c);
        // No new state or clock step comes between the two renders, so the second must match the
        // table by itself. It uses the pixel loops the z-buffer chose, since none are set here.
        const auto hash = frameHash (qrvtest::render (*prepared.component));
        EXPECT_EQ (hash, c.hash) << describe (c) << ": now " << hexOf (hash);
    }
}

// A view shown after another at its size draws with the buffers that view drew into, sized for the
// view's whole area as in the deck: it draws its recorded frame, with nothing of the other view's frame
// left to show through.
TEST (ViewFrameHash, AViewDrawsItsRecordedFrameInBuffersAnotherViewDrewInto)
{
    for (const auto& c : kFrames)
    {
        if (c.look != Look::standard)
            continue;
        // The view after it in the table drew last.
        const auto* const view = std::find_if (std::begin (kViews), std::end (kViews),
                                               [&] (const ViewEntry& v) { return std::strcmp (v.name, c.view) == 0; });
        // Checked before view + 1 is formed below, which would be out of bounds if the name were
        // missing.
        ASSERT_NE (view, std::end (kViews)) << describe (c);
        // The last entry has none after it and wraps to the first, so tp91 is drawn after console.
        const auto& before = view + 1 == std::end (kViews) ? kViews[0] : *(view + 1);

        qrvtest::ManualFrameClock clock;
        // The earlier view is live, to leave a picture unlike the standard one in the buffers. Its
        // ticks move the shared clock on before the second view is built, 200 ms for console, so a
        // standard frame must not depend on the absolute time.
        auto earlier = before.prepare (Look::live, c.width, c.height, clock);
        auto prepared = viewNamed (c.view).prepare (c.look, c.width, c.height, clock);
        // The lender works with WorkbenchView3D, while the prepared view is held as a plain
        // Component. The cast gives null for a component of another type, which the assertion
        // below catches.
        auto* const earlierView = dynamic_cast<qrv::ui3d::WorkbenchView3D*> (earlier.component.get());
        auto* const preparedView = dynamic_cast<qrv::ui3d::WorkbenchView3D*> (prepared.component.get());
        ASSERT_TRUE (earlierView != nullptr && preparedView != nullptr) << describe (c);
        // Declared after both views, so it is destroyed before them and they are still there when
        // it goes.
        qrv::ui3d::FrameBufferLender3D lender;
        // Sized before the first loan and not changed between the two, so both views draw at the
        // same buffer size.
        lender.sizeFor (c.width, c.height);
        lender.lendTo (earlierView);
        qrvtest::render (*earlier.component);
        // Lending to the second view takes the buffers from the first. This must follow the first
        // render, or there would be no earlier frame in them to show through.
        lender.lendTo (preparedView);
        // Confirms that the buffers really left the earlier view; otherwise the comparison below
        // would say nothing about sharing.
        ASSERT_FALSE (earlierView->holdsFrameBuffers()) << describe (c);
        const auto hash = frameHash (qrvtest::render (*prepared.component));
        // The message names the view that drew before, since a mismatch here alone, with the plain
        // frame test passing, points to what that view left behind.
        EXPECT_EQ (hash, c.hash) << describe (c) << " after " << before.name << ": now " << hexOf (hash);
    }
}
} // namespace
