/*
 * Works out the linkage from state.swellPosition and the chassis roll, pushes its parts to the
 * emitter, then projects four of its points to form pedalHitRect. mouseDown reads that box, so the
 * pedal can be grabbed only where the last built scene put it. The camera must be set and
 * modelRolled must be off when this runs.
 */
#include "ui3d/views/preamp/TubePreamp3DView.h"

#include <algorithm>
#include <cmath>

// The swell linkage in front of the chassis: the push rod hanging from the doghouse crank, its
// clevis, and the tilting swell pedal below the bench, with the screen box that grabs the pedal.
namespace qrv::ui3d
{
namespace
{
using C = juce::Colour;
} // namespace

void TubePreamp3DView::buildPushRodAndPedal()
{
    if (showUnderside || flipRoll > 0.35f)
    {
        // Clearing the box keeps a pedal that is not drawn from being grabbed.
        pedalHitRect = {};
        return;
    }

    // Swell 0 gives 0.48 rad, 0.5 gives 0 and 1 gives -0.48, so without roll the crank end drops
    // from about y 0.44 to 0.08.
    const auto theta = 0.48f - 0.96f * state.swellPosition;
    // The crank end rides with the chassis during the last part of a roll back to the top.
    const V3 crank { 0.805f, 0.26f + 0.39f * std::sin (theta), 0.12f + 0.39f * std::cos (theta) };
    const V3 A = emitter.turnedByRoll (crank);
    // The rod hangs straight down with a fixed length of 0.8. Its foot B sets the height of the
    // pedal's rear edge, about -0.36 at swell 0 and -0.72 at swell 1, around a hinge fixed at
    // -0.63.
    const V3 B { A.x, A.y - 0.8f, A.z };
    const auto rear = A.z - 0.04f, hinge = A.z + 0.6f;

    // The pedal plate's normal in the YZ plane, upward.
    const auto dy = -0.63f - B.y, dz = hinge - rear;
    const auto length = std::max (std::sqrt (dy * dy + dz * dz), 1.0e-6f);
    // Swapping the slope's two parts and negating one gives a vector at right angles to the plate.
    V3 n { 0.0f, dz / length, -dy / length };
    if (n.y < 0.0f)
        n = { 0.0f, -n.y, -n.z };

    const C none (0x00000000), shadowEdge (0x40000000);
    pushVCyl ({ 0.805f, -0.23f, A.z }, 0.028f, 0.022f, 8, C (0xFFB89242), C (0xFFD6B05C), none, 0.5f, true, 0.0f);
    pushLine (A, B, C (0xFFAAB4BE), 0.014f, true, 0.0f);
    pushLine ({ A.x - 0.007f, A.y, A.z }, { B.x - 0.007f, B.y, B.z }, C (0xFFFFFFFF).withAlpha (0.35f), 0.004f, true, -0.003f);
    pushBox (B, { 0.018f, 0.024f, 0.018f }, C (0xFF6A7078), shadowEdge, 0.5f, 0.0f);
    pushBox ({ 0.805f, -0.685f, hinge }, { 0.15f, 0.055f, 0.055f }, C (0xFF2A1A10), shadowEdge, 0.15f, 0.0f);

    const V3 t0 { 0.67f, B.y, rear }, t1 { 0.94f, B.y, rear }, t2 { 0.94f, -0.63f, hinge }, t3 { 0.67f, -0.63f, hinge };
    pushQuad (t0, t1, t2, t3, shade (C (0xFF1E1E22), n, 0.35f), C (0xFF4E4E56), 0.8f, 0.0f);
    // Moves a corner 0.018 against the normal, which gives the plate its thickness.
    const auto down = [&n] (V3 p) { return V3 { p.x - 0.018f * n.x, p.y - 0.018f * n.y, p.z - 0.018f * n.z }; };
    const auto under = shade (C (0xFF16161A), { -n.x, -n.y, -n.z }, 0.2f);
    const V3 b0 = down (t0), b1 = down (t1), b2 = down (t2), b3 = down (t3);
    // The corners run in the reverse order of the top face, so this one faces the other way.
    pushQuad (b3, b2, b1, b0, under, none, 0.0f, 0.0f);
    pushQuad (t0, t1, b1, b0, under, none, 0.0f, 0.0f);
    pushQuad (t3, t2, b2, b3, under, none, 0.0f, 0.0f);
    pushQuad (t0, t3, b3, b0, under, none, 0.0f, 0.0f);
    pushQuad (t1, t2, b2, b1, under, none, 0.0f, 0.0f);
    for (int k = 1; k <= 5; ++k)
    {
        const auto f = (float) k / 6.0f;
        // Ribs sit at sixths of the plate, lifted 0.002 along the normal to clear its surface.
        const auto y = B.y + f * (-0.63f - B.y) + 0.002f * n.y;
        const auto z = rear + f * (hinge - rear) + 0.002f * n.z;
        pushLine ({ 0.6835f, y, z }, { 0.9265f, y, z }, C (0xFF4C4C54), 0.8f, false, -0.002f);
    }

    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    int seen = 0;
    for (const auto& p : { A, B, V3 { 0.805f, B.y, rear }, V3 { 0.805f, -0.63f, hinge } })
    {
        const auto s = projectWorld (p);
        // A point too near or behind the camera may come back as 0, 0 and would stretch the box to
        // the view's corner.
        if (s.z <= 0.18f)
            continue;
        minX = seen == 0 ? s.x : std::min (minX, s.x);
        maxX = seen == 0 ? s.x : std::max (maxX, s.x);
        minY = seen == 0 ? s.y : std::min (minY, s.y);
        maxY = seen == 0 ? s.y : std::max (maxY, s.y);
        ++seen;
    }
    // One point spans no area, so at least two are needed. The margin keeps the box easy to hit
    // when the points nearly line up.
    pedalHitRect = seen >= 2 ? juce::Rectangle<float>::leftTopRightBottom (minX, minY, maxX, maxY).expanded (18.0f * uiScale)
                             : juce::Rectangle<float>();

    pushTag ({ 0.865f, 0.5f * (A.y + B.y), A.z }, 19, C (0xFFD8E0E8), 0.0f);
    pushTag ({ 0.805f, std::max (B.y, -0.63f) + 0.12f, 0.5f * (rear + hinge) }, 20, C (0xFFE8DCC8), 0.0f);
}
} // namespace qrv::ui3d
