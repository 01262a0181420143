/*
 * Draws one preamp tube per call, from its base and plates through the glows to the glass, the
 * highlight and the name tag. Heat and colour come from the state, from the age look and from the
 * levels that advanceVisuals moves, so a call only reads them and hands finished shapes to the
 * push methods. The one member it assigns itself is the tube's screen anchor, which later serves
 * the hit test. The strike colours use the same PreampTables functions as the underside, so both
 * sides flash alike.
 */
#include "ui3d/views/preamp/TubePreamp3DView.h"

#include <cmath>

#include "ui3d/core/FiniteValues.h"
#include "ui3d/views/preamp/PreampTables.h"

// The eight tubes: heaters glow with the warmth, plates redden with drive and level, the
// rectifier flickers under load and the percussion tubes flash when the keyer strikes.
namespace qrv::ui3d
{
namespace
{
using C = juce::Colour;
} // namespace

// The index picks both the table row and the slot in tubeAnchors, so the two must keep the same
// order and size.
void TubePreamp3DView::buildTube (size_t index)
{
    const auto& t = PreampTables::kTubes[index];
    const auto x = t.x, z = t.z, r = t.radius, h = t.height;
    // B is the foot of the plates and P their height. With h = 0.5 the foot lies at 0.132, P is
    // 0.23 and the centre C0 sits at y = 0.247.
    const auto B = 0.032f + 0.2f * h, P = 0.46f * h;
    const V3 C0 { x, B + P * 0.5f, z };
    const auto L = ageLook();
    const auto mode = state.preampTubeAgeMode;
    const bool percussionTube = t.role == PreampTables::percAmplifier || t.role == PreampTables::percKeyer || t.role == PreampTables::percVca;

    // The sum may pass 1 before the gain and the clamp. An output tube at full drive and level
    // gives 0.22 + 0.68 + 0.34 = 1.24; mode 0 scales that to 0.68, while mode 2 reaches 1.49 and
    // is clamped to 1.
    float a = 0.0f;
    switch (t.role)
    {
        case PreampTables::amplifierStage: a = 0.14f + 0.48f * state.preampDrive + 0.24f * levelFollower; break;
        case PreampTables::rectifier: a = 0.32f + 0.46f * levelFollower + 0.38f * tubeGlow; break;
        case PreampTables::outputStage: a = 0.22f + 0.68f * state.preampDrive + 0.34f * levelFollower; break;
        case PreampTables::mixer: a = 0.16f + 0.5f * state.preampDrive + 0.28f * levelFollower * (0.25f + 0.75f * state.swellPosition); break;
        default: a = 0.14f + 0.18f * state.preampWarmth + (state.percussionOn ? 0.58f * percFlash : 0.0f); break;
    }
    const auto activity = clamp01 (a * L.activityGain);
    // The heater never goes dark: at zero warmth in mode 2 it still stands at 0.48 * 0.82 = 0.39.
    const auto J = clamp01 ((0.48f + 0.46f * state.preampWarmth) * L.heaterGain);

    pushVCyl ({ x, 0.0f, z }, 1.28f * r, 0.032f, 8, C (0xFF2A1C12), C (0xFF3A281A), C (0x40000000), 0.18f, true, 0.0f);
    if (t.shieldBase)
        pushVCyl ({ x, 0.02f, z }, 1.14f * r, 0.075f, 10, C (0xFF9AA2AC), C (0xFFB2BAC4), C (0x40202428), 0.55f, true, 0.0f);
    const C mica (0xFFCFC7B0), none (0x00000000);
    pushBox ({ x, B + P + 0.01f, z }, { 0.78f * r, 0.004f, 0.6f * r }, mica, none, 0.15f, 0.0f);
    pushBox ({ x, B - 0.01f, z }, { 0.78f * r, 0.004f, 0.6f * r }, mica, none, 0.15f, 0.0f);

    const auto plate = L.plateColour.interpolatedWith (C (0xFFD42C1C), 0.6f * activity);
    if (t.twinTriode)
    {
        for (auto side : { -1.0f, 1.0f })
            pushBox ({ x + side * 0.32f * r, C0.y, z }, { 0.22f * r, P * 0.5f, 0.18f * r }, plate, C (0x50000000), 0.25f, 0.0f);
    }
    else
    {
        pushBox (C0, { 0.4f * r, P * 0.5f, 0.22f * r }, plate, C (0x50000000), 0.25f, 0.0f);
    }

    pushGlow (C0, 0.48f * r, L.glowCore.withAlpha (0.62f * J), L.glowHalo.withAlpha (0.2f * J), 1.9f, -0.03f);
    pushGlow ({ x, B - 0.004f, z }, 0.3f * r, L.glowCore.withAlpha (0.55f * J), L.glowHalo.withAlpha (0.15f * J), 0.6f, -0.03f);
    if (activity > 0.22f)
    {
        // Rescaled to start from 0 at the threshold, so the red glow fades in instead of popping
        // up. An activity of 0.61 gives k = 0.5.
        const auto k = (activity - 0.22f) / 0.78f;
        pushGlow (C0, (t.role == PreampTables::outputStage ? 1.02f : 0.84f) * r, C (0xFFFF4A2A).withAlpha (0.36f * k),
                  C (0xFFB01810).withAlpha (0.16f * k), 1.5f, -0.035f);
    }
    // pictureKey adds flickerPhase under this same condition; a different one here would leave the
    // flicker without repaints.
    if (t.role == PreampTables::rectifier && rectifierFlickers())
    {
        // Two sines of unlike rates make the flicker uneven; their factor stays between 0.1 and 1
        // before the load scales it.
        const auto f = clamp01 ((0.55f + 0.45f * std::sin (7.0f * flickerPhase) * std::sin (2.3f * flickerPhase + 1.1f)) * (0.25f * levelFollower + tubeGlow));
        pushGlow ({ x + 0.01f * std::sin (11.0f * flickerPhase), B + P * 0.5f, z }, 0.96f * r, C (0xFFB8A4FF).withAlpha (clamp01 (0.56f * tubeGlow)),
                  C (0xFFFF8A38).withAlpha (0.22f * f), 1.7f, -0.04f);
    }
    if (percussionTube && percussionFlashes())
    {
        const auto g0 = PreampTables::percussionFlashIntensity (percFlash, state.percVolume, state.percussionSoft);
        const auto cool = PreampTables::percussionFlashCool (percFlashAge, state.percussionFast);
        const auto hotToCold = C (0xFFFFB24A).interpolatedWith (C (0xFF52B4FF), cool);
        float g = 0.0f;
        auto strikeColour = hotToCold;
        if (t.role == PreampTables::percKeyer)
        {
            // The keyer starts at 1.9, held to 1.35 for about 0.06 s, then falls towards 0.55,
            // which gives it a sharper strike than its neighbours.
            const auto strike = juce::jlimit (0.0f, 1.35f, 0.55f + 1.35f * std::exp (-9.0f * percFlashAge));
            g = clamp01 (g0 * strike);
            strikeColour = C (0xFFFFD07A).interpolatedWith (hotToCold, 0.45f);
        }
        else
        {
            g = clamp01 (g0 * (t.role == PreampTables::percAmplifier ? 0.68f : 0.95f));
        }
        pushGlow (C0, (0.82f + 0.62f * g) * r, strikeColour.withAlpha (clamp01 (0.88f * g)),
                  C (0xFF3A7CFF).interpolatedWith (C (0xFFFF9A30), 1.0f - cool).withAlpha (clamp01 (0.36f * g)), 1.6f, -0.045f);
    }

    // At a tubeGlow of 0.5 the rectifier's glass sways between 0.96 and 1.04 of its brightness.
    const auto brightness = t.role == PreampTables::rectifier ? 1.0f + 0.08f * tubeGlow * std::sin (5.0f * flickerPhase) : 1.0f;
    const auto glass = L.glassTint.withMultipliedBrightness (brightness);
    pushVCyl ({ x, 0.032f, z }, r, h, 10, glass, glass, none, 0.7f, false, 0.0f);
    const C getter (mode == 1 ? 0xFF3C352F : mode == 2 ? 0xFF26211D : 0xFF5C5A58);
    pushVCyl ({ x, 0.032f + h - 0.018f, z }, 0.96f * r, 0.052f, 10, getter, getter.brighter (0.35f), C (0x30000000), 0.92f, true, 0.0f);
    const auto tip = L.glassTint.withAlpha (0.75f);
    pushVCyl ({ x, 0.032f + h + 0.034f, z }, 0.16f * r, 0.022f, 6, tip, tip, none, 0.6f, true, 0.0f);

    if (! t.shieldBase)
    {
        const C filament (mode == 2 ? 0xFFB8481C : 0xFFE85C20);
        const auto y = 0.032f + 0.3f * h;
        pushLine ({ x - 0.42f * r, y, z + r + 0.006f }, { x + 0.42f * r, y, z + r + 0.006f }, filament, 0.012f, true, -0.003f);
        pushLine ({ x - 0.28f * r, y - 0.022f, z + r + 0.006f }, { x + 0.28f * r, y - 0.022f, z + r + 0.006f }, filament, 0.008f, true, -0.003f);
    }
    pushLine ({ x - 0.56f * r, 0.032f + 0.12f * h, z + 0.84f * r }, { x - 0.56f * r, 0.032f + 0.84f * h, z + 0.84f * r },
              C (0xFFFFFFFF).withAlpha (mode == 2 ? 0.16f : 0.34f), 0.009f, true, -0.003f);

    const auto anchor = projectWorld ({ x, 0.032f + 0.5f * h, z });
    // The hit radius shrinks with depth as the drawn tube does: twice the depth halves it. A tube
    // at or nearer than 0.18 gets a point far off the screen and no radius, which also keeps tiny
    // depths out of the division.
    tubeAnchors[index] = anchor.z > 0.18f ? ScreenAnchor { anchor.x, anchor.y, 1.45f * r * emitter.camera.focal / anchor.z } : ScreenAnchor { -9999.0f, -9999.0f, 0.0f };

    const bool mainTag = t.role == PreampTables::rectifier || t.role == PreampTables::outputStage || t.role == PreampTables::mixer
                         || t.role == PreampTables::percKeyer || t.role == PreampTables::percVca;
    // The colour test compares role numbers, so reordering the roles in PreampTables would
    // recolour the tags.
    if (mainTag || tagDetail)
        pushTag ({ x, 0.032f + h + 0.12f, z }, (std::int16_t) t.labelId, C (t.role <= PreampTables::mixer ? 0xFFFFD9A0 : 0xFFBFE4FF), 0.0f);
}
} // namespace qrv::ui3d
