// The reverb view's spring-wave simulation: travelling packets on three springs, pan sway,
// transducer glows and pluck ring. Purely visual; the audio tank is plucked through the view's slot.
#include "ui3d/views/reverb/SpringReverb3DView.h"

#include "ui3d/core/FiniteValues.h"
#include "ui3d/core/FrameClock3D.h"
#include "ui3d/core/FramePacer3D.h"

#include <algorithm>
#include <cmath>

namespace qrv::ui3d
{
namespace
{
struct SpringWaveConstants
{
    float travelSpeed;       // spring lengths per second, inverse to the labelled delay
    float phaseRate;         // rad/s
    float primaryPhase;      // start phase of a packet heading for the pickup
    float reflectedPhase;    // start phase of the packet heading back to the drive end
};

// Springs 0, 1, 2 carry the 31, 37 and 43 ms delays: speed × delay ≈ 113 for each.
constexpr SpringWaveConstants kSpringWaveTable[SpringReverb3DView::kSpringCount] {
    { 3.65f, 24.0f, 0.0f, 1.57f },
    { 3.06f, 30.0f, 1.15f, 2.72f },
    { 2.63f, 36.0f, 2.3f, 3.87f },
};

constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
constexpr float kFreeAmplitude = 0.002f;

// One damped sway oscillator; only its position is limited, so a kick against the stop keeps its speed.
void stepSway (float& position, float& velocity, float stiffness, float damping, float limit, float dt)
{
    velocity = std::exp (-damping * dt) * (velocity - stiffness * position * dt);
    position = juce::jlimit (-limit, limit, position + velocity * dt);
}

int weakestSlot (const std::array<SpringReverb3DView::WavePacket, SpringReverb3DView::kPacketsPerSpring>& packets)
{
    int weakest = 0;
    for (int k = 1; k < SpringReverb3DView::kPacketsPerSpring; ++k)
        if (packets[(size_t) k].amplitude < packets[(size_t) weakest].amplitude)
            weakest = k;
    return weakest;
}

// The simulation steps at most this long at once: the sway springs and the packets' reflections
// keep their shape, and a stalled message thread does not make the tank jump.
constexpr double kMaxWaveStepSeconds = 0.05;
} // namespace

bool SpringReverb3DView::stepSpringWavePhysicsFor (double elapsedMs)
{
    // Paced frames come further apart: their time is stepped in equal parts of at most the step limit.
    const double seconds = juce::jlimit (0.002, FramePacer3D::longestStepSeconds (kMaxWaveStepSeconds), elapsedMs / 1000.0);
    const int steps = std::max (1, (int) std::ceil (seconds / kMaxWaveStepSeconds));
    bool moving = false;
    for (int i = 0; i < steps; ++i)
        moving = stepSpringWavePhysics ((float) (seconds / steps));
    return moving;
}

void SpringReverb3DView::setState (const State& s)
{
    // A non-finite value would slip past every clamp and into the packets: it counts as 0.
    const float mix = juce::jlimit (0.0f, 1.0f, finiteOrZero (s.reverbMix));
    const float decay = juce::jlimit (0.0f, 1.0f, finiteOrZero (s.reverbDecay));
    const float meter = juce::jlimit (0.0f, 2.0f, finiteOrZero (s.outputMeter));

    reverbEnabled = s.reverbEnabled;
    reverbMix = mix;
    reverbDecay = decay;
    outputMeter = meter;
    reverbStationaryAux = s.reverbStationaryAux;

    const double now = FrameClock3D::nowMs();
    stepSpringWavePhysicsFor (now - lastFrameMs);
    lastFrameMs = now;

    updateCachedTelemetryStrings (false);
    repaintIfMoved();
}

std::uint64_t SpringReverb3DView::pictureKey() const
{
    // The controls and the camera exactly: their bars and the scene move with any change. The glows
    // and the meter as held levels. The packets, the ring, the sway and the wobble exactly while the
    // tank moves; once it rests what still drifts stays under a pixel.
    PictureKey3D key;
    key.add (reverbEnabled).add (reverbStationaryAux).add (reverbMix).add (reverbDecay).add (benchLayout).add (shellMode);
    key.add (camera.yaw).add (camera.pitch).add (camera.zoom).add (tagsEnabled).add (pluckPillLit());
    key.add (shownMeter).add (shownDriveGlow).add (shownPickupGlow).add (shownTankActivity).add (shownSpringActivity);
    if (lastStepMoving)
    {
        key.add (wobblePhase).add (panSwayAxial).add (panSwayLateral).add (springRing).add (lastPluckPosition);
        for (const auto& packets : wavePackets)
            for (const auto& p : packets)
                key.add (p.position).add (p.direction).add (p.amplitude).add (p.phase);
    }
    return key.value();
}

void SpringReverb3DView::repaintIfMoved()
{
    if (pictureGate.moved (pictureKey()))
        repaint();
}

void SpringReverb3DView::timerCallback()
{
    // Frames paced down: this step waits for a later callback, which steps the longer time.
    if (! FramePacer3D::mayRequestFrame())
        return;
    const double now = FrameClock3D::nowMs();
    if (now - lastFrameMs < 13.5)
    {
        // A deck tick already stepped this frame. With the deck ticking at 60 Hz every callback lands
        // here, so the rest test has to be made on that tick's result or the timer never stops.
        if (! lastStepMoving)
            stopTimer();
        return;
    }

    const bool moving = stepSpringWavePhysicsFor (now - lastFrameMs);
    lastFrameMs = now;
    repaintIfMoved();
    if (! moving)
        stopTimer();
}

bool SpringReverb3DView::stepSpringWavePhysics (float dt)
{
    dt = std::max (0.0f, finiteOrZero (dt));

    if (reverbEnabled)
    {
        const float jump = outputMeter - previousMeter;
        previousMeter = outputMeter;
        if (jump > 0.022f)
        {
            injectWaveImpulse (juce::jlimit (0.18f, 1.15f, 3.4f * jump), -1, 0.0f);
            panSwayAxialVelocity += 0.35f * jump;
        }
        else if (outputMeter > 0.015f)
        {
            meterImpulseTimer += dt;
            if (meterImpulseTimer >= 0.085f)
            {
                meterImpulseTimer = 0.0f;
                injectWaveImpulse (juce::jlimit (0.08f, 0.55f, 1.15f * outputMeter), -1, 0.0f);
            }
        }
        else
        {
            meterImpulseTimer = 0.0f;
        }
    }
    else
    {
        previousMeter = 0.0f;
        meterImpulseTimer = 0.0f;
    }

    const float decayTime = 1.1f + 4.9f * reverbDecay;
    const float packetDecay = std::exp (-3.65f / decayTime * dt);
    const float ringDecay = std::exp (-4.2f / std::max (1.0f, 0.55f * decayTime) * dt);
    const float endLoss = 0.48f + 0.47f * reverbDecay;
    const float meterTerm = reverbEnabled ? outputMeter : 0.0f;

    for (int s = 0; s < kSpringCount; ++s)
    {
        const auto& spring = kSpringWaveTable[s];
        float sum = 0.0f;
        for (auto& packet : wavePackets[(size_t) s])
        {
            if (packet.amplitude <= kFreeAmplitude)
            {
                packet.amplitude = 0.0f;
                continue;
            }
            packet.position += packet.direction * spring.travelSpeed * dt;
            // Kept in one turn so that hours of playing cost the helices no precision.
            packet.phase = std::fmod (packet.phase + spring.phaseRate * dt, kTwoPi);
            packet.amplitude *= packetDecay;

            if (packet.position >= 1.0f)
            {
                packet.position = 2.0f - packet.position;
                packet.direction = -1.0f;
                pickupGlow = std::min (1.35f, pickupGlow + 0.55f * packet.amplitude);
                packet.amplitude *= endLoss;
            }
            else if (packet.position <= 0.0f)
            {
                packet.position = -packet.position;
                packet.direction = 1.0f;
                driveGlow = std::min (1.25f, driveGlow + 0.32f * packet.amplitude);
                packet.amplitude *= endLoss;
            }
            sum += packet.amplitude;
        }

        auto& ring = springRing[(size_t) s];
        ring *= ringDecay;
        if (ring < 0.002f)
            ring = 0.0f;
        springActivity[(size_t) s] = juce::jlimit (0.0f, 1.65f, 0.65f * ring + sum + 0.65f * meterTerm);
    }

    // Long runs would lose the phase's precision without the wrap.
    wobblePhase = std::fmod (wobblePhase + 23.5f * dt, kTwoPi);
    if (! (wobblePhase >= 0.0f && wobblePhase < kTwoPi))
        wobblePhase = 0.0f;

    stepSway (panSwayAxial, panSwayAxialVelocity, 54.0f, 3.45f, 0.135f, dt);
    stepSway (panSwayLateral, panSwayLateralVelocity, 68.0f, 3.85f, 0.068f, dt);

    driveGlow *= std::exp (-7.0f * dt);
    pickupGlow *= std::exp (-6.0f * dt);
    pluckFlash *= std::exp (-4.8f * dt);

    tankActivity = juce::jlimit (0.0f, 1.65f, (springActivity[0] + springActivity[1] + springActivity[2]) / 3.0f);

    shownMeter.follow (reverbEnabled ? outputMeter : 0.0f);  // drawn only while the reverb is on
    shownDriveGlow.follow (driveGlow);
    shownPickupGlow.follow (pickupGlow);
    shownTankActivity.follow (tankActivity);
    for (int s = 0; s < kSpringCount; ++s)
        shownSpringActivity[(size_t) s].follow (springActivity[(size_t) s]);

    const float largestRing = std::max ({ springRing[0], springRing[1], springRing[2] });
    // The transducer glows fade on their own and do not keep the view moving.
    lastStepMoving = tankActivity > 0.003f || largestRing > 0.003f || pluckFlash > 0.02f || std::abs (panSwayAxial) > 0.0006f
                     || std::abs (panSwayLateral) > 0.0006f;
    return lastStepMoving;
}

void SpringReverb3DView::injectWaveImpulse (float strength, int spring, float position)
{
    const float d = juce::jlimit (0.05f, 1.45f, finiteOrZero (strength));
    const float p = juce::jlimit (0.0f, 1.0f, finiteOrZero (position));

    driveGlow = std::max (driveGlow, d * (1.0f - 0.55f * p));
    pickupGlow = std::max (pickupGlow, d * (0.35f + 0.55f * p));

    const bool reflected = p > 0.04f && p < 0.96f;

    for (int s = 0; s < kSpringCount; ++s)
    {
        // The other springs of the tank pick up a sympathetic share.
        const bool struck = spring < 0 ? true : spring == s;
        const float a = struck ? d : 0.24f * d;
        auto& packets = wavePackets[(size_t) s];

        auto& primary = packets[(size_t) weakestSlot (packets)];
        primary = { p, 1.0f, std::max (a, primary.amplitude), kSpringWaveTable[s].primaryPhase };

        if (reflected)
        {
            auto& back = packets[(size_t) weakestSlot (packets)];
            back = { p, -1.0f, std::max (0.92f * a, back.amplitude), kSpringWaveTable[s].reflectedPhase };
        }
    }
}

void SpringReverb3DView::triggerBoingImpulse (int spring, float position)
{
    position = finiteOrZero (position);

    if (spring >= 0)
    {
        const int s = std::min (spring, kSpringCount - 1);
        const float p = juce::jlimit (0.08f, 0.92f, position);
        injectWaveImpulse (1.28f, s, p);
        panSwayAxialVelocity += 0.62f;
        panSwayLateralVelocity += (float) (s - 1) * 0.42f;
        for (int i = 0; i < kSpringCount; ++i)
        {
            const float candidate = i == s ? 1.18f : 0.22f;
            if (candidate > springRing[(size_t) i])
            {
                springRing[(size_t) i] = candidate;
                lastPluckPosition[(size_t) i] = p;
            }
        }
    }
    else
    {
        const float p = position > 0.02f ? juce::jlimit (0.08f, 0.92f, position) : 0.35f;
        injectWaveImpulse (1.22f, -1, p);
        panSwayAxialVelocity += 1.85f;
        panSwayLateralVelocity += 0.78f;
        for (int i = 0; i < kSpringCount; ++i)
        {
            springRing[(size_t) i] = std::max (springRing[(size_t) i], 0.78f);
            lastPluckPosition[(size_t) i] = juce::jlimit (0.12f, 0.88f, p + 0.07f * (float) (i - 1));
        }
    }

    if (! isTimerRunning())
        startTimerHz (60);
    repaint();
}
} // namespace qrv::ui3d
