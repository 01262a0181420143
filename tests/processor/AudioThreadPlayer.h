#pragma once

#include "HostRecorder.h"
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
// fillMidi (buffer, block) adds, while keepPlaying (block) says so, and a host's performed edits handed back at the
// start of each (the tally leaves out what the host's wrapper does). Call it on the thread that plays.
template <typename FillMidi, typename KeepPlaying>
AudioThreadTally playBlocks (NewProjectAudioProcessor& p, int blockSize, FillMidi&& fillMidi, KeepPlaying&& keepPlaying,
                             HostRecorder* host = nullptr)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    AudioThreadTally tally;
    const RealtimeGuard guard;
    int wrapperHeapCalls = 0, wrapperLocks = 0;
    for (int block = 0; keepPlaying (block); ++block)
    {
        midi.clear();
        fillMidi (midi, block);
        if (host != nullptr)
        {
            const int heapCallsBefore = guard.heapCalls(), locksBefore = guard.locks();
            host->handBackEdits();
            wrapperHeapCalls += guard.heapCalls() - heapCallsBefore;
            wrapperLocks += guard.locks() - locksBefore;
        }
        p.processBlock (buffer, midi);
        bool finite = true;
        for (int ch = 0; ch < 2 && finite; ++ch)
            for (int i = 0; i < blockSize && finite; ++i)
                finite = std::isfinite (buffer.getSample (ch, i));
        tally.blocksNotFinite += finite ? 0 : 1;
    }
    tally.heapCalls = guard.heapCalls() - wrapperHeapCalls;
    tally.locks = guard.locks() - wrapperLocks;
    return tally;
}
} // namespace qrvtest
