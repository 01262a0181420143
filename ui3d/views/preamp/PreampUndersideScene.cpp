/*
 * Emits the wiring and parts under the deck as boxes, cylinders and lines at fixed places, all at
 * negative y. Three things vary: the tube-age mode picks colours and capacitor shapes, the
 * percussion flash lights the transformers, and tagDetail adds tags. The flash is read from the
 * same members and PreampTables functions as in buildTube, and the method assigns no member
 * itself. Parts meet through repeated coordinates rather than shared names, so moving one means
 * moving the wire ends that touch it.
 */
#include "ui3d/views/preamp/TubePreamp3DView.h"

#include <array>
#include <cmath>

#include "ui3d/views/preamp/PreampTables.h"

// Everything below the chassis deck, seen after the roll to the underside: socket pins, matching
// and percussion transformers (which pass the keyer's flash from one to the next), the power
// entry, the turret board with its capacitors and carbon resistors.
namespace qrv::ui3d
{
namespace
{
using C = juce::Colour;
constexpr std::array<float, 3> kPercTxX { 0.88f, 1.24f, 1.6f };
// Paired by index with kPercTxX, so both lists must change together.
constexpr std::array<std::int16_t, 3> kPercTxTag { 27, 28, 29 };
// Each entry is x, y, z. The first two stand on the +z side of the board and take the amber colour
// by index, so the order matters.
constexpr std::array<std::array<float, 3>, 5> kDiscCaps {{ { -0.42f, -0.125f, 0.11f }, { -0.28f, -0.125f, 0.13f }, { 0.04f, -0.115f, -0.14f },
                                                           { 0.22f, -0.115f, -0.15f }, { 0.38f, -0.115f, -0.14f } }};
// The first three resistors lie on the +z side of the board and the other four on the -z side. The
// loop decides this by index, so a new front resistor must go among the first and move the limit
// there.
constexpr std::array<float, 7> kResX { -1.04f, -0.82f, -0.58f, 0.16f, 0.52f, 0.84f, 1.08f };
constexpr std::array<float, 5> kCapX { -0.94f, -0.68f, -0.16f, 0.72f, 1.02f };
// Read with the same index as kCapX.
constexpr std::array<float, 5> kCapZ { 0.22f, 0.22f, 0.02f, 0.16f, 0.16f };
} // namespace

void TubePreamp3DView::buildUndersideCavity()
{
    const auto mode = state.preampTubeAgeMode;
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;

    // Walks the table that buildTube draws from, so each socket stays under its tube.
    for (const auto& t : PreampTables::kTubes)
    {
        pushVCyl ({ t.x, -0.046f, t.z }, 1.05f * t.radius, 0.032f, 8, C (0xFF362214), C (0xFF26170D), C (0x50000000), 0.16f, true, 0.0f);
        pushVCyl ({ t.x, -0.058f, t.z }, 0.014f, 0.014f, 6, C (0xFFCFA854), C (0xFFE6C472), kNone, 0.55f, true, 0.0f);
        const int pins = t.twinTriode ? 9 : 7;
        for (int k = 0; k < pins; ++k)
        {
            // The pins share the full circle evenly: 40 degrees apart for nine, about 51 for
            // seven.
            const auto theta = (float) k * twoPi / (float) pins;
            const auto px = t.x + 0.8f * t.radius * std::cos (theta), pz = t.z + 0.8f * t.radius * std::sin (theta);
            pushLine ({ px, -0.046f, pz }, { px, -0.066f, pz }, C (0xFFD2B884), 0.0045f, true, 0.0f);
        }
    }

    for (auto x : { -0.62f, -0.28f })
    {
        pushBox ({ x, -0.105f, -0.27f }, { 0.105f, 0.075f, 0.075f }, C (0xFF525862), C (0x601C2024), 0.42f, 0.0f);
        // The second box is narrower and lower than the first but 0.02 deeper on each side, so it
        // shows only where it sticks out in front and behind.
        pushBox ({ x, -0.105f, -0.27f }, { 0.075f, 0.062f, 0.095f }, C (0xFF8C6238), C (0x50281608), 0.25f, 0.0f);
        pushLine ({ x, -0.155f, -0.19f }, { x, -0.065f, 0.0f }, C (0xFFCFA648), 0.007f, true, 0.0f);
    }
    if (tagDetail)
        pushTag ({ -0.45f, -0.22f, -0.27f }, 26, C (0xFFD8DCE4), 0.0f);

    // pictureKey adds percFlash and its age under the same test, so a glow drawn under another one
    // could stand still on screen.
    const bool flashing = percussionFlashes();
    const auto I = PreampTables::percussionFlashIntensity (percFlash, state.percVolume, state.percussionSoft);
    const auto cool = PreampTables::percussionFlashCool (percFlashAge, state.percussionFast);
    const auto hotToCold = C (0xFFFFB24A).interpolatedWith (C (0xFF52B4FF), cool);
    for (size_t n = 0; n < kPercTxX.size(); ++n)
    {
        const auto X = kPercTxX[n];
        pushBox ({ X, -0.11f, -0.26f }, { 0.115f, 0.082f, 0.078f }, C (0xFF40454C), C (0x661A1D22), 0.38f, 0.0f);
        pushBox ({ X, -0.11f, -0.26f }, { 0.082f, 0.068f, 0.102f }, C (0xFF784C28), C (0x55241208), 0.28f, 0.0f);
        if (flashing)
        {
            // The flash peaks at T4 first and reaches T6 0.147 s later.
            const auto ripple = std::max (1.0f - std::abs (7.5f * percFlashAge - 0.55f * (float) n) * 0.35f, 0.0f);
            // The ripple moves only the upper 35 percent of the intensity. At the instant of the
            // strike the first transformer has ripple 1 and K = I, while the third has 1 - 1.1 *
            // 0.35 = 0.615 and K of about 0.87 * I.
            const auto K = (0.65f + 0.35f * ripple) * I;
            pushGlow ({ X, -0.11f, -0.26f }, 0.15f + 0.08f * K, hotToCold.withAlpha (juce::jlimit (0.0f, 1.0f, 0.72f * K)),
                      C (0xFF3A7CFF).interpolatedWith (C (0xFFFF9A30), 1.0f - cool).withAlpha (juce::jlimit (0.0f, 1.0f, 0.3f * K)), 1.0f, -0.04f);
            // The last transformer has no neighbour to pass the flash to; the test also keeps n +
            // 1 inside the array.
            if (n < 2)
                pushLine ({ X + 0.11f, -0.13f, -0.22f }, { kPercTxX[n + 1] - 0.11f, -0.13f, -0.22f },
                          hotToCold.withAlpha (juce::jlimit (0.0f, 1.0f, 0.85f * K)), 0.011f, true, -0.002f);
        }
        pushTag ({ X, -0.23f, -0.26f }, kPercTxTag[n], C (0xFFBFE4FF), 0.0f);
    }

    pushHCylX (-1.885f, -1.61f, -0.128f, 0.28f, 0.026f, 10, C (0xFF231D1A), C (0xFF322924), 0.38f, 0.0f);
    pushBox ({ -1.595f, -0.128f, 0.28f }, { 0.014f, 0.01f, 0.01f }, C (0xFFCFD7E0), kNone, 0.6f, 0.0f);
    pushBox ({ -1.42f, -0.115f, -0.459f }, { 0.175f, 0.034f, 0.006f }, C (0xFF6D3318), C (0xFF2E1307), 0.22f, 0.0f);
    for (auto x : { -1.535f, -1.459f, -1.383f, -1.307f })
        pushBox ({ x, -0.115f, -0.448f }, { 0.012f, 0.016f, 0.005f }, C (0xFFD6DDE5), kNone, 0.6f, 0.0f);
    for (int k = 0; k < 5; ++k)
    {
        // Neighbouring segments ask for the same point, so the five pieces join without gaps. The
        // wire zigzags in y from z = -0.42 to z = 0.26.
        const auto point = [] (int i) { return V3 { -1.49f - 0.04f * (float) i, i % 2 == 0 ? -0.128f : -0.112f, -0.42f + 0.136f * (float) i }; };
        pushLine (point (k), point (k + 1), C (0xFF3682CF), 0.009f, true, 0.0f);
    }
    // Three wires end here; naming the point keeps them joined when it moves.
    const V3 junction { -1.28f, -0.034f, 0.05f };
    pushLine ({ -1.595f, -0.128f, 0.28f }, junction, C (0xFF26282C), 0.009f, true, 0.0f);
    pushLine ({ -1.36f, -0.115f, -0.44f }, junction, C (0xFFBF8248), 0.009f, true, 0.0f);
    pushLine (junction, { -0.88f, -0.052f, 0.22f }, C (0xFFD6322C), 0.011f, true, 0.0f);
    pushBox ({ -1.34f, -0.04f, 0.24f }, { 0.058f, 0.006f, 0.058f }, C (0xFF723618), C (0xFF2E1408), 0.2f, 0.0f);

    // The two boards leave a gap from x = -0.16 to -0.08.
    pushBox ({ -0.66f, -0.088f, 0.01f }, { 0.5f, 0.036f, 0.01f }, C (0xFF723618), C (0x70241006), 0.22f, 0.0f);
    pushBox ({ 0.57f, -0.088f, 0.01f }, { 0.65f, 0.036f, 0.01f }, C (0xFF723618), C (0x70241006), 0.22f, 0.0f);
    // With a step of 0.15 the turrets run from -1.1 to 1.15 and miss the gap between the boards:
    // the seventh stands at -0.2 and the eighth at -0.05.
    for (int k = 0; k < 16; ++k)
        pushVCyl ({ -1.1f + 0.15f * (float) k, -0.14f, 0.01f }, 0.01f, 0.016f, 6, C (0xFFD6DDE6), C (0xFFEDF3FA), kNone, 0.65f, true, 0.0f);
    pushLine ({ -1.52f, -0.105f, 0.36f }, { 1.62f, -0.105f, 0.36f }, C (0xFFC8322A), 0.011f, true, 0.0f);
    pushLine ({ -1.52f, -0.12f, 0.33f }, { 1.62f, -0.12f, 0.33f }, C (0xFFD8B43C), 0.0095f, true, 0.0f);
    // Links each tube to the next, so there is one wire fewer than tubes. Testing i + 1 instead of
    // size() - 1 avoids an unsigned wrap on an empty table.
    for (size_t i = 0; i + 1 < PreampTables::kTubes.size(); ++i)
    {
        const auto& a = PreampTables::kTubes[i];
        const auto& b = PreampTables::kTubes[i + 1];
        pushLine ({ a.x, -0.059f, a.z }, { b.x, -0.059f, b.z }, C (0xFF2B7A44), 0.0075f, true, 0.0f);
    }

    pushHCylX (-0.98f, -0.54f, -0.112f, -0.12f, 0.04f, 12, C (0xFFEBE8DF), C (0xFFADB5BE), 0.36f, 0.0f);
    // Its radius is 0.005 larger than the body's, so it shows as a raised collar around the
    // middle.
    pushHCylX (-0.79f, -0.73f, -0.112f, -0.12f, 0.045f, 12, C (0xFFC6CFD8), C (0xFFDDE5EE), 0.58f, 0.0f);
    pushLine ({ -0.98f, -0.112f, -0.12f }, { -1.04f, -0.12f, 0.01f }, C (0xFFE0B83A), 0.007f, true, 0.0f);
    pushLine ({ -0.54f, -0.112f, -0.12f }, { -0.48f, -0.12f, 0.01f }, C (0xFF3682CF), 0.007f, true, 0.0f);
    const C brown (mode == 2 ? 0xFF663314 : 0xFF8C481C), brownCap (0xFF42200C);
    pushHCylX (-0.02f, 0.48f, -0.126f, 0.135f, 0.032f, 10, brown, brownCap, 0.34f, 0.0f);
    pushHCylX (-0.02f, 0.48f, -0.116f, 0.21f, 0.028f, 10, brown, brownCap, 0.34f, 0.0f);
    // Spans z from 0.1 to 0.244, just enough to enclose both long cylinders above.
    pushBox ({ 0.24f, -0.122f, 0.172f }, { 0.038f, 0.04f, 0.072f }, C (0xFFD0D8E0), C (0xFF58606A), 0.6f, 0.0f);
    pushHCylX (0.08f, 0.42f, -0.118f, 0.32f, 0.024f, 10, brown.brighter (0.06f), brownCap, 0.32f, 0.0f);
    for (size_t j = 0; j < kDiscCaps.size(); ++j)
    {
        const V3 p { kDiscCaps[j][0], kDiscCaps[j][1], kDiscCaps[j][2] };
        pushBox (p, { 0.025f, 0.024f, 0.007f }, C (j < 2 ? 0xFFD68E28 : 0xFFC25822), C (0xFF52220C), 0.36f, 0.0f);
        // Both leads end at y = -0.088, z = 0.01, the centre line of the turret boards.
        for (auto side : { -1.0f, 1.0f })
            pushLine ({ p.x + side * 0.012f, p.y + 0.018f, p.z }, { p.x + side * 0.012f, -0.088f, 0.01f }, C (0xFFC8D0D8), 0.0045f, true, 0.0f);
    }
    // The far ends lie at y = -0.105, z = 0.36, on the red rail drawn earlier.
    for (auto x : { 1.28f, 1.48f })
    {
        pushLine ({ x, -0.138f, 0.13f }, { x - 0.08f, -0.105f, 0.36f }, C (0xFF4E2615), 0.036f, true, 0.0f);
        pushBox ({ x, -0.138f, 0.13f }, { 0.017f, 0.017f, 0.006f }, C (0xFFE2D9C6), C (0xFF4E2615), 0.25f, 0.0f);
    }
    const C bands[3] = { C (0xFFD83428), C (0xFF9038C4), C (0xFFE49C24) };
    for (size_t k = 0; k < kResX.size(); ++k)
    {
        const auto x = kResX[k];
        const bool front = k < 3;
        // Mirrors the leads and the body across the board's plane.
        const auto sign = front ? 1.0f : -1.0f;
        pushLine ({ x, -0.108f, sign * 0.015f }, { x, -0.108f, sign * 0.205f }, C (0xFFB8BEC6), 0.0045f, true, 0.0f);
        // In mode 2 the first four bodies darken: the three front ones and the first rear one.
        const C body (mode == 2 && k <= 3 ? 0xFF2D1E15 : 0xFF5C3A24);
        pushBox ({ x, -0.108f, sign * 0.11f }, { 0.015f, 0.015f, 0.048f }, body, C (0x40000000), 0.15f, 0.0f);
        // Both sides list the bands by rising z, so they are not mirrored like the body: the red
        // band is nearest the board in front but farthest from it at the rear.
        const float bandZ[3] = { front ? 0.088f : -0.132f, front ? 0.11f : -0.11f, front ? 0.132f : -0.088f };
        for (int b = 0; b < 3; ++b)
            pushBox ({ x, -0.108f, bandZ[b] }, { 0.018f, 0.018f, 0.005f }, bands[b], kNone, 0.2f, 0.0f);
    }

    for (size_t j = 0; j < kCapX.size(); ++j)
    {
        const auto cx = kCapX[j], cz = kCapZ[j];
        pushLine ({ cx - 0.1f, -0.103f, cz - 0.03f }, { cx + 0.1f, -0.103f, cz - 0.03f }, C (0xFFC2CAD2), 0.005f, true, 0.0f);
        // The age mode changes the shape as well as the colour: a box with two leads, a tube with
        // one dark band, or a tube with collars at both ends. The last branch takes whatever is
        // neither 0 nor 1, so it relies on setState's limits.
        if (mode == 0)
        {
            pushBox ({ cx, -0.118f, cz }, { 0.064f, 0.03f, 0.022f }, C (0xFFD94E1F), C (0x555A1806), 0.58f, 0.0f);
            for (auto side : { -1.0f, 1.0f })
                pushLine ({ cx + side * 0.044f, -0.103f, cz }, { cx + side * 0.044f, -0.092f, 0.01f }, C (0xFFD0D8E0), 0.005f, true, 0.0f);
        }
        else if (mode == 1)
        {
            pushHCylX (cx - 0.072f, cx + 0.072f, -0.118f, cz, 0.025f, 10, C (0xFFC89B54), C (0xFF523A1E), 0.24f, 0.0f);
            pushHCylX (cx + 0.038f, cx + 0.052f, -0.118f, cz, 0.028f, 10, C (0xFF1E1C1A), C (0xFF1E1C1A), 0.15f, 0.0f);
        }
        else
        {
            pushHCylX (cx - 0.072f, cx + 0.072f, -0.118f, cz, 0.025f, 10, C (0xFF7A582E), C (0xFF3D2912), 0.16f, 0.0f);
            // The collars overlap the body's ends by 0.004, so no seam opens between them.
            pushHCylX (cx - 0.084f, cx - 0.068f, -0.118f, cz, 0.0285f, 8, C (0xFF5A3C18), C (0xFF4A3012), 0.32f, 0.0f);
            pushHCylX (cx + 0.068f, cx + 0.084f, -0.118f, cz, 0.0285f, 8, C (0xFF5A3C18), C (0xFF4A3012), 0.32f, 0.0f);
        }
    }

    const C tubular (mode == 1 ? 0xFFB8944A : mode == 2 ? 0xFF6E5432 : 0xFF2464B8);
    pushHCylX (-1.28f, -1.1f, -0.115f, -0.22f, 0.028f, 10, tubular, C (0xFFDFB654), 0.42f, 0.0f);
    pushHCylX (0.48f, 0.66f, -0.115f, -0.22f, 0.026f, 10, tubular, C (0xFFDFB654), 0.42f, 0.0f);

    if (tagDetail)
    {
        pushTag ({ 0.24f, -0.21f, 0.18f }, 31, C (0xFFFFCFA0), 0.0f);
        pushTag ({ -0.82f, -0.19f, 0.1f }, 32, C (0xFFE8D2B0), 0.0f);
        pushTag ({ 0.45f, -0.19f, 0.01f }, 30, C (0xFFE0C8A4), 0.0f);
    }
}
} // namespace qrv::ui3d
