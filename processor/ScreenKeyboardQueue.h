#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

// Carries the on-screen manuals' notes from the keyboard state to the audio thread without a lock.
// The keyboard state calls the listener under its own lock on the thread that presses the key, so
// there is one producer at a time; the audio thread is the only consumer.
class ScreenKeyboardQueue : public juce::MidiKeyboardState::Listener
{
public:
    static constexpr int kCapacity = 1024;  // far beyond what hands and a mouse press between two blocks

    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;

    // Audio thread: moves every queued note into the buffer at sample 0, in the order played.
    // The buffer must have room for kCapacity short events (see kBufferBytes).
    void drainInto (juce::MidiBuffer& buffer) noexcept;
    // Audio thread: drops every queued note.
    void discard() noexcept;

    static constexpr size_t kBufferBytes = (size_t) kCapacity * 16;

private:
    struct Event
    {
        std::uint8_t status = 0;
        std::uint8_t note = 0;
        std::uint8_t velocity = 0;
    };

    void push (std::uint8_t status, int midiChannel, int midiNoteNumber, float velocity) noexcept;

    std::array<Event, kCapacity> events {};
    std::atomic<std::uint32_t> writeIndex { 0 };
    std::atomic<std::uint32_t> readIndex { 0 };
};
