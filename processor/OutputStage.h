#pragma once

#include "engine/DspPrimitives.h"
#include "engine/RotaryCabinet.h"
#include "engine/SpringReverb.h"

#include <atomic>
#include <vector>

// The console's output stage after the TP-91 preamp: the spring reverb (in line, or fed from the dry
// preamp signal and returned after the cabinet in the stationary-aux mode), the half-moon routing
// between a stationary speaker path and the rotary cabinet, the tribute console's direct DI blend,
// the soft clipper and the motor gate. The processor holds it by value and runs it once per slice
// on the audio thread; prepare and releaseResources run on the message thread under the callback lock.
class OutputStage
{
public:
    // Raw parameter values read per slice for the routing; null stands for a missing parameter.
    struct ParameterSources
    {
        const std::atomic<float>* consoleOutputMode = nullptr;
        const std::atomic<float>* reverbStationaryAux = nullptr;
    };

    enum OutputMode : int
    {
        main = 0,     // stationary speaker only
        ensemble = 1, // stationary speaker and rotary cabinet
        echo = 2,     // rotary cabinet only
    };

    static constexpr int kDelayLineSamples = 8192;
    // Below this the lines count as unprepared and their paths are skipped.
    static constexpr int kMinDelayLineSamples = 2048;
    static constexpr float kSoftClipCeiling = 0.99f;

    // Message thread, at construction.
    void bindParameters (const ParameterSources& sources) noexcept { params = sources; }

    // Message thread, from prepareToPlay: allocates the lines, clears every state, sets both path
    // gains to the current mode's levels and the DI smoother to directDiBlend, so a restart does not fade.
    void prepare (double sampleRate, float directDiBlend);
    // Clears the filter states; the lines, gains and DI smoother stay as they are.
    void releaseResources() noexcept;

    // Audio thread, at block start and after each batch of MIDI events.
    void updateSmootherTargets (float directDiBlend) noexcept;

    // Audio thread, once per slice after the preamp has written ch0 (and ch1, which may be null).
    // gateOpen: the motor runs or START is held; otherwise the whole slice, reverb tail included, is silenced.
    void processSlice (float* ch0, float* ch1, int numSamples, qrv::SpringReverb& reverb, qrv::RotaryCabinet& cabinet,
                       float directDiBlend, bool gateOpen) noexcept;

    // The mode a raw "consoleOutputMode" value selects; a missing or non-finite value is ECHO.
    static OutputMode modeOf (const std::atomic<float>* raw) noexcept;
    // Half the input level up to an input of 1.8, then bends with unchanged slope into the 0.99 ceiling.
    static float softClip (float x) noexcept;

    // Audio thread only.
    std::vector<float> reverbSendBuffer;  // the slice's preamp output, the send of the stationary-aux reverb
    std::vector<float> diDelayLine;       // all-passed preamp output for the DI blend
    int diWriteIndex = 0;
    std::vector<float> stationaryDelayLeft, stationaryDelayRight; // the signal entering the cabinet
    int stationaryWriteIndex = 0;
    float stationaryGain = 0.0f;
    float rotaryGain = 1.0f;
    qrv::dsp::LinearSmoother directDiSmoother; // follows the tribute console's DI blend

private:
    // The stationary speaker's response and microphone position, one per channel.
    struct StationaryFilter
    {
        qrv::dsp::Svf allPass;   // 680 Hz phase turn of the speaker's crossover
        qrv::dsp::OnePole body;  // 135 Hz cabinet body lift
        qrv::dsp::Svf presence;  // 4900 Hz roll-off of the cone and microphone

        void reset() noexcept;
        float process (float x) noexcept;
    };

    void setModeGainsAtOnce() noexcept;
    float micDelaySamples (const qrv::RotaryCabinet& cabinet) const noexcept;
    void writeDiLine (const float* ch0, int numSamples) noexcept;
    void runStationaryPath (float* ch0, float* ch1, int numSamples, float delay, float stationaryTarget,
                            float rotaryTarget) noexcept;
    void blendDi (float* ch0, float* ch1, int numSamples, float delay, float cabinetMix) noexcept;

    ParameterSources params;
    double sampleRate = 44100.0;
    float gainStep = 1.0f; // 1 - e of the 12 ms path-gain smoother, per sample
    bool cabinetResting = false; // MAIN left the cabinet unprocessed in the last slice
    qrv::dsp::Svf diAllPass;
    StationaryFilter stationaryLeft, stationaryRight;
};
