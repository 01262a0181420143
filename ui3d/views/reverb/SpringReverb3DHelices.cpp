// The three counter-wound helical springs: bent, twisted and lit by the wave packets, deformed by
// the pluck ring and rippled by the output level.
#include "ui3d/views/reverb/SpringReverb3DView.h"

#include <cmath>

namespace qrv::ui3d
{
namespace
{
// Draws each spring as a chain of short ribbons from the drive end to the pickup end, displacing
// every point by the state the physics step left behind: wave packets, pluck ring, wobble phase,
// sway and output meter. It only reads that state, so the simulation does not advance here. The
// emitter's camera must be set for the frame beforehand, since each spine is projected with it.
// The two callout anchors written here have to be in place before the callouts are drawn, or the
// labels lag behind the sway.
constexpr int kHelixSegments = 74;
// The node takes the middle 5 percent of the length. With 74 segments just three points fall
// inside, n = 36, 37 and 38, so a much lower segment count could miss it.
constexpr float kNodeStart = 0.475f, kNodeEnd = 0.525f;
constexpr float kCoilRadius = 0.036f, kNodeRadius = 0.01512f;
constexpr float kCoilWidth = 0.0105f, kNodeWidth = 0.0135f;
// The spine refresh used for picking repeats this depth and the ±1.19 ends as plain numbers;
// change them together, or clicks miss the drawn springs.
constexpr float kSpineZ = 0.015f;

const juce::Colour kSteel { 0xffb2bfcc };
const juce::Colour kBrass { 0xffe8c170 };
const juce::Colour kWarmGlow { 0xffff9838 };
const juce::Colour kCoolGlow { 0xff5ce6ff };
const juce::Colour kPickupHalfGlow { 0xff4cd8ff };
const juce::Colour kNodeGlow { 0xffffcb6b };
} // namespace

void SpringReverb3DView::buildThreeHelicalTransmissionSprings3D() const
{
    const float pi = juce::MathConstants<float>::pi;
    const float axial = panSwayAxial;
    const float lateral = panLateral();
    calloutAnchors[springsAnchor] = { lateral - 0.23f, axial + 0.42f, 0.04f };
    calloutAnchors[nodeAnchor] = { lateral, axial, 0.05f };
    const float top = axial + 1.19f, bottom = axial - 1.19f;
    // The floors keep waves visible at a low mix: 0.2 would give 0.51 and is raised to 0.82, while
    // full mix gives 1.27.
    const float packetGain = std::max (0.82f, 0.95f * reverbMix + 0.32f);
    const float brightnessGain = std::max (0.68f, 0.65f * reverbMix + 0.35f);
    // Switching the reverb off stops only this ripple; packets and ring still in the tank are
    // drawn until they die away.
    const bool meterRipple = reverbEnabled && outputMeter > 0.005f;
    const float rippleGain = outputMeter * 0.022f * (0.95f * reverbMix + 0.32f);

    for (int i = 0; i < kSpringCount; ++i)
    {
        const float x0 = kSpringX[(size_t) i] + lateral;

        projectSpringSpine (i, { x0, top, kSpineZ }, { x0, bottom, kSpineZ });

        const float ring = springRing[(size_t) i];
        // Keeping the pluck off both ends also keeps the two divisions by pluckPoint and 1 -
        // pluckPoint away from zero.
        const float pluckPoint = juce::jlimit (0.08f, 0.92f, lastPluckPosition[(size_t) i]);
        const float s1 = std::sin ((0.24f * (float) i + 1.55f) * wobblePhase);
        const float c1 = std::cos ((0.2f * (float) i + 1.35f) * wobblePhase);
        const float halfTurns = kSpringTurns[(size_t) i] / 2.0f;
        const auto& packets = wavePackets[(size_t) i];

        // The first ribbon starts on the axis, so it leads from the spine out to the coil.
        Vec3 previous { x0, top, kSpineZ };
        for (int n = 1; n <= kHelixSegments; ++n)
        {
            const float u = (float) n / (float) kHelixSegments;
            float bendOut = 0.0f, twist = 0.0f, bendIn = 0.0f, brightness = 0.0f;

            for (const auto& packet : packets)
            {
                // The same threshold at which the physics step frees a packet's slot.
                if (packet.amplitude <= 0.002f)
                    continue;
                const float du = u - packet.position;
                // A bell curve around the packet: 0.1 of the length away it weighs about 0.49, and
                // beyond roughly 0.28 it falls under the cut below and costs no trigonometry.
                const float weight = std::exp (-72.0f * du * du);
                if (weight <= 0.004f)
                    continue;
                // The direction flips the slope of the phase along the spring, so a returning
                // packet has its ripple mirrored. Cosine drives the depth bend and sine the
                // sideways one, a quarter turn apart.
                const float phi = 40.0f * du * packet.direction + packet.phase;
                const float e = packet.amplitude * weight;
                const float k = packetGain * e;
                const float sinPhi = std::sin (phi);
                bendOut += 0.064f * k * std::cos (phi);
                twist += 1.75f * k * sinPhi;
                bendIn += 0.074f * k * sinPhi;
                brightness += brightnessGain * e;
            }

            if (ring > 0.003f)
            {
                // Rises from 0 at one end to 1 at the pluck and falls to 0 at the other; the next
                // line smooths the corner. For a pluck at 0.35, u = 0.175 gives q = 0.5 and shape
                // 0.5.
                const float q = u <= pluckPoint ? u / pluckPoint : (1.0f - u) / (1.0f - pluckPoint);
                const float shape = (3.0f - 2.0f * q) * q * q;
                const float sn = std::sin ((2.0f * (float) i + 5.0f) * pi * u - 1.8f * wobblePhase);
                bendOut += 0.056f * ring * shape * c1;
                twist += 1.35f * ring * shape * s1;
                bendIn += 0.072f * ring * shape * (0.72f * s1 + 0.28f * sn);
                brightness += 0.65f * ring * shape;
            }

            // Zero at both ends, so the bends leave the spring's ends pinned to the spine.
            const float envelope = std::sin (pi * u);
            if (meterRipple)
            {
                bendIn += rippleGain * envelope * std::sin ((3.0f * (float) i + 9.0f) * pi * u - wobblePhase);
                brightness += 0.25f * outputMeter * envelope;
            }

            // The two halves are wound in opposite senses and meet in the brass node.
            const bool inNode = u >= kNodeStart && u <= kNodeEnd;
            float theta, radius;
            if (u < kNodeStart)
            {
                theta = (u / kNodeStart) * halfTurns * juce::MathConstants<float>::twoPi + twist;
                radius = kCoilRadius;
            }
            else if (u > kNodeEnd)
            {
                // The angle starts at 0 past the node and runs to minus halfTurns turns at the
                // end; at u = 0.7625 it is half way. The twist changes sign along with the
                // winding.
                theta = ((u - kNodeEnd) / -(1.0f - kNodeEnd)) * halfTurns * juce::MathConstants<float>::twoPi - twist;
                radius = kCoilRadius;
            }
            else
            {
                // Across the node the angle sweeps only from -0.45 to 0.45 rad, before the twist.
                theta = (u - 0.5f) * 18.0f + twist;
                radius = kNodeRadius;
            }

            const Vec3 point { x0 + envelope * bendIn + radius * std::cos (theta), top + u * (bottom - top),
                               kSpineZ + envelope * bendOut + radius * std::sin (theta) };

            juce::Colour colour = inNode ? kBrass : kSteel;
            const float b = juce::jlimit (0.0f, 1.0f, brightness);
            if (b > 0.02f)
            {
                const juce::Colour glow = u < 0.5f ? kWarmGlow.interpolatedWith (kCoolGlow, 1.4f * u) : kPickupHalfGlow;
                // The cap leaves at least 8 percent of the metal colour at full brightness.
                colour = colour.interpolatedWith (glow, std::min (0.92f, 0.95f * b));
            }

            emitter.pushRibbon3D (previous, point, inNode ? kNodeWidth : kCoilWidth, colour, 0.0f);
            previous = point;
        }

        // Activity can reach 1.65 but counts only up to 1 here, so the alpha stays between 0.24
        // and 0.52.
        const float nodeAlpha = 0.24f + 0.28f * std::min (springActivity[(size_t) i], 1.0f);
        pushGlow3D ({ x0, axial, 0.035f }, 0.048f, kNodeGlow.withAlpha (nodeAlpha), -0.03f);
    }
}
} // namespace qrv::ui3d
