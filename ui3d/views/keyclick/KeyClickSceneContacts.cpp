/*
 * Adds the contact box to the 3D scene as boxes, lines, polygons and sparks, placed from the key
 * model's current state. The height helpers tie bars, contact lines and spring roots together for
 * both levels of detail, so near and far keys stay aligned. For each slot, key travel lowers the
 * actuator, and travel against a contact's make point sets how far its spring tip stands off the
 * bar. Pressure, flash and spark values, held per slot and contact, then add wipe, bounce and
 * light.
 */
#include "ui3d/views/keyclick/KeyClick3DView.h"

#include <algorithm>
#include <cmath>

// The contact box: nine busbars on their front card slid by the eccentric shifter, the G10 wafers
// with a plain actuator and nine springs per key for slots 3 to 21, and the detailed cutaway of
// slots 0 to 2 where the spring strips bend down onto the busbars.
namespace qrv::ui3d
{
namespace
{

constexpr float kPivotY = 0.66f;
// In radians, about 3.3 degrees at full travel.
constexpr float kMaxKeyAngle = 0.058f;
// Lies over the busbars, which span -0.718 to -0.665 in x. Full contact pressure moves a tip
// forward to -0.708, still on the bar.
constexpr float kTipX = -0.688f;
// Must equal actuatorHeight (0), which is 0.66 - 0.085; the cutaway measures the actuator's drop
// from it.
constexpr float kActuatorRestHeight = 0.575f;
const juce::Colour kWaferEdge { 0x55363a14 };
const juce::Colour kContactWire { 0xfff6faff };
const juce::Colour kClampFill { 0xff362414 };

// The bars go down in steps of 0.106, from 0.18 for the first to -0.668 for the ninth. The two
// helpers below build on this, so moving a bar moves its contact line and spring root too.
float busbarHeight (int j) { return 0.18f - 0.106f * (float) j; }
float contactLine (int j) { return busbarHeight (j) + 0.011f; }
float springRoot (int j) { return contactLine (j) + 0.018f; }

// Height of the actuator's point 0.985 in front of and 0.085 below the key pivot.
float actuatorHeight (float travel)
{
    // At full travel this gives about 0.518 against 0.575 at rest, a drop of about 0.057.
    const auto angle = kMaxKeyAngle * travel;
    return kPivotY - 0.985f * std::sin (angle) - 0.085f * std::cos (angle);
}

// One block of wafers along the keyboard with the slots it carries, both ends included. Higher
// slots lie at lower z.
struct WaferBin
{
    float zMin, zMax;
    int firstSlot, lastSlot;
};
// The slot ranges must join without gap or overlap, or a key would lose its contacts or be drawn
// twice.
constexpr WaferBin kRecedingBins[] = { { -0.86f, 0.192f, 3, 9 }, { -2.02f, -0.908f, 10, 16 }, { -2.8f, -2.075f, 17, 21 } };
} // namespace

void KeyClick3DView::buildBusbarsAndShifter3D() const
{
    // A scrub of 0.5 is the centre, and the ends 0 and 1 move the bars by 0.0225 either way. The
    // springs take their z from the key and stay put.
    const auto s = (state.clickScrub - 0.5f) * 0.045f;   // the shifter slides the bars along the keyboard
    for (int j = 0; j < kNumContacts; ++j)
    {
        const auto yB = busbarHeight (j);
        // A bar whose drawbar is pulled gets the brighter copper; its leads derive their colour
        // from it.
        const juce::Colour bar (state.upperDrawbarSteps[(size_t) j] > 0 ? 0xffd28048 : 0xffad6638);
        addBox (-0.718f, -0.665f, yB - 0.0085f, yB + 0.0075f, s - 2.79f, s + 0.68f, bar, juce::Colour (0x55381c0a), 0.58f, 0.0f);
        // The wire runs 0.0027 above the bar's top face and slides with it.
        pushLine3D ({ kTipX, yB + 0.0102f, s - 2.79f }, { kTipX, yB + 0.0102f, s + 0.68f }, kContactWire, 0.0058f, -0.0025f);

        struct Lead
        {
            float x1, y, z;
            juce::Colour colour;
            float width, bias;
        };
        // The leads share the bar's offset and end at x -0.78, inside the front card that the
        // cutaway draws from -0.822 to -0.775.
        const Lead leads[] = {
            { -0.858f, yB - 0.0015f, s + 0.56f, bar.brighter (0.1f), 0.0076f, -0.001f },
            { -0.856f, yB + 0.004f, s + 0.56f, juce::Colour (0xfff4f9ff), 0.0038f, -0.002f },
            { -0.848f, yB, s + 0.44f, bar, 0.0066f, -0.001f },
            { -0.848f, yB, s + 0.33f, bar.darker (0.08f), 0.006f, -0.001f },
        };
        for (const auto& lead : leads)
            pushLine3D ({ lead.x1, lead.y, lead.z }, { -0.78f, lead.y, lead.z }, lead.colour, lead.width, lead.bias);
    }

    const juce::Colour shifterEdge (0x66382608);
    addBox (-0.82f, -0.71f, -0.87f, -0.76f, 0.65f, 0.72f, juce::Colour (0xffd6a648), shifterEdge, 0.55f, 0.0f);
    // The housing above is fixed, and this pin follows the bars at 0.4 of their shift, at most
    // 0.009 either way.
    addBox (-0.79f, -0.74f, -0.76f, -0.71f, 0.665f + 0.4f * s, 0.705f + 0.4f * s, juce::Colour (0xfff0c86e), shifterEdge, 0.6f, 0.0f);
    addTag3D (7, { -0.77f, -0.8f, 0.7f }, juce::Colour (0xffffd580));
}

void KeyClick3DView::buildRecedingWafers3D() const
{
    // The click colour moves the spark from orange towards light blue, with a blend of 0.3 at 0
    // and 0.9 at 1.
    const auto sparkColour = juce::Colour (0xffffb238).interpolatedWith (juce::Colour (0xff7ee4ff), state.clickColor * 0.6f + 0.3f);
    // The make point depends on the contact and not on the key, so it is worked out once for all
    // slots.
    std::array<float, kNumContacts> make {};
    for (int j = 0; j < kNumContacts; ++j)
        make[(size_t) j] = makePoint (j);

    for (int b = 0; b < 3; ++b)
    {
        const auto& bin = kRecedingBins[b];
        const auto wafer = juce::Colour (0xffb2b858).darker (0.14f * (float) b);
        const auto tab = juce::Colour (0xffda8c44).darker (0.1f * (float) b);
        addBox (-0.775f, -0.715f, -0.87f, 0.29f, bin.zMin, bin.zMax, wafer.darker (0.12f), kWaferEdge, 0.2f, 0.0f);
        addBox (-0.285f, -0.215f, -0.87f, 0.29f, bin.zMin, bin.zMax, wafer.darker (0.06f), kWaferEdge, 0.22f, 0.0f);
        addBox (0.025f, 0.092f, -0.84f, 0.27f, bin.zMin, bin.zMax, wafer, kWaferEdge, 0.24f, 0.0f);

        for (int slot = bin.lastSlot; slot >= bin.firstSlot; --slot)
        {
            const auto si = (size_t) slot;
            const auto kz = kVisSemis[si].z;
            const auto travel = keyTravel[si];
            const auto yK = actuatorHeight (travel);
            // Both ends hang from yK, so the actuator moves as one rigid piece. At rest it spans
            // -0.795 to 0.595, the same as the detailed one in the cutaway.
            addBox (-0.54f, -0.51f, yK - 1.37f, yK + 0.02f, kz - 0.024f, kz + 0.024f, juce::Colour (0xff191716), juce::Colour (0x55302a24),
                    0.26f, 0.0f);

            for (int j = 0; j < kNumContacts; ++j)
            {
                const auto sj = (size_t) j;
                const auto yC = contactLine (j);
                const auto yR = springRoot (j);
                const auto q = make[sj];
                // The share of the way still to go before contact: 1 at rest, 0 from the make
                // point on. With q at 0.4 and travel at 0.3 it is 0.25, which lifts the tip by
                // 0.011. The division needs a make point above 0.
                const auto gap = std::clamp ((q - travel) / q, 0.0f, 1.0f);
                // The absolute value lets the spring bounce upwards from the bar and not down
                // through it. The 0.9 step in phase keeps neighbouring contacts from moving in
                // unison.
                const auto vibration = contactFlash[si][sj] * 0.016f * std::abs (std::sin (0.9f * (float) j + runPhase));
                const Vec3 tip { kTipX - 0.02f * contactPressure[si][sj], yC + 0.044f * gap + vibration, kz };
                const auto made = contactMade[si][sj];

                // A single straight line stands for the spring here, where the cutaway uses a
                // curved strip of six segments.
                pushLine3D ({ -0.285f, yR, kz }, tip, made ? juce::Colour (0xffdc9a50).brighter (0.1f) : juce::Colour (0xffb87836), 0.0046f,
                            0.0f);
                addBox (0.02f, 0.096f, yR - 0.012f, yR + 0.012f, kz - 0.02f, kz + 0.02f, kClampFill, kNone, 0.15f, 0.0f);
                addBox (0.088f, 0.122f, yR - 0.008f, yR + 0.012f, kz - 0.012f, kz + 0.012f, made ? tab.brighter (0.14f) : tab, kNone,
                        0.56f, 0.0f);
                if (contactSpark[si][sj] > 0.015f)
                {
                    const auto sigma = std::min (1.0f, contactSpark[si][sj]);
                    // The spark is tied to the contact line rather than to the tip's height, so it
                    // stays at the bar while the spring bounces. A weaker one follows at the rear
                    // tab.
                    pushSpark ({ tip.x, yC + 0.005f, kz }, sigma, 0.056f, 0.036f, -0.038f, sparkColour.withAlpha (0.82f * sigma));
                    pushSpark ({ 0.098f, yR, kz }, sigma, 0.032f, 0.02f, -0.028f, sparkColour.withAlpha (0.52f * sigma));
                }
                const auto hair = juce::Colour (0xffc86c3a).interpolatedWith (juce::Colour (kOrlemWireHex[sj]), 0.48f).withAlpha (0.84f);
                const Vec3 bend { 0.25f, yR - 0.08f, kz - 0.015f };
                pushLine3D ({ 0.118f, yR - 0.004f, kz }, bend, hair, 0.0038f, 0.0f);
                // The lower ends share four x positions from 0.27 to 0.33, repeating after every
                // fourth contact.
                pushLine3D (bend, { 0.27f + 0.02f * (float) (j % 4), -0.92f, kz - 0.03f }, hair.darker (0.1f), 0.0035f, 0.0f);
            }
        }
    }
}

// Draws the nearest three keys in the same coordinates as the simpler ones behind them, but splits
// each actuator, spring and hair-wire into smaller parts. Shared heights and gap logic have to
// stay in step with buildRecedingWafers3D, or the two groups would seem to react differently to
// the same key travel.
void KeyClick3DView::buildCutawayContacts3D() const
{
    const juce::Colour waferGreen (0xffccd266);
    addBox (-0.775f, -0.715f, -0.87f, 0.3f, 0.232f, 0.645f, waferGreen, kWaferEdge, 0.26f, 0.0f);
    addBox (-0.822f, -0.775f, -0.84f, 0.24f, 0.25f, 0.625f, waferGreen.brighter (0.08f), kWaferEdge, 0.26f, 0.0f);   // front card
    addBox (-0.285f, -0.215f, -0.87f, 0.3f, 0.232f, 0.645f, waferGreen.brighter (0.05f), kWaferEdge, 0.28f, 0.0f);
    addBox (0.02f, 0.09f, -0.84f, 0.3f, 0.232f, 0.645f, waferGreen.brighter (0.06f), kWaferEdge, 0.28f, 0.0f);
    const juce::Colour footEdge (0x55121518);
    addBox (0.025f, 0.085f, -0.87f, -0.79f, 0.44f, 0.5f, juce::Colour (0xff969ea8), footEdge, 0.48f, 0.0f);
    addBox (0.005f, 0.105f, -0.835f, -0.81f, 0.42f, 0.52f, juce::Colour (0xff747b82), footEdge, 0.44f, 0.0f);

    const auto sparkColour = juce::Colour (0xffffb238).interpolatedWith (juce::Colour (0xff7ee4ff), state.clickColor * 0.6f + 0.3f);
    const juce::Colour actuatorEdge (0x883c352e);
    const juce::Colour lugEdge (0x55381c08);

    // Slot 0 gets slightly larger and lighter parts than the other two; the choices below change
    // looks and not motion.
    for (int slot = 2; slot >= 0; --slot)
    {
        const auto si = (size_t) slot;
        const auto lowest = slot == 0;
        const auto hw = lowest ? 0.042f : 0.034f;
        const auto r = lowest ? 0.013f : 0.011f;
        const auto actuator = lowest ? juce::Colour (0xff191716) : juce::Colour (0xff191716).darker (0.08f);
        const auto c = lowest ? 0.028f : 0.024f;
        const auto w0 = lowest ? 0.014f : 0.012f;
        const auto stripBody = lowest ? juce::Colour (0xffb87836) : juce::Colour (0xffb87836).darker (0.08f);
        const auto stripFront = lowest ? juce::Colour (0xffdc9a50) : juce::Colour (0xffdc9a50).darker (0.08f);
        const auto hairWidth = lowest ? 0.0048f : 0.0042f;

        const auto kz = kVisSemis[si].z;
        const auto travel = keyTravel[si];
        const auto yK = actuatorHeight (travel);
        // The actuator's parts are given at their rest heights, so each subtracts this drop. It is
        // 0 at rest and about 0.057 at full travel.
        const auto d = kActuatorRestHeight - yK;

        // Two side rails, a top block and a bottom block form a frame, open from -0.705 to 0.275
        // at rest so that the springs can pass through.
        addBox (-0.542f, -0.508f, -0.795f - d, yK + 0.02f, kz - hw, kz - hw + r, actuator, actuatorEdge, 0.34f, 0.0f);
        addBox (-0.542f, -0.508f, -0.795f - d, yK + 0.02f, kz + hw - r, kz + hw, actuator, actuatorEdge, 0.34f, 0.0f);
        addBox (-0.542f, -0.508f, 0.275f - d, yK + 0.02f, kz - hw + r, kz + hw - r, actuator, actuatorEdge, 0.34f, 0.0f);
        addBox (-0.542f, -0.508f, -0.795f - d, -0.705f - d, kz - hw + r, kz + hw - r, actuator, actuatorEdge, 0.34f, 0.0f);
        for (int i = 0; i < 9; ++i)
        {
            // The webs share the busbars' spacing of 0.106, so each stays under its own spring. At
            // rest the first web's top is at 0.223 and the open strip crosses there at about
            // 0.226.
            const auto top = 0.223f - 0.106f * (float) i - d;
            addBox (-0.542f, -0.508f, top - 0.019f, top, kz - hw + r, kz + hw - r, actuator.brighter (0.05f), actuatorEdge, 0.34f, 0.0f);
        }

        for (int j = 0; j < kNumContacts; ++j)
        {
            const auto sj = (size_t) j;
            const auto yC = contactLine (j);
            const auto yR = springRoot (j);
            const auto q = makePoint (j);
            const auto gap = std::clamp ((q - travel) / q, 0.0f, 1.0f);
            const auto vibration = contactFlash[si][sj] * 0.018f * std::abs (std::sin (0.9f * (float) j + runPhase));
            const auto tipX = kTipX - 0.02f * contactPressure[si][sj];
            // An open tip stands 0.045 above the contact line. For the first contact that is 0.236
            // at rest and 0.191 once made, when nothing vibrates.
            const auto tipY = yC + 0.045f * gap + vibration;
            const auto made = contactMade[si][sj];

            addBox (-0.289f, -0.211f, yR - 0.013f, yR + 0.013f, kz - c, kz + c, kClampFill, kNone, 0.18f, 0.0f);
            addBox (0.016f, 0.094f, yR - 0.014f, yR + 0.014f, kz - c, kz + c, kClampFill, kNone, 0.18f, 0.0f);
            // This part is held between the middle and rear wafers and does not move; the front
            // section bends from its end at -0.285.
            addBox (-0.285f, 0.095f, yR - 0.0045f, yR + 0.0045f, kz - 0.014f, kz + 0.014f, stripBody, juce::Colour (0x44281608), 0.48f, 0.0f);

            // The strip's front bends down onto the busbar along a smooth step, narrowing towards its tip.
            const auto front = made ? stripFront.brighter (0.14f) : stripFront;
            // One upward normal shades the whole strip, so its brightness doesn't jump between
            // segments.
            const auto shaded = shade (front, { 0.0f, 1.0f, 0.0f }, 0.54f);
            // The parameter runs from 0 at the wafer to 1 at the tip, and the step is flat at both
            // ends, so the strip leaves the wafer level. The z of the result is a half-width and
            // not a position; it shrinks from w0 to 0.62 of it.
            const auto along = [&] (float u) {
                return Vec3 { -0.285f + u * (tipX + 0.285f), yR + (3.0f - 2.0f * u) * u * u * (tipY - yR), w0 * (1.0f - 0.38f * u) };
            };
            for (int i = 1; i <= 6; ++i)
            {
                const auto a = along ((float) (i - 1) / 6.0f);
                const auto b = along ((float) i / 6.0f);
                // The corners go round the segment in order, which the edge loop relies on when it
                // joins each one to the next and the last to the first.
                const Vec3 quad[] = { { a.x, a.y, kz - a.z }, { b.x, b.y, kz - b.z }, { b.x, b.y, kz + b.z }, { a.x, a.y, kz + a.z } };
                pushPoly3D (quad, 4, shaded, 0.0f);
                for (int n = 0; n < 4; ++n)
                    pushLine3D (quad[n], quad[(n + 1) % 4], juce::Colour (0x33241206), 0.0f, -0.0018f);
                // Brightens just the long edge on the higher z side.
                pushLine3D (quad[3], quad[2], front.brighter (0.22f), 0.0042f, -0.001f);
            }

            pushLine3D ({ tipX, tipY - 0.004f, kz - 0.012f }, { tipX, tipY - 0.004f, kz + 0.012f }, kContactWire, 0.0054f, -0.002f);
            if (contactSpark[si][sj] > 0.012f)
            {
                const auto sigma = std::min (1.0f, contactSpark[si][sj]);
                // A wide coloured glow with a smaller white core slightly in front of it in z,
                // both fading with sigma.
                pushSpark ({ tipX, yC + 0.005f, kz + 0.01f }, sigma, 0.068f, 0.042f, -0.042f, sparkColour.withAlpha (0.88f * sigma));
                pushSpark ({ tipX, yC + 0.005f, kz + 0.012f }, sigma, 0.028f, 0.018f, -0.048f, juce::Colours::white.withAlpha (0.95f * sigma));
            }

            addBox (0.088f, 0.124f, yR - 0.006f, yR + 0.007f, kz - 0.014f, kz + 0.014f, juce::Colour (0xffe09448), lugEdge, 0.62f, 0.0f);
            addBox (0.115f, 0.128f, yR - 0.022f, yR + 0.006f, kz - 0.013f, kz + 0.013f, juce::Colour (0xffcc803a), lugEdge, 0.58f, 0.0f);
            addBox (0.118f, 0.131f, yR - 0.016f, yR - 0.004f, kz - 0.009f, kz + 0.009f, juce::Colour (0xffdce2e8), kNone, 0.65f, 0.0f);

            // The hair-wire curves from the lug down to the loom, the nine of a key fanning out in z.
            const auto hair = juce::Colour (0xffcc6e3c).interpolatedWith (juce::Colour (kOrlemWireHex[sj]), state.clickColor * 0.34f + 0.48f);
            const Vec3 p0 { 0.128f, yR - 0.012f, kz };
            // The fan opens along the wire: here z runs from 0.02 above the key's centre for the
            // first contact to 0.028 below it for the ninth, and at the loom from -0.035 to
            // -0.131.
            const Vec3 p1 { 0.26f + 0.012f * (float) (j % 3), yR - 0.05f, kz + 0.02f - 0.006f * (float) j };
            const Vec3 p2 { 0.285f, -0.58f - 0.03f * (float) j, kz - 0.015f };
            const Vec3 p3 { 0.25f + 0.022f * (float) (j % 4), -0.92f, kz - 0.035f - 0.012f * (float) j };
            // A cubic curve that starts at p0, ends at p3 and is merely drawn towards p1 and p2.
            // Halfway along, the four weights are 1/8, 3/8, 3/8 and 1/8.
            const auto bezier = [&] (float u) {
                const auto v = 1.0f - u;
                const auto b0 = v * v * v, b1 = 3.0f * v * v * u, b2 = 3.0f * v * u * u, b3 = u * u * u;
                return Vec3 { b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x, b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y,
                              b0 * p0.z + b1 * p1.z + b2 * p2.z + b3 * p3.z };
            };
            // Each of the seven lines starts where the last one ended, so the curve has no gaps.
            auto previous = p0;
            for (int i = 1; i <= 7; ++i)
            {
                const auto point = bezier ((float) i / 7.0f);
                pushLine3D (previous, point, hair, hairWidth, 0.0f);
                previous = point;
            }
        }
    }
}
} // namespace qrv::ui3d
