/*
 * Emits the fixed metalwork and wiring of the key-click model and sets the order in which the
 * whole scene is emitted. buildScene3D runs the builders one after another and puts the two tag
 * tables in between, so that sequence has to survive any edit. buildFrame3D lists its boxes in
 * absolute coordinates, where many parts rest on a neighbour's face; moving one usually means
 * moving those that touch it. buildCableLoom3D draws lines through points that cableLoomPoints
 * computes once and shares between frames. The frame reads just one piece of state, the capacitor
 * era, which picks the felt colour.
 */
#include "ui3d/views/keyclick/KeyClick3DView.h"

#include <array>
#include <cmath>

// The key frame of the cut-open upper manual and its cable loom, in the scene's emission order:
// frame, loom, busbars, wafers, cutaway, tags, keys, tags. x runs from the player to the rear, y up,
// z along the keyboard (slot 0 at +0.56).
namespace qrv::ui3d
{
namespace
{

const juce::Colour kSteel { 0xff2b2f34 };
const juce::Colour kPlate { 0xff747b82 };
const juce::Colour kLightPlate { 0xff969ea8 };
const juce::Colour kDarkSteel { 0xff44494f };
const juce::Colour kScrew { 0xffd2dae2 };
const juce::Colour kFrameEdge { 0x55121518 };
const juce::Colour kFeltEdge { 0x550c0e0c };
const juce::Colour kTray { 0xff181615 };
const juce::Colour kTrayEdge { 0x66403a34 };

constexpr juce::uint32 kLoomPalette[] = { 0xffe4402e, 0xffef8826, 0xfff4d63c, 0xffe69e2c, 0xff58b45a, 0xffdc5230, 0xffeed23e, 0xff9e6cd0 };

constexpr int kLoomWires = 22;
constexpr int kLoomSegments = 12;
using LoomWire = std::array<Vec3, kLoomSegments + 1>;

// The loom's wires lie still in the model, so their wavy runs are worked out once, not in every frame.
const std::array<LoomWire, kLoomWires>& cableLoomPoints()
{
    // The lambda runs on the first call and the static keeps its result, so later calls cost
    // nothing and the returned reference stays valid.
    static const auto points = [] {
        std::array<LoomWire, kLoomWires> wires {};
        for (int j = 0; j < kLoomWires; ++j)
        {
            // Wires 0 to 12 fill x 0.172 to 0.322 and wires 13 to 21 fill 0.415 to 0.483. The gap
            // between the groups leaves room for the terminal posts at x 0.34 to 0.4.
            const auto x0 = j < 13 ? 0.172f + 0.0125f * (float) j : 0.415f + 0.0085f * (float) (j - 13);
            // Seven stacked heights, -0.948 to about -0.905, keep the wires above the tray top at
            // -0.965 and below the clamps at -0.885.
            const auto y0 = -0.948f + 0.0072f * (float) (j % 7);
            auto& wire = wires[(size_t) j];
            // The first point skips the sway, so each wire enters at its plain x0, y0; the wave
            // starts at point 1.
            wire[0] = { x0, y0, 0.68f };
            for (int k = 1; k <= kLoomSegments; ++k)
            {
                const auto u = (float) k / (float) kLoomSegments;
                // The wire number shifts the phase, so neighbours don't sway in step. At u = 1 the
                // run ends at z -2.79, just inside the tray's end at -2.84.
                wire[(size_t) k] = { x0 + 0.007f * std::sin (9.5f * u + 1.15f * (float) j), y0 + 0.004f * std::cos (7.5f * u + (float) j),
                                     0.68f - 3.47f * u };
            }
        }
        return wires;
    }();
    return points;
}

struct TagAnchor
{
    int labelId;
    Vec3 anchor;
    // Held as a packed ARGB number so that the tables below can be constexpr; it becomes a
    // juce::Colour where the tag is added.
    juce::uint32 colour;
};
constexpr TagAnchor kContactTags[] = {
    { 3, { -0.53f, 0.14f, 0.61f }, 0xffffd699 },
    { 4, { -0.82f, -0.14f, 0.62f }, 0xff9ee4ff },
    { 5, { -0.25f, -0.22f, 0.64f }, 0xffe4ed88 },
    { 6, { 0.34f, -0.46f, 0.6f }, 0xffffb884 },
};
constexpr TagAnchor kKeyTags[] = {
    { 0, { -1.35f, 0.78f, 0.6f }, 0xfffff2d6 },
    { 1, { 0.54f, 0.68f, 0.28f }, 0xffe0e8f0 },
    { 2, { -1.62f, 0.42f, 0.6f }, 0xffd8e4ec },
};
} // namespace

void KeyClick3DView::buildScene3D() const
{
    buildFrame3D();
    buildCableLoom3D();
    buildBusbarsAndShifter3D();
    buildRecedingWafers3D();
    buildCutawayContacts3D();
    for (const auto& tag : kContactTags)
        addTag3D (tag.labelId, tag.anchor, juce::Colour (tag.colour));
    buildKeys3D();
    for (const auto& tag : kKeyTags)
        addTag3D (tag.labelId, tag.anchor, juce::Colour (tag.colour));
}

void KeyClick3DView::buildFrame3D() const
{
    // Green felts on the earliest era, dark grey on the later ones.
    const juce::Colour felt (state.capacitorEra == 0 ? 0xff354a32 : 0xff25272a);
    const auto endPlate = kLightPlate;
    const auto midPartition = kPlate.darker (0.14f);
    const auto farPartition = kPlate.darker (0.28f);

    // The numbers run as low and high x, then y, then z, followed by fill, edge and specular. The
    // bed's top at 0.172 carries the front rail and the guide comb base.
    addBox (-2.05f, -0.9f, 0.125f, 0.172f, -2.84f, 0.72f, kDarkSteel, kFrameEdge, 0.3f, 0.0f);        // key bed
    addBox (-2.05f, -0.9f, -0.05f, 0.01f, -2.84f, 0.72f, kSteel, kFrameEdge, 0.25f, 0.0f);            // lower plate
    addBox (-2.04f, -1.88f, 0.172f, 0.224f, -2.82f, 0.7f, kSteel, kFrameEdge, 0.28f, 0.0f);           // front rail
    // The top at 0.284 suits the key model: at travel 1 the white key's front lower corner (-2.04,
    // 0.43) turns down to about y 0.285, just above this felt.
    addBox (-2.03f, -1.88f, 0.224f, 0.284f, -2.82f, 0.7f, felt, kFeltEdge, 0.08f, 0.0f);              // down-stop felt
    addBox (-1.81f, -1.72f, 0.375f, 0.402f, -2.82f, 0.7f, kSteel.brighter (0.08f), kFrameEdge, 0.32f, 0.0f);   // up-stop rail
    // The underside at 0.335 sits 0.001 above the top of the white key's hook at rest (0.334), so
    // the hook reaches under the felt without cutting into it.
    addBox (-1.81f, -1.72f, 0.335f, 0.375f, -2.82f, 0.7f, felt.darker (0.08f), kFeltEdge, 0.08f, 0.0f);        // up-stop felt
    addBox (-1.67f, -1.54f, 0.172f, 0.204f, -2.82f, 0.7f, kPlate, kFrameEdge, 0.36f, 0.0f);           // guide comb base
    addBox (-0.94f, 0.135f, -0.92f, -0.87f, -2.84f, 0.72f, kPlate, kFrameEdge, 0.36f, 0.0f);          // contact box floor
    addBox (0.11f, 0.14f, -1.04f, -0.87f, -2.84f, 0.72f, kDarkSteel, kFrameEdge, 0.34f, 0.0f);        // floor rib
    addBox (-0.95f, -0.9f, -0.92f, -0.74f, -2.84f, 0.72f, kLightPlate, kFrameEdge, 0.42f, 0.0f);      // floor lip
    addBox (-0.965f, -0.88f, -0.952f, -0.895f, -2.84f, 0.72f, juce::Colour (0xff3a322c), juce::Colour (0x66161210), 0.06f, 0.0f);
    addBox (-0.95f, -0.58f, 0.3f, 0.345f, -2.84f, 0.72f, kPlate, kFrameEdge, 0.38f, 0.0f);            // front cover
    addBox (-0.44f, 0.48f, 0.3f, 0.345f, -2.84f, 0.72f, kPlate, kFrameEdge, 0.38f, 0.0f);             // rear cover
    // Bridges the opening between the covers, x -0.58 to -0.44, reaching 0.03 under each one. Its
    // top lies 0.025 below theirs, which makes it read as a recess.
    addBox (-0.61f, -0.41f, 0.285f, 0.32f, -2.84f, 0.72f, juce::Colour (0xff1d1c1a), kNone, 0.06f, 0.0f);   // actuator slot
    addBox (-0.3f, -0.18f, 0.345f, 0.455f, 0.46f, 0.64f, juce::Colour (0xff23201d), juce::Colour (0x660a0908), 0.08f, 0.0f);

    // The low end plate and the two partitions, each with its foot and two screws.
    struct Partition
    {
        juce::Colour fill;
        float z0, z1, footZ0, footZ1, screwZ0, screwZ1;
    };
    // All three rows keep the same offsets: the plate is 0.028 thick, the foot reaches 0.11 back
    // from z1, and the screws sit on the part of the foot that the plate leaves free. Keep these
    // when moving a partition.
    const Partition partitions[] = {
        { endPlate, 0.201f, 0.229f, 0.119f, 0.229f, 0.143f, 0.183f },
        { midPartition, -0.898f, -0.87f, -0.98f, -0.87f, -0.956f, -0.916f },
        { farPartition, -2.064f, -2.036f, -2.146f, -2.036f, -2.122f, -2.082f },
    };
    for (const auto& p : partitions)
    {
        // The plate fills the height from the box floor's top at -0.87 to the covers' underside at
        // 0.3.
        addBox (-0.9f, 0.13f, -0.87f, 0.3f, p.z0, p.z1, p.fill, kFrameEdge, 0.42f, 0.0f);
        addBox (-0.86f, 0.115f, -0.87f, -0.845f, p.footZ0, p.footZ1, p.fill.darker (0.08f), kFrameEdge, 0.38f, 0.0f);
        addBox (-0.065f, -0.015f, -0.845f, -0.822f, p.screwZ0, p.screwZ1, kScrew, kFrameEdge, 0.62f, 0.0f);
        addBox (-0.68f, -0.63f, -0.845f, -0.822f, p.screwZ0, p.screwZ1, kScrew, kFrameEdge, 0.62f, 0.0f);
    }

    addBox (-0.9f, 0.44f, -0.87f, 0.3f, -2.86f, -2.82f, juce::Colour (0xff1a1c1e), kFrameEdge, 0.15f, 0.0f);   // far end wall
    addBox (0.44f, 0.54f, 0.28f, 0.66f, -2.84f, 0.74f, kSteel, juce::Colour (0x77101214), 0.38f, 0.0f);       // rear rail
    addBox (-0.05f, 0.54f, 0.3f, 0.35f, -2.84f, 0.74f, kSteel.brighter (0.08f), kFrameEdge, 0.35f, 0.0f);     // rail cap
    for (int i = 0; i <= 12; ++i)
    {
        // The first divider stands half a step from slot 0: 0.6975 - 0.1375 = 0.56. Twelve steps
        // of 0.275 bring the last one to -2.6025.
        const auto c = 0.6975f - 0.275f * (float) i;   // key dividers between the white keys
        addBox (0.436f, 0.525f, 0.632f, 0.665f, c - 0.014f, c + 0.014f, juce::Colour (0xff121417), kNone, 0.1f, 0.0f);
    }
    addBox (0.12f, 0.59f, -1.08f, -1.03f, -2.84f, 0.72f, kSteel, kFrameEdge, 0.32f, 0.0f);   // bottom rail
    addBox (0.14f, 0.58f, -1.03f, -0.965f, -2.84f, 0.7f, kTray, kTrayEdge, 0.3f, 0.0f);      // loom tray

    for (int i = 0; i <= 13; ++i)
    {
        const auto c = 0.62f - 0.248f * (float) i;   // loom clamps
        addBox (0.175f, 0.285f, -0.885f, -0.852f, c - 0.03f, c + 0.03f, kTray.brighter (0.05f), kTrayEdge, 0.34f, 0.0f);
        addBox (0.115f, 0.175f, -0.885f, -0.852f, c - 0.072f, c + 0.072f, kTray.brighter (0.08f), kTrayEdge, 0.36f, 0.0f);
        // Picks clamps 1, 4, 7, 10 and 13 for an extra bright piece on the tray.
        if (i % 3 == 1)
            addBox (0.295f, 0.33f, -0.965f, -0.942f, c - 0.022f, c + 0.022f, juce::Colour (0xffcfd7df), kFrameEdge, 0.6f, 0.0f);
    }
    for (int j = 0; j <= 27; ++j)
    {
        // The step is half the clamp pitch of 0.248, and 28 posts run from 0.68 to -2.668. The two
        // rows stand either side of the second wire group.
        const auto c = 0.68f - 0.124f * (float) j;   // terminal posts
        addBox (0.34f, 0.4f, -0.965f, -0.858f, c - 0.028f, c + 0.028f, kTray.brighter (0.04f), kTrayEdge, 0.32f, 0.0f);
        addBox (0.5f, 0.57f, -0.965f, -0.852f, c - 0.028f, c + 0.028f, kTray.brighter (0.06f), kTrayEdge, 0.34f, 0.0f);
    }
}

void KeyClick3DView::buildCableLoom3D() const
{
    const auto& loom = cableLoomPoints();
    for (int j = 0; j < kLoomWires; ++j)
    {
        // The 8 is the palette's length, so the colours repeat from the ninth wire; change it
        // along with the palette.
        const juce::Colour colour (kLoomPalette[j % 8]);
        const auto& wire = loom[(size_t) j];
        for (int k = 1; k <= kLoomSegments; ++k)
            pushLine3D (wire[(size_t) k - 1], wire[(size_t) k], colour, 0.0064f, -0.0015f);
    }
}
} // namespace qrv::ui3d
