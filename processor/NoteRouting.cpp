/*
 * Decides which manual and engine note a MIDI note plays, from its channel, the split and the
 * octave shift. The fixed channels are settled first; what is left goes through the split and
 * otherwise lands on the upper manual. A route may hold a note outside the engine's range, so
 * playable has to be asked before it is sounded.
 */
#include "processor/NoteRouting.h"

#include "engine/OrganConstants.h"

namespace NoteRouting
{
namespace
{
constexpr int kOctave = 12;
constexpr int kUpper = 0;
constexpr int kLower = 1;
constexpr int kPedal = 2;
constexpr int kLowestKey = qrv::kFirstPlayingNote;
constexpr int kHighestKey = qrv::kFirstPlayingNote + qrv::kNumPlayingKeys - 1;

bool isScreenChannel (int channel) noexcept
{
    return channel == kScreenUpperChannel || channel == kScreenLowerChannel;
}

// Notes below the keyboard (the preset-key octave and lower) keep their number unless split-lower.
int shiftedAndFolded (int note, int octaveShift) noexcept
{
    return note < kLowestKey ? note : foldIntoKeyboard (note + kOctave * octaveShift);
}
} // namespace

int foldIntoKeyboard (int note) noexcept
{
    // The key range is wider than an octave, so folding down cannot drop a note below the lowest
    // key again: 30 becomes 42, 100 becomes 88.
    while (note < kLowestKey)
        note += kOctave;
    while (note > kHighestKey)
        note -= kOctave;
    return note;
}

Route route (int note, int channel, const Settings& s) noexcept
{
    switch (channel)
    {
        case kLowerManualChannel: return { kLower, shiftedAndFolded (note, s.octaveShift) };
        case kPedalChannel: return { kPedal, note };
        case kScreenUpperChannel: return { kUpper, note };
        case kScreenLowerChannel: return { kLower, note };
        default: break;
    }

    if (s.splitEnabled && note < s.splitPoint)
    {
        // Low notes skip the fold and may leave the MIDI range: note 30 with shift -3 gives -6,
        // which playable rejects.
        const int m = note + kOctave * s.octaveShift + (s.splitLowerOctaveUp ? kOctave : 0);
        return { kLower, note < kLowestKey ? m : foldIntoKeyboard (m) };
    }

    return { kUpper, shiftedAndFolded (note, s.octaveShift) };
}

bool playable (const Route& r) noexcept
{
    return r.engineNote >= kLowestMidiNote && r.engineNote <= kHighestMidiNote;
}

bool isPresetKeyNote (int note, int channel, bool midiPresetKeys) noexcept
{
    return channel != kPedalChannel && note >= kFirstPresetKeyNote && note <= kLastPresetKeyNote
           && (isScreenChannel (channel) || midiPresetKeys);
}

bool presetKeyIsLower (int channel) noexcept
{
    return channel == kLowerManualChannel || channel == kScreenLowerChannel;
}

bool canLearnSplitPoint (int note, int channel) noexcept
{
    // The lower bound of 36 also keeps preset-key notes 24..35 from becoming the split point.
    return note >= kMinSplitPoint && note <= kMaxSplitPoint && channel != kPedalChannel && ! isScreenChannel (channel);
}
} // namespace NoteRouting
