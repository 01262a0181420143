#include "processor/ParameterSet.h"
#include "processor/RtParamCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Every declared ID is found from a copy of its text, unknown texts are not, and a full table still answers.
TEST (RtParamCache, FindsEveryIdByItsTextAndNothingElse)
{
    auto cache = std::make_unique<RtParamCache>();
    std::vector<std::atomic<float>> values (ParameterSet::kTable.size());
    for (size_t i = 0; i < ParameterSet::kTable.size(); ++i)
        cache->add (ParameterSet::kTable[i].id, nullptr, &values[i]);
    for (int i = cache->size(); i < RtParamCache::kCapacity + 4; ++i)
        cache->add ("filler", nullptr, nullptr);
    ASSERT_EQ (cache->size(), RtParamCache::kCapacity);

    for (size_t i = 0; i < ParameterSet::kTable.size() && (int) i < RtParamCache::kCapacity; ++i)
    {
        const std::string copy = ParameterSet::kTable[i].id;
        const RtParam* record = cache->find (copy.c_str());
        ASSERT_NE (record, nullptr) << copy;
        EXPECT_EQ (record->rawValue, &values[i]) << copy;
    }
    for (const char* unknown : { "", "drawbar", "masterGain2", "MasterGain", "fillers" })
        EXPECT_EQ (cache->find (unknown), nullptr) << unknown;
    EXPECT_EQ (cache->find (nullptr), nullptr);
    EXPECT_EQ (cache->findWithParameter ("filler"), nullptr);
}

// A repeated ID: lookups return its first record, and the first one with a parameter object when asked for that.
TEST (RtParamCache, RepeatedIdAnswersWithItsFirstRecord)
{
    juce::AudioParameterFloat parameter ("drive", "Drive", 0.0f, 1.0f, 0.5f);
    std::atomic<float> first { 0.0f }, second { 0.0f }, third { 0.0f };
    auto cache = std::make_unique<RtParamCache>();
    cache->add ("drive", nullptr, &first);
    cache->add ("warmth", nullptr, nullptr);
    cache->add ("drive", &parameter, &second);
    cache->add ("drive", &parameter, &third);

    EXPECT_EQ (cache->find ("drive")->rawValue, &first);
    ASSERT_NE (cache->findWithParameter ("drive"), nullptr);
    EXPECT_EQ (cache->findWithParameter ("drive")->rawValue, &second);
    EXPECT_EQ (cache->findWithParameter ("warmth"), nullptr);
}
