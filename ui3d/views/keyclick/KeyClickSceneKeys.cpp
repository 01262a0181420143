#include "ui3d/views/keyclick/KeyClick3DView.h"

#include <algorithm>
#include <cmath>

// The window's 22 keys on their steel channels, turning about the rear pivot with the key model,
// with the guide comb, the rear return leaf springs and the screen shapes the hit test reads.
namespace qrv::ui3d
{
namespace
{
constexpr float kPivotX = 0.46f, kPivotY = 0.66f;
constexpr float kMaxKeyAngle = 0.058f;
constexpr float kPressedTravel = 0.08f;
const juce::Colour kChannelSteel { 0xff8a929a };

struct KeyAngle
{
    float cosA, sinA;

    // A point given by its offset from the key pivot, turned with the key.
    juce::Point<float> turn (float dx, float dy) const
    {
        return { kPivotX + dx * cosA - dy * sinA, kPivotY + dx * sinA + dy * cosA };
    }
};

KeyAngle keyAngle (float travel)
{
    const auto angle = kMaxKeyAngle * travel;
    return { std::cos (angle), std::sin (angle) };
}
} // namespace

// The rear return leaf spring of a black (0) or white (1) key, with its bolt and bracket.
struct ReturnSpringShape
{
    float rootLift;                     // height of the spring's root on the key, times cos of the key angle
    float bend1Y, bend1X, bend2Y, bend2X;
    float footX, footY, endX, endY;
    float halfWidth;
    juce::uint32 edge;
    float specular;
    float boltX0, boltX1, boltY0, boltY1, boltHalfWidth, boltBrighten, boltSpecular;
    float bracketX0, bracketX1, bracketY0, bracketY1, bracketHalfWidth;
    juce::uint32 bracketColour;
    float bracketSpecular;
};

static const ReturnSpringShape kReturnSprings[2] = {
    { 0.005f, 0.748f, 0.47f, 0.71f, 0.542f, 0.556f, 0.55f, 0.56f, 0.35f, 0.046f, 0x551c1e22, 0.54f,
      0.534f, 0.562f, 0.625f, 0.672f, 0.018f, 0.16f, 0.6f, 0.553f, 0.602f, 0.365f, 0.435f, 0.03f, 0xff8e969e, 0.56f },
    { 0.015f, 0.76f, 0.47f, 0.72f, 0.545f, 0.558f, 0.55f, 0.562f, 0.34f, 0.068f, 0x55202226, 0.56f,
      0.535f, 0.565f, 0.63f, 0.68f, 0.024f, 0.18f, 0.62f, 0.555f, 0.608f, 0.36f, 0.44f, 0.04f, 0xff9aa2aa, 0.58f },
};

void KeyClick3DView::buildKeys3D() const
{
    for (int slot = kNumWindowSlots - 1; slot >= 0; --slot)
    {
        if (kVisSemis[(size_t) slot].isBlack != 0)
            buildBlackKey3D (slot);
        else
            buildWhiteKey3D (slot);
    }
}

void KeyClick3DView::pushShadedStrip (const juce::Point<float>* profile, int count, float z0, float z1, juce::Colour colour,
                                      juce::Colour edge, float specular, int keySlot) const
{
    for (int n = 1; n < count; ++n)
    {
        const auto a = profile[n - 1];
        const auto b = profile[n];
        const auto dx = b.x - a.x;
        const auto dy = b.y - a.y;
        const Vec3 quad[] = { { a.x, a.y, z0 }, { a.x, a.y, z1 }, { b.x, b.y, z1 }, { b.x, b.y, z0 } };
        pushPoly3D (quad, 4, shade (colour, { dy, -dx, 0.0f }, specular), 0.0f);
        if (keySlot >= 0 && keySlot < kNumWindowSlots)
            recordKeyHitFace (keySlot, quad, 4);
        for (int k = 0; k < 4; ++k)
            pushLine3D (quad[k], quad[(k + 1) % 4], edge, 0.0f, -0.0018f);
    }
}

void KeyClick3DView::buildReturnSpring3D (int slot, const ReturnSpringShape& shape, juce::Colour leaf, float kz, float travel,
                                          float cosA, float sinA) const
{
    // The front end follows the key; the two upper bends sink a little as it goes down. The leaf moves
    // with the key, so a click on it plays the key; the bolt and bracket stand still.
    const juce::Point<float> profile[] = { { 0.36f, 0.66f - 0.1f * sinA + shape.rootLift * cosA },
                                           { shape.bend1X, shape.bend1Y - 0.012f * travel },
                                           { shape.bend2X, shape.bend2Y - 0.008f * travel },
                                           { shape.footX, shape.footY },
                                           { shape.endX, shape.endY } };
    pushShadedStrip (profile, 5, kz - shape.halfWidth, kz + shape.halfWidth, leaf, juce::Colour (shape.edge), shape.specular, slot);
    addBox (shape.boltX0, shape.boltX1, shape.boltY0, shape.boltY1, kz - shape.boltHalfWidth, kz + shape.boltHalfWidth,
            leaf.brighter (shape.boltBrighten), juce::Colour (0x66181a1c), shape.boltSpecular, 0.0f);
    addBox (shape.bracketX0, shape.bracketX1, shape.bracketY0, shape.bracketY1, kz - shape.bracketHalfWidth, kz + shape.bracketHalfWidth,
            juce::Colour (shape.bracketColour), juce::Colour (0x88141618), shape.bracketSpecular, 0.0f);
}

void KeyClick3DView::buildBlackKey3D (int slot) const
{
    const auto si = (size_t) slot;
    const auto kz = kVisSemis[si].z;
    const auto travel = keyTravel[si];
    const auto pressed = travel > kPressedTravel;
    const auto turn = keyAngle (travel);
    const auto [c, s] = turn;

    const juce::Colour key (pressed ? 0xff2c2927 : 0xff1a1918);
    const juce::Colour edge (pressed ? 0x8860584e : 0x66403c38);
    const auto channel = kChannelSteel.darker (pressed ? 0.04f : 0.14f);

    // The channel and its rivets turn with the key: clicked, they play it as its body does.
    constexpr auto part = KeyHitRole::movingPart;
    addRigidBoxZ (-1.34f, 0.44f, 0.57f, 0.665f, kz - 0.048f, kz + 0.048f, kPivotX, kPivotY, c, s, channel, juce::Colour (0x4814181c), 0.42f,
                  slot, part);
    for (const auto x0 : { -0.09f, 0.17f })
        addRigidBoxZ (x0, x0 + 0.05f, 0.665f, 0.682f, kz - 0.018f, kz + 0.018f, kPivotX, kPivotY, c, s, kChannelSteel.brighter (0.1f),
                      kNone, 0.52f, slot, part);
    addRigidBoxZ (-1.36f, -0.36f, 0.665f, 0.94f, kz - 0.072f, kz + 0.072f, kPivotX, kPivotY, c, s, key, edge, 0.6f, slot);

    // The slanted front: A at its foot, B at its top, C under B.
    const auto a = turn.turn (-1.87f, 0.005f);
    const auto b = turn.turn (-1.82f, 0.28f);
    const auto cc = turn.turn (-1.82f, 0.005f);
    const auto zp = kz + 0.072f, zm = kz - 0.072f;
    const Vec3 aPlus { a.x, a.y, zp }, aMinus { a.x, a.y, zm }, bPlus { b.x, b.y, zp }, bMinus { b.x, b.y, zm };
    const Vec3 cPlus { cc.x, cc.y, zp }, cMinus { cc.x, cc.y, zm };
    const Vec3 frontNormal { -0.92f * c - 0.38f * s, -0.92f * s + 0.38f * c, 0.0f };
    pushQuad3D (aPlus, bPlus, bMinus, aMinus, frontNormal, key.brighter (0.08f), edge, 0.0f, 0.64f);
    const Vec3 frontCorners[] = { aPlus, bPlus, bMinus, aMinus };
    if (std::all_of (std::begin (frontCorners), std::end (frontCorners), [this] (const Vec3& p) { return cameraDepth (p) > emitter.getStyle().nearPlane; }))
    {
        for (const auto* p : { &aPlus, &aMinus })
            mergeKeyHitPoint (keyHits[si], project (*p));
        recordKeyHitFace (slot, frontCorners, 4);
    }
    if (emitter.camera.eye.z > zp)
    {
        const Vec3 side[] = { aPlus, cPlus, bPlus };
        pushPoly3D (side, 3, shade (key, { 0.0f, 0.0f, 1.0f }, 0.58f), 0.0f);
        recordKeyHitFace (slot, side, 3);
    }
    else if (emitter.camera.eye.z < zm)
    {
        const Vec3 side[] = { cMinus, aMinus, bMinus };
        pushPoly3D (side, 3, shade (key.darker (0.1f), { 0.0f, 0.0f, -1.0f }, 0.5f), 0.0f);
        recordKeyHitFace (slot, side, 3);
    }

    buildReturnSpring3D (slot, kReturnSprings[0], juce::Colour (0xffa6aeb8), kz, travel, c, s);
}

void KeyClick3DView::buildWhiteKey3D (int slot) const
{
    const auto si = (size_t) slot;
    const auto wi = kVisSemis[si].whiteIndex;
    const auto kz = kVisSemis[si].z;
    const auto travel = keyTravel[si];
    const auto pressed = travel > kPressedTravel;
    const auto [c, s] = keyAngle (travel);

    // The window's lowest key is drawn lit; white keys further up are slightly darker.
    const auto lowest = slot == 0;
    const auto ivoryBase = lowest ? juce::Colour (0xfff5ebd4) : juce::Colour (0xffe2d6bc).darker (0.014f * (float) std::min (wi, 8));
    const auto edge = pressed || lowest ? juce::Colour (0x55362818) : juce::Colour (0x44281e12);
    const auto channel = pressed || lowest ? kChannelSteel.brighter (0.1f) : kChannelSteel;
    const auto ivory = pressed ? ivoryBase.brighter (0.07f) : ivoryBase;
    const auto hasGuide = wi <= 9;   // the window's last three white keys have no guide, flanges or hook

    if (hasGuide)
    {
        const juce::Colour felt (state.capacitorEra == 0 ? 0xff354a32 : 0xff25272a);
        addBox (-1.635f, -1.575f, 0.204f, 0.522f, kz - 0.015f, kz + 0.015f, juce::Colour (0xff969ea8), juce::Colour (0x55121518), 0.42f, 0.0f);
        addBox (-1.652f, -1.558f, 0.315f, 0.502f, kz - 0.038f, kz + 0.038f, felt.brighter (0.06f), juce::Colour (0x550e100e), 0.1f, 0.0f);
    }

    // The channel, its rivets, flanges and hook turn with the key: clicked, they play it as the key does.
    constexpr auto part = KeyHitRole::movingPart;
    addRigidBoxZ (-1.86f, 0.44f, 0.56f, 0.675f, kz - 0.08f, kz + 0.08f, kPivotX, kPivotY, c, s, channel, juce::Colour (0x50161a1e), 0.46f,
                  slot, part);
    for (const auto x0 : { -0.115f, 0.155f })
        addRigidBoxZ (x0, x0 + 0.06f, 0.675f, 0.696f, kz - 0.024f, kz + 0.024f, kPivotX, kPivotY, c, s, channel.brighter (0.18f),
                      juce::Colour (0x55181c20), 0.58f, slot, part);

    if (hasGuide)
    {
        const juce::Colour flangeEdge (0x4014181c);
        addRigidBoxZ (-1.7f, -1.5f, 0.485f, 0.56f, kz - 0.08f, kz - 0.06f, kPivotX, kPivotY, c, s, channel.darker (0.06f), flangeEdge, 0.4f,
                      slot, part);
        addRigidBoxZ (-1.7f, -1.5f, 0.485f, 0.56f, kz + 0.06f, kz + 0.08f, kPivotX, kPivotY, c, s, channel, flangeEdge, 0.4f, slot, part);
        addRigidBoxZ (-1.862f, -1.838f, 0.31f, 0.56f, kz - 0.03f, kz + 0.03f, kPivotX, kPivotY, c, s, channel.darker (0.04f), flangeEdge,
                      0.4f, slot, part);
        addRigidBoxZ (-1.862f, -1.745f, 0.31f, 0.334f, kz - 0.03f, kz + 0.03f, kPivotX, kPivotY, c, s, channel, flangeEdge, 0.4f, slot, part);
    }

    addRigidBoxZ (-2.04f, -0.28f, 0.65f, 0.78f, kz - 0.122f, kz + 0.122f, kPivotX, kPivotY, c, s, ivory, edge, 0.36f, slot);
    addRigidBoxZ (-2.04f, -1.93f, 0.43f, 0.65f, kz - 0.122f, kz + 0.122f, kPivotX, kPivotY, c, s, ivory.darker (0.03f), edge, 0.34f, slot);

    buildReturnSpring3D (slot, kReturnSprings[1], juce::Colour (wi % 3 == 1 ? 0xffcca456 : 0xffbcc4cc), kz, travel, c, s);
}
} // namespace qrv::ui3d
