#pragma once

#include "engine/CabinetDrivers.h"
#include "engine/CabinetGeometry.h"
#include "engine/CabinetMicrophones.h"
#include "engine/CabinetPowerAmp.h"
#include "engine/CabinetRoom.h"
#include "engine/CabinetTables.h"
#include "engine/DspPrimitives.h"
#include "engine/RotorModel.h"

#include <array>
#include <atomic>

// A rotary loudspeaker cabinet (RC-1, or RC-2 amplifier, or RC-3 rotors): valve power amplifier, crossover
// into a rotating horn and a rotating drum, two microphones and a room, turning a mono sum into stereo.
// The organ processor owns it by value, pushes the controls before each block and calls processBlock on
// the audio thread; the editor and the 3D workbench read the published rotor speeds and angles.
//
// The plain controls and the setters belong to the audio thread: the processor's parameter push writes them
// before each block. The RC-3 rotors and the microphone model and distance are set by the message thread
// (tribute mode, state, 3D deck) and are atomics, read once per block. The published values are written only
// by processBlock, once per block, and read by other threads (a stale value lasts one tick).
namespace qrv
{
class RotaryCabinet
{
public:
    RotaryCabinet();

    void prepare (double sampleRate);
    void reset() noexcept;

    void setAmpDrive (float drive) noexcept;
    void setMicSpread (float amount) noexcept;
    void setMicDistance (float distance) noexcept;
    void setRoomAmount (float amount) noexcept;
    void setRoomType (int type) noexcept;
    void setCabinetPlacement (int placement) noexcept;

    // In place; right may be null (mono). Replaces the buffers with the crossfade of dry and cabinet sound.
    void processBlock (float* left, float* right, int numSamples) noexcept;

    bool enabled = false;
    int speedMode = 1;        // 0 STOP (brake), 1 SLOW, 2 FAST
    float ampDrive = 0.22f;
    float micSpread = 0.8f;
    std::atomic<float> micDistance { 0.25f };
    std::atomic<bool> modelRc3 { false };
    std::atomic<int> micModel { 0 };  // 0 "57+421", 1 "U67", 2 "R-121"
    bool diffuser = true;
    int pulley = 1;           // 0 "Slow (370 RPM)", 1 "Normal OEM (400 RPM)", 2 "Fast (430 RPM)"
    bool modelRc2 = false;
    int roomType = 1;         // 0 BOOTH, 1 STUDIO, 2 CLUB, 3 HALL
    int cabinetPlacement = 0; // 0 FREE, 1 WALL, 2 CORNER
    float roomAmount = 0.1f;

    // Published once per block; relaxed atomics, since the editor and the 3D workbench read each one whole.
    std::atomic<float> hornSpeedHz { kHornInitialPublishedHz }; // revolutions per second
    std::atomic<float> drumSpeedHz { kDrumInitialPublishedHz };
    std::atomic<float> hornPhase { (float) kHornInitialAngle }; // turns, 0 <= p < 1
    std::atomic<float> drumPhase { (float) kDrumInitialAngle };
    float enableMix = 0.0f; // crossfade of the cabinet against the dry signal; also a gain for the DI blend

private:
    using Chunk = std::array<float, kCabinetChunk>;

    void publish (bool running) noexcept;
    void renderChunk (float* left, float* right, int n) noexcept;

    double fs = 44100.0;
    bool engaged = false;
    float enableRate = 0.0f;

    // After a reset the microphones first read the cleared lines and then the step where the sound begins
    // in them; the wet sound stays muted until they read only sound written since, then rises smoothly.
    float wetGate (int sample) const noexcept;
    int settleSamples = 0, riseSamples = 1;
    int sinceReset = 0; // counts up to settleSamples + riseSamples

    RotorModel rotors;
    CabinetGeometry geometry;
    CabinetPowerAmp amp;
    CabinetDrivers drivers;
    CabinetMicrophones microphones;
    CabinetRoom room;

    // Microphone colour and the output high-pass, per channel.
    std::array<dsp::Svf, 2> colour, highPass;

    // The controls behind the per-block coefficients, as last applied: unchanged controls (the usual case,
    // and every short slice between MIDI events) skip the trigonometry and exponentials of the set-up.
    struct AppliedControls
    {
        int micModel = -1, placement = -1, roomType = -1;
        bool modelRc2 = false, diffuser = false;
        float drive = -1.0f, spread = -1.0f, distance = -1.0f, roomAmount = -1.0f;

        bool operator== (const AppliedControls& o) const noexcept
        {
            return micModel == o.micModel && placement == o.placement && roomType == o.roomType && modelRc2 == o.modelRc2
                && diffuser == o.diffuser && drive == o.drive && spread == o.spread && distance == o.distance
                && roomAmount == o.roomAmount;
        }
    };
    void applyControls (const AppliedControls& controls) noexcept;
    AppliedControls applied;

    // Controls of the current block.
    float spread = 0.8f, ampInputGain = 1.0f, enableTarget = 0.0f;
    float colourBand = 0.0f, colourHigh = 0.0f, saturation = 0.0f, outputGain = 1.0f;

    // The chunk in flight, one stage at a time.
    RotorFrames frames;
    Chunk mono {}, amplified {}, micLeft {}, micRight {}, roomLeft {}, roomRight {}, roomNorm {};
};
} // namespace qrv
