#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace qrvtest
{
// Where the host stands at a moment: the time, and how many blocks it has begun.
struct HostMoment
{
    std::chrono::steady_clock::time_point at {};
    int blocksBegun = 0;
};

// The organ's tells as the host hears them, on each of its parameters: the organ opens a gesture, hands over the
// value and closes the gesture, all on its own message thread; the host's own edits come on other threads and open
// none here. What a test needs to tell a value the host sends on purpose from a tell's delivery still on its way.
class TellLog final : private juce::AudioProcessorParameter::Listener
{
public:
    struct Tell
    {
        int parameterIndex = -1;
        float value = -1.0f;
        HostMoment began, ended;
    };

    // `blocksBegun`: the host's count, read at each tell's start and end.
    explicit TellLog (const std::atomic<int>& blocksBegun) : hostsBlocks (blocksBegun) {}
    ~TellLog() override;

    // Listens to every parameter of the instance from now until forget(), which must come before the instance goes.
    void watch (juce::AudioPluginInstance& instance);
    void forget();

    // The tells of the parameter that ended since the moment, oldest first.
    std::vector<Tell> since (const juce::AudioProcessorParameter& told, std::chrono::steady_clock::time_point from) const;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool starting) override;
    HostMoment now() const noexcept;

    const std::atomic<int>& hostsBlocks;
    juce::Array<juce::AudioProcessorParameter*> watched;

    mutable std::mutex lock;  // the organ's thread records, the test's threads read
    Tell open;
    juce::Thread::ThreadID openOn = nullptr;
    std::array<Tell, 64> lastTells {};  // the last ones, far more than a round makes
    int tellCount = 0;
};
} // namespace qrvtest
