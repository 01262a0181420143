/*
 * Draws the wiring that ties the scene's assemblies together: the laced loom with its drops and
 * branches, the vibrato loom down to the scanner, and the routed cables around the cabinet. Signal
 * levels are worked out from the state and the smoothed meters, then handed to the cable helpers
 * or mixed into wire colours, so lit wiring follows held keys, output, vibrato, reverb and motor
 * switches. Many end points repeat coordinates of parts built elsewhere in the scene, so moving a
 * part means moving its cable ends too.
 */
#include "ui3d/views/console/ConsoleSceneGeometry.h"

namespace qrv::ui3d
{
using namespace ConsoleScene;

// The taps climb from 0 to 8 and come back, so one rotor turn sweeps the line up and down without
// a jump. Plates 3 and 13 both use tap 3, while taps 0 and 8 have one plate each.
const std::array<std::int32_t, 16> QvConsoleInterior3DView::kPelzicStatorTapIdx { 0, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1 };

namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;
} // namespace

void QvConsoleInterior3DView::buildLacedClothWiringHarnesses3D() const
{
    // Cloth wire colour code: brown, red, orange, yellow, green, blue, violet, grey, white.
    static const juce::uint32 kClothWirePalette[9] = { 0xFF7A4829, 0xFFB3362B, 0xFFCF6E28, 0xFFD6B038, 0xFF3B8248,
                                                       0xFF32629E, 0xFF6F458C, 0xFF8B9098, 0xFFDFD4BC };
    // The remainder lets callers pass any index from 0 up, such as k + 4 = 27, which wraps to
    // colour 0.
    auto wire = [] (int i) { return argb (kClothWirePalette[i % 9]); };
    auto line = [this] (Vec3 a, Vec3 b, juce::Colour colour, float width, float bias, int module) {
        pushLine3D (a, b, colour, width, true, bias, module);
    };

    // The loom carries the held keys: its level rises with the key count and the output.
    const float loom = state.activeKeyCount > 0
                           ? juce::jlimit (0.25f, 1.0f, 0.3f + 0.1f * (float) state.activeKeyCount + 0.5f * smoothedOutputMeter)
                           : 0.0f;

    for (int k = 0; k < 24; ++k)
    {
        // Both ends come from k, so neighbouring pieces meet: 24 pieces of 0.1775 run from -1.74
        // to 2.52.
        const float x0 = -1.74f + 0.1775f * (float) k;
        const float x1 = -1.74f + 0.1775f * (float) (k + 1);
        // Each piece lags the one before by 0.5 rad, so pulses run towards +x and nearly two waves
        // fit on the loom.
        const float pulse = 0.5f + 0.5f * std::sin (percussionPulsePhase - 0.5f * (float) k);
        // loom is either 0 or at least 0.25, so the test simply means that a key is held. Two keys
        // at a meter of 0.4 give 0.3 + 0.2 + 0.2 = 0.7. Cubing the pulse narrows the bright crest:
        // a half-height pulse of 0.5 counts as only 0.125.
        const float t = loom > 0.02f ? loom * pulse * pulse * pulse : 0.0f;
        line ({ x0, 1.035f, -0.24f }, { x1, 1.035f, -0.24f }, mix (argb (0xFF78593A), argb (0xFFFFCC66), 0.8f * t), 0.048f, -0.008f,
              generatorModule);
        line ({ x0, 1.057f, -0.222f }, { x1, 1.057f, -0.222f }, mix (wire (k), argb (0xFF5EF6FF), 0.65f * t), 0.02f, -0.009f, generatorModule);
        line ({ x0, 1.015f, -0.22f }, { x1, 1.015f, -0.22f }, wire (k + 4), 0.019f, -0.009f, generatorModule);
        // The twine ties carry noModule, so they count towards no assembly when a double-click is
        // resolved.
        line ({ x0, 0.983f, -0.2062f }, { x0, 1.087f, -0.2062f }, kTwine, 0.015f, -0.012f, noModule);
        line ({ x0 + 0.01f, 0.996f, -0.201f }, { x0 + 0.01f, 1.074f, -0.201f }, kTwineHighlight, 0.011f, -0.013f, noModule);
    }

    // One drop per compartment, lit by its loudest wheel.
    for (int u = 0; u < kNumCompartments; ++u)
    {
        const float x = compartmentCentreX (u);
        float m = 0.0f;
        for (int j = 0; j < 4; ++j)
        {
            // Compartment 2 reads entries 8..11. An entry of 0 is an empty terminal and has to be
            // skipped, because wheel numbers start at 1 and n - 1 is the index.
            const int n = kTessiverTerminals[(size_t) (4 * u + j)];
            if (n >= 1 && n <= kNumWheels)
                m = std::max (m, state.wheelActivity[(size_t) (n - 1)]);
        }
        // Activity up to 0.05 keeps the plain wire colour; full activity of 1 mixes in 0.85 of the
        // cyan.
        const auto drop = m > 0.05f ? mix (wire (u), argb (0xFF66F8FF), std::min (0.85f * m, 0.95f)) : wire (u);
        line ({ x, 0.81f, 0.25f }, { x, 1.0f, 0.04f }, drop, 0.013f, -0.007f, generatorModule);
        line ({ x, 1.0f, 0.04f }, { x, 1.035f, -0.24f }, drop, 0.013f, -0.007f, generatorModule);
        line ({ x + 0.03f, 0.81f, -0.36f }, { x + 0.02f, 1.035f, -0.24f }, wire (u + 3), 0.012f, -0.006f, generatorModule);
    }

    for (int i = 0; i < 8; ++i)
    {
        const float x = -1.62f + 0.4f * (float) i;
        pushBraidedCable3D ({ x, 1.035f, -0.24f }, { x, 1.13f, i < 2 ? -0.45f : -0.32f }, { x, 1.24f, -0.46f }, 4, 0.025f, argb (0xFF82603E),
                            argb (0xFFDFC69C), loom, argb (0xFFFFCF6E), generatorModule, true);
    }
    pushBraidedCable3D ({ 1.32f, 1.035f, -0.24f }, { 1.56f, 1.13f, -0.34f }, { 1.78f, 1.2f, -0.44f }, 7, 0.038f, argb (0xFF6E5034),
                        argb (0xFFD8BE92), loom, argb (0xFF62F6FF), generatorModule, true);

    // Vibrato loom: the line box's taps down to the scanner's stator ring.
    const float vibratoLevel = state.vibratoOn ? 0.45f + 0.55f * smoothedOutputMeter : 0.0f;
    // While the vibrato is on, the level starts at 0.45 even in silence; switched off it is 0. The
    // routed cable further down shares it.
    pushBraidedCable3D ({ -2.84f, 1.09f, -0.14f }, { -3.06f, 0.84f, 0.03f }, { -2.86f, 0.62f, 0.14f }, 10, 0.034f, argb (0xFF5C432B),
                        argb (0xFFC99E63), vibratoLevel, argb (0xFF58F6FF), vibratoModule, true);
    // Nine tap wires fan in to the upper end of the vibrato loom. Wire i has the colour of tap i,
    // which the stator ring below repeats.
    for (int i = 0; i < 9; ++i)
        line ({ -2.8f + 0.2f * (float) i, 1.1f, -0.14f }, { -2.84f, 1.09f, -0.14f }, wire (i), 0.012f, -0.008f, vibratoModule);
    pushRoutedCable3D ({ { -0.34f, -0.92f, 0.2f }, { -0.34f, -1.28f, 0.46f }, { -3.26f, -1.28f, 0.46f }, { -3.26f, 1.24f, 0.26f },
                         { -3.26f, 1.24f, -0.14f }, { -2.92f, 1.24f, -0.14f } },
                       0.019f, argb (0xFF6D7784), argb (0xFFBCC7D6), vibratoLevel, argb (0xFFFFC864), vibratoModule, false);
    // Each chord takes the colour of its plate's tap, so a wire can be followed from box to
    // scanner. Radius 0.375 is where the scanner's plate leads end; change both together.
    for (int k = 0; k < 16; ++k)
        line (aroundShaft (-2.83f, (float) k * kPi / 8.0f, 0.375f), aroundShaft (-2.83f, (float) (k + 1) * kPi / 8.0f, 0.375f),
              wire (kPelzicStatorTapIdx[(size_t) k]), 0.016f, -0.009f, vibratoModule);

    // Cable runs between the assemblies.
    const juce::Colour motorCable { 0xFF262422 };
    // The run and start cables leave the same point, and their different z (0.42 and 0.46) keeps
    // them apart along the shared floor run. Their glow follows the switches, not the motor's
    // speed.
    pushRoutedCable3D ({ { -1.48f, -1.24f, 0.36f }, { -1.48f, -1.38f, 0.42f }, { -0.86f, -1.38f, 0.42f }, { -0.86f, 0.02f, 0.42f },
                         { -2.14f, 0.02f, 0.42f }, { -2.14f, 0.2f, 0.42f }, { -2.14f, 0.26f, 0.08f } },
                       0.024f, motorCable, argb (0xFFD8B23C), state.motorRunEnabled ? 0.35f : 0.0f, argb (0xFFFFC252), noModule, true);
    pushRoutedCable3D ({ { -1.48f, -1.24f, 0.36f }, { -1.48f, -1.38f, 0.46f }, { 2.82f, -1.38f, 0.46f }, { 2.82f, 0.02f, 0.46f },
                         { 3.12f, 0.02f, 0.46f }, { 3.12f, 0.2f, 0.46f }, { 3.12f, 0.26f, 0.08f } },
                       0.024f, motorCable, argb (0xFFC43232), state.motorStartHeld ? 0.45f : 0.0f, argb (0xFFFF6848), noModule, true);
    // The output cable keeps a level of 0.35 when nothing sounds.
    pushRoutedCable3D ({ { -2.98f, 0.28f, 0.08f }, { -2.98f, 0.2f, 0.5f }, { -2.98f, 0.02f, 0.5f }, { -0.4f, 0.02f, 0.5f },
                         { -0.4f, -0.8f, 0.5f }, { -0.18f, -0.92f, 0.2f } },
                       0.025f, argb (0xFF7C8794), argb (0xFFCFD9E6), 0.35f + 0.65f * smoothedOutputMeter, argb (0xFF5EF7FF), noModule, true);
    // Percussion is added to the loom level, so its decay still shows after the last key is
    // released and loom has dropped to 0.
    pushRoutedCable3D ({ { 2.85f, 1.09f, -0.25f }, { 2.92f, 0.82f, 0.56f }, { 2.92f, -1.32f, 0.56f }, { 0.54f, -1.32f, 0.56f },
                         { 0.54f, -1.32f, 0.48f }, { 0.54f, -0.98f, 0.48f }, { 0.54f, -0.92f, 0.18f } },
                       0.024f, argb (0xFF6E7885), argb (0xFFC2CCD9), loom + 0.5f * smoothedPercussionLevel, argb (0xFFFFB84D), noModule, true);
    const float reverbLevel = state.reverbEnabled ? 0.3f + 0.7f * springExcitation : 0.0f;
    // The two reverb cables share one level: 0 when the reverb is off, otherwise 0.3 rising with
    // springExcitation. Their floor runs differ in y and z so that they do not coincide.
    pushRoutedCable3D ({ { 0.96f, -0.96f, 0.16f }, { 0.96f, -0.98f, 0.4f }, { 0.96f, -1.34f, 0.4f }, { 2.95f, -1.34f, 0.4f },
                         { 2.95f, -1.34f, 0.34f }, { 2.95f, -0.14f, 0.34f }, { 3.15f, -0.14f, 0.18f } },
                       0.021f, argb (0xFF4A2426), argb (0xFFE85252), reverbLevel, argb (0xFFFF7B6B), noModule, false);
    pushRoutedCable3D ({ { 3.15f, -1.1f, 0.18f }, { 2.88f, -1.1f, 0.36f }, { 2.88f, -1.3f, 0.36f }, { 0.84f, -1.3f, 0.36f },
                         { 0.84f, -1.3f, 0.44f }, { 0.84f, -0.99f, 0.44f }, { 0.84f, -0.98f, 0.22f } },
                       0.021f, argb (0xFF223247), argb (0xFF569EF0), reverbLevel, argb (0xFF63F5FF), noModule, false);

    // These two sockets sit exactly where the reverb cables end and begin, at y -0.14 and -1.1.
    // They belong to reverbModule, although the cables themselves have no module.
    pushDiskX3D (3.15f, -0.14f, 0.18f, 0.032f, 0.036f, 8, 0.0f, argb (0xFFE24848), argb (0xFFD8E2EE), argb (0xFFFF9090), false, -0.01f,
                 reverbModule);
    pushDiskX3D (3.15f, -1.1f, 0.18f, 0.032f, 0.036f, 8, 0.0f, argb (0xFF4492EB), argb (0xFFD8E2EE), argb (0xFF8EC4FF), false, -0.01f,
                 reverbModule);
    addTag3D (11, { -0.45f, 1.15f, -0.16f }, argb (0xFFFFE2A8));
}

} // namespace qrv::ui3d
