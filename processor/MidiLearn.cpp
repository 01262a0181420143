#include "processor/MidiLearn.h"

#include <cstdlib>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
}

juce::String MidiLearnTable::mappingText (int index) const
{
    if (! validIndex (index))
        return "Default Hardware Profile";

    const int cc = learnCC[(size_t) index].load (relaxed);
    if (cc < 0)
        return "Default Hardware Profile";

    juce::String text = cc == kPitchWheel ? juce::String ("Pitch Bend Wheel") : "MIDI CC " + juce::String (cc);
    if (learnInv[(size_t) index].load (relaxed))
        text << " (Inverted)";
    return text;
}

void MidiLearnTable::clear (int index) noexcept
{
    if (! validIndex (index))
        return;

    const auto i = (size_t) index;
    learnCC[i].store (kUnmapped, relaxed);
    learnCh[i].store (kAnyChannel, relaxed);
    learnInv[i].store (false, relaxed);
    learnTog[i].store (defaultToggle (index), relaxed);
    learnLastState[i].store (false, relaxed);

    int pending = index;
    learnPendingIndex.compare_exchange_strong (pending, -1);
}

void MidiLearnTable::clearAll() noexcept
{
    learnPendingIndex.store (-1);
    for (int i = 0; i < kNumLearnable; ++i)
        clear (i);
}

bool MidiLearnTable::capture (int controller) noexcept
{
    int pending = learnPendingIndex.load();
    if (! validIndex (pending))
        return false;

    learnCC[(size_t) pending].store (controller, relaxed);
    learnCh[(size_t) pending].store (kAnyChannel, relaxed);
    // A learn the message thread started for another parameter meanwhile stays pending.
    learnPendingIndex.compare_exchange_strong (pending, -1);
    return true;
}

bool MidiLearnTable::captureController (int controller) noexcept
{
    return controller >= 0 && controller < kFirstCaptureExcluded && capture (controller);
}

bool MidiLearnTable::capturePitchWheel (int wheelValue) noexcept
{
    return std::abs (wheelValue - kPitchWheelCentre) > kPitchWheelCaptureDistance && capture (kPitchWheel);
}

bool MidiLearnTable::matches (int index, int controller, int channel) const noexcept
{
    if (! validIndex (index) || learnCC[(size_t) index].load (relaxed) != controller)
        return false;

    const int wanted = learnCh[(size_t) index].load (relaxed);
    return wanted <= kAnyChannel || wanted == channel;
}
