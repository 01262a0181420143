/*
 * Draws the two vibrato assemblies of the console scene: the line box with its 18 sections, and
 * the scanner with its drum shell, 16 stator plates and rotor. Both builders only read the view's
 * state and smoothed levels and push primitives tagged vibratoModule, so a double-click on these
 * parts finds that module. They rely on emitScene3D having opened the frame and set the camera
 * basis. The line box animates from outputPulsePhase, the scanner from state.scannerPhase, so the
 * two motions are independent.
 */
#include "ui3d/views/console/ConsoleSceneGeometry.h"

namespace qrv::ui3d
{
using namespace ConsoleScene;

namespace
{
// Lead colour of the line box's LC sections by capacitor era.
const juce::uint32 kLineBoxLeadByEra[4] = { 0xFFCC9B4E, 0xFF9E2424, 0xFFE8C632, 0xFFAEB8C4 };

// Sections of the line box that a vibrato mode taps (V1/C1 8, V2/C2 12, V3/C3 18).
int liveLineBoxSections (int vibratoModeIndex) noexcept
{
    // Modes 0..2 and 3..5 share tap counts, so only the remainder matters: index 5 gives 5 % 3 = 2
    // and 18 sections.
    switch (vibratoModeIndex % 3)
    {
        case 0: return 8;
        case 1: return 12;
        default: return 18;
    }
}

constexpr float kPi = juce::MathConstants<float>::pi;
} // namespace

// Builds the mounting brackets, the open box and then its contents. state.capacitorEra indexes a
// four-entry table directly and must stay within 0..3; era 0 also selects the brown box instead of
// the grey one.
void QvConsoleInterior3DView::buildVibratoLineBox3D() const
{
    const bool earlyEra = state.capacitorEra == 0;
    const auto edge = argb (earlyEra ? 0xFF7C5232 : 0xFF748192);
    const auto lead = argb (kLineBoxLeadByEra[state.capacitorEra]);

    for (const float x : { -2.962f, -0.978f })
    {
        pushBox3D ({ x, 1.25f, -0.415f }, { 0.042f, 0.085f, 0.014f }, argb (0xFF66717E), edge, 0.34f, false, false, 0.0f, vibratoModule);
        for (const float y : { 1.295f, 1.205f })
            pushDiskZ3D (x, y, -0.395f, 0.015f, 0.006f, 6, argb (0xFFCDD6E0), argb (0xFFE8EFF6), argb (0xFF464F58), -0.005f, vibratoModule);
    }
    // Open at the top and front, so the sections pushed inside it stay visible.
    pushBox3D ({ -1.97f, 1.25f, -0.27f }, { 0.95f, 0.14f, 0.155f }, argb (earlyEra ? 0xFF4E311B : 0xFF3A424C), edge, 0.28f, true, true, 0.0f,
               vibratoModule);
    pushBox3D ({ -1.97f, 1.235f, -0.225f }, { 0.9f, 0.036f, 0.012f }, argb (0xFF562D18), argb (0xFF8C5230), 0.22f, false, false, -0.003f,
               vibratoModule);

    // A wave runs along the sections that the selected mode taps.
    const int live = liveLineBoxSections (state.vibratoModeIndex);
    for (int k = 0; k < 18; ++k)
    {
        // Eighteen sections have 17 gaps, hence the divisor: k = 0 lands at -2.84 and k = 17 at
        // -1.10.
        const float x = -2.84f + (float) k * 1.74f / 17.0f;
        auto colour = argb (0xFF784C2C);
        if (k < live && state.vibratoOn)
        {
            // The phase drops 0.42 rad per section, so crests travel towards higher k as
            // outputPulsePhase grows. The meter scales the crest from 0.35 * 0.7 = 0.245 in
            // silence to 0.7 at a level of 1, so a switched-on vibrato never looks dead.
            const float t = (0.5f + 0.5f * std::sin (outputPulsePhase - 0.42f * (float) k)) * (0.35f + 0.65f * smoothedOutputMeter) * 0.7f;
            colour = mix (argb (0xFFB86B35), argb (0xFF52F6FF), t);
        }
        pushVerticalCylinder3D ({ x, 1.135f, -0.315f }, 0.034f, 0.155f, 6, colour, colour.brighter (0.2f), edge.withAlpha (0.55f), 0.32f,
                                0.0f, vibratoModule);
        pushLine3D ({ x, 1.165f, -0.215f }, { x, 1.295f, -0.165f }, lead, 0.02f, true, -0.003f, vibratoModule);
    }
    pushBox3D ({ -1.97f, 1.115f, -0.145f }, { 0.88f, 0.016f, 0.026f }, argb (0xFF472615), argb (0xFFCFA04E), 0.22f, false, false, -0.004f,
               vibratoModule);
    addTag3D (5, { -1.97f, 1.46f, -0.15f }, argb (0xFF9BEEFF));
}

void QvConsoleInterior3DView::buildVerticalVibratoScanner3D() const
{
    // scannerPhase counts turns while the angles below are radians: 0.25 becomes pi / 2.
    const float theta = juce::MathConstants<float>::twoPi * state.scannerPhase;
    auto box = [this] (Vec3 c, Vec3 h, juce::uint32 fill, juce::uint32 edge, float specular) {
        pushBox3D (c, h, argb (fill), argb (edge), specular, false, false, 0.0f, vibratoModule);
    };
    // Taking the corners as a reference to an array of four makes the compiler reject other sizes,
    // which keeps the fixed count of 4 true.
    auto polygon = [this] (const Vec3 (&corners)[4], juce::Colour fill, juce::uint32 edge, float edgeWidth, float bias) {
        pushClippedConvexPoly3D (corners, 4, fill, argb (edge), edgeWidth, bias, vibratoModule);
    };

    box ({ -2.58f, 0.22f, -0.04f }, { 0.82f, 0.05f, 0.34f }, 0xFF485868, 0xFF6C7E90, 0.28f);
    box ({ -2.58f, 0.28f, 0.11f }, { 0.66f, 0.1f, 0.07f }, 0xFF687480, 0xFF8C9AA6, 0.32f);
    pushLine3D ({ -2.93f, 0.24f, 0.11f }, { -2.93f, 0.36f, 0.11f }, argb (0xFFC4CCD6), 0.018f, true, -0.006f, vibratoModule);
    box ({ -2.84f, 0.22f, -0.06f }, { 0.2f, 0.06f, 0.26f }, 0xFF3F4650, 0xFF9DAAB9, 0.28f);
    pushDiskX3D (-2.64f, kShaftY, kShaftZ, 0.17f, 0.06f, 12, 0.0f, argb (0xFF535C68), argb (0xFF677280), argb (0xFF9DAAB9), false, 0.0f,
                 vibratoModule);

    // Drum shell, cut away over facets 1..6 so the plates and rotor show.
    for (int k = 0; k < 16; ++k)
    {
        const float a0 = (float) k * kPi / 8.0f;
        const float a1 = (float) (k + 1) * kPi / 8.0f;
        const float mid = 0.5f * (a0 + a1);
        const float xn = -2.62f;
        // A cut facet ends at -2.76, short of the plates at -2.84; a whole one reaches past them
        // to -2.94.
        const float xf = (k >= 1 && k <= 6) ? -2.76f : -2.94f;
        const Vec3 facet[] = { aroundShaft (xn, a0, 0.33f), aroundShaft (xf, a0, 0.33f), aroundShaft (xf, a1, 0.33f),
                               aroundShaft (xn, a1, 0.33f) };
        // Each facet gets one flat shade, from the normal at its middle angle; angle 0 points
        // along +y.
        polygon (facet, shadeSurface (argb (0xFF687382), { 0.0f, std::cos (mid), std::sin (mid) }, 0.36f), 0xFF9DAAB9, 0.6f, 0.0f);
    }

    // Stator plates light up as the rotor passes them.
    for (int k = 0; k < 16; ++k)
    {
        const float a = (float) k * kPi / 8.0f;
        // Wraps the difference into -pi..pi. With the rotor at 0, plate 15 lies at 5.89 rad but is
        // really only 0.39 rad away; without the wrap it would stay dark.
        const float d = std::atan2 (std::sin (a - theta), std::cos (a - theta));
        // Falls linearly from 1 under the rotor to 0 at 0.78 rad, just under two plate pitches. A
        // rotor centred on a plate gives its neighbours 1 - 0.393 / 0.78, about 0.5, so three or
        // four plates are lit at a time.
        float t = std::min (1.0f, 1.0f - std::abs (d) / 0.78f);
        const bool lit = state.vibratoOn && t > 0.08f;
        // The lead below tests t alone, so t must be cleared here or leads would light with the
        // vibrato off.
        if (! lit)
            t = 0.0f;
        const auto fill = lit ? mix (argb (0xFFC9963E), argb (0xFF56F6FF), 0.72f * t) : argb (0xFFB5873A);
        const Vec3 plate[] = { aroundShaft (-2.84f, a - 0.11f, 0.165f), aroundShaft (-2.84f, a + 0.11f, 0.165f),
                               aroundShaft (-2.84f, a + 0.11f, 0.2937f), aroundShaft (-2.84f, a - 0.11f, 0.2937f) };
        polygon (plate, fill, 0xFF4A2816, 0.55f, -0.005f);
        pushLine3D (aroundShaft (-2.81f, a, 0.2508f), aroundShaft (-2.81f, a, 0.375f), argb (t > 0.25f ? 0xFF78F8FF : 0xFFDFB059), 0.016f,
                    true, -0.006f, vibratoModule);
    }

    // The blade turns in its own plane, 0.04 along the shaft from the plates, and spans 0.72 rad,
    // nearly two plate pitches.
    const Vec3 blade[] = { aroundShaft (-2.88f, theta - 0.36f, 0.07f), aroundShaft (-2.88f, theta + 0.36f, 0.07f),
                           aroundShaft (-2.88f, theta + 0.36f, 0.2772f), aroundShaft (-2.88f, theta - 0.36f, 0.2772f) };
    polygon (blade, argb (state.vibratoOn ? 0xFFE8F6FF : 0xFFB8C2CE), 0xFF49ECFF, 0.95f, -0.012f);
    // This arm points half a turn away from the blade and turns with it.
    pushLine3D ({ -2.88f, kShaftY, kShaftZ }, aroundShaft (-2.88f, theta + kPi, 0.1584f), argb (0xFFC49342), 0.036f, true, -0.011f,
                vibratoModule);
    pushDiskX3D (-2.92f, kShaftY, kShaftZ, 0.065f, 0.03f, 8, theta, argb (0xFFD9A84A), argb (0xFFF2CC7E), argb (0xFF9DAAB9), false, -0.014f,
                 vibratoModule);

    pushLine3D ({ -3.0f, 0.28f, 0.1f }, { -2.94f, 0.52f, -0.06f }, argb (0xFFA8B4C2), 0.018f, true, -0.015f, vibratoModule);
    box ({ -3.09f, 0.23f, -0.06f }, { 0.11f, 0.06f, 0.22f }, 0xFF545E6C, 0xFF8896A6, 0.3f);
    pushVerticalCylinder3D ({ -3.14f, 0.32f, 0.01f }, 0.032f, 0.11f, 8, argb (0xFFCDA248), argb (0xFFFFDF94), argb (0xFF826024), 0.45f, 0.0f,
                            vibratoModule);
    pushLine3D ({ -3.14f, 0.38f, 0.01f }, { -2.92f, 0.46f, -0.06f }, argb (0xFFF2EDE2), 0.016f, true, -0.005f, vibratoModule);

    if (state.vibratoOn)
    {
        // Mode indices from 3 up get a cyan glow, the lower ones amber.
        const bool chorus = state.vibratoModeIndex >= 3;
        pushGlow3D (aroundShaft (-2.88f, theta, 0.2112f), 0.2f + 0.08f * smoothedOutputMeter, 1.0f, argb (chorus ? 0x9952F5FF : 0x99FFBE4F),
                    argb (chorus ? 0x2652F5FF : 0x26FFBE4F), -0.02f);
    }
    addTag3D (2, { -2.86f, 0.98f, 0.04f }, argb (0xFF8AF4FF));
}
} // namespace qrv::ui3d
