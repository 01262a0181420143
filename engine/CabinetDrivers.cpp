#include "engine/CabinetDrivers.h"

#include <algorithm>

namespace qrv
{
namespace
{
constexpr double kSqrt2 = 1.4142135623730951;

// The cabinet's filters are specified by their damping k rather than by Q.
void setupSvf (dsp::Svf& svf, double hz, double k, double sampleRate) noexcept
{
    svf.setup (dsp::svfSafeFrequency (hz, sampleRate), 1.0 / k, sampleRate);
}
} // namespace

void CabinetDrivers::prepare (double sampleRate)
{
    fs = sampleRate;
    lineLength = std::max ((int) std::ceil (kRotorLineLength.seconds * fs), kRotorLineLength.minimum);
    for (auto& l : lines)
        l.allocate (lineLength);

    setupSvf (crossoverA, 680.0, kSqrt2, fs);
    setupSvf (crossoverB, 680.0, kSqrt2, fs);
    setupSvf (crossoverC, 680.0, kSqrt2, fs);
    setupSvf (hornResonance, 1850.0, 0.85, fs);
    setupSvf (drumResonance, 125.0, 0.95, fs);
    hornBright.a = dsp::onePoleLowpassCoefficient (3200.0, fs);
    hornDull.a = dsp::onePoleLowpassCoefficient (2200.0, fs);
    drumDull.a = dsp::onePoleLowpassCoefficient (2200.0, fs);
    placementRate = dsp::onePoleCoefficient (0.0045, fs);
    cornerModel = -1;
}

void CabinetDrivers::reset (int placement) noexcept
{
    for (auto& l : lines)
        l.clear();
    writeIndex = 0;
    for (auto* svf : { &crossoverA, &crossoverB, &crossoverC, &hornResonance, &hornCorner, &drumResonance })
        svf->reset();
    for (auto* lp : { &hornBright, &hornDull, &drumDull, &boundary })
        lp->reset();
    placementGain = kPlacementSpecs[(size_t) std::clamp (placement, 0, kNumPlacements - 1)].boundaryBassGain;
}

void CabinetDrivers::setControls (float driveCurve, int micModel, int placement) noexcept
{
    hornDrive = 0.95f * driveCurve + 0.12f;
    hornNorm = 1.0f / std::tanh (hornDrive);
    drumDrive = 0.85f * driveCurve + 0.12f;
    drumNorm = 1.0f / std::tanh (drumDrive);

    const MicModelSpec& mic = kMicModelSpecs[(size_t) micModel];
    resonanceBoost = mic.hornResonanceBoost;
    if (micModel != cornerModel)
    {
        setupSvf (hornCorner, mic.hornCornerHz, 1.22, fs);
        cornerModel = micModel;
    }

    const PlacementSpec& place = kPlacementSpecs[(size_t) placement];
    placementTarget = place.boundaryBassGain;
    boundary.a = dsp::onePoleLowpassCoefficient (place.boundaryLowpassHz, fs);
}
} // namespace qrv
