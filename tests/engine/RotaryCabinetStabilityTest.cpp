#include "engine/RotaryCabinet.h"
#include "support/CabinetRender.h"
#include "support/LongRun.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>
#include <vector>

namespace cab = qrvtest::cabinet;

namespace
{
const double kRates[] { 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };

// Everything turned up: FAST, full drive, the whole room; the other options vary with the case.
void configureHot (qrv::RotaryCabinet& c, double sampleRate, int micModel, int room)
{
    c.prepare (sampleRate);
    c.enabled = true;
    c.speedMode = 2;
    c.micModel = micModel;
    c.setAmpDrive (1.0f);
    c.setMicDistance (room / 3.0f);
    c.setRoomType (room);
    c.setCabinetPlacement (room % 3);
    c.setRoomAmount (1.0f);
    c.modelRc2 = micModel == 1;
    c.diffuser = room % 2 == 0;
    c.reset();
}

// Full-scale noise, different in each channel, then silence.
cab::Stereo renderNoiseThenSilence (qrv::RotaryCabinet& c, double sampleRate, double noiseSeconds, double silenceSeconds)
{
    auto left = cab::noise (noiseSeconds, sampleRate, 1.0f, 1u);
    auto right = cab::noise (noiseSeconds, sampleRate, 1.0f, 2u);
    const auto rest = cab::silence (silenceSeconds, sampleRate);
    left.insert (left.end(), rest.begin(), rest.end());
    right.insert (right.end(), rest.begin(), rest.end());
    for (int start = 0; start < (int) left.size(); start += 512)
        c.processBlock (left.data() + start, right.data() + start, std::min (512, (int) left.size() - start));
    return { left, right };
}
} // namespace

// Every microphone model and room at every rate stays finite and bounded under full-scale noise. At rates
// between 8 and about 14 kHz several filter corners (the horn's 6.8 kHz, the colour filters) lie above
// Nyquist; unlimited, their tan() turns negative and the filters run off to infinity.
TEST (RotaryCabinetStability, FullScaleNoiseStaysFiniteAndBoundedEverywhere)
{
    for (double rate : kRates)
        for (int model = 0; model < qrv::kNumMicModels; ++model)
            for (int room = 0; room < qrv::kNumRoomTypes; ++room)
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, microphone " << model << ", room " << room);
                qrv::RotaryCabinet c;
                configureHot (c, rate, model, room);
                const auto out = renderNoiseThenSilence (c, rate, 0.4, 0.3);
                for (const auto* channel : { &out.left, &out.right })
                {
                    const auto report = qrvtest::checkFinite (*channel);
                    EXPECT_EQ (report.nans, 0);
                    EXPECT_EQ (report.infs, 0);
                    EXPECT_EQ (report.subnormals, 0);
                    // Full-scale noise through the saturating amplifier peaks near 3.5; a runaway filter heads for infinity.
                    EXPECT_LT (qrvtest::peakAbs (channel->data(), (int) channel->size()), 6.0);
                }
            }
}

// After the sound has died away every state has been flushed to zero: the output becomes exactly 0 rather
// than lingering in the subnormal range, where each sample would cost hundreds of cycles.
TEST (RotaryCabinetStability, SilenceAfterNoiseEndsInExactZeros)
{
    for (double rate : { 11025.0, 48000.0 })
        for (int model = 0; model < qrv::kNumMicModels; ++model)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, microphone " << model);
            qrv::RotaryCabinet c;
            configureHot (c, rate, model, 3);
            const auto out = renderNoiseThenSilence (c, rate, 0.3, 10.0);
            const auto last = cab::tail (out.left, 0.5, rate);
            EXPECT_EQ (qrvtest::peakAbs (last.data(), (int) last.size()), 0.0);
            EXPECT_EQ (qrvtest::checkFinite (out.left).subnormals, 0);
            EXPECT_EQ (qrvtest::checkFinite (out.right).subnormals, 0);
        }
}

// A minute of full-scale noise, different in each channel, through every room with one microphone model at one
// rate: a slow build-up in the room's feedback network or a filter would show as a runaway or a non-finite
// sample by the end; the second of silence after it must leave no subnormal sample.
class RotaryCabinetLongRun : public testing::TestWithParam<std::tuple<double, int>>
{
};

TEST_P (RotaryCabinetLongRun, AMinuteOfFullScaleNoiseStaysFiniteAndBounded)
{
    const auto [rate, model] = GetParam();
    constexpr int kBlock = 512;
    std::vector<float> left (kBlock), right (kBlock);
    for (int room = 0; room < qrv::kNumRoomTypes; ++room)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz, microphone " << model << ", room " << room);
        qrv::RotaryCabinet c;
        configureHot (c, rate, model, room);
        qrvtest::NoiseStream noiseLeft ((std::uint32_t) (2 * (4 * model + room) + 1)), noiseRight ((std::uint32_t) (2 * (4 * model + room) + 2));
        qrvtest::OutputWatch loud;
        const long total = std::lround (qrvtest::kStabilityRunSeconds * rate);
        for (long done = 0; done < total; done += kBlock)
        {
            const int n = (int) std::min ((long) kBlock, total - done);
            noiseLeft.fill (left.data(), n);
            noiseRight.fill (right.data(), n);
            c.processBlock (left.data(), right.data(), n);
            loud.add (left.data(), n);
            loud.add (right.data(), n);
        }
        EXPECT_EQ (loud.report.nans, 0);
        EXPECT_EQ (loud.report.infs, 0);
        EXPECT_LT (loud.peak, 6.0); // as in the short run: the saturating amplifier peaks near 3.5

        qrvtest::OutputWatch quiet;
        for (long done = 0; done < std::lround (rate); done += kBlock)
        {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            c.processBlock (left.data(), right.data(), kBlock);
            quiet.add (left.data(), kBlock);
            quiet.add (right.data(), kBlock);
        }
        EXPECT_TRUE (quiet.report.clean());
    }
}

INSTANTIATE_TEST_SUITE_P (EveryRateAndMicrophone, RotaryCabinetLongRun,
                          testing::Combine (testing::ValuesIn (qrvtest::kStabilityRates), testing::Range (0, qrv::kNumMicModels)));
