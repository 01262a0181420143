#pragma once

#include "engine/DspPrimitives.h"
#include "engine/LadderSolver.h"
#include "engine/ScannerTables.h"

#include <array>
#include <atomic>

namespace qrv
{
// The scanner vibrato and chorus: an 18-section LC delay line (the line box) whose taps are swept by a
// motor-driven capacitive scanner; chorus modes add part of the undelayed signal.
// Owned by the organ processor, which runs processBlock on the vibrato bus once per slice on the audio thread.
class ScannerVibrato
{
public:
    ScannerVibrato();

    void prepare (double sampleRate);
    void reset();
    void updateFilterCoefficients();
    void stepLadderSubSample (double input, bool chorus, double mix, std::array<float, kLineTaps>& taps);
    void processBlock (float* io, float* out, int numSamples);

    // Written on the audio thread at the end of every block, read by the editor and the 3D workbench; always below 1.
    // Relaxed: the reader needs only a whole value.
    std::atomic<float> scannerPhase { 0.0f };

    // Controls, read once per block on the audio thread. chorusMix and capacitorEra are also written by
    // message-thread setters; a single aligned float or int, so a stale value only delays a change by a block.
    bool enabled = true;
    int mode = 5;                 // 0 V1, 1 V2, 2 V3, 3 C1, 4 C2, 5 C3
    float chorusMix = 0.5f;
    int capacitorEra = 2;
    float motorSpeedRatio = 1.0f; // generator shaft speed relative to synchronous

private:
    friend struct ScannerVibratoTestProbe;

    // Pick-up level of each line tap at the scanner.
    static constexpr std::array<float, kLineTaps> tapGains {
        68.0f / 95.0f, 75.0f / 103.0f, 50.0f / 63.0f, 60.0f / 71.0f, 10.0f / 11.0f, 12.0f / 13.0f, 15.0f / 16.0f,
        1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f
    };

    void setColourFilter (double rate) noexcept;
    void clearLine() noexcept;
    void flushLine() noexcept;
    void setChorusNetwork (double mix) noexcept;
    void solveLine (double input, bool chorus) noexcept;
    float tapOutput (int tap) const noexcept;

    double sampleRate = 44100.0;
    double position = 0.0;   // scanner rotor angle in turns
    double increment = 0.0;  // turns per sample at synchronous speed; 0 until prepare
    int eraInForce = -1;

    // Era data, rebuilt by updateFilterCoefficients.
    std::array<float, kVibratoModes> modeGains {};
    std::array<float, 4> eqGains {};
    double chorusBaseOhms = 13500.0;
    bool inputCoupling = false;

    // Companion model of the line: trapezoidal conductances and the factorised node matrix.
    double inductorConductance = 0.0;
    std::array<double, kLineNodes> twiceCapacitorConductance {};
    LadderSolver<kLineNodes> nodeSolver;
    std::array<double, kLineNodes> unitResponse {};
    double inputAdmittance = 0.0;
    double couplingCapConductance = 0.0;
    double couplingAdmittance = 0.0;

    double inverseCouplingSum = 0.0;      // 1 / (coupling admittance + line admittance)
    double couplingSeriesAdmittance = 0.0; // coupling network and line in series

    // Chorus network for the mix in force; NaN forces a rebuild.
    double chorusMixInForce = 0.0;
    double chorusScale = 0.0;              // dry factor over (mix conductance + driven admittance)
    double chorusOutputGain = 1.0;

    // Integration histories.
    std::array<double, kLineNodes> inductorHistory {};
    std::array<double, kLineNodes> capacitorHistory {};
    double couplingHistory = 0.0;
    double previousInput = 0.0;

    // Results of the latest sub-step.
    std::array<double, kLineNodes> nodeVoltage {};
    double lineInput = 0.0;
    double dryPart = 0.0;
    double outputGain = 1.0;

    // Output colour: low shelves and a presence lift built from four one-poles.
    dsp::OnePole colour330, colour560, colour1550, colour3200;

    // Line tap of each scanner position for the stator table in force; rebuilt only when the mode changes it.
    std::array<float, kScannerPositions> positionTap {};
    const std::array<int, kStatorPoles>* positionTapTable = nullptr;

    float fadeGain = 1.0f;
    float fadeCoefficient = 0.005f; // until prepare sets the 4 ms time constant
    bool lineStateCleared = false;
};
} // namespace qrv
