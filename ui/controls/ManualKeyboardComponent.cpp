/*
 * Turns pointer presses into organ notes or preset selections and paints the keys. One set of key
 * positions, in units of the white-key width, serves both hit testing and painting, so a change to
 * it moves both together. A press on a playing key claims a slot for its pointer, a drag to
 * another key swaps the note in that slot, and the release frees it; note-on and note-off go to
 * the processor along the way. Painting does not look at these slots: it shows the key mask
 * published by the engine, the selected preset key and the split settings.
 */
#include "ui/controls/ManualKeyboardComponent.h"

#include "engine/OrganConstants.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetKeyTables.h"
#include "ui/controls/ConsoleFonts.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kWhiteKeysPerOctave = 7;
constexpr int kBlackKeysPerOctave = 5;
constexpr int kSemitonesPerOctave = 12;
constexpr int kNumPresetWhiteKeys = 7;
constexpr int kNumWhiteKeys = kNumPresetWhiteKeys + 36;  // the preset octave and the 36 white playing keys
constexpr int kNumOctaves = 6;                           // the preset octave and five playing octaves
constexpr int kLowestNote = qrv::kFirstPlayingNote;
constexpr int kHighestNote = qrv::kFirstPlayingNote + qrv::kNumPlayingKeys - 1;
constexpr int kScreenVelocity = 100;

// Semitones above the C that starts the octave, in key order from left to right; for preset keys
// the same numbers are the preset key numbers.
constexpr std::array<int, kWhiteKeysPerOctave> kNaturalSemis { 0, 2, 4, 5, 7, 9, 11 };
constexpr std::array<int, kBlackKeysPerOctave> kSharpSemis { 1, 3, 6, 8, 10 };
// Black-key centres in white-key widths from the octave's left edge: off-centre, as on a real manual.
constexpr std::array<float, kBlackKeysPerOctave> kSharpCenterWhiteOffset { 0.86f, 2.12f, 3.84f, 4.98f, 6.14f };
// For each semitone, the white key at it or just to its left, counted from the octave's C:
// semitone 5 and semitone 6 both give 3.
constexpr std::array<int, kSemitonesPerOctave> kWhiteIdx { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };

constexpr float kBlackHeightRatio = 0.625f;
constexpr float kBlackHitHalfWidth = 0.28f;  // the hit zone is a little wider than the drawn key
constexpr float kBlackDrawnWidth = 0.54f;
constexpr float kKeyTop = 2.5f;  // below the red felt strip

bool isPlayingNote (int note) noexcept
{
    return note >= kLowestNote && note <= kHighestNote;
}

// Octaves count from the preset octave, which is 0, so the playing keys start at octave 1: octave
// 1 with m = 0 gives 36 + 0 + 1 = 37.
int noteOfBlackKey (int octave, int m) noexcept
{
    return kLowestNote + kSemitonesPerOctave * (octave - 1) + kSharpSemis[(size_t) m];
}

// Takes an index counted across the whole keyboard, at least 7 because the first seven white keys
// are presets. Index 7 gives note 36; index 42, the last one, gives e = 35, five full octaves, and
// so 36 + 60 + 0 = 96. The cap holds larger indices to that top note.
int noteOfWhiteKey (int whiteIndex) noexcept
{
    const int e = whiteIndex - kNumPresetWhiteKeys;
    return std::min (kLowestNote + kSemitonesPerOctave * (e / kWhiteKeysPerOctave) + kNaturalSemis[(size_t) (e % kWhiteKeysPerOctave)],
                     kHighestNote);
}

// Octave 0 is the preset octave here too. With k = 10, octave 1 and m = 0 the centre lies at (7 +
// 0.86) * 10 = 78.6.
float blackKeyCentre (int octave, int m, float k) noexcept
{
    return ((float) (kWhiteKeysPerOctave * octave) + kSharpCenterWhiteOffset[(size_t) m]) * k;
}

juce::ColourGradient vertical (juce::Colour top, juce::Colour bottom, const juce::Rectangle<float>& r)
{
    return juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false);
}
} // namespace

QvManualKeyboardComponent::QvManualKeyboardComponent (NewProjectAudioProcessor& p, bool lower)
    : processor (p), isLowerManual (lower)
{
}

QvManualKeyboardComponent::~QvManualKeyboardComponent()
{
    // A keyboard closed under a held key must not leave its note sounding.
    for (auto& held : heldNotes)
        if (held.source >= 0)
            releaseHeldNote (held);
}

// Black keys are tried first because they lie over the white ones, and only in the upper 62.5 % of
// the height, where they reach. In a keyboard 430 wide, k is 10: x = 78 in the upper part is
// within 2.8 of the black key centred at 78.6 and gives note 37, while lower down the same x falls
// to white index 7 and gives note 36.
int QvManualKeyboardComponent::hitTestKeyAtPoint (juce::Point<float> p, bool& isPresetKey) const
{
    // Cleared first, so that a result of -1 also reports no preset key.
    isPresetKey = false;
    const float k = (float) getWidth() / (float) kNumWhiteKeys;
    // An unlaid-out keyboard has no keys: dividing by its zero key width would make any point a key.
    if (! (k > 0.0f) || ! std::isfinite (p.x) || ! std::isfinite (p.y))
        return -1;

    if (p.y <= kBlackHeightRatio * (float) getHeight())
    {
        for (int o = 0; o < kNumOctaves; ++o)
            for (int m = 0; m < kBlackKeysPerOctave; ++m)
                if (std::abs (p.x - blackKeyCentre (o, m, k)) <= kBlackHitHalfWidth * k)
                {
                    isPresetKey = o == 0;
                    return isPresetKey ? kSharpSemis[(size_t) m] : noteOfBlackKey (o, m);
                }
    }

    // Clamped while still a float, so that a point far off the right end cannot overflow the int.
    const int i = (int) std::clamp (std::trunc (p.x / k), 0.0f, (float) (kNumWhiteKeys - 1));
    // The preset octave answers with a semitone number from 0 to 11, not with a MIDI note, so
    // callers must look at isPresetKey before they use the result.
    if (i < kNumPresetWhiteKeys)
    {
        isPresetKey = true;
        return kNaturalSemis[(size_t) i];
    }
    return noteOfWhiteKey (i);
}

// Puts the source type above the low 16 bits of its index, so type 1 with index 2 gives 65538. The
// key is never negative, which leaves -1 free to mark an unused slot.
int QvManualKeyboardComponent::sourceKey (const juce::MouseInputSource& source) noexcept
{
    return (int) source.getType() * 0x10000 + (source.getIndex() & 0xffff);
}

// Gives -1 for a source that holds nothing; that value equals no playing note, so a drag compared
// against it counts as a move to a new key.
int QvManualKeyboardComponent::heldNoteOf (int source) const noexcept
{
    for (const auto& held : heldNotes)
        if (held.source == source)
            return held.note;
    return -1;
}

// Passing -1 finds the first free slot, since free slots carry that source number. The pointer
// leads into the fixed array, so writing through it changes the slot itself.
QvManualKeyboardComponent::HeldNote* QvManualKeyboardComponent::slotOf (int source) noexcept
{
    for (auto& held : heldNotes)
        if (held.source == source)
            return &held;
    return nullptr;
}

// Free slots are skipped by their negative source. The asking source is left out too, so the
// answer is the same whether its own slot is already filled or just cleared.
bool QvManualKeyboardComponent::isHeldByAnotherSource (int note, int source) const noexcept
{
    for (const auto& held : heldNotes)
        if (held.source >= 0 && held.source != source && held.note == note)
            return true;
    return false;
}

// Callers release the source's earlier note first: a slot found under the same source is
// overwritten here without a note-off. Otherwise a free slot is taken.
void QvManualKeyboardComponent::pressNote (int source, int note)
{
    auto* slot = slotOf (source);
    if (slot == nullptr)
        slot = slotOf (-1);
    if (slot == nullptr)
        return;  // more fingers than the keyboard tracks: the extra one plays nothing

    slot->source = source;
    slot->note = note;
    // The keyboard state keeps one flag per note, so a second finger on the same key sends nothing.
    if (! isHeldByAnotherSource (note, source))
        processor.triggerManualNoteOn (isLowerManual, note, kScreenVelocity);
}

// Empties the slot and sends the note-off when the last holder lets go. With two fingers on note
// 60, the first release sends nothing and the second sends the note-off.
void QvManualKeyboardComponent::releaseHeldNote (HeldNote& held)
{
    // Both values are copied before the slot is cleared, because held refers to the slot itself
    // and the test below still needs them.
    const int note = held.note;
    const int source = held.source;
    held = {};
    if (isPlayingNote (note) && ! isHeldByAnotherSource (note, source))
        processor.triggerManualNoteOff (isLowerManual, note);
}

void QvManualKeyboardComponent::mouseDown (const juce::MouseEvent& e)
{
    bool isPreset = false;
    const int key = hitTestKeyAtPoint (e.position, isPreset);
    const int source = sourceKey (e.source);

    // A preset key acts at once and takes no slot, so its release has nothing to undo.
    if (isPreset)
    {
        if (isLowerManual)
            processor.selectLowerPresetKey (key);
        else
            processor.selectUpperPresetKey (key);
    }
    else
    {
        // This also stops the -1 that the hit test gives before the keyboard has a width.
        if (! isPlayingNote (key))
            return;
        // A press without a release from this source (a lost mouse-up) must not strand the old note.
        if (auto* held = slotOf (source))
            releaseHeldNote (*held);
        pressNote (source, key);
    }
    repaint();
}

// Glides from key to key. Over a preset key the pointer keeps its current note, and within one key
// nothing is sent, so small movements do not retrigger it. A drag that began on a preset key
// starts a note once it reaches the playing keys, because the source then has no slot to release.
void QvManualKeyboardComponent::mouseDrag (const juce::MouseEvent& e)
{
    bool isPreset = false;
    const int note = hitTestKeyAtPoint (e.position, isPreset);
    const int source = sourceKey (e.source);
    if (isPreset || ! isPlayingNote (note) || note == heldNoteOf (source))
        return;

    // The old note ends before the new one starts, and its slot becomes free for pressNote to
    // claim. So a glide works even when the other slots are taken.
    if (auto* held = slotOf (source))
        releaseHeldNote (*held);
    pressNote (source, note);
    repaint();
}

// The slot is found by pointer, not by position, so a release outside the keyboard still ends the
// note.
void QvManualKeyboardComponent::mouseUp (const juce::MouseEvent& e)
{
    if (auto* held = slotOf (sourceKey (e.source)))
    {
        releaseHeldNote (*held);
        repaint();
    }
}

// Paints from back to front: background, white keys, black keys with their shadows, then the felt
// strip and the split marker. The black keys overlap their white neighbours, so they must come
// after both white-key loops.
void QvManualKeyboardComponent::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const float k = w / (float) kNumWhiteKeys;
    const float bw = kBlackDrawnWidth * k;
    const float blackHeight = kBlackHeightRatio * h;

    const int selectedPreset = isLowerManual ? processor.lowerPresetKey.load (std::memory_order_relaxed)
                                             : processor.upperPresetKey.load (std::memory_order_relaxed);
    // The keys as the audio thread last published them: its key records are its own.
    const auto& engine = processor.engine;
    // Read once, so the whole picture shows one state of the keys even if the mask changes
    // meanwhile. Bit 0 stands for note 36 and bit 60 for note 96, which fits the 64-bit mask.
    const std::uint64_t held = (isLowerManual ? engine.lowerPlayingKeyMask : engine.upperPlayingKeyMask).load (std::memory_order_relaxed);
    auto isDown = [held] (int note)
    {
        const int bit = note - qrv::kFirstPlayingNote;
        // The range is tested before the shift, because shifting by a negative count or by 64 and
        // more is undefined.
        return bit >= 0 && bit < qrv::kNumPlayingKeys && ((held >> bit) & 1u) != 0;
    };

    g.fillAll (juce::Colour (0xff060608));

    for (int i = 0; i < kNumPresetWhiteKeys; ++i)
    {
        // The selection is a semitone number, so it is compared with the key's semitone and not
        // with its index: preset 4 is the white key with i = 2.
        const bool selected = kNaturalSemis[(size_t) i] == selectedPreset;
        const float x = (float) i * k + 0.5f;
        const float top = selected ? 5.3f : kKeyTop;  // a selected preset key stays pressed in
        const juce::Rectangle<float> key (x, top, k - 1.1f, h - top);

        g.setGradientFill (selected ? vertical (juce::Colour (0xff141519), juce::Colour (0xff08090b), key)
                                    : vertical (juce::Colour (0xff24262c), juce::Colour (0xff101115), key));
        g.fillRoundedRectangle (key, 1.0f);
        if (selected)
        {
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.fillRect (key.withHeight (std::min (10.0f, key.getHeight())));
        }
        g.setColour (juce::Colours::white.withAlpha (selected ? 0.08f : 0.16f));
        g.drawLine (x + 1.4f, top + blackHeight + 2.0f, x + 1.4f, h - 2.0f);
        g.setColour (juce::Colour (0xff030304));
        g.drawRoundedRectangle (key, 1.0f, 0.8f);
    }

    for (int j = kNumPresetWhiteKeys; j < kNumWhiteKeys; ++j)
    {
        const bool down = isDown (noteOfWhiteKey (j));
        const float x = (float) j * k + 0.45f;
        const float top = down ? 4.5f : kKeyTop;
        const juce::Rectangle<float> key (x, top, k - 0.95f, h - top);

        juce::ColourGradient ivory = down ? vertical (juce::Colour (0xffe5d8be), juce::Colour (0xffd2c1a0), key)
                                          : vertical (juce::Colour (0xfffaf6e8), juce::Colour (0xffebe2cb), key);
        ivory.addColour (0.65, juce::Colour (down ? 0xffdfd0b4 : 0xfff6f0de));
        g.setGradientFill (ivory);
        g.fillRoundedRectangle (key, 1.0f);

        // The band is limited to the key's own height, so the shading does not spill out of a very
        // short key.
        const auto shadeBand = key.withHeight (std::min (9.0f, key.getHeight()));
        g.setGradientFill (vertical (juce::Colours::black.withAlpha (down ? 0.28f : 0.14f), juce::Colours::transparentBlack, shadeBand));
        g.fillRect (shadeBand);

        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.drawLine (x + 0.8f, h - 1.5f, key.getRight() - 0.8f, h - 1.5f);
        g.setColour (juce::Colour (0xff363027));
        g.drawRoundedRectangle (key, 1.0f, 0.7f);
    }

    for (int o = 0; o < kNumOctaves; ++o)
        for (int m = 0; m < kBlackKeysPerOctave; ++m)
        {
            const float x = blackKeyCentre (o, m, k) - bw * 0.5f;
            g.setColour (juce::Colours::black.withAlpha (0.46f));
            g.fillRoundedRectangle (x + 1.3f, 4.5f, bw, blackHeight, 1.3f);

            // Octaves 1 to 5 hold the dark playing keys; octave 0 holds the light preset keys,
            // painted by the other branch.
            if (o > 0)
            {
                const bool down = isDown (noteOfBlackKey (o, m));
                const juce::Rectangle<float> body (x, down ? 4.1f : kKeyTop, bw, blackHeight);
                g.setGradientFill (vertical (juce::Colour (0xff1c1e24), juce::Colour (0xff060709), body));
                g.fillRoundedRectangle (body, 1.5f);

                // Each subtraction is floored at zero, so a low keyboard gives an empty face, not
                // a negative height. A blackHeight of 100 gives 94.4.
                const float faceHeight = std::max (std::max (blackHeight - 2.4f, 0.0f) - 3.2f, 0.0f);
                const juce::Rectangle<float> face (body.getX() + 0.2f * bw, body.getY() + 1.2f, 0.6f * bw, faceHeight);
                g.setGradientFill (down ? vertical (juce::Colour (0xff3a3d46), juce::Colour (0xff1a1c21), face)
                                        : vertical (juce::Colour (0xff2b2e36), juce::Colour (0xff131519), face));
                g.fillRoundedRectangle (face, 1.0f);
                g.setColour (juce::Colours::white.withAlpha (down ? 0.25f : 0.42f));
                g.drawLine (face.getX() + 0.7f, face.getY(), face.getX() + 0.7f, face.getBottom());
                g.setColour (juce::Colour (0xff343842).withAlpha (0.65f));
                g.drawLine (face.getX(), face.getBottom(), face.getRight(), face.getBottom());
                g.setColour (juce::Colour (0xff030304));
                g.drawRoundedRectangle (body, 1.5f, 0.85f);
            }
            else
            {
                const bool selected = kSharpSemis[(size_t) m] == selectedPreset;
                float top = kKeyTop;
                // A selected key starts lower, at 5.0, and the dark strip fills the gap it leaves
                // so the white keys behind do not show through.
                if (selected)
                {
                    g.setColour (juce::Colour (0xff040405));
                    g.fillRect (x, kKeyTop, bw, 3.5f);
                    top = 5.0f;
                }
                g.setColour (juce::Colour (0xff2b2620));
                g.fillRoundedRectangle (x, top, bw, blackHeight, 1.5f);

                const juce::Rectangle<float> face (x + 1.5f, top + 1.0f, std::max (bw - 3.0f, 0.0f),
                                                   std::max (std::max (blackHeight - 2.0f, 0.0f) - 2.2f, 0.0f));
                g.setGradientFill (selected ? vertical (juce::Colour (0xffdfd3bc), juce::Colour (0xffbfb096), face)
                                            : vertical (juce::Colour (0xfffcf8ec), juce::Colour (0xffe4dac4), face));
                g.fillRoundedRectangle (face, 1.2f);
                g.setColour (juce::Colours::white.withAlpha (selected ? 0.55f : 0.9f));
                g.drawLine (face.getX() + 0.8f, face.getY(), face.getX() + 0.8f, face.getBottom());
            }
        }

    g.setColour (juce::Colour (0xff5e120c));
    g.fillRect (0.0f, 0.0f, w, kKeyTop);

    if (processor.splitEnabled.load (std::memory_order_relaxed))
        paintSplitMarker (g, k, bw);
}

// Marks the left edge of the split key and dims the part of this manual beyond the split. The
// split note itself stays on the bright side of the upper manual and on the dimmed side of the
// lower one.
void QvManualKeyboardComponent::paintSplitMarker (juce::Graphics& g, float k, float bw) const
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    // Clamped before it indexes the tables: a stale or foreign split value must not read past them.
    const int n = juce::jlimit (kLowestNote, kHighestNote, processor.splitPointMidiNote.load (std::memory_order_relaxed));
    // For note 61 these give octave 2 and semitone 1. The line first lands on white index 7 + 14 +
    // 0 = 21; the loop then finds that semitone among the black keys and moves it to that key's
    // left edge, (21 + 0.86 - 0.27) * k = 21.59 * k.
    const int octave = (n - kLowestNote) / kSemitonesPerOctave;
    const int semitone = (n - kLowestNote) % kSemitonesPerOctave;

    float xs = (float) (kNumPresetWhiteKeys + kWhiteKeysPerOctave * octave + kWhiteIdx[(size_t) semitone]) * k;
    for (int m = 0; m < kBlackKeysPerOctave; ++m)
        if (kSharpSemis[(size_t) m] == semitone)
            xs = blackKeyCentre (octave + 1, m, k) - bw * 0.5f;

    const juce::Colour amber (0xfff0a030);
    g.setColour (juce::Colours::black.withAlpha (0.28f));
    if (isLowerManual)
        g.fillRect (juce::Rectangle<float> (xs, kKeyTop, std::max (w - xs, 0.0f), h - kKeyTop));
    else
        g.fillRect (juce::Rectangle<float> ((float) kNumPresetWhiteKeys * k, kKeyTop, std::max (xs - (float) kNumPresetWhiteKeys * k, 0.0f),
                                            h - kKeyTop));

    g.setColour (amber);
    g.drawLine (xs, 0.0f, xs, h, 2.2f);

    juce::String label;
    juce::Rectangle<float> box;
    if (isLowerManual)
    {
        label = processor.splitLowerOctaveUp.load (std::memory_order_relaxed) ? "< LOWER (+1 OCT)" : "< LOWER";
        // The box ends 3 pixels left of the line, but a low split pushes it no further left than
        // the start of the playing keys.
        box = { std::max (xs - 87.0f, (float) kNumPresetWhiteKeys * k + 2.0f), h - 15.0f, 84.0f, 13.0f };
    }
    else
    {
        label = "UPPER (" + NewProjectAudioProcessor::getMidiNoteName (n) + ") >";
        // The box starts 3 pixels right of the line, and a high split holds its right end 2 pixels
        // inside the keyboard.
        box = { std::min (xs + 3.0f, w - 80.0f), h - 15.0f, 78.0f, 13.0f };
    }

    g.setColour (juce::Colour (0xd818120c));
    g.fillRoundedRectangle (box, 2.5f);
    g.setColour (amber);
    g.drawRoundedRectangle (box, 2.5f, 0.8f);
    g.setFont (ConsoleFonts::bold (8.5f));
    g.drawText (label, box, juce::Justification::centred, false);
}
