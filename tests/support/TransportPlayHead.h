#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace qrvtest
{
// A host's transport as its play head reports it to the organ: stopped or playing, at the sample the host's blocks
// have reached. The audio thread that plays a block moves it on; the organ reads it inside the block.
class TransportPlayHead final : public juce::AudioPlayHead
{
public:
    explicit TransportPlayHead (bool isPlaying) noexcept : playing (isPlaying) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (samples.load());
        return info;
    }

    void advance (int numSamples) noexcept { samples += numSamples; }

    const bool playing;

private:
    std::atomic<juce::int64> samples { 0 };
};
} // namespace qrvtest
