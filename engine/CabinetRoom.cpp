#include "engine/CabinetRoom.h"

#include <algorithm>
#include <cmath>

namespace qrv
{
// A chunk's early reflections are read after the whole chunk has been written into the early lines, and its
// late reads come before any of its late writes: the longest early path plus a chunk must fit in an early
// line, and the shortest late path (at the lowest rate) must be longer than a chunk.
static_assert (worstLineMargin (kEarlyLineLength, longestEarlyReflection()) > kCabinetChunk + 6);
static_assert (shortestLateRead() * 8000.0 > kCabinetChunk + 2);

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

    const double step = dsp::kTwoPi * kLateModulationHz / fs;
    modStepCos = (float) std::cos (step);
    modStepSin = (float) std::sin (step);
    modDepth = (float) (kLateModulationSeconds * fs);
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
    const float maxEarly = (float) (earlyLength - 6);
    for (size_t j = 0; j < kNumRoomLines; ++j)
    {
        earlyLeft[j] = CabinetLine::tapAt (std::clamp (seconds[j] * sr, 2.0f, maxEarly), earlyLength);
        earlyRight[j] = CabinetLine::tapAt (std::clamp ((seconds[j] + kEarlyRightLagSeconds[j] * geometry.width) * sr, 2.0f, maxEarly),
                                            earlyLength);
    }
    corner = place.cornerReflection;
    cornerTap = CabinetLine::tapAt (std::clamp ((seconds[0] + seconds[1] + kCornerExtraSeconds) * sr, 2.0f, maxEarly), earlyLength);

    b1 = place.earlyGains[0];
    b2 = place.earlyGains[1];
    b3 = place.earlyGains[2];
    k54 = mic.crossReflection;
    q = mic.farReflection;
    earlyLevel = room.earlyLevel;
    lateLevel = room.lateLevel;
    distanceGain = 0.62f + 0.68f * geometry.distance;
}

int CabinetRoom::advanceLevel (int n) noexcept
{
    // Within a block the target is fixed: either the level stays above 0 all along, or it dies away and
    // stays at 0, so the samples with the room on always come first.
    int active = 0;
    for (int i = 0; i < n; ++i)
    {
        roomLevel += (roomTarget - roomLevel) * levelRate;
        if (roomLevel < 0.00001f && roomTarget <= 0.000001f) roomLevel = 0.0f;
        levels[(size_t) i] = roomLevel;
        if (roomLevel > 0.0f) active = i + 1;
    }
    return active;
}

void CabinetRoom::render (const CabinetDrivers& drivers, const RotorFrames& frames, int n,
                          float* left, float* right, float* norm) noexcept
{
    const bool wasRunning = running;
    const int active = advanceLevel (n);
    running = roomLevel > 0.0f;
    for (int i = active; i < n; ++i)
    {
        left[i] = right[i] = 0.0f;
        norm[i] = 1.0f;
    }
    if (active == 0) return;

    // A room coming back from 0 must not replay the tail that stood frozen in its lines.
    if (! wasRunning && linesHoldSound) clearLines();
    linesHoldSound = true;

    readTaps (drivers, frames, active);
    runEarly (active);
    runLate (active, left, right, norm);
    earlyIndex = earlyAt (active);
    lateIndex = lateAt (active);
}

// Four taps turning with the rotors, each hearing the horn (beamed, brighter when facing) and the drum.
void CabinetRoom::readTaps (const CabinetDrivers& drivers, const RotorFrames& frames, int n) noexcept
{
    const CabinetLine& horn = drivers.line (hornLine);
    const CabinetLine& hornBright = drivers.line (hornBrightLine);
    const CabinetLine& drumDull = drivers.line (drumDullLine);
    const int first = drivers.index (0);
    const float bareHorn = diffuserFitted ? 0.0f : 1.0f;

    // The taps face the rotors at -cos, -sin, sin and cos of their angles.
    struct Facing
    {
        float sign;
        bool sine;
    };
    constexpr std::array<Facing, kNumRoomLines> facings { { { -1.0f, false }, { -1.0f, true }, { 1.0f, true }, { 1.0f, false } } };

    for (size_t j = 0; j < kNumRoomLines; ++j)
    {
        const Facing face = facings[j];
        const Chunk& hornAxis = face.sine ? frames.hornSin : frames.hornCos;
        const Chunk& drumAxis = face.sine ? frames.drumSin : frames.drumCos;
        for (int i = 0; i < n; ++i)
        {
            hornCosines[(size_t) i] = face.sign * hornAxis[(size_t) i];
            drumCosines[(size_t) i] = face.sign * drumAxis[(size_t) i];
        }

        geo.pathDelays (geo.hornDirect, hornCosines.data(), n, delays.data());
        horn.tapChunk (first, delays.data(), n, chunkTaps);
        horn.readChunk (chunkTaps, n, hornReads.data());
        hornBright.readChunk (chunkTaps, n, brightReads.data());
        geo.pathDelays (geo.drumDirect, drumCosines.data(), n, delays.data());
        drumDull.tapChunk (first, delays.data(), n, chunkTaps);
        drumDull.readChunk (chunkTaps, n, drumReads.data());

        Chunk& out = taps[j];
        for (int i = 0; i < n; ++i)
        {
            const size_t k = (size_t) i;
            const float ch = hornCosines[k], cd = drumCosines[k];
            const float t0 = hornReads[k], t1 = brightReads[k];
            // Without the diffuser the bare horn beams harder toward the tap it faces.
            const float facing = 0.5f * (ch + std::abs (ch));
            const float beaming = 1.0f + bareHorn * (0.62f * facing * facing - 0.18f);
            out[k] = (0.8f + 0.38f * ch) * (t1 + (t0 - t1) * (ch + 1.0f) * 0.5f) * beaming
                   + (0.78f + 0.3f * cd) * 0.68f * drumReads[k];
        }
    }
}

void CabinetRoom::runEarly (int n) noexcept
{
    // The walls pass a band: the room's low-pass minus its own 185 Hz part. The four lines side by side, so
    // that their filters run in parallel rather than one after the other.
    std::array<dsp::OnePole, kNumRoomLines> band = earlyBand, rumble = earlyRumble;
    for (int i = 0; i < n; ++i)
    {
        const int w = earlyAt (i);
        for (size_t j = 0; j < kNumRoomLines; ++j)
        {
            const float low = band[j].process (taps[j][(size_t) i]);
            early[j].write (w, low - rumble[j].process (low));
        }
    }
    earlyBand = band;
    earlyRumble = rumble;
    for (size_t j = 0; j < kNumRoomLines; ++j)
    {
        early[j].readRun (earlyIndex, earlyLeft[j], n, earlyL[j].data());
        early[j].readRun (earlyIndex, earlyRight[j], n, earlyR[j].data());
    }
    if (corner)
        early[0].readRun (earlyIndex, cornerTap, n, cornerReads.data());
    else
        cornerReads.fill (0.0f);
}

void CabinetRoom::runLate (int n, float* left, float* right, float* norm) noexcept
{
    // Slow delay modulation keeps the late network from ringing at fixed modes.
    for (int i = 0; i < n; ++i)
    {
        const float nextCos = modCos * modStepCos - modSin * modStepSin;
        modSin = modSin * modStepCos + modCos * modStepSin;
        modCos = nextCos;
        modulationSin[(size_t) i] = modSin * modDepth;
        modulationCos[(size_t) i] = modCos * modDepth;
    }
    // Renormalise the phasor against rounding drift.
    const float magnitude = std::sqrt (modCos * modCos + modSin * modSin);
    modCos /= magnitude;
    modSin /= magnitude;
    // Lines 1 to 4 swing by +sin, +cos, -sin, -cos.
    for (size_t j = 0; j < kNumRoomLines; ++j)
    {
        const Chunk& swing = (j % 2 == 0) ? modulationSin : modulationCos;
        const float sign = j < 2 ? 1.0f : -1.0f;
        for (int i = 0; i < n; ++i)
            delays[(size_t) i] = lateDelay[j] + sign * swing[(size_t) i];
        late[j].tapChunk (lateIndex, delays.data(), n, chunkTaps);
        late[j].readChunk (chunkTaps, n, lateReads[j].data());
    }

    // The feedback network proper, sample by sample.
    std::array<dsp::OnePole, kNumRoomLines> damping = lateDamping, rumble = lateRumble;
    const std::array<float, kNumRoomLines> gains = feedback;
    for (int i = 0; i < n; ++i)
    {
        const size_t k = (size_t) i;
        std::array<float, kNumRoomLines> o;
        for (size_t j = 0; j < kNumRoomLines; ++j)
        {
            const float low = damping[j].process (lateReads[j][k]);
            o[j] = (low - rumble[j].process (low)) * gains[j];
        }
        const float e1 = earlyL[0][k], e2 = earlyL[1][k], e3 = earlyR[2][k];
        const float e4 = earlyL[3][k] + earlyR[3][k];
        const float h = 0.5f * (o[0] + o[1] + o[2] + o[3]);
        const int w = lateAt (i);
        late[0].write (w, h - o[0] + 0.38f * b1 * e1);
        late[1].write (w, h - o[1] - 0.38f * b2 * e2);
        late[2].write (w, h - o[2] + 0.38f * b3 * e3);
        late[3].write (w, h - o[3] - 0.19f * 0.34f * q * e4);
        lateMid[k] = 0.52f * o[0] + 0.28f * (o[1] + o[2]) - 0.38f * q * o[3];
        lateSide[k] = 0.54f * (o[1] - o[2]);
    }
    lateDamping = damping;
    lateRumble = rumble;

    // Early and late sound into the stereo pair, narrowed to the microphones' width (no state: vectorises).
    const float width = geo.width;
    for (int i = 0; i < n; ++i)
    {
        const size_t k = (size_t) i;
        const float c = cornerReads[k];
        const float eL = b1 * earlyL[0][k] + b2 * earlyL[1][k] + k54 * b3 * earlyL[2][k] + 0.34f * q * earlyL[3][k] + 0.34f * 0.85f * c;
        const float eR = b1 * earlyR[0][k] + k54 * b2 * earlyR[1][k] + b3 * earlyR[2][k] + 0.34f * q * earlyR[3][k] + 0.34f * 0.55f * c;
        const float pairL = earlyLevel * eL + lateLevel * (lateMid[k] + lateSide[k]);
        const float pairR = earlyLevel * eR + lateLevel * (lateMid[k] - lateSide[k]);
        const float mid = 0.5f * (pairL + pairR);
        const float level = levels[k];
        const float rG = level * (0.55f + 0.45f * level) * distanceGain;
        left[i] = (mid + (pairL - mid) * width) * rG;
        right[i] = (mid + (pairR - mid) * width) * rG;
        norm[i] = 1.0f + 0.32f * rG * rG;
    }
    dsp::squareRoots (norm, n);
    for (int i = 0; i < n; ++i)
        norm[i] = 1.0f / norm[i];
}
} // namespace qrv
