#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

// A host restores a state onto an instance whose controls have moved since it was saved (undo, preset
// recall, A/B compare) and reads every parameter as soon as the call returns, with no message loop between.
namespace
{
using Processor = NewProjectAudioProcessor;
constexpr int kNumParams = ParameterSet::kNumParameters;
using Normalised = std::array<float, kNumParams>;

juce::RangedAudioParameter& parameterAt (Processor& p, int index)
{
    return *p.apvts.getParameter (ParameterSet::kTable[(size_t) index].id);
}

using qrvtest::loadState;
using qrvtest::saveState;

// The normalised value of every parameter as the saved document carries it.
Normalised savedValues (Processor& p, const juce::MemoryBlock& blob)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    Normalised values {};
    for (int i = 0; i < kNumParams; ++i)
    {
        const auto* child = xml->getChildByAttribute ("id", ParameterSet::kTable[(size_t) i].id);
        values[(size_t) i] = parameterAt (p, i).convertTo0to1 ((float) child->getDoubleAttribute ("value"));
    }
    return values;
}

Normalised readNow (Processor& p)
{
    Normalised values {};
    for (int i = 0; i < kNumParams; ++i)
        values[(size_t) i] = parameterAt (p, i).getValue();
    return values;
}

Normalised readOnAnotherThread (Processor& p)
{
    Normalised values {};
    std::thread reader ([&] { values = readNow (p); });
    reader.join();
    return values;
}

void expectValues (const Normalised& expected, const Normalised& actual, const char* when)
{
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_NEAR (actual[(size_t) i], expected[(size_t) i], 1e-6f) << when << ": " << ParameterSet::kTable[(size_t) i].id;
}

// Every parameter to a random normalised value, off the grid of stepped ones, the way a host, the console
// and the audio thread each set them: through the parameter object, or through the real-time path from the
// message thread or from another thread, whose changes wait for the timer to reach the host.
void moveEveryParameter (Processor& p, juce::Random& random)
{
    std::vector<std::pair<int, float>> offMessageThread;
    for (int i = 0; i < kNumParams; ++i)
    {
        const float value = random.nextFloat();
        switch (random.nextInt (3))
        {
            case 0:  parameterAt (p, i).setValueNotifyingHost (value); break;
            case 1:  p.setParamNormalizedRT (ParameterSet::kTable[(size_t) i].id, value); break;
            default: offMessageThread.emplace_back (i, value); break;
        }
    }
    std::thread other ([&] {
        for (const auto& [i, value] : offMessageThread)
            p.setParamNormalizedRT (ParameterSet::kTable[(size_t) i].id, value);
    });
    other.join();
}

struct RestoreCase
{
    int seed;
    bool restoreOnAnotherThread;
};

class StateRestore : public ::testing::TestWithParam<RestoreCase> {};

TEST_P (StateRestore, EveryParameterReadsTheSavedValueAtOnceAndKeepsIt)
{
    const auto& c = GetParam();
    juce::Random random (c.seed);
    qrvtest::ProcessorHarness harness;
    auto& p = harness.processor();

    moveEveryParameter (p, random);
    const auto blob = saveState (p);
    const auto expected = savedValues (p, blob);
    moveEveryParameter (p, random);

    if (c.restoreOnAnotherThread)
    {
        std::thread host ([&] { loadState (p, blob); });
        host.join();
    }
    else
    {
        loadState (p, blob);
    }

    expectValues (expected, readNow (p), "read on the message thread");
    expectValues (expected, readOnAnotherThread (p), "read on another thread");

    const auto restored = saveState (p);
    loadState (p, blob);
    EXPECT_EQ (saveState (p), restored) << "a second restore changed the state";

    // Nothing left waiting for the timer puts an older value back.
    p.timerCallback();
    expectValues (expected, readNow (p), "after the timer");

    harness.render (harness.blockSize());
    for (int i = 0; i < qrv::kNumDrawbars; ++i)
    {
        const auto step = [&] (const char* id) {
            return (int) std::lround (p.apvts.getParameter (id)->convertFrom0to1 (expected[(size_t) ParameterSet::indexOf (id)]));
        };
        EXPECT_EQ (p.engine.upperRegistrationSteps[(size_t) i], step (ParameterSet::kDrawbarParamIds[(size_t) i])) << i;
        EXPECT_EQ (p.engine.lowerRegistrationSteps[(size_t) i], step (ParameterSet::kLowerDrawbarParamIds[(size_t) i])) << i;
    }
}

std::vector<RestoreCase> restoreCases()
{
    std::vector<RestoreCase> cases;
    for (int seed = 1; seed <= 10; ++seed)
        cases.push_back ({ seed, seed % 2 == 0 });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (TenSeeds, StateRestore, ::testing::ValuesIn (restoreCases()),
                          [] (const auto& testInfo) {
                              return "Seed" + std::to_string (testInfo.param.seed)
                                     + (testInfo.param.restoreOnAnotherThread ? "RestoredOnAnotherThread" : "RestoredOnTheMessageThread");
                          });
} // namespace
