#include "engine/TonewheelEngine.h"
#include "support/AllocationGuard.h"
#include "support/EngineRender.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <vector>

// Percussion, click and crosstalk all at full, through strikes, re-strikes, releases and a long tail:
// no allocation on the audio path, and nothing non-finite or subnormal on any bus.
TEST (EngineVoicesRealtime, FullVoicingAllocatesNothingAndStaysClean)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 128;
    auto engine = qrvtest::makePreparedEngine (kRate);
    engine->keyClickLevel = 1.0f;
    engine->clickRelease = 1.0f;
    engine->leakageLevel = 1.0f;
    engine->leakageFloor = 1.0f;
    engine->setPercussionFastDecay (false);
    engine->setPercCutoffDecay (2.0f);
    qrvtest::setUpperDrawbars (*engine, { 8, 8, 8, 8, 8, 8, 8, 8, 8 });

    const int blocks = qrvtest::samplesFor (2.0, kRate) / kBlock;
    std::vector<float> vibrato ((size_t) (blocks * kBlock)), dry (vibrato.size()), percussion (vibrato.size());
    const int chord[] { 48, 52, 55, 60, 64, 67, 72, 76, 79, 84 };

    qrvtest::AllocationGuard guard;
    for (int b = 0; b < blocks; ++b)
    {
        if (b % 40 == 0 && b < blocks / 2)
            for (int note : chord) engine->noteOn (note, 100 - b % 7, qrvtest::Manual::upper);
        if (b % 40 == 20)
            for (int note : chord) engine->noteOff (note, qrvtest::Manual::upper);
        const auto at = (size_t) (b * kBlock);
        engine->renderBlock (vibrato.data() + at, dry.data() + at, percussion.data() + at, kBlock, false);
    }
    EXPECT_EQ (guard.allocations(), 0);

    for (const auto* bus : { &vibrato, &dry, &percussion })
    {
        const auto report = qrvtest::checkFinite (*bus);
        EXPECT_TRUE (report.clean()) << report.nans << " NaN, " << report.infs << " inf, " << report.subnormals << " subnormal";
    }
    EXPECT_GT (qrvtest::peakAbs (percussion.data(), (int) percussion.size()), 0.01);
}
