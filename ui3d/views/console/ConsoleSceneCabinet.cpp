/*
 * Builds two parts of the console from fixed world coordinates: the wooden shell with the swell
 * pedal, and the upper level with its switchboxes, preset panel, transformer can, coloured leads
 * and key contacts. Boxes are given as centre and half size, and y grows upwards. The view's state
 * changes only a few details: the swell position tilts the pedal plate, the capacitor era picks
 * the busbar colours, and key activity lights contacts. The shapes go through the view's push
 * methods, and the labels are added last as tags.
 */
#include "ui3d/views/console/ConsoleSceneGeometry.h"

namespace qrv::ui3d
{
using namespace ConsoleScene;

namespace
{
const juce::Colour kDarkWalnut { 0xFF2C190D };
const juce::Colour kWalnut { 0xFF472916 };
const juce::Colour kLightWalnut { 0xFF5E371D };
const juce::Colour kWalnutEdge { 0xFF7D4C29 };
} // namespace

void QvConsoleInterior3DView::buildAmericanWalnutCabinetShell3D() const
{
    // setState holds this within 0 to 1, which bounds the pedal's travel below.
    const float s = state.swellPosition;
    auto woodBox = [this] (Vec3 c, Vec3 h, juce::Colour fill, float specular, juce::Colour edge = kWalnutEdge) {
        pushBox3D (c, h, fill, edge, specular, false, false, 0.0f, noModule);
    };

    // Each side wall is 0.16 thick, from 3.44 to 3.60 out from the middle, so its inner face meets
    // the panel and the shelf, which both end at 3.44.
    for (const float x : { -3.52f, 3.52f })
        woodBox ({ x, 0.02f, -0.05f }, { 0.08f, 1.52f, 1.08f }, kWalnut, 0.24f);
    // The posts reach z 1.05, which is 0.02 past the walls' edge at 1.03, and are wider than the
    // walls, so they cap that edge.
    for (const float x : { -3.5f, 3.5f })
        woodBox ({ x, 0.02f, 0.98f }, { 0.11f, 1.54f, 0.07f }, kLightWalnut, 0.28f);

    const Vec3 frontPanel[] = { { -3.44f, -1.46f, -1.08f }, { 3.44f, -1.46f, -1.08f }, { 3.44f, 1.46f, -1.08f }, { -3.44f, 1.46f, -1.08f } };
    // The polygon push does no shading of its own, so the fill is shaded here for a face that
    // looks along +z.
    pushClippedConvexPoly3D (frontPanel, 4, shadeSurface (argb (0xFF1C1109), { 0.0f, 0.0f, 1.0f }, 0.08f), argb (0xFF3A2414), 0.7f,
                             0.15f, noModule);

    // The floor's top lies at y -1.42 and the rail pushed next starts at -1.44, so the two overlap
    // and leave no gap.
    woodBox ({ 0.0f, -1.48f, -0.05f }, { 3.54f, 0.06f, 1.08f }, kDarkWalnut, 0.18f);
    woodBox ({ 0.0f, -1.36f, 0.95f }, { 3.46f, 0.08f, 0.07f }, kLightWalnut, 0.25f);
    woodBox ({ 0.0f, 0.11f, -0.06f }, { 3.44f, 0.055f, 0.78f }, kWalnut, 0.22f);
    // These blocks touch the side walls' inner faces: 3.28 + 0.16 = 3.44.
    for (const float x : { -3.28f, 3.28f })
        woodBox ({ x, 1.28f, -0.52f }, { 0.16f, 0.2f, 0.52f }, kLightWalnut, 0.3f);

    // The top is a rim of four rails with no lid, which leaves the inside open from above.
    woodBox ({ 0.0f, 1.49f, -1.06f }, { 3.52f, 0.045f, 0.06f }, kLightWalnut, 0.32f);
    for (const float x : { -3.48f, 3.48f })
        woodBox ({ x, 1.49f, -0.05f }, { 0.06f, 0.045f, 1.05f }, kLightWalnut, 0.3f);
    woodBox ({ 0.0f, 1.49f, 0.88f }, { 3.54f, 0.045f, 0.055f }, kWalnut, 0.3f, argb (0x99CFA052));

    pushBox3D ({ 0.62f, -1.39f, -0.46f }, { 0.34f, 0.06f, 0.3f }, argb (0xFF2B2E33), argb (0xFF565D68), 0.26f, false, false, 0.0f,
               preampModule);
    // The plate's edge at z -0.18 drops as the pedal opens.
    const Vec3 plate[] = { { 0.44f, -1.36f + 0.02f * s, -0.72f },
                           { 0.8f, -1.36f + 0.02f * s, -0.72f },
                           { 0.8f, -1.14f - 0.21f * s, -0.18f },
                           { 0.44f, -1.14f - 0.21f * s, -0.18f } };
    // From s = 0 to 1 the edge at z -0.18 falls from -1.14 to -1.35, while the edge at z -0.72
    // rises from -1.36 to -1.34. The plate so goes from a clear slope to almost flat.
    pushClippedConvexPoly3D (plate, 4, argb (0xFF5E6672), argb (0xFF9AA4B2), 0.85f, 0.0f, preampModule);
    // The rod starts at the middle of the plate's width and sinks with it, from y -1.16 to -1.32.
    // Both its ends use the same height, so it stays level.
    pushLine3D ({ 0.62f, -1.16f - 0.16f * s, -0.24f }, { 0.88f, -1.16f - 0.16f * s, 0.16f }, argb (0xFFB8C2CF), 0.024f, true, 0.0f,
                preampModule);
}

// The order of the loops carries no state from one group to the next. What ties the groups
// together is shared positions and the colour tables, so moving a part means moving its leads,
// screws and tag as well.
void QvConsoleInterior3DView::buildUpperManualSwitchboxesAndPresetPanel3D() const
{
    // Indexed by drawbar in two places, the leads from the grommet and the contact row further on,
    // so lead i has the same colour in both.
    static const juce::uint32 kDrawbarLeadCols[9] = { 0xFF7B4B2A, 0xFFD4362A, 0xFFEA7326, 0xFFF0C436, 0xFF2EA854,
                                                      0xFF287ECD, 0xFF7A3ECD, 0xFF8E8E8E, 0xFFDEDEDE };
    static const juce::uint32 kPresetLeadCols[8] = { 0xFFD4362A, 0xFFEA7326, 0xFFF0C436, 0xFF2EA854,
                                                     0xFF287ECD, 0xFF7A3ECD, 0xFFE8E8E8, 0xFF38A2B8 };
    // Parts belong to no module unless one is named. Of the boxes in this method only the two long
    // housings are pushed under switchboxModule.
    auto box = [this] (Vec3 c, Vec3 h, juce::uint32 fill, juce::uint32 edge, float specular, float bias = 0.0f, int module = noModule) {
        pushBox3D (c, h, argb (fill), argb (edge), specular, false, false, bias, module);
    };
    auto line = [this] (Vec3 a, Vec3 b, juce::Colour colour, float width, float bias) {
        pushLine3D (a, b, colour, width, true, bias, noModule);
    };
    // The cables here pass a signal level of 0, so no pulse is drawn and this colour is not mixed
    // in.
    const juce::Colour noGlow { 0x00000000 };

    box ({ -0.82f, 1.32f, -0.68f }, { 2.14f, 0.11f, 0.24f }, 0xFF525A64, 0xFF84909E, 0.32f, 0.0f, switchboxModule);
    box ({ -0.82f, 1.11f, -0.54f }, { 2.14f, 0.1f, 0.24f }, 0xFF474F59, 0xFF84909E, 0.3f, 0.0f, switchboxModule);

    // Era 0 has the green-lacquered busbars.
    const bool earlyEra = state.capacitorEra == 0;
    for (const Vec3 c : { Vec3 { -0.82f, 1.255f, -0.66f }, Vec3 { -0.82f, 1.05f, -0.52f } })
        box (c, { 2.1f, 0.016f, 0.038f }, earlyEra ? 0xFF2C5A38 : 0xFF23272E, earlyEra ? 0xFF468856 : 0xFF3C434E, earlyEra ? 0.2f : 0.08f, -0.004f);

    box ({ 1.84f, 1.22f, -0.52f }, { 0.48f, 0.3f, 0.05f }, 0xFF3B2114, 0xFF6E4028, 0.24f);
    for (int r = 0; r < 9; ++r)
    {
        // Nine rows from y 1.1 to 1.324, each with five studs from x 1.46 to 1.90. A stud is a
        // light dash with a smaller dark stroke across it.
        const float y = 1.1f + 0.028f * (float) r;
        line ({ 1.4f, y, -0.492f }, { 2.02f, y, -0.492f }, argb (0xFFCF9848), 0.014f, -0.005f);
        for (int j = 0; j < 5; ++j)
        {
            const float x = 1.46f + 0.11f * (float) j;
            line ({ x - 0.005f, y, -0.488f }, { x + 0.005f, y, -0.488f }, argb (0xFFD0D8E2), 0.009f, -0.008f);
            line ({ x, y - 0.003f, -0.486f }, { x, y + 0.003f, -0.486f }, argb (0xFF323A44), 0.005f, -0.009f);
        }
    }
    for (int k = 0; k < 8; ++k)
    {
        const Vec3 start { 1.44f + 0.068f * (float) k, 1.34f, -0.484f };
        // The factor 3 modulo 7 scatters the lower ends, so the leads cross: k = 0 to 7 gives
        // columns 0, 3, 6, 2, 5, 1, 4, 0. The first and last share a column but end at different
        // heights, 1.12 and 1.288.
        const Vec3 end { 1.46f + 0.065f * (float) ((3 * k) % 7), 1.12f + 0.024f * (float) k, -0.484f };
        const float xm = 0.5f * (start.x + end.x);
        const auto colour = argb (kPresetLeadCols[k]);
        // Base and stripe are the same colour, so both strands match. Four segments is the fewest
        // the cable method draws.
        pushBraidedCable3D (start, { xm + 0.012f, 1.215f + 0.012f * (float) k, -0.47f }, end, 4, 0.008f, colour, colour, 0.0f, noGlow,
                            noModule, false);
    }

    box ({ 2.2f, 1.2f, -0.488f }, { 0.12f, 0.25f, 0.065f }, 0xFFEDE7DB, 0xFFD8CFBF, 0.18f);
    line ({ 2.165f, 1.1f, -0.452f }, { 2.165f, 1.29f, -0.452f }, argb (0xFFB8AE9C), 0.008f, -0.006f);
    line ({ 2.235f, 1.1f, -0.452f }, { 2.235f, 1.29f, -0.452f }, argb (0xFFB8AE9C), 0.008f, -0.006f);
    line ({ 2.145f, 1.285f, -0.45f }, { 2.255f, 1.285f, -0.45f }, argb (0xFFF2C836), 0.014f, -0.01f);
    line ({ 2.185f, 1.28f, -0.448f }, { 2.195f, 1.215f, -0.446f }, argb (0xFFD8AE22), 0.011f, -0.011f);
    line ({ 2.175f, 1.31f, -0.473f }, { 2.168f, 1.34f, -0.476f }, argb (0xFFD4362A), 0.008f, -0.008f);
    line ({ 2.2f, 1.31f, -0.473f }, { 2.195f, 1.345f, -0.476f }, argb (0xFF2EA854), 0.008f, -0.008f);
    line ({ 2.225f, 1.31f, -0.473f }, { 2.228f, 1.34f, -0.476f }, argb (0xFF287ECD), 0.008f, -0.008f);

    // The matching transformers on their bracket.
    box ({ 3.108f, 1.21f, -0.195f }, { 0.012f, 0.165f, 0.058f }, 0xFF78828E, 0xFF84909E, 0.4f);
    // The screws sit 0.05 from the bracket's upper and lower ends. Their disks reach x 3.090, just
    // past the bracket's face at 3.096, so they stand proud of it.
    for (const float y : { 1.325f, 1.095f })
        pushDiskX3D (3.094f, y, -0.188f, 0.013f, 0.004f, 8, 0.0f, argb (0xFFD0D8E2), argb (0xFFD0D8E2), argb (0xFF3A424C), false, -0.006f,
                     noModule);
    box ({ 3.02f, 1.21f, -0.24f }, { 0.095f, 0.158f, 0.01f }, 0xFF6E7884, 0xFF84909E, 0.36f);
    // Three disks on one axis make the can: a wide flange, a long body and a smaller cap. Each
    // overlaps the next slightly along z, as the flange ends at -0.23 and the body starts at
    // -0.232, so no gap opens between them.
    pushDiskZ3D (2.94f, 1.21f, -0.24f, 0.162f, 0.01f, 16, argb (0xFF6D7784), argb (0xFF8A95A3), argb (0xFF84909E), 0.0f, noModule);
    pushDiskZ3D (2.94f, 1.21f, -0.12f, 0.146f, 0.112f, 16, argb (0xFF8D97A4), argb (0xFFADB7C4), argb (0xFFCFD8E4), -0.002f, noModule);
    pushDiskZ3D (2.94f, 1.21f, -0.004f, 0.132f, 0.009f, 16, argb (0xFFA6B0BD), argb (0xFFC2CCD8), argb (0xFFDCE4EE), -0.004f, noModule);
    // The offset places the two terminals evenly about the can's axis: their screws are centred at
    // x 2.872 and 3.008, each 0.068 from 2.94.
    for (const float dx : { 0.0f, 0.136f })
    {
        pushDiskZ3D (2.859f + dx, 1.202f, 0.006f, 0.008f, 0.002f, 8, argb (0xFF232830), argb (0xFF1C2026), argb (0xFF3A424C), -0.007f,
                     noModule);
        pushDiskZ3D (2.872f + dx, 1.21f, 0.008f, 0.015f, 0.005f, 10, argb (0xFF9AA4B2), argb (0xFFD0D8E2), argb (0xFF48525E), -0.008f,
                     noModule);
        // The slot lies at z 0.014, just beyond the screw's face at 0.013; further back it would
        // be inside the disk.
        line ({ 2.862f + dx, 1.215f, 0.014f }, { 2.882f + dx, 1.205f, 0.014f }, argb (0xFF2C333C), 0.005f, -0.01f);
    }
    // The leads below start within this grommet's outline, so it and their start points must move
    // together.
    pushDiskZ3D (2.805f, 1.155f, -0.252f, 0.026f, 0.01f, 10, argb (0xFF1C1E22), argb (0xFF2A2E34), argb (0xFF454C56), -0.003f, noModule);

    // Drawbar leads out of the grommet: nine to the upper block, every second one also to the lower.
    for (int i = 0; i < 9; ++i)
    {
        const auto c = argb (kDrawbarLeadCols[i]);
        const float fi = (float) i;
        // The start heights run from 1.148 to 1.176, inside the grommet's radius of 0.026, and the
        // ends spread from x 2.66 down to 2.404.
        pushBraidedCable3D ({ 2.802f, 1.148f + 0.0035f * fi, -0.258f }, { 2.7f, 1.202f + 0.007f * fi, -0.33f },
                            { 2.66f - 0.032f * fi, 1.14f, -0.37f }, 5, 0.0075f, c, c.brighter (0.18f), 0.0f, noGlow, noModule, false);
        // i = 0, 2, 4, 6 and 8 pass, so fj runs from 0 to 4. These five leads meet in a single end
        // point, unlike the nine above.
        if (i % 2 == 0)
        {
            const float fj = (float) (i / 2);
            pushBraidedCable3D ({ 2.802f, 1.1348f + 0.0056f * fj, -0.256f }, { 2.72f, 1.022f + 0.014f * fj, -0.23f },
                                { 2.5f, 1.045f, -0.25f }, 5, 0.008f, c.darker (0.1f), c, 0.0f, noGlow, noModule, false);
        }
    }

    box ({ 2.62f, 1.24f, -0.56f }, { 0.32f, 0.14f, 0.14f }, 0xFF363C44, 0xFF84909E, 0.34f);
    box ({ 2.62f, 1.25f, -0.44f }, { 0.62f, 0.035f, 0.055f }, 0xFF3B2114, 0xFF6E4028, 0.22f);
    for (int i = 0; i < 9; ++i)
    {
        const float x = 2.36f + 0.065f * (float) i;
        // This stroke and the next bend out by 0.014 and back, and the coloured lead continues
        // from their end at y 1.16. The strokes share end points, so a change to one must be
        // carried into the next.
        line ({ x, 1.25f, -0.41f }, { x + 0.014f, 1.2f, -0.396f }, argb (0xFFE4B854), 0.013f, -0.005f);
        line ({ x + 0.014f, 1.2f, -0.396f }, { x, 1.16f, -0.384f }, argb (0xFFC89838), 0.011f, -0.005f);
        pushDiskZ3D (x, 1.25f, -0.406f, 0.008f, 0.003f, 6, argb (0xFFD0D8E2), argb (0xFFD0D8E2), argb (0xFF404850), -0.007f, noModule);
        line ({ x, 1.16f, -0.384f }, { x + 0.008f, 1.1f, -0.374f }, argb (kDrawbarLeadCols[i]), 0.01f, -0.006f);
    }
    // Runs at y 1.1, where the nine leads end, and reaches past the outermost of them on both
    // sides.
    line ({ 2.33f, 1.1f, -0.374f }, { 2.93f, 1.1f, -0.374f }, argb (0xFF323A42), 0.022f, -0.005f);
    for (const float x0 : { 2.468f, 2.648f, 2.828f })
        line ({ x0, 1.1f, -0.368f }, { x0 + 0.024f, 1.1f, -0.368f }, argb (0xBBE0C888), 0.015f, -0.008f);

    // Key contacts: a pattern that moves with the count of held keys (only its low two bits count).
    box ({ 0.18f, 1.22f, -0.28f }, { 1.08f, 0.045f, 0.04f }, 0xFF3B2114, 0xFF6E4028, 0.22f);
    // True while a key is held or the click flash is above 0.04; otherwise all ten contacts stay
    // unlit.
    const bool contactsLit = contactsActive();
    for (int k = 0; k < 10; ++k)
    {
        const float x = -0.82f + 0.22f * (float) k;
        // Every third contact lights, shifted by the key count. Five held keys give 5 & 3 = 1, so
        // k = 2, 5 and 8 light; four keys give 0 and light k = 0, 3, 6 and 9, the same as a click
        // flash with no key held.
        const bool lit = contactsLit && (k + (state.activeKeyCount & 3)) % 3 == 0;
        line ({ x, 1.18f, -0.23f }, { x, 1.26f, -0.23f }, argb (lit ? 0xFFFFD27D : 0xFFBE9146), 0.013f, 0.0f);
    }

    // The tags stand above the key contacts, the preset panel and the transformer can. If the tag
    // list is nearly full, the later of the three are the ones lost.
    addTag3D (0, { 0.18f, 1.44f, -0.4f }, argb (0xFFE8CFA1));
    addTag3D (1, { 1.72f, 1.44f, -0.38f }, argb (0xFFDFBE86));
    addTag3D (12, { 2.86f, 1.44f, -0.3f }, argb (0xFFD8E4F2));
}
} // namespace qrv::ui3d
