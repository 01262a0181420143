#include "ui3d/views/rotary/RotaryCabinet3DView.h"
#include "ui3d/views/rotary/RotarySceneMath.h"

#include <array>
#include <cmath>

// The parts on the middle shelf: the crossover can with its capacitor and leads, and the woofer
// that fires down into the drum, its cone moving with the signal and an amber glow showing the level.
namespace qrv::ui3d
{
namespace
{
using C = juce::Colour;
using namespace rotarymath;
constexpr float kWooferX = -0.34f, kWooferZ = 0.04f;  // the drum's axis

// The horn lead leaves the can, runs forward and up inside the front wall and ends below the
// upper deck board.
constexpr std::array<Vec3, 7> kHornLead { { { 0.58f, -0.44f, 0.34f }, { 0.22f, -0.36f, 0.62f }, { -0.02f, -0.08f, 0.84f }, { 0.05f, 0.28f, 0.86f },
                                            { -0.04f, 0.64f, 0.84f }, { -0.1f, 0.98f, 0.62f }, { -0.26f, 1.16f, 0.1f } } };
} // namespace

void RotaryCabinet3DView::buildCrossover1138603D()
{
    addBox3D (0.56f, 0.92f, -0.51f, -0.48f, 0.12f, 0.52f, C (0xFF4E4A44), C (0x66000000), true, true, 0.0f, 0.26f);
    addBox3D (0.59f, 0.89f, -0.48f, -0.29f, 0.16f, 0.48f, C (0xFFA48352), C (0x7724190B), true, true, 0.0f, 0.2f);
    addVerticalCylinder3D (0.68f, 0.26f, -0.29f, -0.23f, 0.068f, 0.068f, 10, C (0xFFB8682C), C (0xFFD68844), C (0x55220E00), true, false, 0.0f, 0.0f,
                           0.34f);
    pushLine3D ({ 0.59f, -0.43f, 0.28f }, { 0.16f, -0.34f, 0.02f }, C (0xFF262220), 0.013f, -0.002f);
    pushLine3D ({ 0.59f, -0.45f, 0.34f }, { 0.16f, -0.36f, 0.06f }, C (0xFF6E4427), 0.012f, -0.002f);
    for (size_t i = 0; i + 1 < kHornLead.size(); ++i)
        pushLine3D (kHornLead[i], kHornLead[i + 1], C (0xFF1C1917), 0.014f, -0.002f);
}

void RotaryCabinet3DView::buildCenterWooferC15L3D()
{
    // The cone's excursion grows with the level and wobbles at the beat of the horn against twice the
    // drum; the angle difference is reduced in double before its sine is taken.
    const auto e = state.rotaryEnabled
                       ? juce::jlimit (-0.04f, 0.04f, (0.65f + 0.35f * std::sin (reducedAngle (state.hornAngle - 2.0 * state.drumAngle))) * 0.065f * state.outputMeter)
                       : 0.0f;
    addVerticalCylinder3D (kWooferX, kWooferZ, -0.51f, -0.462f, 0.62f, 0.59f, 20, C (0xFF191A1D), C (0xFF27292E), C (0x77000000), true, false, 0.0f, 0.0f,
                           0.32f);
    for (int k = 0; k < 8; ++k)
    {
        const auto theta = 0.2f + (float) k * juce::MathConstants<float>::pi / 4.0f;
        pushGlow3D ({ kWooferX + 0.575f * std::sin (theta), -0.456f, kWooferZ + 0.575f * std::cos (theta) }, 0.016f, C (0xFFD0D8E0), -0.008f);
    }
    // Wide at the shelf, narrowing up to the voice coil: the woofer fires down through the shelf.
    addVerticalCylinder3D (kWooferX, kWooferZ, -0.5f - 0.5f * e, -0.16f - e, 0.54f, 0.17f, 18, C (0xFF46433F), C (0xFF35322F), C (0x44000000), false,
                           false, 0.0f, 0.0f, 0.1f);
    for (int k = 0; k < 4; ++k)
    {
        const auto phi = 0.72f + (float) k * juce::MathConstants<float>::halfPi;
        const Vec3 u { std::sin (phi), 0.0f, std::cos (phi) }, t { -std::cos (phi), 0.0f, std::sin (phi) };
        const auto at = [&] (float radial, float half, float y) {
            return Vec3 { kWooferX + radial * u.x + half * t.x, y, kWooferZ + radial * u.z + half * t.z };
        };
        const Vec3 arm[4] = { at (0.585f, 0.068f, -0.465f), at (0.585f, -0.068f, -0.465f), at (0.205f, -0.052f, -0.095f), at (0.205f, 0.052f, -0.095f) };
        auto normal = cross (arm[1] - arm[0], arm[3] - arm[0]);
        if (normal.y < 0.0f)
            normal = normal * -1.0f;  // the arms rise inward: lit from above
        pushShadedPoly3D (arm, 4, C (0xFF17181B), normal, 0.34f, C (0x88353840), -0.006f);
    }
    addVerticalCylinder3D (kWooferX, kWooferZ, -0.13f, -0.085f, 0.22f, 0.21f, 14, C (0xFF1C1E22), C (0xFF282B30), kNone, true, false, 0.0f, 0.0f, 0.25f);
    addBox3D (-0.535f, -0.145f, -0.085f, 0.035f, -0.155f, 0.235f, C (0xFF1D1F23), C (0x8808090A), true, true, 0.0f, 0.3f);
    addBox3D (-0.505f, -0.175f, 0.035f, 0.068f, -0.125f, 0.205f, C (0xFF272A30), C (0x7708090A), true, true, 0.0f, 0.34f);
    pushGlow3D ({ kWooferX, 0.074f, kWooferZ }, 0.02f, C (0xFF8A929A), -0.006f);
    if (state.rotaryEnabled && state.outputMeter > kWooferGlowMeter)
        pushGlow3D ({ kWooferX, -0.6f - e, kWooferZ }, 0.34f, C (0xFFFF9E3D).withAlpha (std::min (0.28f, 0.32f * state.outputMeter)), -0.01f);
}
} // namespace qrv::ui3d
