/*
 * Takes one snapshot of the rotary cabinet, with speeds and phases made fit to draw, so that the
 * tick and the view records work from the same values.
 */
#include "ui3d/deck/DeckTelemetry.h"

#include <algorithm>

#include "processor/PluginProcessor.h"
#include "ui3d/core/AngleWrap3D.h"
#include "ui3d/core/FiniteValues.h"

namespace qrv::ui3d::DeckTelemetry
{
Rotors readRotors (NewProjectAudioProcessor& processor)
{
    Rotors r;
    r.enabled = processor.isRotaryEnabled();
    r.modelRc3 = processor.cabinet.modelRc3;
    if (r.enabled)
    {
        // The finite check must come first, since clamp lets a NaN through. A published 80 becomes
        // 50.
        const auto speed = [] (float published) { return std::clamp (finiteOrZero (published), 0.0f, kMaxRotorSpeedHz); };
        r.hornSpeedHz = speed (processor.cabinet.hornSpeedHz.load (std::memory_order_relaxed));
        r.drumSpeedHz = speed (processor.cabinet.drumSpeedHz.load (std::memory_order_relaxed));
    }

    // Read even while the cabinet is off, unlike the speeds.
    const double h = processor.cabinet.hornPhase.load (std::memory_order_relaxed);
    const double d = processor.cabinet.drumPhase.load (std::memory_order_relaxed);
    // One bad phase discards both, so horn and drum are taken up together or not at all.
    r.phasesValid = std::isfinite (h) && std::isfinite (d);
    if (r.phasesValid)
    {
        // Published in [0, 1); anything else is taken modulo one turn.
        r.hornPhase = fractionOfTurn (h);
        r.drumPhase = fractionOfTurn (d);
    }
    return r;
}
} // namespace qrv::ui3d::DeckTelemetry
