#include "processor/HostTeller.h"
#include "processor/ParameterSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Every parameter's ID is found from a copy of its text, the first record of a repeated ID answers, one without a
// parameter object never does, and unknown texts find nothing.
TEST (HostTeller, FindsEachParameterByItsIdTextAndNothingElse)
{
    std::vector<std::unique_ptr<juce::AudioParameterFloat>> parameters;
    auto teller = std::make_unique<HostTeller>();
    for (const auto& entry : ParameterSet::kTable)
    {
        parameters.push_back (std::make_unique<juce::AudioParameterFloat> (entry.id, entry.id, 0.0f, 1.0f, 0.5f));
        teller->add (entry.id, parameters.back().get(), nullptr);
    }
    juce::AudioParameterFloat repeated ("drive", "Drive", 0.0f, 1.0f, 0.5f);
    teller->add ("drive", &repeated, nullptr);
    teller->add ("noParameter", nullptr, nullptr);

    for (size_t i = 0; i < ParameterSet::kTable.size(); ++i)
    {
        const std::string copy = ParameterSet::kTable[i].id;
        const auto* record = teller->find (copy.c_str());
        ASSERT_NE (record, nullptr) << copy;
        EXPECT_EQ (record->parameter, parameters[i].get()) << copy;
    }
    for (const char* unknown : { "", "drawbar", "masterGain2", "MasterGain", "noParameter" })
        EXPECT_EQ (teller->find (unknown), nullptr) << unknown;
    EXPECT_EQ (teller->find (nullptr), nullptr);
}
