/*
 * Tests how the on-screen keyboard maps points to keys, turns mouse and pen input into notes or
 * preset selections, and paints held keys, presets and the keyboard split. Most tests build a
 * fixture holding a real processor, one keyboard for either manual, a mouse driver and a recorder.
 * Input goes in at the keyboard, and the results are read back as recorded note events, as the
 * processor's preset fields or as its note state. The drawing tests go the other way: they set
 * processor or engine fields, render the keyboard to an image and compare small patches of it with
 * known colours. The pixel positions rest on the console size and its 24 px white key, so the
 * constants, the sampled patches and the expected keys have to change together.
 */
#include "GuiTestSupport.h"

#include "processor/PluginProcessor.h"
#include "ui/controls/ManualKeyboardComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using qrvtest::MouseDriver;

// The upper manual at its console size: 43 white keys of k = 24 px; black keys reach 87.5 px down.
constexpr int kWidth = 43 * 24;
// A height of 140 puts the black keys' reach at 0.625 * 140 = 87.5 px, the limit that the hit
// tests probe exactly.
constexpr int kHeight = 140;
constexpr float kKey = 24.0f;
constexpr int kUpperChannel = 15;
constexpr int kLowerChannel = 16;

// Centre of a white key (0..42) low on the key, below the black keys.
juce::Point<float> whiteKeyPoint (int whiteIndex)
{
    return { ((float) whiteIndex + 0.5f) * kKey, 120.0f };
}

// White-key index of a natural playing note.
int whiteIndexOf (int note)
{
    // Only naturals have a white key, so sharps are marked -1 and must not be passed in: note 61
    // would give 21 - 1 = 20, the key of B3. The leading 7 skips the preset octave. Note 62 gives
    // 7 + 7 * 2 + 1 = 22, and the top note 96 gives 7 + 7 * 5 + 0 = 42. Notes below 36 are outside
    // the formula's range.
    static constexpr int kWhiteOfSemitone[] { 0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6 };
    return 7 + 7 * ((note - 36) / 12) + kWhiteOfSemitone[(note - 36) % 12];
}

struct NoteEvent
{
    bool on;
    int channel;
    int note;
    int velocity;

    // Velocity counts only for note-ons, so an expected note-off matches whatever velocity the
    // other side carries.
    bool operator== (const NoteEvent& o) const
    {
        return on == o.on && channel == o.channel && note == o.note && (! on || velocity == o.velocity);
    }
};

// GoogleTest prints through this operator when a comparison fails, so a mismatch reads like "on
// 15/60 v100" instead of raw bytes.
std::ostream& operator<< (std::ostream& os, const NoteEvent& e)
{
    return os << (e.on ? "on " : "off ") << e.channel << "/" << e.note << (e.on ? " v" + std::to_string (e.velocity) : "");
}

// Each expected note-on carries velocity 100, so a test that compares whole events also checks the
// velocity the keyboard plays with.
NoteEvent on (int channel, int note) { return { true, channel, note, 100 }; }
NoteEvent off (int channel, int note) { return { false, channel, note, 0 }; }

// What the processor's on-screen keyboard state receives.
class NoteRecorder : public juce::MidiKeyboardState::Listener
{
public:
    // Registers for the recorder's whole lifetime and unregisters in the destructor, so the
    // keyboard state has to outlive the recorder. Copying a recorder would break that pairing.
    explicit NoteRecorder (juce::MidiKeyboardState& s) : state (s) { state.addListener (this); }
    ~NoteRecorder() override { state.removeListener (this); }

    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        // The state reports velocity as a fraction of 1, so it is scaled back to the MIDI range
        // and rounded: 100 / 127 becomes 100 again, where plain truncation could give 99.
        events.push_back ({ true, channel, note, juce::roundToInt (velocity * 127.0f) });
    }
    void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float) override
    {
        events.push_back ({ false, channel, note, 0 });
    }

    std::vector<NoteEvent> events;

private:
    juce::MidiKeyboardState& state;
};

// Member order matters here. The recorder's initialiser needs the processor built first, and the
// keyboard and the driver are made in the constructor body, after the recorder is already
// listening. Destruction runs backwards: driver, recorder, keyboard, processor. The recorder is
// therefore gone before the keyboard in a normal teardown, and a test that wants to see what the
// keyboard sends while dying must reset it by hand.
struct Manual
{
    NewProjectAudioProcessor processor;
    std::unique_ptr<QvManualKeyboardComponent> keyboard;
    NoteRecorder notes { processor.keyboardState };
    std::unique_ptr<MouseDriver> mouse;

    // The size is set before the driver is made, so input meets a keyboard that is already laid
    // out. Passing zero for both sizes gives the case without a layout.
    explicit Manual (bool lower, int width = kWidth, int height = kHeight)
    {
        keyboard = std::make_unique<QvManualKeyboardComponent> (processor, lower);
        keyboard->setSize (width, height);
        mouse = std::make_unique<MouseDriver> (*keyboard);
    }

    int hit (juce::Point<float> p, bool& preset) const { return keyboard->hitTestKeyAtPoint (p, preset); }
    juce::Image image() { return qrvtest::render (*keyboard); }
};

// A window that exists only to hand the framework one pen event. The pen becomes a mouse source of
// its own, as a second finger does on a touch screen (Linux makes no touch sources); a real window
// cannot be used because a bare X server without a window manager rejects JUCE's window queries.
class PenOnlyPeer : public juce::ComponentPeer
{
public:
    explicit PenOnlyPeer (juce::Component& c) : juce::ComponentPeer (c, 0) {}

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>&, bool) override {}
    juce::Rectangle<int> getBounds() const override { return component.getBounds(); }
    using juce::ComponentPeer::localToGlobal;
    using juce::ComponentPeer::globalToLocal;
    // Window and screen coordinates are treated as the same, so the pen event's position (5, 5)
    // stays inside the 20 by 20 component. The using-declarations above keep the base class's
    // other overloads visible, which these two overrides would otherwise hide.
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p; }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p; }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return component.getLocalBounds().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    // The override below concerns a function that JUCE marks as deprecated, so the warning is
    // silenced around that one declaration and stays active elsewhere.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {}; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
};

// Finds the desktop's pen source, or creates it by sending one pen event through a temporary peer.
// The desktop keeps its sources after the peer has gone, so later calls find the same pen and skip
// the creation step.
juce::MouseInputSource secondPointer()
{
    auto& desktop = juce::Desktop::getInstance();
    auto findPen = [&desktop]() -> juce::MouseInputSource*
    {
        for (int i = 0; i < desktop.getNumMouseSources(); ++i)
            if (desktop.getMouseSource (i)->getType() == juce::MouseInputSource::InputSourceType::pen)
                return desktop.getMouseSource (i);
        return nullptr;
    };

    if (findPen() == nullptr)
    {
        juce::Component window;
        window.setBounds (0, 0, 20, 20);
        // Declared after the component it refers to, so that it is destroyed first.
        PenOnlyPeer peer (window);
        // The modifiers are empty, so the pen only hovers: the source gets registered without a
        // button being held when the test begins.
        peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::pen, { 5.0f, 5.0f }, juce::ModifierKeys(),
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               juce::Time::currentTimeMillis());
    }
    return *findPen();
}

// Builds an event to hand straight to the component's mouse handlers, without the desktop's own
// dispatch. The target serves as both event component and originator, so the position is already
// local to it. The press position and time equal the current ones, so a drag made here shows no
// distance travelled; only the flag marks it as dragged.
juce::MouseEvent eventFrom (juce::MouseInputSource source, juce::Component& target, juce::Point<float> at, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, MouseDriver::left(), juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &target, &target, now, at, now,
                             1, dragged);
}

// Mean colour of a patch low on a white key, under the black keys' reach.
juce::Colour whiteKeyFace (const juce::Image& image, int whiteIndex)
{
    // The patch covers y 108 to 116, centred on 112 = 0.8 * 140, the height for which the ivory
    // colours are given. For white key 21 it covers x 508 to 516, clear of the key's edges.
    return qrvtest::averageColour (image, { whiteIndex * 24 + 4, 108, 8, 8 });
}

// Compares channel by channel with the tolerance included, and ignores alpha.
bool near (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Ivory at 0.8 of a key's height, between the gradients' middle and bottom stops.
const juce::Colour kIvoryUp { 0xfff1ead6 };
// Differs from the raised ivory by 23 in red, 32 in green and 42 in blue, so a tolerance of 10
// cannot mistake one for the other.
const juce::Colour kIvoryDown { 0xffdacaac };
// Ivory under the split shade, black at alpha 0.28.
const juce::Colour kIvoryShaded { 0xffada89a };
const juce::Colour kAmber { 0xfff0a030 };
} // namespace

TEST (QvManualKeyboard, HitTestMapsEveryPointToAKey)
{
    Manual manual (false);
    struct Case
    {
        const char* what;
        juce::Point<float> at;
        bool preset;
        int key;
    };
    const float blackY = 40.0f;
    // Seven preset white keys come first and the C# centre lies 0.86 k into its octave, so this is
    // 7.86 * 24 = 188.64 px.
    const float c2Sharp = (7.0f + 0.86f) * kKey;
    // The cases pin both sides of each limit. At 0.27 k the point is 6.48 px from the black key's
    // centre and still hits it; at 0.29 k it is x = 195.6, past the white key boundary at 192, so
    // D2 (38) answers. Points outside the widget clamp to the nearest end key, and the huge x
    // value checks that this also holds for a float far beyond the range of int.
    for (const auto& c : {
             Case { "leftmost column", { 0.0f, 130.0f }, true, 0 },
             Case { "leftmost column, upper part", { 0.0f, 5.0f }, true, 0 },
             Case { "left of the widget", { -300.0f, 130.0f }, true, 0 },
             Case { "preset F, fourth white key", whiteKeyPoint (3), true, 5 },
             Case { "preset C#, first black key", { 0.86f * kKey, blackY }, true, 1 },
             Case { "preset A#, last black key", { 6.14f * kKey, blackY }, true, 10 },
             Case { "preset B", whiteKeyPoint (6), true, 11 },
             Case { "lowest playing C", whiteKeyPoint (7), false, 36 },
             Case { "middle C", whiteKeyPoint (whiteIndexOf (60)), false, 60 },
             Case { "black key 0.27 k from its centre", { c2Sharp + 0.27f * kKey, blackY }, false, 37 },
             Case { "black key 0.27 k left of its centre", { c2Sharp - 0.27f * kKey, blackY }, false, 37 },
             Case { "0.29 k from the centre is the white key", { c2Sharp + 0.29f * kKey, blackY }, false, 38 },
             Case { "black key's x below its reach", { c2Sharp, 100.0f }, false, 36 },
             Case { "black key at 0.625 h exactly", { c2Sharp, 87.5f }, false, 37 },
             Case { "top black key, A#6", { (35.0f + 6.14f) * kKey, blackY }, false, 94 },
             Case { "last white key", whiteKeyPoint (42), false, 96 },
             Case { "last pixel column", { (float) kWidth - 0.5f, 130.0f }, false, 96 },
             Case { "far right of the widget", { 1.0e30f, 130.0f }, false, 96 },
         })
    {
        // Starts as the opposite of the expected answer, so a hit test that left the flag
        // unwritten would fail.
        bool preset = ! c.preset;
        EXPECT_EQ (manual.hit (c.at, preset), c.key) << c.what;
        EXPECT_EQ (preset, c.preset) << c.what;
    }
}

TEST (QvManualKeyboard, UnlaidOutKeyboardHasNoKeys)
{
    Manual manual (false, 0, 0);
    // Set to true beforehand to prove that the flag is cleared even when no key is found.
    bool preset = true;
    EXPECT_EQ (manual.hit ({ 0.0f, 0.0f }, preset), -1);
    EXPECT_FALSE (preset);

    // The current selection is read first, so the check does not depend on which preset is the
    // default.
    const int presetBefore = manual.processor.upperPresetKey;
    manual.mouse->press ({ 0.0f, 0.0f });
    manual.mouse->drag ({ 5.0f, 0.0f });
    manual.mouse->release ({ 5.0f, 0.0f });
    EXPECT_EQ (manual.processor.upperPresetKey, presetBefore);
    EXPECT_TRUE (manual.notes.events.empty());
}

TEST (QvManualKeyboard, PresetKeysSelectTheirManualsRegistration)
{
    for (const bool lower : { false, true })
    {
        // A fresh processor for each manual, so the other manual's key still has its starting
        // value, which the check below expects to be kPresetKeyB.
        Manual manual (lower);
        manual.mouse->click (whiteKeyPoint (3));
        // The conditional yields a reference to one of two atomics, which cannot be copied, hence
        // the explicit load.
        EXPECT_EQ ((lower ? manual.processor.lowerPresetKey : manual.processor.upperPresetKey).load(), 5);
        manual.mouse->click ({ 0.86f * kKey, 40.0f });
        EXPECT_EQ ((lower ? manual.processor.lowerPresetKey : manual.processor.upperPresetKey).load(), 1);
        EXPECT_EQ ((lower ? manual.processor.upperPresetKey : manual.processor.lowerPresetKey).load(), kPresetKeyB)
            << "the other manual keeps its key";
        EXPECT_TRUE (manual.notes.events.empty()) << "a preset key plays no note";
    }
}

TEST (QvManualKeyboard, DragSlidesFromKeyToKey)
{
    for (const bool lower : { false, true })
    {
        Manual manual (lower);
        const int ch = lower ? kLowerChannel : kUpperChannel;
        manual.mouse->press (whiteKeyPoint (whiteIndexOf (60)));
        manual.mouse->drag (whiteKeyPoint (whiteIndexOf (62)));
        // Moves from x = 540 to 543, still inside the key spanning 528 to 552, so no further event
        // may appear: sliding within a key must not strike it again.
        manual.mouse->drag (whiteKeyPoint (whiteIndexOf (62)) + juce::Point<float> (3.0f, 5.0f));
        manual.mouse->release (whiteKeyPoint (whiteIndexOf (62)));
        // The old note ends before the new one starts, and the order of the list checks that.
        EXPECT_EQ (manual.notes.events, (std::vector<NoteEvent> { on (ch, 60), off (ch, 60), on (ch, 62), off (ch, 62) }));
    }
}

TEST (QvManualKeyboard, DragOffThePlayingKeysKeepsTheLastNote)
{
    {
        Manual manual (false);
        manual.mouse->press (whiteKeyPoint (whiteIndexOf (38)));
        // White key 4 is a preset key. Sliding onto it, or further out past the left edge, neither
        // ends the note nor selects a preset; the note lasts until the release.
        manual.mouse->drag (whiteKeyPoint (4));
        manual.mouse->drag ({ -40.0f, 200.0f });
        EXPECT_EQ (manual.notes.events, (std::vector<NoteEvent> { on (kUpperChannel, 38) }));
        manual.mouse->release ({ -40.0f, 200.0f });
        EXPECT_EQ (manual.notes.events.back(), off (kUpperChannel, 38));
    }
    {
        Manual manual (false);
        manual.mouse->press (whiteKeyPoint (whiteIndexOf (93)));
        // The right side behaves differently from the left: a point beyond it clamps to the top
        // key, which is a playing key, so the note slides from 93 to 96. The second drag clamps to
        // the same key and adds nothing.
        manual.mouse->drag ({ (float) kWidth + 500.0f, 120.0f });
        manual.mouse->drag ({ (float) kWidth + 900.0f, 120.0f });
        manual.mouse->release ({ (float) kWidth + 900.0f, 120.0f });
        EXPECT_EQ (manual.notes.events, (std::vector<NoteEvent> { on (kUpperChannel, 93), off (kUpperChannel, 93), on (kUpperChannel, 96),
                                                                  off (kUpperChannel, 96) }));
    }
    {
        Manual manual (false);
        // White key 5 is preset A, number 9. It is selected on the press, and the later slide into
        // the playing keys leaves that selection alone.
        manual.mouse->press (whiteKeyPoint (5));
        manual.mouse->drag (whiteKeyPoint (7));
        manual.mouse->release (whiteKeyPoint (7));
        EXPECT_EQ (manual.processor.upperPresetKey, 9) << "preset A selected by the press";
        EXPECT_EQ (manual.notes.events, (std::vector<NoteEvent> { on (kUpperChannel, 36), off (kUpperChannel, 36) }))
            << "a drag from a preset key into the playing keys starts a note";
    }
}

TEST (QvManualKeyboard, EveryButtonPlays)
{
    Manual manual (true);
    // Right-click and ctrl-click usually ask for a context menu; here both must play like a plain
    // left press.
    manual.mouse->press (whiteKeyPoint (whiteIndexOf (48)), MouseDriver::right());
    manual.mouse->release (whiteKeyPoint (whiteIndexOf (48)));
    manual.mouse->press (whiteKeyPoint (whiteIndexOf (50)), MouseDriver::ctrlLeft());
    manual.mouse->release (whiteKeyPoint (whiteIndexOf (50)));
    EXPECT_EQ (manual.notes.events, (std::vector<NoteEvent> { on (kLowerChannel, 48), off (kLowerChannel, 48), on (kLowerChannel, 50),
                                                              off (kLowerChannel, 50) }));
}

TEST (QvManualKeyboard, DestroyedKeyboardReleasesItsHeldNote)
{
    Manual manual (false);
    manual.mouse->press (whiteKeyPoint (whiteIndexOf (72)));
    // The driver was built on the keyboard, so it goes first. The keyboard is then destroyed with
    // the note still held, while the recorder is alive to catch the note-off.
    manual.mouse.reset();
    manual.keyboard.reset();
    EXPECT_EQ (manual.notes.events, (std::vector<NoteEvent> { on (kUpperChannel, 72), off (kUpperChannel, 72) }));
    EXPECT_FALSE (manual.processor.keyboardState.isNoteOn (kUpperChannel, 72));
}

TEST (QvManualKeyboard, EachPointerHoldsItsOwnNote)
{
    Manual manual (false);
    auto& keyboard = *manual.keyboard;
    const auto pen = secondPointer();
    // If the pen were the main mouse source, both pointers would share one held note and the rest
    // of the test would prove nothing, so it stops here.
    ASSERT_NE (pen.getType(), juce::Desktop::getInstance().getMainMouseSource().getType());
    const auto c4 = whiteKeyPoint (whiteIndexOf (60));
    const auto e4 = whiteKeyPoint (whiteIndexOf (64));
    const auto g4 = whiteKeyPoint (whiteIndexOf (67));

    manual.mouse->press (c4);
    // Pen events go directly to the handlers while the mouse driver still holds C4, so the two
    // presses overlap.
    keyboard.mouseDown (eventFrom (pen, keyboard, e4, false));
    keyboard.mouseDrag (eventFrom (pen, keyboard, g4, true));
    EXPECT_EQ (manual.notes.events, (std::vector<NoteEvent> { on (kUpperChannel, 60), on (kUpperChannel, 64), off (kUpperChannel, 64),
                                                              on (kUpperChannel, 67) }))
        << "the pen's drag moves only the pen's note";

    manual.mouse->release (c4);
    EXPECT_FALSE (manual.processor.keyboardState.isNoteOn (kUpperChannel, 60));
    EXPECT_TRUE (manual.processor.keyboardState.isNoteOn (kUpperChannel, 67)) << "the mouse's release leaves the pen's note";
    keyboard.mouseUp (eventFrom (pen, keyboard, g4, true));
    EXPECT_FALSE (manual.processor.keyboardState.isNoteOn (kUpperChannel, 67));

    // Two pointers on one key: the note ends only when the last of them lets go.
    manual.notes.events.clear();
    // The second press on a sounding key sends no new note-on, and the pen's release sends no
    // note-off because the mouse still holds the key. The final list therefore has one pair only.
    manual.mouse->press (c4);
    keyboard.mouseDown (eventFrom (pen, keyboard, c4, false));
    keyboard.mouseUp (eventFrom (pen, keyboard, c4, false));
    EXPECT_TRUE (manual.processor.keyboardState.isNoteOn (kUpperChannel, 60));
    manual.mouse->release (c4);
    EXPECT_EQ (manual.notes.events, (std::vector<NoteEvent> { on (kUpperChannel, 60), off (kUpperChannel, 60) }));
}

TEST (QvManualKeyboard, KeysHeldByTheEngineAreDrawnDown)
{
    for (const bool lower : { false, true })
    {
        Manual manual (lower);
        // The engine's key arrays start at note 24, so note 60 is entry 36. Writing the fields
        // directly shows that drawing follows the engine's state and needs no mouse press. Either
        // flag, down or sustained, is enough to draw a key down.
        auto& keys = lower ? manual.processor.engine.lowerKeys : manual.processor.engine.upperKeys;
        keys[(size_t) (60 - 24)].keyDown = true;
        keys[(size_t) (64 - 24)].sustained = true;
        keys[(size_t) (37 - 24)].keyDown = true;

        const auto image = manual.image();
        EXPECT_TRUE (near (whiteKeyFace (image, whiteIndexOf (60)), kIvoryDown, 10)) << "held";
        EXPECT_TRUE (near (whiteKeyFace (image, whiteIndexOf (64)), kIvoryDown, 10)) << "sustained";
        EXPECT_TRUE (near (whiteKeyFace (image, whiteIndexOf (62)), kIvoryUp, 10)) << "free";

        // Face of a black key, half-way down: 0xff3a3d46..0xff1a1c21 when down, 0xff2b2e36..0xff131519 when up.
        const int c2Sharp = juce::roundToInt ((7.0f + 0.86f) * kKey);
        const int d2Sharp = juce::roundToInt ((7.0f + 2.12f) * kKey);
        const auto downFace = qrvtest::averageColour (image, { c2Sharp - 2, 40, 4, 6 });
        const auto upFace = qrvtest::averageColour (image, { d2Sharp - 2, 40, 4, 6 });
        // Brightness is the largest channel, here blue. Midway between the stops listed above it
        // is about 51.5 / 255 = 0.20 when down and 39.5 / 255 = 0.155 when up. The gap of about
        // 0.047 only just exceeds the margin, so darkening the pressed colours slightly could fail
        // this check.
        EXPECT_GT (downFace.getBrightness(), upFace.getBrightness() + 0.04f);
    }
}

TEST (QvManualKeyboard, SelectedPresetKeyIsDrawnPressedIn)
{
    Manual manual (false);
    // Preset 5 is F, the fourth white key, index 3.
    manual.processor.upperPresetKey = 5;
    auto image = manual.image();
    // The selected key's top is dimmed by its black band; its neighbours show the raised face.
    const auto selectedTop = qrvtest::averageColour (image, { 3 * 24 + 3, 7, 8, 6 });
    // Starts 12 px into the E key, at x = 60, because the D# key beside it reaches to 50.88 + 6.48
    // = 57.36. F has no black key on its left, so its patch can start 3 px in.
    const auto otherTop = qrvtest::averageColour (image, { 2 * 24 + 12, 7, 8, 6 });
    EXPECT_LT (selectedTop.getBrightness() + 0.05f, otherTop.getBrightness());

    // The reverse-coloured black preset key: a greyer face once selected.
    const int cSharp = juce::roundToInt (0.86f * kKey);
    const auto raisedFace = qrvtest::averageColour (image, { cSharp - 2, 50, 4, 6 });
    // The raised face was sampled while F was selected. Choosing C# now and rendering again gives
    // the pressed face at the same spot.
    manual.processor.upperPresetKey = 1;
    image = manual.image();
    const auto selectedFace = qrvtest::averageColour (image, { cSharp - 2, 50, 4, 6 });
    EXPECT_TRUE (near (raisedFace, juce::Colour (0xfff0e9d8), 14)) << raisedFace.toDisplayString (false);
    EXPECT_TRUE (near (selectedFace, juce::Colour (0xffcfc1a9), 14)) << selectedFace.toDisplayString (false);
}

TEST (QvManualKeyboard, SplitMarkerShadesTheOtherManualsKeys)
{
    for (const bool lower : { false, true })
    {
        Manual manual (lower);
        // The split point is set while the split is still off, so the first check shows that a
        // split point alone draws nothing.
        manual.processor.splitPointMidiNote = 60;
        EXPECT_EQ (qrvtest::countPixelsNear (manual.image(), { 0, 0, kWidth, kHeight }, kAmber, 8), 0) << "no marker while the split is off";

        manual.processor.splitEnabled = true;
        const auto image = manual.image();
        // 21 * 24 = 504, the left edge of C4.
        const int xs = whiteIndexOf (60) * 24;
        // Notes below the split belong to the lower manual, so the upper one shades them; from the
        // split upwards it is the reverse. The shade leaves 0.72 of each channel, so ivory's red
        // of 241 becomes about 173. The patches end at y = 116, above the label that starts at
        // 125.
        for (const int note : { 36, 48, 59 })
            EXPECT_TRUE (near (whiteKeyFace (image, whiteIndexOf (note)), lower ? kIvoryUp : kIvoryShaded, 10))
                << note << (lower ? " lower" : " upper");
        for (const int note : { 62, 84, 96 })
            EXPECT_TRUE (near (whiteKeyFace (image, whiteIndexOf (note)), lower ? kIvoryShaded : kIvoryUp, 10))
                << note << (lower ? " lower" : " upper");

        // The strip is 3 px wide to allow for where the line falls. One solid column gives 60
        // matching pixels, enough to pass the limit of 50.
        EXPECT_GT (qrvtest::countPixelsNear (image, { xs - 1, 10, 3, 60 }, kAmber, 8), 50) << "the split line at C4's left edge";
        // The label sits on the side the manual plays: left of the line for the lower one (x 417
        // to 501), right of it for the upper one (507 to 585). The box is then shrunk to leave its
        // border out of the count, and the wide tolerance admits the softened edges of the text.
        const auto box = lower ? juce::Rectangle<int> (xs - 87, kHeight - 15, 84, 13) : juce::Rectangle<int> (xs + 3, kHeight - 15, 78, 13);
        EXPECT_GT (qrvtest::countPixelsNear (image, box.reduced (3), kAmber, 40), 20) << "label text";
    }
}

TEST (QvManualKeyboard, SplitLabelsNameThePointAndTheLowerShift)
{
    // The label's ink grows with its text: compare against the same box with a known shorter text.
    auto labelInk = [] (bool lower, int split, bool octaveUp)
    {
        // Each count uses a new fixture, so no split setting carries over from one call to the
        // next.
        Manual manual (lower);
        manual.processor.splitEnabled = true;
        manual.processor.splitPointMidiNote = split;
        manual.processor.splitLowerOctaveUp = octaveUp;
        const int xs = whiteIndexOf (split) * 24;
        const auto box = lower ? juce::Rectangle<int> (xs - 87, kHeight - 15, 84, 13) : juce::Rectangle<int> (xs + 3, kHeight - 15, 78, 13);
        return qrvtest::countPixelsNear (manual.image(), box.reduced (2), kAmber, 60);
    };
    // Both counts use the same box, so the surplus comes from the added text alone. The margin of
    // 20 pixels keeps a chance difference in the smoothing from passing.
    EXPECT_GT (labelInk (true, 60, true), labelInk (true, 60, false) + 20) << "< LOWER (+1 OCT) against < LOWER";
    EXPECT_GT (labelInk (false, 60, false), labelInk (true, 60, false)) << "UPPER (C4) > against < LOWER";
}

TEST (QvManualKeyboard, SplitOnABlackKeyMarksItsDrawnLeftEdge)
{
    Manual manual (true);
    manual.processor.splitEnabled = true;
    manual.processor.splitPointMidiNote = 61;  // C#4
    const auto image = manual.image();
    // The C# centre is 21.86 * 24 = 524.64; less the half width of 6.48 this is 518.16, so the
    // line is expected at 518 and not at a white key's edge.
    const int xs = juce::roundToInt ((21.0f + 0.86f) * kKey - 0.27f * kKey);
    // Sampled from y = 100 to 120, below the black key's reach, which shows that the line carries
    // on down over the white keys.
    EXPECT_GT (qrvtest::countPixelsNear (image, { xs - 1, 100, 3, 20 }, kAmber, 8), 10);
    // The line crosses C4, which spans 504 to 528. The sampled patch ends at 516, just left of the
    // line, so it must keep the plain ivory.
    EXPECT_TRUE (near (whiteKeyFace (image, whiteIndexOf (60)), kIvoryUp, 10)) << "C4 lies left of the split";
    EXPECT_TRUE (near (whiteKeyFace (image, whiteIndexOf (62)), kIvoryShaded, 10));
}
