#include "processor/PluginProcessor.h"

void NewProjectAudioProcessor::handleMidiEvent (const juce::MidiMessage& message)
{
    midiEventCounter.fetch_add (1, std::memory_order_relaxed);

    if (! message.isNoteOnOrOff())
        return;

    using Manual = qrv::TonewheelEngine::Manual;
    const int channel = message.getChannel();
    const Manual manual = (channel == 2 || channel == 16) ? Manual::lower
                        : channel == 3                   ? Manual::pedal
                                                         : Manual::upper;
    const int note = juce::jlimit (0, 127, message.getNoteNumber());

    if (message.isNoteOn())
        engine.noteOn (note, (int) message.getVelocity(), manual);
    else
        engine.noteOff (note, manual);
}
