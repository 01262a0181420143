#include "processor/ParameterSet.h"
#include "processor/WriteRecordTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Every declared ID is found from a copy of its text, unknown texts are not, and a full table still answers.
TEST (WriteRecordTable, FindsEveryIdByItsTextAndNothingElse)
{
    auto table = std::make_unique<WriteRecordTable>();
    std::vector<std::atomic<float>> values (ParameterSet::kTable.size());
    for (size_t i = 0; i < ParameterSet::kTable.size(); ++i)
        table->add (ParameterSet::kTable[i].id, nullptr, &values[i]);
    for (int i = table->size(); i < WriteRecordTable::kCapacity + 4; ++i)
        table->add ("filler", nullptr, nullptr);
    ASSERT_EQ (table->size(), WriteRecordTable::kCapacity);

    for (size_t i = 0; i < ParameterSet::kTable.size() && (int) i < WriteRecordTable::kCapacity; ++i)
    {
        const std::string copy = ParameterSet::kTable[i].id;
        const WriteRecord* record = table->find (copy.c_str());
        ASSERT_NE (record, nullptr) << copy;
        EXPECT_EQ (record->rawValue, &values[i]) << copy;
    }
    for (const char* unknown : { "", "drawbar", "masterGain2", "MasterGain", "fillers" })
        EXPECT_EQ (table->find (unknown), nullptr) << unknown;
    EXPECT_EQ (table->find (nullptr), nullptr);
    EXPECT_EQ (table->findWithParameter ("filler"), nullptr);
}

// A repeated ID: lookups return its first record, and the first one with a parameter object when asked for that.
TEST (WriteRecordTable, RepeatedIdAnswersWithItsFirstRecord)
{
    juce::AudioParameterFloat parameter ("drive", "Drive", 0.0f, 1.0f, 0.5f);
    std::atomic<float> first { 0.0f }, second { 0.0f }, third { 0.0f };
    auto table = std::make_unique<WriteRecordTable>();
    table->add ("drive", nullptr, &first);
    table->add ("warmth", nullptr, nullptr);
    table->add ("drive", &parameter, &second);
    table->add ("drive", &parameter, &third);

    EXPECT_EQ (table->find ("drive")->rawValue, &first);
    ASSERT_NE (table->findWithParameter ("drive"), nullptr);
    EXPECT_EQ (table->findWithParameter ("drive")->rawValue, &second);
    EXPECT_EQ (table->findWithParameter ("warmth"), nullptr);
}
