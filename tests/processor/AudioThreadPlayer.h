#pragma once

#include "processor/PluginProcessor.h"
#include "support/RealtimeGuard.h"

#include <cmath>

namespace qrvtest
{
// What the audio thread did while other threads worked on the organ.
struct AudioThreadTally
{
    int heapCalls = 0, locks = 0, blocksNotFinite = 0;
};

// The audio thread as a host runs it beside other threads: blocks of blockSize samples, each with the MIDI that
// fillMidi (buffer, block) adds, while keepPlaying (block) says so. Call it on the thread that plays.
template <typename FillMidi, typename KeepPlaying>
AudioThreadTally playBlocks (NewProjectAudioProcessor& p, int blockSize, FillMidi&& fillMidi, KeepPlaying&& keepPlaying)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    AudioThreadTally tally;
    const RealtimeGuard guard;
    for (int block = 0; keepPlaying (block); ++block)
    {
        midi.clear();
        fillMidi (midi, block);
        p.processBlock (buffer, midi);
        bool finite = true;
        for (int ch = 0; ch < 2 && finite; ++ch)
            for (int i = 0; i < blockSize && finite; ++i)
                finite = std::isfinite (buffer.getSample (ch, i));
        tally.blocksNotFinite += finite ? 0 : 1;
    }
    tally.heapCalls = guard.heapCalls();
    tally.locks = guard.locks();
    return tally;
}
} // namespace qrvtest
