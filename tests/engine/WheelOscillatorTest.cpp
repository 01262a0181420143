#include "engine/ManualToneStage.h"
#include "engine/OrganConstants.h"
#include "engine/WheelOscillator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The wheel wave is the sum of sin theta and its 2nd, 3rd and 5th partials (cos 2 theta, sin 3 theta,
// sin 5 theta): the harmonic amounts land on their own partials, and the phasor keeps the phase over a long pass.
TEST (WheelOscillator, WaveIsTheFundamentalPlusItsSecondThirdAndFifthPartial)
{
    struct Case { double phase, dp; qrv::WheelHarmonics h; float gain; };
    const Case cases[] {
        { 0.0, 2.0 * M_PI * 440.0 / 48000.0, { 0.0f, 0.0f, 0.0f }, 1.0f },
        { 1.3, 2.0 * M_PI * 32.69 / 48000.0, { 0.12f, 0.24f, 0.07f }, 0.8f },
        { 5.9, 2.0 * M_PI * 5924.57 / 44100.0, { -0.05f, 0.003f, 0.0f }, 1.3f },
        { 123.4, 2.0 * M_PI * 3000.0 / 8000.0, { 0.3f, 0.2f, 0.1f }, 0.5f },
    };
    std::vector<float> out (qrv::kMaxEngineSubBlock);
    for (const Case& c : cases)
    {
        qrv::renderWheelWave (out.data(), (int) out.size(), c.phase, c.dp, c.h, c.gain);
        double worst = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            const double t = c.phase + (double) i * c.dp;
            const double expected = c.gain * (std::sin (t) + c.h.h2 * std::cos (2.0 * t) + c.h.h3 * std::sin (3.0 * t) + c.h.h5 * std::sin (5.0 * t));
            worst = std::max (worst, std::abs (out[i] - expected));
        }
        EXPECT_LT (worst, 2e-4) << "dp " << c.dp;
    }

    // Odd lengths end on a partial lane group.
    std::vector<float> shortOut (13);
    qrv::renderWheelWave (shortOut.data(), 13, 0.5, 0.1, {}, 1.0f);
    for (int i = 0; i < 13; ++i) EXPECT_NEAR (shortOut[(size_t) i], std::sin (0.5 + 0.1 * i), 1e-6);
}

TEST (WheelOscillator, SmoothedAmplitudeMatchesTheSampleBySampleSmoother)
{
    const float coefficient = 0.023f;
    std::vector<float> decay (512);
    float p = 1.0f;
    for (auto& d : decay) d = (p *= 1.0f - coefficient);
    std::vector<float> wave (512);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = (float) std::sin (0.05 * (double) i);

    struct Case { float from, to; int n; };
    const Case cases[] { { 0.0f, 0.3f, 512 }, { 0.3f, 0.0f, 100 }, { 0.2f, 0.2f, 64 }, { 0.5f, 0.49f, 1 }, { 0.4f, 0.4f + 5e-10f, 64 } };
    for (const Case c : cases)
    {
        std::vector<float> out (wave.size(), 0.0f);
        float amplitude = c.from;
        qrv::accumulateSmoothed (out.data(), wave.data(), c.n, amplitude, c.to, decay.data());
        float reference = c.from;
        for (int i = 0; i < c.n; ++i)
        {
            reference += coefficient * (c.to - reference);
            EXPECT_NEAR (out[(size_t) i], wave[(size_t) i] * reference, 1e-6f) << i;
        }
        EXPECT_NEAR (amplitude, reference, 1e-6f);

        float silent = c.from;
        qrv::advanceSmoothed (c.n, silent, c.to, decay.data());
        EXPECT_EQ (silent, amplitude);
    }

    // Two buses in one pass give exactly what two single passes give, settled or moving, in either slot.
    for (const Case a : cases)
        for (const Case b : cases)
        {
            const int n = std::min (a.n, b.n);
            std::vector<float> singleA (wave.size(), 0.1f), singleB (wave.size(), -0.2f);
            std::vector<float> pairA = singleA, pairB = singleB;
            float ampA = a.from, ampB = b.from, pairAmpA = a.from, pairAmpB = b.from;
            qrv::accumulateSmoothed (singleA.data(), wave.data(), n, ampA, a.to, decay.data());
            qrv::accumulateSmoothed (singleB.data(), wave.data(), n, ampB, b.to, decay.data());
            qrv::accumulateSmoothedPair (pairA.data(), pairAmpA, a.to, pairB.data(), pairAmpB, b.to, wave.data(), n, decay.data());
            EXPECT_EQ (pairA, singleA);
            EXPECT_EQ (pairB, singleB);
            EXPECT_EQ (pairAmpA, ampA);
            EXPECT_EQ (pairAmpB, ampB);
        }
}

TEST (WheelOscillator, FastSineAndCosineHoldDoublePrecisionOverManyTurns)
{
    double worst = 0.0;
    for (double x = -200.0; x <= 2000.0; x += 0.0137)
    {
        double s, c;
        qrv::sinCos (x, s, c);
        worst = std::max ({ worst, std::abs (s - std::sin (x)), std::abs (c - std::cos (x)) });
    }
    EXPECT_LT (worst, 1e-10);
}

// Four wheels are set up at once in vector lanes; every lane must give exactly what the one-wheel code gives,
// in every quadrant and for negative angles, or a wheel's sound would depend on its neighbours in the group.
TEST (WheelOscillator, FourLaneSetUpEqualsTheOneWheelSetUpBitForBit)
{
    for (double x = -40.0; x <= 40.0; x += 0.0731)
    {
        const qrv::Double4 xs { x, x + 0.25 * qrv::kHalfPi, x + qrv::kHalfPi, -x };
        qrv::Double4 s4, c4;
        qrv::sinCos (xs, s4, c4);
        const auto dps = qrv::Double4 { 0.0057, 0.9, 0.31, 1.7 };
        qrv::WavePhasors four[4];
        qrv::WavePhasors* const fourOut[4] { &four[0], &four[1], &four[2], &four[3] };
        qrv::wheelWavePhasors (qrv::phasorStarts (xs, dps), fourOut);
        for (int lane = 0; lane < 4; ++lane)
        {
            double s, c;
            qrv::sinCos (xs[lane], s, c);
            ASSERT_EQ (s4[lane], s) << xs[lane];
            ASSERT_EQ (c4[lane], c) << xs[lane];
            const qrv::WavePhasors one = qrv::wheelWavePhasors (xs[lane], dps[lane]);
            for (int l = 0; l < qrv::kWaveLanes; ++l)
            {
                ASSERT_EQ (four[lane].cosine[l], one.cosine[l]);
                ASSERT_EQ (four[lane].sine[l], one.sine[l]);
            }
            ASSERT_EQ (four[lane].rotationCos, one.rotationCos);
            ASSERT_EQ (four[lane].rotationSin, one.rotationSin);
        }
    }
}

TEST (ManualToneStage, SaturationCurveStaysCloseToTanhAndBounded)
{
    double worst = 0.0;
    for (float x = -8.0f; x <= 8.0f; x += 0.001f) worst = std::max (worst, (double) std::abs (qrv::tanhApprox (x) - std::tanh (x)));
    EXPECT_LT (worst, 1e-4);
    for (float x : { 1e30f, -1e30f, 1e6f, -1e6f })
        EXPECT_EQ (qrv::tanhApprox (x), x > 0.0f ? 1.0f : -1.0f);
    EXPECT_NEAR (qrv::tanhApprox (0.01f) - 0.01f, std::tanh (0.01) - 0.01, 1e-8);
}

// A corner below its floor at a low sample rate must still end below Nyquist; at ordinary rates the floor holds.
TEST (ManualToneStage, FilterCornersStayBelowNyquistAtAnyRate)
{
    for (double rate : { 8000.0, 11025.0, 12000.0, 16000.0, 22050.0, 44100.0, 48000.0, 96000.0 })
        for (double hz : { 3000.0, 5600.0, 6990.0, 7200.0, 50000.0 })
        {
            const double corner = qrv::safeCornerHz (hz, 5600.0, rate);
            EXPECT_LE (corner, 0.44 * rate) << rate << " " << hz;
            if (0.44 * rate >= 5600.0) { EXPECT_EQ (corner, std::clamp (hz, 5600.0, 0.44 * rate)) << rate << " " << hz; }
            else { EXPECT_EQ (corner, 0.44 * rate) << rate << " " << hz; }
        }

    // The low-pass itself stays stable and passes DC at 8 kHz with the tone filter's nominal corner.
    qrv::ManualToneStage stage;
    stage.prepare (8000.0);
    stage.setTone (qrv::safeCornerHz (7200.0, 5600.0, 8000.0), 1.08, 0.15f, 8000.0);
    const auto warmth = qrv::WarmthShape::forWarmth (0.0f);
    float y = 0.0f;
    for (int i = 0; i < 8000; ++i) y = stage.process (1.0f, warmth);
    EXPECT_NEAR (y, 1.14f, 0.01f); // unity through the low-pass plus the 0.14 bass lift at DC
}
