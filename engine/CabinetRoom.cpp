#include "engine/CabinetRoom.h"

#include <algorithm>

namespace qrv
{
void CabinetRoom::prepare (double sampleRate)
{
    fs = sampleRate;
    earlyLength = std::max ((int) std::ceil (kEarlyLineLength.seconds * fs), kEarlyLineLength.minimum);
    lateLength = std::max ((int) std::ceil (kLateLineLength.seconds * fs), kLateLineLength.minimum);
    for (auto& l : early)
        l.allocate (earlyLength);
    for (auto& l : late)
        l.allocate (lateLength);

    levelRate = dsp::onePoleCoefficient (0.0045, fs);
    for (auto& lp : earlyRumble)
        lp.a = dsp::onePoleLowpassCoefficient (185.0, fs);
    for (auto& lp : lateRumble)
        lp.a = dsp::onePoleLowpassCoefficient (135.0, fs);

    const double step = dsp::kTwoPi * 0.41 / fs;
    modStepCos = (float) std::cos (step);
    modStepSin = (float) std::sin (step);
    modDepth = (float) (0.00026 * fs);
}

void CabinetRoom::clearLines() noexcept
{
    for (auto& l : early)
        l.clear();
    for (auto& l : late)
        l.clear();
    earlyIndex = lateIndex = 0;
    for (auto* bank : { &earlyBand, &earlyRumble, &lateDamping, &lateRumble })
        for (auto& lp : *bank)
            lp.reset();
    modCos = 1.0f;
    modSin = 0.0f;
    linesHoldSound = false;
}

void CabinetRoom::reset (float roomAmount) noexcept
{
    clearLines();
    roomLevel = roomTarget = std::clamp (roomAmount, 0.0f, 1.0f);
    running = roomLevel > 0.0f;
}

void CabinetRoom::setControls (const CabinetGeometry& geometry, int roomType, int placement, int micModel,
                               float roomAmount, bool diffuser) noexcept
{
    geo = geometry;
    diffuserFitted = diffuser;
    roomTarget = std::clamp (roomAmount, 0.0f, 1.0f);

    const RoomSpec& room = kRoomSpecs[(size_t) roomType];
    const PlacementSpec& place = kPlacementSpecs[(size_t) placement];
    const MicModelSpec& mic = kMicModelSpecs[(size_t) micModel];
    const float sr = (float) fs;

    for (size_t j = 0; j < kNumRoomLines; ++j)
    {
        earlyBand[j].a = dsp::onePoleLowpassCoefficient (room.earlyLowpassHz, fs);
        lateDamping[j].a = dsp::onePoleLowpassCoefficient (room.lateDampingHz, fs);
        lateDelay[j] = std::clamp (room.lateSize * kLateDelaySeconds[j] * sr, 8.0f, (float) (lateLength - 12));
        feedback[j] = std::exp (-6.907755f * (lateDelay[j] / sr) / room.rt60Seconds); // -60 dB after RT60
    }

    // Walls nearby bring reflections 1 to 3 closer (or push one away, in a corner); the right microphone
    // hears each a little later, more so the wider the pair.
    const std::array<float, kNumRoomLines> seconds { room.earlyDelaySeconds[0] * place.earlyDelayFactors[0],
                                                     room.earlyDelaySeconds[1] * place.earlyDelayFactors[1],
                                                     room.earlyDelaySeconds[2] * place.earlyDelayFactors[2],
                                                     room.earlyDelaySeconds[3] };
    const std::array<float, kNumRoomLines> rightLag { 0.00113f, 0.0018f, 0.0018f, 0.00147f };
    const float maxEarly = (float) (earlyLength - 6);
    for (size_t j = 0; j < kNumRoomLines; ++j)
    {
        earlyLeft[j] = CabinetLine::tapAt (std::clamp (seconds[j] * sr, 2.0f, maxEarly), earlyLength);
        earlyRight[j] = CabinetLine::tapAt (std::clamp ((seconds[j] + rightLag[j] * geometry.width) * sr, 2.0f, maxEarly),
                                            earlyLength);
    }
    corner = place.cornerReflection;
    cornerTap = CabinetLine::tapAt (std::clamp ((seconds[0] + seconds[1] + 0.0029f) * sr, 2.0f, maxEarly), earlyLength);

    b1 = place.earlyGains[0];
    b2 = place.earlyGains[1];
    b3 = place.earlyGains[2];
    k54 = mic.crossReflection;
    q = mic.farReflection;
    earlyLevel = room.earlyLevel;
    lateLevel = room.lateLevel;
    distanceGain = 0.62f + 0.68f * geometry.distance;

    // Renormalise the modulation phasor against rounding drift.
    const float m = std::sqrt (modCos * modCos + modSin * modSin);
    if (m > 0.0f)
    {
        modCos /= m;
        modSin /= m;
    }
}
} // namespace qrv
