#pragma once

#include "engine/DspPrimitives.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qrv
{
// A three-spring reverb tank: each spring is a delay line whose round trip runs through dispersive all-passes
// (the chirp), a damping filter and a DC blocker, and the springs are coupled by a fixed orthogonal matrix.
// Mechanical plucks excite one spring or the whole tank. The organ processor owns it, pushes `enabled`, mix and
// decay on the audio thread and calls processBlock / processSendReturn there after the preamp; the message
// thread only queues plucks and writes `stationaryAux`.
class SpringReverb
{
public:
    static constexpr int kNumSprings = 3;
    static constexpr int kNumChirpStages = 4;
    static constexpr int kNumWireModes = 3;
    static constexpr int kNumPluckSlots = 4;

    SpringReverb();

    // Sizes every buffer; message thread, with the audio thread stopped. Rates of 8000 Hz or below count as 44100.
    void prepare (double sampleRate);
    void reset() noexcept;
    void clearInternalState() noexcept;

    // Message thread; the only producer of pluckQueue.
    void triggerMechanicalPluck (int spring, float position, float strength) noexcept;

    void setMix (float newMix) noexcept;
    void setDecay (float newDecay) noexcept;

    // Audio thread. Adds the tank's return to left (and right when not null) in place.
    void processBlock (float* left, float* right, int numSamples) noexcept;
    void processSendReturn (const float* send, float* left, float* right, int numSamples) noexcept;

    // Written by the parameter push on the audio thread, read once per block.
    bool enabled = true;
    // Routing flag for the processor; written on both threads, never read here.
    std::atomic<bool> stationaryAux { false };

    // One queued pluck. Every field is atomic and `sequence` holds the index of the event the slot carries
    // (its bitwise complement while the producer rewrites it), so the consumer can tell a slot that was
    // overwritten under it from a whole one.
    struct PluckSlot
    {
        std::atomic<std::uint32_t> sequence { 0 };
        std::atomic<int> spring { -1 };
        std::atomic<float> position { 0.5f };
        std::atomic<float> strength { 0.9f };
    };
    std::array<PluckSlot, kNumPluckSlots> pluckQueue;
    // Producer and consumer counters; slot = counter & 3, equal counters = empty. The write count is
    // published with release after its slot is filled and read with acquire.
    std::atomic<std::uint32_t> pluckWriteCount { 0 };
    std::atomic<std::uint32_t> pluckReadCount { 0 };

private:
    friend struct SpringReverbProbe; // lets the tests inspect the decaying states

    // Dispersive Schroeder all-pass: one chirp stage of a spring, or an input diffuser.
    struct AllPassStage
    {
        std::vector<float> buffer;
        int size = 0;
        int index = 0;
        int length = 0;
        float coefficient = 0.0f;

        void prepare (int newLength, float newCoefficient);
        void clear() noexcept;
        // Defined here so the fourteen calls a sample inline into the tank loop.
        float process (float x) noexcept
        {
            int readIndex = index - length;
            if (readIndex < 0) readIndex += size;
            const float r = buffer[(std::size_t) readIndex];
            const float v = dsp::flushTiny (x - coefficient * r);
            buffer[(std::size_t) index] = v;
            if (++index == size) index = 0;
            return coefficient * v + r;
        }
    };

    struct SpringLine
    {
        std::vector<float> buffer;
        int size = 0;
        int writeIndex = 0;
        float roundTrip = 0.0f;   // samples from the write head to the feedback tap
        float pickup = 0.0f;      // samples from the write head to the pickup
        float loopLength = 0.0f;  // roundTrip plus the chirp stages' lengths
        float dampState = 0.0f;
        float dcPreviousInput = 0.0f;
        float dcOutput = 0.0f;
        std::array<AllPassStage, kNumChirpStages> chirp;
    };

    // Damped rotating phasor: a wire mode of a spring or a body resonance of the tank.
    struct ModeResonator
    {
        float re = 0.0f, im = 0.0f;
        float coefRe = 0.0f, coefIm = 0.0f;

        void tune (double hz, double tauSeconds, double sampleRate) noexcept;
        void rotate() noexcept;
        float energy() const noexcept { return re * re + im * im; }
    };

    struct Exciter
    {
        bool active = false;
        int onsetCounter = 0;
        int releaseCounter = 0;
        float pulseAmplitude = 0.0f; // above 0 while a pulse waits to be placed in the delay line
        float position = 0.5f;
        float attackGain = 0.0f;
        float env1 = 0.0f, env2 = 0.0f;
        float c1 = 0.95f, c2 = 0.98f;
        float releaseGain = 0.0f;
        float releaseEnv1 = 0.0f, releaseEnv2 = 0.0f;
        std::array<ModeResonator, kNumWireModes> wireModes;
    };

    struct BodyResonators
    {
        bool active = false;
        int counter = 0;
        float secondKick = 0.0f;
        ModeResonator a, b;
    };

    struct PluckEvent
    {
        int spring = -1;
        float position = 0.5f;
        float strength = 0.9f;
    };

    void updateDecayCoefficients (float decayNow) noexcept;
    bool pluckPending() const noexcept;
    void dropPendingPlucks() noexcept;
    void takePendingPlucks() noexcept;
    bool readPluckSlot (std::uint32_t eventIndex, PluckEvent& event) const noexcept;
    void applyPluck (const PluckEvent& event, int holdLength) noexcept;
    void armExciter (int spring, float amplitude, int onset, float position) noexcept;
    void armBody (float strength) noexcept;
    void placePulse (int spring) noexcept;
    float runExciter (int spring) noexcept;
    float runBody() noexcept;

    float mix = 0.18f;
    float decay = 0.5f;

    // Set in prepare.
    double fs = 44100.0;
    float smooth15ms = 0.0f, smooth1p2ms = 0.0f;
    float inputDcPole = 0.0f, springDcPole = 0.0f;
    float inputLowPass = 0.0f, outputLowPass = 0.0f, outputBassLowPass = 0.0f;
    double modulationIncrement = 0.0;
    float modulationDepth = 1.0f;
    float forceScale = 0.0f;
    int quietHoldSamples = 1;
    std::array<int, kNumSprings> pickupTap {};

    // Follow decay; recomputed at a block start only when decay changed.
    float cachedDecay = -1.0f;
    float decaySeconds = 3.55f;
    float dampAmount = 0.0f;
    float dampCoefficient = 0.0f;
    std::array<float, kNumSprings> loopGain {};
    float inputGain = 0.0f;

    std::array<SpringLine, kNumSprings> springs;
    AllPassStage diffuserA, diffuserB;
    std::vector<float> preDelay;
    int preDelaySize = 0, preDelayLength = 0, preDelayIndex = 0;

    std::array<Exciter, kNumSprings> exciters;
    BodyResonators body;

    float inputDcPreviousInput = 0.0f, inputDcOutput = 0.0f;
    float inputLowPass1 = 0.0f, inputLowPass2 = 0.0f;
    std::array<float, 2> outputLowPass1 {}, outputLowPass2 {}, outputBass {};
    double modulationPhase = 0.0;
    float inputFade = 0.0f;
    float wetGain = 0.0f;
    int holdCounter = 0;
    float pluckLevel = 0.0f;
    int quietSamples = 0; // consecutive samples that met the idle condition
    bool running = false;
};
} // namespace qrv
