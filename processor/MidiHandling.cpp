/*
 * Routes incoming MIDI to the engine's manuals and keeps count of which keys are held. Two tables
 * work together: one records, per channel and note, which engine key that note struck, the other
 * counts how many channel notes hold each engine key. Releases go by the record and not by the
 * current routing, so a note ends on the key it started. Changes to split or octave settings only
 * raise a flag asking for a note reset.
 */
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <array>

namespace
{
constexpr int kKeyClickIndex = ParameterSet::indexOf ("keyClick");
constexpr int kClickReleaseIndex = ParameterSet::indexOf ("clickRelease");
constexpr std::uint8_t kMaxNoteCount = 255;

// Key-click flash of a struck key: soft strokes still light it, hard ones saturate it.
constexpr float kFlashVelocityWeight = 0.65f;
constexpr float kFlashFloor = 0.35f;
constexpr float kFlashGain = 1.35f;
constexpr float kFlashReleaseWeight = 0.75f;

using Manual = qrv::TonewheelEngine::Manual;

// A message that is shorter than its status byte requires carries no usable data.
bool hasDataBytes (const juce::MidiMessage& m, int count) noexcept
{
    // The status byte comes on top of the data bytes, so two data bytes need a size of three.
    return m.getRawDataSize() >= 1 + count;
}
} // namespace

void NewProjectAudioProcessor::selectPresetKeyFromMidi (int channel, int presetKey) noexcept
{
    if (NoteRouting::presetKeyIsLower (channel))
        selectLowerPresetKey (presetKey);
    else
        selectUpperPresetKey (presetKey);
}

// Taken once per event, so all decisions about one note use the same values even if a setting
// changes meanwhile.
NoteRouting::Settings NewProjectAudioProcessor::routingSnapshot() const noexcept
{
    NoteRouting::Settings s;
    s.splitEnabled = splitEnabled.load();
    s.splitPoint = splitPointMidiNote.load();
    s.splitLowerOctaveUp = splitLowerOctaveUp.load();
    s.octaveShift = octaveShift.load();
    return s;
}

float NewProjectAudioProcessor::rawValueOr (int parameterIndex, float fallback) const noexcept
{
    auto* raw = rawParam (parameterIndex);
    // A parameter without a value pointer yields the fallback, which each caller picks to suit its
    // use.
    return raw != nullptr ? raw->load (std::memory_order_relaxed) : fallback;
}

void NewProjectAudioProcessor::handleMidiEvent (const juce::MidiMessage& message)
{
    midiEventCounter.fetch_add (1);

    // Messages without a channel report 0; the clamp keeps the channel usable as a table index
    // once 1 is subtracted.
    const int channel = juce::jlimit (1, kNumMidiChannels, message.getChannel());
    const auto routing = routingSnapshot();

    if (message.isNoteOnOrOff())
    {
        if (! hasDataBytes (message, 2))
            return;
        const int note = juce::jlimit (0, kNumMidiNotes - 1, message.getNoteNumber());
        // A note-on with velocity 0 does not count as one in JUCE, so it takes the note-off
        // branch, as the MIDI standard wants.
        if (message.isNoteOn())
            handleNoteOn (channel, note, juce::jlimit (1, 127, (int) message.getVelocity()), routing);
        else
            handleNoteOff (channel, note, routing);
    }
    else if (message.isPitchWheel())
    {
        if (hasDataBytes (message, 2))
            handlePitchWheel (channel, juce::jlimit (0, 16383, message.getPitchWheelValue()));
    }
    else if (message.isController())
    {
        if (hasDataBytes (message, 2) && message.getControllerNumber() <= 127)
            handleController (channel, message.getControllerNumber(), juce::jlimit (0, 127, message.getControllerValue()));
    }
    else if (message.isProgramChange())
    {
        const int program = message.getProgramChangeNumber();
        if (program < kNumPresetKeys)
            selectPresetKeyFromMidi (channel, program);
    }
}

// A note is tried in turn as a split point to learn, as a preset key and as a played key; the
// first two make no sound and leave no record.
void NewProjectAudioProcessor::handleNoteOn (int channel, int note, int velocity, const NoteRouting::Settings& routing)
{
    // The note is tested before the flag is taken, so an unsuitable note leaves learning armed.
    // The exchange clears the flag in the same step, so one note uses it up.
    if (NoteRouting::canLearnSplitPoint (note, channel) && learnSplitPointPending.exchange (false))
    {
        const bool pointChanged = splitPointMidiNote.exchange (note) != note;
        // Both exchanges stand in statements of their own because both must run; joined in one
        // condition, a changed point would skip switching the split on.
        const bool splitChanged = ! splitEnabled.exchange (true);
        if (pointChanged || splitChanged)
            resetNotesPending = true;
        return;
    }

    if (NoteRouting::isPresetKeyNote (note, channel, midiPresetKeys.load (std::memory_order_relaxed)))
    {
        selectPresetKeyFromMidi (channel, note - NoteRouting::kFirstPresetKeyNote);
        return;
    }

    const auto route = NoteRouting::route (note, channel, routing);
    auto& entry = activeNotes[(size_t) (channel - 1)][(size_t) note];

    // The routing may have changed since this note was struck. Its old key is let go first, even
    // if the new route is not playable, or its count would never come down.
    if (entry.active && (entry.manual != route.manual || entry.mappedNote != route.engineNote))
        releaseActiveNote (entry);

    // The engine ignores notes outside 0..127; counting them would hold or release a key that was never struck.
    if (! NoteRouting::playable (route))
        return;

    // A repeated note-on without a note-off strikes the key again but is counted once, to match
    // the single release that follows.
    if (! entry.active)
    {
        auto& count = noteRefCount[(size_t) route.manual][(size_t) route.engineNote];
        // Stops at 255, where the 8-bit count would wrap to 0 and make a held key look free.
        if (count < kMaxNoteCount)
            ++count;
        entry = { true, route.manual, route.engineNote };
    }

    engine.noteOn (route.engineNote, velocity, (Manual) route.manual);

    const float keyClick = rawValueOr (kKeyClickIndex, 0.0f);
    // At full key click, velocity 1 gives about 0.48, 64 about 0.91 and 127 gives 1.35, which is
    // cut to 1 below.
    const float strike = ((float) velocity / 127.0f * kFlashVelocityWeight + kFlashFloor) * kFlashGain * keyClick;
    // Taking the larger value keeps a soft stroke from dimming a flash that is still bright.
    keyClickFlash = juce::jlimit (0.0f, 1.0f, std::max (keyClickFlash, strike));
}

// Releases what a channel note holds: the key sounds on while another channel note still holds it.
bool NewProjectAudioProcessor::releaseActiveNote (ActiveNote& entry) noexcept
{
    entry.active = false;
    const int manual = juce::jlimit (0, kNumManuals - 1, entry.manual);
    const int key = entry.mappedNote;
    if (key < 0 || key >= kNumMidiNotes)
        return false;

    auto& count = noteRefCount[(size_t) manual][(size_t) key];
    if (count > 0 && --count > 0)
        return false;

    engine.noteOff (key, (Manual) manual);
    return true;
}

void NewProjectAudioProcessor::handleNoteOff (int channel, int note, const NoteRouting::Settings& routing)
{
    if (NoteRouting::isPresetKeyNote (note, channel, midiPresetKeys.load (std::memory_order_relaxed)))
        return;

    auto& entry = activeNotes[(size_t) (channel - 1)][(size_t) note];
    if (entry.active)
    {
        // The release click lights up only for a key that really went up, not while another
        // channel note holds it.
        if (releaseActiveNote (entry))
        {
            const float release = rawValueOr (kKeyClickIndex, 0.0f) * rawValueOr (kClickReleaseIndex, 0.0f) * kFlashReleaseWeight;
            keyClickFlash = juce::jlimit (0.0f, 1.0f, std::max (keyClickFlash, release));
        }
        return;
    }

    // A note-off nobody recorded (its note-on came before a reset, say) may still release a key no one holds.
    const auto route = NoteRouting::route (note, channel, routing);
    if (NoteRouting::playable (route) && noteRefCount[(size_t) route.manual][(size_t) route.engineNote] == 0)
        engine.noteOff (route.engineNote, (Manual) route.manual);
}

void NewProjectAudioProcessor::setSplitEnabled (bool enabled)
{
    // The exchange returns the old value, so setting the same state again does not ask for a
    // reset.
    if (splitEnabled.exchange (enabled) != enabled)
        resetNotesPending = true;
}

void NewProjectAudioProcessor::setSplitPointMidiNote (int note)
{
    // Clamped before the comparison, so repeated values beyond the range do not look like changes.
    const int point = juce::jlimit (NoteRouting::kMinSplitPoint, NoteRouting::kMaxSplitPoint, note);
    if (splitPointMidiNote.exchange (point) != point)
        resetNotesPending = true;
}

void NewProjectAudioProcessor::setSplitLowerOctaveUp (bool up)
{
    if (splitLowerOctaveUp.exchange (up) != up)
        resetNotesPending = true;
}

void NewProjectAudioProcessor::setOctaveShift (int shift)
{
    const int clamped = juce::jlimit (NoteRouting::kMinOctaveShift, NoteRouting::kMaxOctaveShift, shift);
    if (octaveShift.exchange (clamped) != clamped)
        resetNotesPending = true;
}

void NewProjectAudioProcessor::triggerManualNoteOn (bool lowerManual, int note, int velocity)
{
    // Goes through the shared keyboard state on a channel reserved for each screen manual. The
    // lower bound keeps velocity 0 from turning into a note-off.
    keyboardState.noteOn (lowerManual ? NoteRouting::kScreenLowerChannel : NoteRouting::kScreenUpperChannel, note,
                          juce::jlimit (0.01f, 1.0f, (float) velocity / 127.0f));
}

void NewProjectAudioProcessor::triggerManualNoteOff (bool lowerManual, int note)
{
    keyboardState.noteOff (lowerManual ? NoteRouting::kScreenLowerChannel : NoteRouting::kScreenUpperChannel, note, 0.0f);
}

juce::String NewProjectAudioProcessor::getMidiNoteName (int note)
{
    static constexpr std::array<const char*, 12> kNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const int n = juce::jlimit (0, kNumMidiNotes - 1, note);
    // Octaves are numbered so that note 60 is C4: 60 / 12 - 1 is 4. The range runs from C-1 for
    // note 0 to G9 for note 127.
    return juce::String (kNames[(size_t) (n % 12)]) + juce::String (n / 12 - 1);
}
