/*
 * Plays a ten-note chord over and over at three sample rates, in 128-sample blocks, into buffers
 * long enough for the whole run. The engine and the buffers are made before the allocation guard,
 * so its count covers the key events and renders alone. The buses are checked whole after the
 * loop, so a bad sample in any block is found, the tail included.
 */
#include "engine/TonewheelEngine.h"
#include "support/AllocationGuard.h"
#include "support/EngineRender.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <vector>

// Percussion, click and crosstalk all at full, through strikes, re-strikes, releases and a long tail:
// no allocation on the audio path, and nothing non-finite, subnormal or runaway on any bus, at low and high rates.
TEST (EngineVoicesRealtime, FullVoicingAllocatesNothingAndStaysCleanAtAnyRate)
{
    constexpr int kBlock = 128;
    for (const double rate : { 8000.0, 48000.0, 192000.0 })
    {
        auto engine = qrvtest::makePreparedEngine (rate);
        engine->keyClickLevel = 1.0f;
        engine->clickRelease = 1.0f;
        engine->clickColor = 1.0f;
        engine->leakageLevel = 1.0f;
        engine->leakageFloor = 1.0f;
        engine->setPercussionFastDecay (false);
        engine->setPercCutoffDecay (2.0f);
        qrvtest::setUpperDrawbars (*engine, { 8, 8, 8, 8, 8, 8, 8, 8, 8 });

        const int blocks = qrvtest::samplesFor (1.5, rate) / kBlock;
        // At 48 kHz this is 4800 / 128 = 37 blocks, out of 562 in the run.
        const int strikeEvery = qrvtest::samplesFor (0.1, rate) / kBlock;
        std::vector<float> vibrato ((size_t) (blocks * kBlock)), dry (vibrato.size()), percussion (vibrato.size());
        const int chord[] { 48, 52, 55, 60, 64, 67, 72, 76, 79, 84 };

        qrvtest::AllocationGuard guard;
        for (int b = 0; b < blocks; ++b)
        {
            // Strikes stop at half time: at 48 kHz the last falls on block 259, and the rest of
            // the run is release and tail.
            if (b % strikeEvery == 0 && b < blocks / 2)
                for (int note : chord) engine->noteOn (note, 100 - b % 7, qrvtest::Manual::upper);
            // Half a period after each strike the chord is let go, so the next strike presses
            // released keys.
            if (b % strikeEvery == strikeEvery / 2)
                for (int note : chord) engine->noteOff (note, qrvtest::Manual::upper);
            const auto at = (size_t) (b * kBlock);
            engine->renderBlock (vibrato.data() + at, dry.data() + at, percussion.data() + at, kBlock, false);
        }
        EXPECT_EQ (guard.allocations(), 0) << rate << " Hz";

        for (const auto* bus : { &vibrato, &dry, &percussion })
        {
            const auto report = qrvtest::checkFinite (*bus);
            EXPECT_TRUE (report.clean()) << rate << " Hz: " << report.nans << " NaN, " << report.infs << " inf, " << report.subnormals << " subnormal";
            EXPECT_LT (qrvtest::peakAbs (bus->data(), (int) bus->size()), 4.0) << rate << " Hz";
        }
        // A silent bus would pass the checks above, so the percussion must also be heard.
        EXPECT_GT (qrvtest::peakAbs (percussion.data(), (int) percussion.size()), 0.01) << rate << " Hz";
    }
}
