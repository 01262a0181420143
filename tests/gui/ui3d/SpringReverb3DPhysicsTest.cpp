/*
 * Checks the motion model behind the picture of the springs: packets of energy that travel along
 * each spring, bounce at its ends and feed the glows, ring and sway. Most tests write the state
 * directly, run a step of fixed length and compare with the closed formula for that step, so the
 * order within a step matters: injection, travel and decay, then loss at an end. Where cases must
 * not affect each other, each gets a view of its own. The later tests look for lasting trouble
 * instead: bad numbers, hours of running, and heap calls or locks within a step.
 */
#include "SpringReverb3DViewFixture.h"

#include "support/RealtimeGuard.h"

#include <cmath>

using qrv::ui3d::SpringReverb3DView;
using qrvtest::SpringReverbViewTest;
using Access = qrv::ui3d::SpringReverb3DViewTestAccess;

namespace
{
constexpr float kDt = 1.0f / 60.0f;
// Packet speed for each spring in spring lengths per second. Spring 0 is crossed in 1 / 3.65 =
// 0.274 s, spring 2 in 0.38 s.
constexpr float kSpeeds[3] { 3.65f, 3.06f, 2.63f };

// An amplitude of zero marks a free slot, so counting positive ones gives the packets in flight.
int busySlots (const Access& v, int spring)
{
    int n = 0;
    for (const auto& p : v.wavePackets()[(size_t) spring])
        n += p.amplitude > 0.0f ? 1 : 0;
    return n;
}

// The packet that a meter impulse started in this step: injected at the drive end, then moved once.
const SpringReverb3DView::WavePacket* freshPacket (const Access& v, int spring, float dt)
{
    // Position is what identifies a new packet: from 0 it has moved one step, 3.65 / 60 = 0.061 on
    // spring 0. The step passed in must be the one just run, or nothing matches. The pointer leads
    // into the view's own slots, which later steps rewrite.
    for (const auto& p : v.wavePackets()[(size_t) spring])
        if (p.amplitude > 0.0f && p.direction > 0.0f && std::abs (p.position - kSpeeds[spring] * dt) < 1.0e-5f)
            return &p;
    return nullptr;
}

// Amplitude left after one step. The decay setting maps to 1.1 to 6 seconds, and over that time a
// packet falls to exp (-3.65), about 2.6 percent. At 0.3 the time is 2.57 s and one 60 Hz step
// keeps 0.977.
float packetDecay (float decay, float dt) { return std::exp (-3.65f / (1.1f + 4.9f * decay) * dt); }

void setMeterState (const Access& v, float meter, bool enabled = true)
{
    // Writes the fields directly, so no state update or timer tick comes between the test and the
    // step it runs.
    v.outputMeter() = meter;
    v.reverbEnabled() = enabled;
}
} // namespace

TEST_F (SpringReverbViewTest, SteadyMeterInjectsOnItsFirstStepThenEverySixthStep)
{
    setMeterState (in(), 0.5f);
    for (int step = 1; step <= 25; ++step)
    {
        SCOPED_TRACE (step);
        in().stepSpringWavePhysics (kDt);
        // Steps 1, 7, 13, 19 and 25 inject.
        const bool injects = step == 1 || (step - 1) % 6 == 0;
        for (int s = 0; s < 3; ++s)
        {
            // No packet dies within these 25 steps, so the count simply grows, from 1 to 5 of the
            // eight slots.
            EXPECT_EQ (busySlots (in(), s), 1 + (step - 1) / 6);
            const auto* fresh = freshPacket (in(), s, kDt);
            ASSERT_EQ (fresh != nullptr, injects);
            if (fresh != nullptr)  // the jump 0 -> 0.5 gives 1.15 (clamped); then 1.15 x 0.5 clamped to 0.55
            {
                // A packet decays in the same step that injects it, so step 1 shows 1.15 x 0.977 =
                // 1.123 and the later ones 0.537.
                EXPECT_NEAR (fresh->amplitude, (step == 1 ? 1.15f : 0.55f) * packetDecay (0.3f, kDt), 1.0e-5f);
            }
        }
    }
}

TEST_F (SpringReverbViewTest, QuietMeterResetsTheImpulseTimer)
{
    setMeterState (in(), 0.5f);
    // Four steps stay short of the next timed impulse, so the timer is still part way when the
    // meter drops.
    for (int i = 0; i < 4; ++i)
        in().stepSpringWavePhysics (kDt);
    EXPECT_GT (in().meterImpulseTimer(), 0.0f);
    setMeterState (in(), 0.01f);
    in().stepSpringWavePhysics (kDt);
    EXPECT_EQ (in().meterImpulseTimer(), 0.0f);
    // The packet from the first step lives on: a quiet meter stops new impulses but does not clear
    // those under way.
    EXPECT_EQ (busySlots (in(), 0), 1);
}

TEST_F (SpringReverbViewTest, MeterRiseInjectsAtTheDriveEndAndKicksTheAxialSway)
{
    setMeterState (in(), 0.2f);
    // Sets up a rise of 0.1, small enough for the impulse to stay below its clamp.
    in().previousMeter() = 0.1f;
    in().stepSpringWavePhysics (kDt);
    for (int s = 0; s < 3; ++s)
    {
        const auto* fresh = freshPacket (in(), s, kDt);
        ASSERT_NE (fresh, nullptr);
        EXPECT_NEAR (fresh->amplitude, 0.34f * packetDecay (0.3f, kDt), 1.0e-5f);
        // An impulse at the drive end starts one packet, and the timed impulse must not add a
        // second in the same step.
        EXPECT_EQ (busySlots (in(), s), 1);
    }
    // The rise adds 0.035 to the velocity, and the damping of the same step already applies to it.
    EXPECT_NEAR (in().panSwayAxialVelocity(), 0.035f * std::exp (-3.45f * kDt), 1.0e-6f);
    EXPECT_EQ (in().meterImpulseTimer(), 0.0f);
}

TEST_F (SpringReverbViewTest, PacketsReflectWithEndLossAndRaiseTheTransducerGlows)
{
    struct Case
    {
        // Loss at an end follows the decay setting in a straight line, 0.48 + 0.47 x decay, so 0.5
        // gives 0.715. Of the six cases, the last two start with a glow so high that the cap cuts
        // in.
        float decay, position, direction, glowBefore, endLoss;
        bool pickupEnd;
        float glowGain, glowCap;
    };
    const Case cases[] {
        { 0.0f, 0.99f, 1.0f, 0.0f, 0.48f, true, 0.55f, 1.35f },   { 1.0f, 0.99f, 1.0f, 0.0f, 0.95f, true, 0.55f, 1.35f },
        { 0.0f, 0.01f, -1.0f, 0.0f, 0.48f, false, 0.32f, 1.25f }, { 1.0f, 0.01f, -1.0f, 0.0f, 0.95f, false, 0.32f, 1.25f },
        { 0.5f, 0.99f, 1.0f, 1.3f, 0.715f, true, 0.55f, 1.35f },  { 0.5f, 0.01f, -1.0f, 1.2f, 0.715f, false, 0.32f, 1.25f },
    };
    constexpr float dt = 0.01f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.decay) + (c.pickupEnd ? " pickup" : " drive") + " glow " + juce::String (c.glowBefore));
        SpringReverb3DView owner;
        const Access v (owner);
        v.reverbEnabled() = false;  // no meter impulses
        v.reverbDecay() = c.decay;
        (c.pickupEnd ? v.pickupGlow() : v.driveGlow()) = c.glowBefore;
        // Position, direction, amplitude, phase. The packet is one step from its end and sure to
        // cross it: 0.01 s moves it by 0.0365.
        v.wavePackets()[0][0] = { c.position, c.direction, 1.0f, 0.0f };
        v.stepSpringWavePhysics (dt);

        const auto& p = v.wavePackets()[0][0];
        // The amplitude on reaching the end, after this step's decay but before the loss at the
        // end. It is also what feeds the glow.
        const float arriving = packetDecay (c.decay, dt);
        EXPECT_NEAR (p.amplitude, arriving * c.endLoss, 1.0e-5f);
        EXPECT_EQ (p.direction, -c.direction);
        const float travelled = 3.65f * dt;
        // The overshoot is folded back, not cut off: 0.99 + 0.0365 = 1.0265 becomes 0.9735, and
        // 0.01 - 0.0365 = -0.0265 becomes 0.0265.
        EXPECT_NEAR (p.position, c.pickupEnd ? 2.0f - (c.position + travelled) : travelled - c.position, 1.0e-5f);

        // The arriving energy is added and capped first, then the glow fades for this step, so a
        // capped glow ends a little below its cap. The pickup fades at 6 per second, the drive at
        // 7.
        const float glow = std::min (c.glowCap, c.glowBefore + c.glowGain * arriving) * std::exp ((c.pickupEnd ? -6.0f : -7.0f) * dt);
        EXPECT_NEAR (c.pickupEnd ? v.pickupGlow() : v.driveGlow(), glow, 1.0e-5f);
    }
}

TEST_F (SpringReverbViewTest, InjectionStartsAReflectedPacketOnlyAwayFromTheEnds)
{
    struct Case
    {
        float position;
        int packetsPerSpring;
    };
    // A strike in the middle sends one packet each way. Close to an end the second would bounce
    // back almost at once, so a single packet stands for both.
    for (const auto& c : { Case { 0.0f, 1 }, Case { 1.0f, 1 }, Case { 0.04f, 1 }, Case { 0.5f, 2 }, Case { 0.96f, 1 } })
    {
        SpringReverb3DView owner;
        const Access v (owner);
        v.injectWaveImpulse (1.0f, 1, c.position);
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ (busySlots (v, s), c.packetsPerSpring) << c.position;
        // The struck spring carries the full strength, the others a sympathetic 0.24.
        EXPECT_FLOAT_EQ (v.wavePackets()[1][0].amplitude, 1.0f);
        EXPECT_FLOAT_EQ (v.wavePackets()[0][0].amplitude, 0.24f);
        EXPECT_FLOAT_EQ (v.wavePackets()[2][0].phase, 2.3f);
    }

    // A single-spring pluck at 0.02 is clamped to 0.08 and so starts two packets.
    SpringReverb3DView owner;
    const Access v (owner);
    // A direct injection at 0.04 gave one packet, so the clamp to 0.08 has to come before the
    // choice between one and two.
    v.triggerBoingImpulse (1, 0.02f);
    EXPECT_EQ (busySlots (v, 1), 2);
    EXPECT_FLOAT_EQ (v.lastPluckPosition()[1], 0.08f);
    EXPECT_FLOAT_EQ (v.wavePackets()[1][0].position, 0.08f);
    EXPECT_FLOAT_EQ (v.wavePackets()[1][1].direction, -1.0f);
    // The second packet heads back to the drive end with 0.92 of the strike of 1.28, about 1.178.
    EXPECT_FLOAT_EQ (v.wavePackets()[1][1].amplitude, 0.92f * 1.28f);
}

TEST_F (SpringReverbViewTest, FullSpringReplacesItsQuietestPacketWithoutLoweringIt)
{
    // All eight slots are taken, and the quietest, 0.35, sits in the middle at index 4, so picking
    // the first or last slot would be noticed.
    const float amplitudes[8] { 0.9f, 0.8f, 0.7f, 0.6f, 0.35f, 0.5f, 0.45f, 0.4f };
    for (int k = 0; k < 8; ++k)
        in().wavePackets()[0][(size_t) k] = { 0.5f, -1.0f, amplitudes[k], 1.0f };

    in().injectWaveImpulse (0.3f, 0, 0.0f);
    // The weak impulse takes over the slot, with its position and direction, but the louder of the
    // two amplitudes stays. 0.3 therefore leaves 0.35.
    EXPECT_FLOAT_EQ (in().wavePackets()[0][4].amplitude, 0.35f);
    EXPECT_FLOAT_EQ (in().wavePackets()[0][4].position, 0.0f);
    EXPECT_FLOAT_EQ (in().wavePackets()[0][4].direction, 1.0f);

    in().injectWaveImpulse (1.0f, 0, 0.0f);
    // At 0.35 slot 4 is still the quietest, so the strong impulse lands there again and the other
    // seven are left as they were.
    EXPECT_FLOAT_EQ (in().wavePackets()[0][4].amplitude, 1.0f);
    for (int k : { 0, 1, 2, 3, 5, 6, 7 })
        EXPECT_FLOAT_EQ (in().wavePackets()[0][(size_t) k].amplitude, amplitudes[k]);
}

TEST_F (SpringReverbViewTest, PlucksKickTheSwayAndLeaveRing)
{
    struct Case
    {
        int spring;
        float lateralKick;
        int ringing;
    };
    // The outer springs push the pan to opposite sides and the middle one not at all: (spring - 1)
    // x 0.42. Index 7 is beyond the last spring and is treated as spring 2.
    for (const auto& c : { Case { 0, -0.42f, 0 }, Case { 1, 0.0f, 1 }, Case { 2, 0.42f, 2 }, Case { 7, 0.42f, 2 } })
    {
        SpringReverb3DView owner;
        const Access v (owner);
        v.triggerBoingImpulse (c.spring, 0.3f);
        EXPECT_FLOAT_EQ (v.panSwayLateralVelocity(), c.lateralKick) << c.spring;
        EXPECT_FLOAT_EQ (v.panSwayAxialVelocity(), 0.62f);
        for (int i = 0; i < 3; ++i)
        {
            // The struck spring rings at 1.18, the others answer faintly at 0.22, and all three
            // take the pluck point.
            EXPECT_FLOAT_EQ (v.springRing()[(size_t) i], i == c.ringing ? 1.18f : 0.22f);
            EXPECT_FLOAT_EQ (v.lastPluckPosition()[(size_t) i], 0.3f);
        }
    }

    // A spring already ringing louder keeps its ring and its pluck point.
    SpringReverb3DView owner;
    const Access v (owner);
    v.springRing()[0] = 0.5f;
    v.lastPluckPosition()[0] = 0.7f;
    v.triggerBoingImpulse (1, 0.3f);
    // The answer of 0.22 is weaker than the 0.5 already there, so ring and pluck point are both
    // kept. Taking the new point alone would make the ringing spring jump.
    EXPECT_FLOAT_EQ (v.springRing()[0], 0.5f);
    EXPECT_FLOAT_EQ (v.lastPluckPosition()[0], 0.7f);
}

TEST_F (SpringReverbViewTest, WholeTankPluckAtZeroUsesTheDefaultPosition)
{
    in().triggerBoingImpulse (-1, 0.0f);
    // Zero stands for no position given and becomes 0.35, spread by 0.07 to either side for the
    // outer springs. A plain clamp would have given 0.08 instead.
    EXPECT_FLOAT_EQ (in().lastPluckPosition()[0], 0.28f);
    EXPECT_FLOAT_EQ (in().lastPluckPosition()[1], 0.35f);
    EXPECT_FLOAT_EQ (in().lastPluckPosition()[2], 0.42f);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ (in().springRing()[(size_t) i], 0.78f);
        // All three points are well away from the ends, so each spring gets a packet in both
        // directions.
        EXPECT_EQ (busySlots (in(), i), 2);
        EXPECT_FLOAT_EQ (in().wavePackets()[(size_t) i][0].amplitude, 1.22f);
    }
    EXPECT_FLOAT_EQ (in().panSwayAxialVelocity(), 1.85f);
    EXPECT_FLOAT_EQ (in().panSwayLateralVelocity(), 0.78f);
}

TEST_F (SpringReverbViewTest, SwayStopsAtItsLimitsButKeepsItsVelocity)
{
    constexpr float dt = 0.01f;
    in().reverbEnabled() = false;
    // Both sways start just inside their limits and move outward at 10 per second. One step of
    // 0.01 s would carry them about 0.1 further, well past the stop.
    in().panSwayAxial() = 0.13f;
    in().panSwayAxialVelocity() = 10.0f;
    in().panSwayLateral() = -0.06f;
    in().panSwayLateralVelocity() = -10.0f;
    in().stepSpringWavePhysics (dt);
    EXPECT_FLOAT_EQ (in().panSwayAxial(), 0.135f);
    EXPECT_FLOAT_EQ (in().panSwayLateral(), -0.068f);
    // Spring force first, then damping: (10 - 0.0702) x exp (-0.0345), about 9.59. The stop holds
    // the position and does not zero the velocity.
    EXPECT_NEAR (in().panSwayAxialVelocity(), std::exp (-3.45f * dt) * (10.0f - 54.0f * 0.13f * dt), 1.0e-4f);
    EXPECT_NEAR (in().panSwayLateralVelocity(), std::exp (-3.85f * dt) * (-10.0f + 68.0f * 0.06f * dt), 1.0e-4f);
}

TEST_F (SpringReverbViewTest, WithTheReverbOffPacketsFadeAndNoneStart)
{
    in().wavePackets()[0][0] = { 0.3f, 1.0f, 0.5f, 0.0f };
    setMeterState (in(), 0.8f, false);
    // A rise from 0.3 to 0.8 would start packets if the reverb were on.
    in().previousMeter() = 0.3f;
    for (int i = 0; i < 30; ++i)
        in().stepSpringWavePhysics (kDt);
    EXPECT_EQ (busySlots (in(), 0), 1);
    EXPECT_EQ (busySlots (in(), 1), 0);
    EXPECT_LT (in().wavePackets()[0][0].amplitude, 0.5f);
    // The remembered meter is cleared while the reverb is off, so it holds no old level to compare
    // with when the reverb returns.
    EXPECT_EQ (in().previousMeter(), 0.0f);
    // The activity loses its meter term.
    EXPECT_NEAR (in().springActivity()[1], 0.0f, 1.0e-6f);
}

TEST_F (SpringReverbViewTest, SpringZeroPacketReachesThePickupAfterItsCrossingTime)
{
    // With the reverb off the meter starts no packets, so slot 0 holds the one injected below
    // throughout.
    in().reverbEnabled() = false;
    in().injectWaveImpulse (1.0f, 0, 0.0f);
    const float dt = 1.0f / 365.0f;  // 0.01 of the spring per step
    for (int i = 0; i < 99; ++i)
        in().stepSpringWavePhysics (dt);
    EXPECT_EQ (in().wavePackets()[0][0].direction, 1.0f);
    EXPECT_NEAR (in().wavePackets()[0][0].position, 0.99f, 1.0e-3f);
    const float glowBefore = in().pickupGlow();
    // Two steps, because a hundred rounded additions of 0.01 may end just short of 1 and the
    // bounce then comes one step later.
    in().stepSpringWavePhysics (dt);
    in().stepSpringWavePhysics (dt);
    EXPECT_EQ (in().wavePackets()[0][0].direction, -1.0f);
    // About 0.68 of the packet is left after the crossing, and 0.55 of that gives a glow near
    // 0.37, less a little fading.
    EXPECT_GT (in().pickupGlow(), glowBefore + 0.3f);
}

TEST_F (SpringReverbViewTest, StateIsClampedAndNonFiniteValuesCountAsZero)
{
    // Covers values that are not finite, finite ones so large that squaring them overflows a
    // float, and an ordinary negative one.
    const float bad[] { NAN, INFINITY, -INFINITY, 1.0e30f, -1.0e30f, -0.5f };
    for (int field = 0; field < 3; ++field)
        for (float value : bad)
        {
            SCOPED_TRACE (juce::String (field) + " " + juce::String (value));
            SpringReverb3DView owner;
            const Access v (owner);
            owner.setSize (1180, 381);
            auto s = stateWith (0.4f);
            (field == 0 ? s.reverbMix : field == 1 ? s.reverbDecay : s.outputMeter) = value;
            v.triggerBoingImpulse (1, value);
            // The same value also goes straight into the calls that bypass setState, so each entry
            // has to guard itself.
            v.triggerBoingImpulse (-1, value);
            v.injectWaveImpulse (value, 0, value);
            for (int i = 0; i < 40; ++i)
            {
                // Time moves on by one frame before each state, so the 40 updates have real
                // intervals to work with.
                advanceMs (1000.0 / 60.0);
                owner.setState (s);
            }
            // The step length itself may be bad. It comes last so that the checks below see the
            // state it leaves.
            v.stepSpringWavePhysics (value);

            // Comparisons with NaN are false, so these range checks reject NaN too. The fields
            // without a range need isfinite.
            EXPECT_TRUE (v.reverbMix() >= 0.0f && v.reverbMix() <= 1.0f);
            EXPECT_TRUE (v.reverbDecay() >= 0.0f && v.reverbDecay() <= 1.0f);
            EXPECT_TRUE (v.outputMeter() >= 0.0f && v.outputMeter() <= 2.0f);
            const float scalars[] { v.previousMeter(), v.meterImpulseTimer(), v.wobblePhase(), v.panSwayAxial(), v.panSwayAxialVelocity(),
                                    v.panSwayLateral(), v.panSwayLateralVelocity(), v.driveGlow(), v.pickupGlow(), v.pluckFlash(),
                                    v.tankActivity() };
            for (float x : scalars)
                EXPECT_TRUE (std::isfinite (x));
            EXPECT_TRUE (v.tankActivity() >= 0.0f && v.tankActivity() <= 1.65f);
            EXPECT_LE (std::abs (v.panSwayAxial()), 0.135f);
            EXPECT_LE (std::abs (v.panSwayLateral()), 0.068f);
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_TRUE (std::isfinite (v.springRing()[(size_t) i]));
                EXPECT_TRUE (v.springActivity()[(size_t) i] >= 0.0f && v.springActivity()[(size_t) i] <= 1.65f);
                EXPECT_TRUE (v.lastPluckPosition()[(size_t) i] >= 0.08f && v.lastPluckPosition()[(size_t) i] <= 0.92f);
                for (const auto& p : v.wavePackets()[(size_t) i])
                {
                    EXPECT_TRUE (std::isfinite (p.position) && std::isfinite (p.amplitude) && std::isfinite (p.phase));
                    EXPECT_TRUE (p.amplitude >= 0.0f && p.amplitude <= 1.45f);
                }
            }
            // The picture stays clean: the scene paints without a stray colour over the whole view.
            const auto image = qrvtest::render (owner);
            // With a tolerance of 0 this counts pixels of exactly the background colour, and none
            // may remain.
            EXPECT_EQ (qrvtest::countPixelsNear (image, image.getBounds(), qrvtest::kTestBackground, 0), 0);
        }
}

TEST_F (SpringReverbViewTest, TenHoursOfMeterDrivenStepsKeepPhasesWrappedAndSteppingAsAtTheStart)
{
    const float twoPi = juce::MathConstants<float>::twoPi;
    auto wobbleStep = [this] {
        const float before = in().wobblePhase();
        in().stepSpringWavePhysics (kDt);
        // Two full turns are added because a wrap makes the difference negative, and fmod would
        // keep that sign. The result is the true step whether or not the phase wrapped.
        return std::fmod (in().wobblePhase() - before + 2.0f * juce::MathConstants<float>::twoPi, juce::MathConstants<float>::twoPi);
    };

    setMeterState (in(), 0.3f);
    const float firstStep = wobbleStep();
    // 2,160,000 steps. A float phase left to grow that long would lose its fine digits, and its
    // step would drift from the first one.
    const long steps = 10L * 3600L * 60L;
    for (long i = 0; i < steps; ++i)
    {
        // The modulo keeps the sine's argument below 50, so the test's own input stays exact to
        // the end. The meter swings between 0.05 and 0.55.
        in().outputMeter() = 0.3f + 0.25f * std::sin ((float) (i % 997) * 0.05f);
        in().stepSpringWavePhysics (kDt);
    }
    EXPECT_NEAR (wobbleStep(), firstStep, 1.0e-4f);
    EXPECT_TRUE (in().wobblePhase() >= 0.0f && in().wobblePhase() < twoPi);
    for (const auto& spring : in().wavePackets())
        for (const auto& p : spring)
            EXPECT_TRUE (p.phase >= 0.0f && p.phase < twoPi) << p.phase;
    // Still in motion after ten hours: the impulses have not dried up.
    EXPECT_GT (busySlots (in(), 0), 0);
}

TEST_F (SpringReverbViewTest, PhysicsStepMakesNoHeapCallOrLock)
{
    in().triggerBoingImpulse (-1, 0.4f);
    setMeterState (in(), 0.6f);
    // Starts after the setup, so what that may allocate is not counted.
    qrvtest::RealtimeGuard guard;
    for (int i = 0; i < 120; ++i)
    {
        // Ten steps high and ten low give a fresh rise every 20 steps, so impulses from the meter
        // rise run as well as timed ones.
        in().outputMeter() = (i % 20) < 10 ? 0.6f : 0.1f;
        in().stepSpringWavePhysics (kDt);
        // At 0.4 each call starts two packets per spring, which soon fills the eight slots. The
        // replacing of the quietest packet is then under the guard as well.
        in().injectWaveImpulse (0.5f, i % 3, 0.4f);
    }
    EXPECT_EQ (guard.heapCalls(), 0);
    EXPECT_EQ (guard.locks(), 0);
}
