#include "engine/RotaryCabinet.h"
#include "support/AllocationGuard.h"
#include "support/CabinetRender.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace cab = qrvtest::cabinet;

namespace
{
constexpr int kStop = 0, kSlow = 1, kFast = 2;

// A running cabinet with the room out of the way unless a test asks for it.
void switchOn (qrv::RotaryCabinet& c, double sampleRate, int speedMode)
{
    c.prepare (sampleRate);
    c.enabled = true;
    c.speedMode = speedMode;
    c.setRoomAmount (0.0f);
    c.reset();
}
} // namespace

// A fresh cabinet is bypassed until enabled: the buffers pass bit for bit, the rotors stand still and the
// published speeds read 0 once the first block has run.
TEST (RotaryCabinet, DisabledCabinetPassesTheSignalUntouched)
{
    qrv::RotaryCabinet c;
    EXPECT_FLOAT_EQ (c.hornSpeedHz, 0.78f);
    EXPECT_FLOAT_EQ (c.drumSpeedHz, 0.68f);

    const auto in = cab::noise (0.2, 44100.0, 0.8f);
    const auto out = cab::render (c, in);
    EXPECT_EQ (out.left, in);
    EXPECT_EQ (out.right, in);
    EXPECT_EQ (c.hornSpeedHz, 0.0f);
    EXPECT_EQ (c.drumSpeedHz, 0.0f);
    EXPECT_EQ (c.hornPhase, 0.0f);
    EXPECT_EQ (c.drumPhase, 0.25f);
    EXPECT_EQ (c.enableMix, 0.0f);
}

// Switching on fades the cabinet in with a 12 ms time constant; switching off fades it out, keeps the rotors
// turning while it fades, then bypasses with the rotors frozen and the buffers untouched again.
TEST (RotaryCabinet, EnableFadesInAndOutAroundTheBypass)
{
    const double sr = 48000.0;
    qrv::RotaryCabinet c;
    c.prepare (sr);
    c.enabled = true;
    auto block = cab::noise (0.012, sr, 0.5f);
    cab::render (c, block, (int) block.size());
    EXPECT_NEAR (c.enableMix, 1.0f - std::exp (-1.0f), 0.01f);
    EXPECT_NEAR (c.hornSpeedHz, 0.75f, 1e-3f);
    EXPECT_NEAR (c.drumSpeedHz, 0.5f, 1e-3f);

    cab::render (c, cab::noise (0.5, sr, 0.5f));
    EXPECT_GT (c.enableMix, 0.999f);

    c.enabled = false;
    const float phaseBefore = c.hornPhase;
    cab::render (c, cab::noise (0.05, sr, 0.5f));
    EXPECT_NE (c.hornPhase, phaseBefore) << "the rotors keep turning while the cabinet fades out";
    EXPECT_EQ (c.hornSpeedHz, 0.0f);

    // 12 ms x ln(1e5) is about 140 ms until the mix counts as silent.
    cab::render (c, cab::noise (0.2, sr, 0.5f));
    const float hornFrozen = c.hornPhase, drumFrozen = c.drumPhase;
    const auto in = cab::noise (0.1, sr, 0.5f, 7u);
    const auto out = cab::render (c, in);
    EXPECT_EQ (out.left, in);
    EXPECT_EQ (out.right, in);
    EXPECT_EQ (c.enableMix, 0.0f);
    EXPECT_EQ (c.hornPhase, hornFrozen);
    EXPECT_EQ (c.drumPhase, drumFrozen);
}

// Null or empty buffers are ignored; a null right channel processes the left as mono and writes only left.
TEST (RotaryCabinet, NullAndMonoBuffers)
{
    const double sr = 44100.0;
    qrv::RotaryCabinet mono, stereo;
    switchOn (mono, sr, kFast);
    switchOn (stereo, sr, kFast);

    float x = 0.5f;
    mono.processBlock (nullptr, &x, 1);
    mono.processBlock (&x, &x, 0);
    EXPECT_EQ (x, 0.5f);
    EXPECT_EQ (mono.hornPhase, 0.0f) << "nothing ran, not even the rotors";

    const auto in = cab::noise (0.3, sr, 0.5f);
    auto left = in;
    for (int start = 0; start < (int) left.size(); start += 256)
        mono.processBlock (left.data() + start, nullptr, std::min (256, (int) left.size() - start));
    const auto reference = cab::render (stereo, in, 256);
    EXPECT_EQ (left, reference.left);
}

// A rate of 8000 Hz or below (or a nonsense one) runs the cabinet as at 44100 Hz.
TEST (RotaryCabinet, LowSampleRatesRunAsAt44100)
{
    const auto in = cab::noise (0.2, 44100.0, 0.5f);
    qrv::RotaryCabinet reference;
    switchOn (reference, 44100.0, kFast);
    reference.setRoomAmount (0.5f);
    const auto expected = cab::render (reference, in);
    for (double rate : { 8000.0, 0.0, -1.0 })
    {
        SCOPED_TRACE (rate);
        qrv::RotaryCabinet c;
        switchOn (c, rate, kFast);
        c.setRoomAmount (0.5f);
        const auto out = cab::render (c, in);
        EXPECT_EQ (out.left, expected.left);
        EXPECT_EQ (out.right, expected.right);
    }
}

// The cabinet works through a block in short chunks; how the host cuts the stream into blocks must not
// change the sound. FAST into STOP, so the horn brakes along the way, with the room on.
TEST (RotaryCabinet, BlockSizeDoesNotChangeTheSound)
{
    const double sr = 48000.0;
    const auto in = cab::noise (2.0, sr, 0.5f);
    const auto run = [&] (int blockSize)
    {
        qrv::RotaryCabinet c;
        switchOn (c, sr, kFast);
        c.setRoomType (3);
        c.setCabinetPlacement (2);
        c.setRoomAmount (0.8f);
        cab::Stereo out { in, in };
        for (int start = 0; start < (int) in.size(); start += blockSize)
        {
            // Controls change only at whole seconds, which every block size here divides.
            c.speedMode = start < (int) sr ? kFast : kStop;
            const int n = std::min (blockSize, (int) in.size() - start);
            c.processBlock (out.left.data() + start, out.right.data() + start, n);
        }
        return out;
    };
    const auto reference = run (480);
    for (int blockSize : { 1, 40, 64, 1000 })
    {
        SCOPED_TRACE (blockSize);
        const auto out = run (blockSize);
        double worst = 0.0;
        for (size_t i = 0; i < in.size(); ++i)
            worst = std::max ({ worst, (double) std::abs (out.left[i] - reference.left[i]),
                                (double) std::abs (out.right[i] - reference.right[i]) });
        EXPECT_LT (worst, 1e-5);
    }
}

// Setters clamp to their ranges.
TEST (RotaryCabinet, SettersClamp)
{
    qrv::RotaryCabinet c;
    c.setAmpDrive (1.5f);
    c.setMicSpread (-0.2f);
    c.setMicDistance (3.0f);
    c.setRoomAmount (-1.0f);
    c.setRoomType (9);
    c.setCabinetPlacement (-4);
    EXPECT_EQ (c.ampDrive, 1.0f);
    EXPECT_EQ (c.micSpread, 0.0f);
    EXPECT_EQ (c.micDistance, 1.0f);
    EXPECT_EQ (c.roomAmount, 0.0f);
    EXPECT_EQ (c.roomType, 3);
    EXPECT_EQ (c.cabinetPlacement, 0);
    c.setAmpDrive (NAN);
    EXPECT_EQ (c.ampDrive, 0.0f);
}

// Controls written directly (not through the setters) out of range or not a number act as their clamped
// values; a NaN let into the filters would stay there for good.
TEST (RotaryCabinet, WildControlsStillGiveFiniteSound)
{
    const double sr = 48000.0;
    qrv::RotaryCabinet c;
    switchOn (c, sr, 7);
    c.micModel = -3;
    c.pulley = 12;
    c.roomType = 99;
    c.cabinetPlacement = -1;
    c.ampDrive = NAN;
    c.micSpread = 4.0f;
    c.micDistance = NAN;
    c.roomAmount = NAN;
    const auto out = cab::render (c, cab::noise (0.3, sr, 0.5f));
    EXPECT_TRUE (qrvtest::checkFinite (out.left).clean());
    EXPECT_TRUE (qrvtest::checkFinite (out.right).clean());
    EXPECT_GT (qrvtest::rmsDb (out.left), -40.0);
}

// The tremolo heard in the output turns at the published rotor speed: the horn on a 3 kHz tone, the drum on
// a 200 Hz tone, in SLOW and in FAST.
TEST (RotaryCabinet, AmplitudeModulationTurnsAtThePublishedSpeeds)
{
    struct Row
    {
        int speedMode;
        bool horn;
        double settleSeconds, measureSeconds;
    };
    const Row rows[] { { kSlow, true, 0.5, 8.0 }, { kSlow, false, 0.5, 8.0 },
                       { kFast, true, 3.0, 2.0 }, { kFast, false, 12.0, 2.0 } };
    const double sr = 48000.0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE (testing::Message() << (row.horn ? "horn" : "drum") << " mode " << row.speedMode);
        qrv::RotaryCabinet c;
        switchOn (c, sr, row.speedMode);
        const double carrier = row.horn ? 3000.0 : 200.0;
        const auto out = cab::render (c, cab::sine (carrier, 0.3, row.settleSeconds + row.measureSeconds, sr));
        const double published = row.horn ? c.hornSpeedHz : c.drumSpeedHz;
        const double measured = qrvtest::envelopeModulationRate (cab::tail (out.left, row.measureSeconds, sr), sr, carrier,
                                                                 0.6 * published, 1.5 * published);
        EXPECT_NEAR (measured / published, 1.0, 0.02) << "measured " << measured << " Hz, published " << published;
    }
}

// At FAST the horn's mouth swings toward and away from the microphone: about 0.4 ms of path change at
// 6 turns per second gives a Doppler swing near 1.5 % of a 3 kHz tone.
TEST (RotaryCabinet, HornDopplerSwingsAboutOnePointFivePercentAtFast)
{
    const double sr = 48000.0, carrier = 3000.0;
    qrv::RotaryCabinet c;
    switchOn (c, sr, kFast);
    const auto out = cab::tail (cab::render (c, cab::sine (carrier, 0.3, 4.0, sr)).left, 1.0, sr);
    EXPECT_NEAR (qrvtest::relativeFrequencySwing (out, sr, carrier), 0.015, 0.002);
}

// Each microphone hears the rotor loudest when it faces it: the left microphone sits at -k, the right at +k,
// with k = (0.2 spread + 1.32) spread, so the two tremolos are 2k apart. The horn turns toward +k (the left
// side leads), the drum the other way (the right side leads).
TEST (RotaryCabinet, MicrophoneSpreadSetsTheLeftRightTremoloPhase)
{
    const double sr = 48000.0;
    for (float spread : { 0.3f, 0.8f, 1.0f })
        for (bool horn : { true, false })
        {
            SCOPED_TRACE (testing::Message() << "spread " << spread << (horn ? " horn" : " drum"));
            qrv::RotaryCabinet c;
            switchOn (c, sr, kFast);
            c.setMicSpread (spread);
            const double carrier = horn ? 3000.0 : 200.0;
            const auto out = cab::render (c, cab::sine (carrier, 0.3, horn ? 5.0 : 14.0, sr));
            const double rotorHz = horn ? c.hornSpeedHz : c.drumSpeedHz;
            const double lead = std::remainder (qrvtest::envelopeModulationPhase (cab::tail (out.left, 2.0, sr), sr, carrier, rotorHz)
                                                    - qrvtest::envelopeModulationPhase (cab::tail (out.right, 2.0, sr), sr, carrier, rotorHz),
                                                2.0 * M_PI);
            const double k = (0.2 * spread + 1.32) * spread;
            const double expected = horn ? 2.0 * k : -2.0 * k;
            EXPECT_NEAR (std::remainder (lead - expected, 2.0 * M_PI), 0.0, 0.1) << "left leads by " << lead;
        }
}

// With no spread both microphones sit on one axis and, without the room, hear exactly the same thing.
TEST (RotaryCabinet, ZeroSpreadGivesIdenticalChannels)
{
    const double sr = 44100.0;
    qrv::RotaryCabinet c;
    switchOn (c, sr, kFast);
    c.setMicSpread (0.0f);
    auto in = cab::noise (0.5, sr, 0.5f);
    cab::Stereo out { in, cab::noise (0.5, sr, 0.5f, 99u) };
    c.processBlock (out.left.data(), out.right.data(), (int) in.size());
    EXPECT_EQ (out.left, out.right);
}

// In STOP the rotors coast down and park at angle 0: the tremolo stops and the published speeds reach 0.
TEST (RotaryCabinet, StopParksTheRotorsAndTheTremoloStops)
{
    const double sr = 48000.0;
    qrv::RotaryCabinet c;
    switchOn (c, sr, kStop);
    // Both tones at once: the horn hears 3 kHz, the drum 200 Hz.
    auto in = cab::sine (3000.0, 0.2, 16.0, sr);
    const auto low = cab::sine (200.0, 0.2, 16.0, sr);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] += low[i];
    const auto out = cab::render (c, in);
    EXPECT_LT (c.hornSpeedHz, 1e-4f);
    EXPECT_LT (c.drumSpeedHz, 2e-3f);
    EXPECT_LT (std::min (c.hornPhase.load(), 1.0f - c.hornPhase), 1e-3f);
    EXPECT_LT (std::min (c.drumPhase.load(), 1.0f - c.drumPhase), 2e-3f);

    // A window of 20 ms holds whole periods of both tones, so a steady output gives a flat envelope.
    const auto last = cab::tail (out.left, 2.0, sr);
    const auto env = qrvtest::rmsEnvelope (last.data(), (int) last.size(), 960, 480);
    const auto [lo, hi] = std::minmax_element (env.begin(), env.end());
    // Under 0.1 dB of level change over two seconds: no audible tremolo left.
    EXPECT_LT (qrvtest::toDb (*hi / *lo), 0.1);
}

// The room's reverberation time follows the table: BOOTH < STUDIO < CLUB < HALL, each near its RT60
// (measured 0.17, 0.42, 0.61, 1.03 s at 500 Hz against 0.17, 0.46, 0.68, 1.2 s).
TEST (RotaryCabinet, RoomDecayFollowsTheRoomTable)
{
    const double sr = 48000.0;
    double previous = 0.0;
    for (int room = 0; room < qrv::kNumRoomTypes; ++room)
    {
        SCOPED_TRACE (room);
        qrv::RotaryCabinet c;
        switchOn (c, sr, kStop);
        c.setRoomType (room);
        c.setRoomAmount (1.0f);
        c.reset();
        cab::render (c, cab::silence (0.2, sr));
        const double rt60 = qrv::kRoomSpecs[(size_t) room].rt60Seconds;
        auto in = cab::noise (0.3, sr, 0.5f);
        const auto rest = cab::silence (std::max (1.0, 2.0 * rt60), sr);
        in.insert (in.end(), rest.begin(), rest.end());
        const auto out = cab::render (c, in);
        // From 0.1 s after the noise, when the early reflections are over and only the late network rings.
        const std::vector<float> decay (out.left.begin() + (long) (0.4 * sr), out.left.end());
        const double t60 = qrvtest::decayTime60 (decay.data(), (int) decay.size(), sr, 500.0, 1.0, 25.0);
        EXPECT_GT (t60, previous);
        // The damping filters inside the loop can only shorten the decay; in the mid band by less than 20 %.
        EXPECT_GT (t60, 0.8 * rt60);
        EXPECT_LT (t60, 1.1 * rt60);
        previous = t60;
    }
}

// A room switched out (level 0) and brought back starts empty instead of replaying the tail frozen in its lines.
TEST (RotaryCabinet, RoomComesBackWithoutItsOldTail)
{
    const double sr = 48000.0;
    qrv::RotaryCabinet c;
    switchOn (c, sr, kSlow);
    c.setRoomType (3);
    c.setRoomAmount (1.0f);
    c.reset();
    cab::render (c, cab::noise (0.5, sr, 0.5f));
    c.setRoomAmount (0.0f);
    cab::render (c, cab::silence (2.0, sr));

    c.setRoomAmount (1.0f);
    const auto out = cab::render (c, cab::silence (0.5, sr));
    EXPECT_LT (qrvtest::peakAbs (out.left.data(), (int) out.left.size()), 1e-6);
    EXPECT_LT (qrvtest::peakAbs (out.right.data(), (int) out.right.size()), 1e-6);
}

// processBlock allocates nothing, whatever the controls, block size or room.
TEST (RotaryCabinet, ProcessBlockAllocatesNothing)
{
    qrv::RotaryCabinet c;
    c.prepare (48000.0);
    c.enabled = true;
    auto left = cab::noise (0.1, 48000.0, 0.5f), right = left;
    qrvtest::AllocationGuard guard;
    for (int model = 0; model < qrv::kNumMicModels; ++model)
        for (int room = 0; room < qrv::kNumRoomTypes; ++room)
            for (int block : { 1, 64, 512, 1024 })
            {
                c.micModel = model;
                c.setRoomType (room);
                c.setCabinetPlacement (room % 3);
                c.setRoomAmount (room == 0 ? 0.0f : 0.7f);
                c.speedMode = (model + room) % 3;
                c.diffuser = room % 2 == 0;
                c.modelRc2 = model == 1;
                c.processBlock (left.data(), right.data(), block);
                c.processBlock (left.data(), nullptr, block);
            }
    c.enabled = false;
    c.processBlock (left.data(), right.data(), 4096);
    EXPECT_EQ (guard.allocations(), 0);
}
