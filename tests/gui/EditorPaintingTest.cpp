/*
 * Paints the editor into an off-screen image and looks for expected colours inside small boxes, so
 * that drawing is checked without comparing whole pictures. Some tests use the fixture's paint,
 * others paintEditorOnly, which calls the editor's own paint and leaves the children out. Painting
 * also sets the hit rectangles of the plate, the switches and the guide key, so tests paint before
 * they read them. State is set on the processor or the editor before each paint, and the motor
 * needs a refresh tick in between. The motor text and the embedded logo are checked without
 * painting an editor.
 */
#include "EditorFixture.h"

#include "ui/editor/QuorvexLogoPng.h"

#include <gtest/gtest.h>

using qrvtest::EditorFixture;
using qrvtest::hasColourIn;
using Rect = juce::Rectangle<int>;
using RectF = juce::Rectangle<float>;

namespace
{
// Only the editor's own painting, without its children, over the test background.
juce::Image paintEditorOnly (NewProjectAudioProcessorEditor& editor, Rect clip = {})
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    // An area the editor leaves unpainted keeps this colour.
    g.fillAll (qrvtest::kTestBackground);
    // An empty clip means the whole editor. A given one imitates a partial repaint, in which the
    // editor can skip what lies outside the region.
    if (! clip.isEmpty())
        g.reduceClipRegion (clip);
    editor.paint (g);
    return image;
}

// Sets the mode before updateDrawerVisibility, so that one pass applies both the lid and the mode.
// With drawbarsMode true the lid opens in drawbars mode and not in full 3D.
void openLidInFull3d (NewProjectAudioProcessorEditor& e, bool drawbarsMode)
{
    e.openLidButton.setToggleState (true, juce::dontSendNotification);
    e.openLidDeck->drawbarsMode = drawbarsMode;
    e.updateDrawerVisibility();
}
} // namespace

TEST (EditorPainting, ConsoleColoursLieWhereTheCabinetIsDrawn)
{
    EditorFixture f;
    // Switched off before painting, so that the boxes below are judged without the guide.
    f.editor->guideVisible = false;
    const auto image = f.paint();

    struct Case { const char* what; Rect box; juce::uint32 colour; };
    const Case cases[] {
        { "body beside the block", { 0, 40, 4, 480 }, 0xff0d0906 },
        { "top strip's bottom line", { 0, 35, 1200, 1 }, 0xff5c3d22 },
        { "idle MIDI lamp", { 1178, 11, 12, 12 }, 0xff2a3b2a },
        { "walnut upper cheek", { 4, 40, 28, 290 }, 0xff824d29 },
        { "walnut top rail beside the reverb knob", { 32, 40, 8, 70 }, 0xff824d29 },
        { "walnut rail under the lower manual", { 300, 478, 600, 6 }, 0xff824d29 },
        { "rack slats", { 140, 50, 200, 40 }, 0xff241105 },
        { "brass lock plate", { 1168, 428, 14, 22 }, 0xffcfa246 },
        { "motor switch box", { 1076, 48, 84, 58 }, 0xff101114 },
        { "drawbar well's bottom bar", { 32, 185, 1136, 3 }, 0xff060608 },
        { "keyslip badge", { 556, 331, 88, 12 }, 0xff16181c },
        { "logo on the nameplate", { 534, 48, 136, 65 }, 0xffcfa044 },
    };
    // The logo is a 360 x 172 picture shrunk to 136 x 65, which blends neighbouring pixels, so its
    // gold gets a tolerance of 30 where the other parts get 6.
    for (const auto& c : cases)
        EXPECT_TRUE (hasColourIn (image, c.box, juce::Colour (c.colour), c.colour == 0xffcfa044 ? 30 : 6)) << c.what;
}

TEST (EditorPainting, HitRectanglesFollowTheBlockAndTheTributePlate)
{
    EditorFixture f;
    auto& e = *f.editor;
    struct Case { int height; bool tribute; RectF plate, start, run, guideKey; };
    // At height 800 everything moves down by (800 - 540) / 2 = 130. The tribute plate is wider and
    // flatter but keeps the same centre line: 534 + 68 = 488 + 114 = 602. The two switches lie 7
    // inside the motor box, which runs from 1076 to 1160, with 6 between them.
    const Case cases[] {
        { 540, false, { 534.0f, 47.5f, 136.0f, 65.0f }, { 1083, 48, 32, 58 }, { 1121, 48, 32, 58 }, { 1056, 50, 15, 15 } },
        { 800, false, { 534.0f, 177.5f, 136.0f, 65.0f }, { 1083, 178, 32, 58 }, { 1121, 178, 32, 58 }, { 1056, 180, 15, 15 } },
        { 540, true, { 488.0f, 53.0f, 228.0f, 26.0f }, { 1083, 48, 32, 58 }, { 1121, 48, 32, 58 }, { 1056, 50, 15, 15 } },
    };
    for (const auto& c : cases)
    {
        f.setSize (1200, c.height);
        f.processor->kestroTributeMode.store (c.tribute);
        // The rectangles are written while painting, so without this call they would still belong
        // to the previous case.
        f.paint();
        EXPECT_EQ (e.plateBounds, c.plate) << c.height << " tribute " << c.tribute;
        EXPECT_EQ (e.startSwitchBounds, c.start) << c.height;
        EXPECT_EQ (e.runSwitchBounds, c.run) << c.height;
        EXPECT_EQ (e.guideButtonBounds, c.guideKey) << c.height;
    }
}

TEST (EditorPainting, LampRepaintDrawsTheStripOnly)
{
    struct Case { Rect clip; bool consoleDrawn; };
    // The strip ends at y = 36. The first clip stops at 8 + 18 = 26 and stays inside it; the
    // second reaches 8 + 29 = 37, one row into the console, which is enough to have the console
    // drawn.
    for (const auto& c : { Case { { 1174, 8, 18, 18 }, false }, Case { { 1174, 8, 18, 29 }, true } })
    {
        // A new editor for each clip, so that rectangles set under one clip cannot decide the
        // result for the other.
        EditorFixture f;
        const auto image = paintEditorOnly (*f.editor, c.clip);
        EXPECT_TRUE (hasColourIn (image, { 1178, 11, 12, 12 }, juce::Colour (0xff2a3b2a))) << c.clip.toString();
        EXPECT_EQ (f.editor->plateBounds.isEmpty(), ! c.consoleDrawn) << c.clip.toString();
        EXPECT_EQ (f.editor->startSwitchBounds.isEmpty(), ! c.consoleDrawn) << c.clip.toString();
    }
}

TEST (EditorPainting, MidiLampShowsLearnBeforeActivity)
{
    EditorFixture f;
    struct Case { int learnPending; int ledTicks; juce::uint32 colour; };
    // -1 means that no learn is pending, while 0 is a valid index and must already show orange. In
    // the last case both states are on, and learn wins over activity.
    const Case cases[] { { -1, 0, 0xff2a3b2a }, { -1, 1, 0xff39ff14 }, { 0, 0, 0xffff901f }, { 3, 6, 0xffff901f } };
    for (const auto& c : cases)
    {
        f.processor->midiLearn.learnPendingIndex.store (c.learnPending);
        f.editor->midiLedTicks = c.ledTicks;
        // Only the lamp is repainted, and the box read next lies 2 inside its 12 x 12 outline,
        // away from the rim.
        const auto image = paintEditorOnly (*f.editor, { 1174, 8, 18, 18 });
        EXPECT_TRUE (hasColourIn (image, { 1180, 13, 8, 8 }, juce::Colour (c.colour))) << c.learnPending << " " << c.ledTicks;
    }
}

TEST (EditorPainting, MotorReadoutForEachState)
{
    struct Case { bool start, run, locked; float speed; const char* text; };
    // Speed 1.0 is 1200 RPM, so 0.2 reads 240 and 0.0525 reads 63. In these rows SYNC needs RUN
    // and the lock without START, STALL needs RUN below 0.2 without the lock, and COLD needs both
    // switches off.
    const Case cases[] {
        { true, false, false, 0.5f, "600 RPM" },
        { false, true, true, 1.0f, "1200 SYNC" },
        { false, true, false, 0.1f, "STALL" },
        { false, false, false, 0.03f, "COLD" },
        { true, true, true, 1.0f, "1200 RPM" },   // START held reads the shaft even when locked
        { false, false, true, 0.5f, "600 RPM" },  // a lock without RUN is no sync: coasting
        { false, true, false, 0.2f, "240 RPM" },  // at 0.2 the motor no longer stalls
        { false, false, false, 0.05f, "COLD" },   // 0.05 is still cold; above it the shaft turns
        { false, false, false, 0.0525f, "63 RPM" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (NewProjectAudioProcessorEditor::motorReadoutText (c.start, c.run, c.locked, c.speed), juce::String (c.text))
            << c.start << c.run << c.locked << " " << c.speed;
}

TEST (EditorPainting, MotorLampLightsWithRun)
{
    EditorFixture f;
    const Rect lamp { 1114, 54, 8, 8 };
    EXPECT_TRUE (hasColourIn (paintEditorOnly (*f.editor), lamp, juce::Colour (0xff281a12)));
    f.processor->motor.motorRunEnabled.store (true);
    f.tick();  // the console shows the motor as the refresh tick read it
    const auto lit = paintEditorOnly (*f.editor);
    EXPECT_TRUE (hasColourIn (lit, lamp, juce::Colour (0xffff6e1a)));
    // The dark colour must be gone as well, so the lamp is lit as a whole and not in part.
    EXPECT_FALSE (hasColourIn (lit, lamp, juce::Colour (0xff281a12)));
}

TEST (EditorPainting, DeckHidesTheWellInFull3dAndTheBadgeWheneverShown)
{
    struct Case { const char* what; bool lidOpen, drawbarsMode, well, badge; };
    const Case cases[] {
        { "lid closed", false, false, true, true },
        { "full 3D", true, false, false, false },
        { "drawbars mode", true, true, true, false },
    };
    for (const auto& c : cases)
    {
        EditorFixture f;
        if (c.lidOpen)
            openLidInFull3d (*f.editor, c.drawbarsMode);
        // The deck is a child and is not in this picture, so a missing colour means that the
        // editor itself skipped the part, not that the deck covers it.
        const auto image = paintEditorOnly (*f.editor);
        // The well's bar differs from the cabinet body colour 0d0906 by only 7, 3 and 2 in red,
        // green and blue. The tolerance of 1 keeps one from being taken for the other.
        EXPECT_EQ (hasColourIn (image, { 32, 185, 1136, 3 }, juce::Colour (0xff060608), 1), c.well) << c.what;
        EXPECT_EQ (hasColourIn (image, { 556, 331, 88, 12 }, juce::Colour (0xff16181c), 1), c.badge) << c.what;
    }
}

TEST (QuorvexLogo, DecodesAt360By172WithOpaqueAndTransparentPixels)
{
    const auto logo = juce::ImageFileFormat::loadFrom (kQuorvexLogoPng, kQuorvexLogoPngSize);
    // Without a decoded image the pixel counts below would mean nothing, so the test ends here.
    ASSERT_TRUE (logo.isValid());
    EXPECT_EQ (logo.getWidth(), 360);
    EXPECT_EQ (logo.getHeight(), 172);
    EXPECT_TRUE (logo.hasAlphaChannel());

    int opaque = 0, transparent = 0;
    for (int y = 0; y < logo.getHeight(); ++y)
        for (int x = 0; x < logo.getWidth(); ++x)
        {
            const auto alpha = logo.getPixelAt (x, y).getAlpha();
            // Partly transparent pixels, such as smoothed edges, count for neither total.
            opaque += alpha == 255 ? 1 : 0;
            transparent += alpha == 0 ? 1 : 0;
        }
    // More than 30960 of the 61920 pixels must be fully opaque.
    EXPECT_GT (opaque, 360 * 172 / 2);
    EXPECT_GT (transparent, 0);
    EXPECT_EQ (logo.getPixelAt (0, 0).getAlpha(), 0) << "the corners stay clear of the badge";
}
