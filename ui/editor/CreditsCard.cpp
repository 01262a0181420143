/*
 * Draws the credits card over the whole editor, opens and closes it, and offers the MIDI-learn
 * menu for eight sliders. Opening sets creditsVisible and raises a click shield; the next paint
 * pass then lays two metal plates over the child components, and closing reverses both. Each plate
 * is painted top to bottom with a running y that every block advances by its own height, so
 * changing one block moves those below it. The mouse listener reads the same flag: while the card
 * is open a click on a child closes it, otherwise a popup click is matched against the slider
 * table.
 */
#include "ui/controls/ConsoleFonts.h"
#include "ui/controls/PopupClick.h"
#include "ui/editor/PluginEditor.h"

#include <cmath>

namespace
{
using juce::Colour;
using juce::Rectangle;
using Editor = NewProjectAudioProcessorEditor;

// The eight sliders whose popup click opens the MIDI-learn menu, in the order they are tested.
struct LearnSliderRecord
{
    const char* paramId;
    const char* displayName;
    // Pointers to members let one constant table serve every editor instance; they are resolved
    // against the editor whose listener received the click.
    QvParameterSlider Editor::*slider;
    juce::Label Editor::*label;
};

const LearnSliderRecord kLearnSliders[] {
    { "masterGain", "Master Swell Pedal / Gain", &Editor::masterGainSlider, &Editor::masterGainLabel },
    { "drive", "TP-91 Tube Preamp Drive", &Editor::driveSlider, &Editor::driveLabel },
    { "warmth", "Transformer Warmth", &Editor::warmthSlider, &Editor::warmthLabel },
    { "keyClick", "9-Contact Key Click Level", &Editor::keyClickSlider, &Editor::keyClickLabel },
    { "leakage", "Generator Leakage Level", &Editor::leakageSlider, &Editor::leakageLabel },
    { "reverbMix", "Spring Reverb Mix", &Editor::reverbMixSlider, &Editor::reverbMixLabel },
    { "reverbDecay", "Spring Reverb Dwell", &Editor::reverbDecaySlider, &Editor::reverbDecayLabel },
    { "rotaryDrive", "Rotary 6550 Tube Drive", &Editor::rotaryDriveSlider, &Editor::rotaryDriveLabel },
};

// Event targets can be nested inside a slider or label, so a descendant counts as a hit as well as
// the component itself.
bool isOrContains (const juce::Component& candidate, const juce::Component* target)
{
    return &candidate == target || candidate.isParentOf (target);
}

// Needed for literals with escaped multi-byte characters, such as the dash and the middle dot:
// juce::String's plain char constructor expects ASCII.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

constexpr float kCardWidth = 996.0f, kCardHeight = 376.0f;
// The plates and the gap add up to the card width, 446 + 26 + 524 = 996; change one and kCardWidth
// must follow, or the pair is no longer centred.
constexpr float kLeftPlateWidth = 446.0f, kRightPlateWidth = 524.0f, kPlateGap = 26.0f;

const Colour kMainText { 0xffd8dde2 };
const Colour kLabelText { 0xffbdc4cb };

// Colours run from top to bottom, with faceMiddle placed halfway down the plate. panelInset is the
// width of bare metal left around the dark panel on all four sides.
struct PlateStyle
{
    float radius;
    Colour faceTop, faceMiddle, faceBottom, faceEdge;
    float panelInset;
    Colour panelTop, panelBottom;
    bool panelOutline;
};

// Paints a shadow, the head, its rim and the slot, in that order because each covers part of the
// one before. slotAngle is in radians and, with y pointing down, a positive angle turns the slot
// clockwise.
void paintSlottedScrew (juce::Graphics& g, juce::Point<float> centre, float diameter, float slotAngle)
{
    const float r = diameter * 0.5f;
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillEllipse (centre.x - r + 0.8f, centre.y - r + 1.4f, diameter, diameter);
    g.setGradientFill (juce::ColourGradient (Colour (0xffe4e7ea), centre.x - r, centre.y - r, Colour (0xff7c828a), centre.x + r,
                                             centre.y + r, false));
    g.fillEllipse (centre.x - r, centre.y - r, diameter, diameter);
    g.setColour (Colour (0xff5a6068));
    g.drawEllipse (centre.x - r, centre.y - r, diameter, diameter, 0.8f);
    // Half the slot, from the centre towards the rim. At a diameter of 18.4 the radius is 9.2 and
    // the half slot about 6.6, so the slot stops short of the edge.
    const juce::Point<float> along (std::cos (slotAngle) * r * 0.72f, std::sin (slotAngle) * r * 0.72f);
    g.setColour (Colour (0xff2a2e33));
    g.drawLine ({ centre - along, centre + along }, 2.0f);
}

void paintRivet (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    const float r = diameter * 0.5f;
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillEllipse (centre.x - r + 0.6f, centre.y - r + 1.2f, diameter, diameter);
    // A radial gradient starting up and left of the centre gives the domed look, where the screw
    // head uses a linear one across its diagonal.
    g.setGradientFill (juce::ColourGradient (Colour (0xfffbfaf6), centre.x - r * 0.4f, centre.y - r * 0.5f, Colour (0xff8e8c85),
                                             centre.x + r, centre.y + r, true));
    g.fillEllipse (centre.x - r, centre.y - r, diameter, diameter);
}

// The metal face, its dark text panel and the corner fixings; returns the panel.
Rectangle<float> paintPlate (juce::Graphics& g, Rectangle<float> plate, const PlateStyle& style, bool screws)
{
    juce::Path outline;
    outline.addRoundedRectangle (plate, style.radius);
    // The shadow goes down first; the face painted over it leaves only the part that falls outside
    // the plate, to the right and below.
    juce::DropShadow (juce::Colours::black.withAlpha (0.82f), 12, { 3, 7 }).drawForPath (g, outline);

    // Both end points share x = 0, so the gradient is purely vertical and only the plate's top and
    // bottom matter.
    juce::ColourGradient face (style.faceTop, 0.0f, plate.getY(), style.faceBottom, 0.0f, plate.getBottom(), false);
    face.addColour (0.5, style.faceMiddle);
    g.setGradientFill (face);
    g.fillPath (outline);
    g.setColour (style.faceEdge);
    // Half the 1.1 stroke width is taken off each side, which keeps the edge line inside the
    // plate's outline.
    g.drawRoundedRectangle (plate.reduced (0.55f), style.radius, 1.1f);

    const auto panel = plate.reduced (style.panelInset);
    g.setGradientFill (juce::ColourGradient (style.panelTop, 0.0f, panel.getY(), style.panelBottom, 0.0f, panel.getBottom(), false));
    g.fillRoundedRectangle (panel, 4.0f);
    if (style.panelOutline)
    {
        g.setColour (Colour (0xff788088));
        g.drawRoundedRectangle (panel, 4.0f, 1.0f);
    }

    // The fixings sit 14.5 in from each edge, while the panel begins at 8.5 or 10.5. They overlap
    // the panel's corners and so have to be painted after it.
    const float in = 14.5f;
    const juce::Point<float> corners[] { { plate.getX() + in, plate.getY() + in },
                                         { plate.getRight() - in, plate.getY() + in },
                                         { plate.getX() + in, plate.getBottom() - in },
                                         { plate.getRight() - in, plate.getBottom() - in } };
    // One angle per corner in the order of the corners array, all different so that the screws
    // look turned by hand. Rivets have no slot and ignore them.
    const float slotAngles[] { 0.72f, 0.42f, -0.78f, -0.35f };
    for (int i = 0; i < 4; ++i)
    {
        if (screws)
            paintSlottedScrew (g, corners[i], 18.4f, slotAngles[i]);
        else
            paintRivet (g, corners[i], 16.4f);
    }
    return panel;
}

// A stamped value box; light boxes print their value in a paler ink.
void paintValueBox (juce::Graphics& g, Rectangle<float> box, const juce::String& value, float fontHeight, bool light)
{
    juce::ColourGradient metal (Colour (0xffe3e5e8), 0.0f, box.getY(), Colour (0xffb8bcc2), 0.0f, box.getBottom(), false);
    metal.addColour (0.5, Colour (0xffd2d6dc));
    g.setGradientFill (metal);
    g.fillRect (box);
    g.setColour (Colour (0xff5a6068));
    g.drawRect (box, 0.8f);
    g.setColour (juce::Colours::white);
    // A thin white line just inside the top edge reads as light catching the metal; it follows the
    // dark outline so that it isn't covered.
    g.drawLine (box.getX() + 1.0f, box.getY() + 1.0f, box.getRight() - 1.0f, box.getY() + 1.0f, 0.8f);

    g.setFont (ConsoleFonts::courierNew (fontHeight));
    g.setColour (juce::Colours::white.withAlpha (0.75f));
    // The value is drawn twice: a translucent white copy shifted right and down, then the ink on
    // top. The sliver that stays visible makes the characters look stamped in.
    g.drawText (value, box.translated (0.7f, 0.8f), juce::Justification::centred, false);
    g.setColour (Colour (light ? 0xff4a4e54 : 0xff1e2226));
    g.drawText (value, box, juce::Justification::centred, false);
}

// Sets font and colour on every call, so callers need not restore graphics state between lines.
// Text too long for its area is shortened with an ellipsis.
void text (juce::Graphics& g, const juce::String& s, Rectangle<float> area, const juce::Font& font, Colour colour,
           juce::Justification justification = juce::Justification::centred)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawText (s, area, justification, true);
}

juce::Font helvetica (float height)
{
    return ConsoleFonts::helveticaNeue (height);
}

// A field label right-aligned against the box that follows it; two-line labels stack.
void fieldLabel (juce::Graphics& g, Rectangle<float> area, const juce::String& top, const juce::String& bottom, float height)
{
    // A single line is centred over the full height of the box. With a second line each takes
    // half, so a box 21 high gives 10.5 to each, which limits the label height.
    if (bottom.isEmpty())
    {
        text (g, top, area, helvetica (height), kLabelText, juce::Justification::centredRight);
        return;
    }
    const auto upper = area.withTrimmedBottom (area.getHeight() * 0.5f);
    const auto lower = area.withTrimmedTop (area.getHeight() * 0.5f);
    text (g, top, upper, helvetica (height), kLabelText, juce::Justification::centredRight);
    text (g, bottom, lower, helvetica (height), kLabelText, juce::Justification::centredRight);
}

// left counts from the start of the row, not from the previous box. labelHeight and fontHeight are
// the font sizes of the label and of the value.
struct BoxedField
{
    const char* labelTop;
    const char* labelBottom;
    float labelHeight;
    const char* value;
    float left, width, height, fontHeight;
    bool light;
};

// One row of labelled boxes; each label takes the room between the previous box and its own.
void paintBoxedRow (juce::Graphics& g, float rowX, float rowY, std::initializer_list<BoxedField> fields)
{
    // Fields must be listed from left to right, because each label starts where the previous box
    // ended. In the MODEL row the first box spans 46 to 98, so the next label starts at 104 and,
    // with the box at 150, gets 150 - 5 - 104 = 41.
    float labelLeft = rowX;
    for (const auto& f : fields)
    {
        const Rectangle<float> box { rowX + f.left, rowY, f.width, f.height };
        fieldLabel (g, { labelLeft, rowY, box.getX() - 5.0f - labelLeft, f.height }, f.labelTop, f.labelBottom, f.labelHeight);
        paintValueBox (g, box, f.value, f.fontHeight, f.light);
        labelLeft = box.getRight() + 6.0f;
    }
}

// The column is centred: the panel is 446 - 17 = 429 wide, and 14 + 401 + 14 fills it. The blocks
// end about 354 down a panel 359 high, so one more instruction line of 13.8 would run past the
// bottom.
void paintLeftPlate (juce::Graphics& g, Rectangle<float> plate)
{
    const PlateStyle style { 12.0f, Colour (0xffd0d5da), Colour (0xffb4bac2), Colour (0xff90969e), Colour (0xffeef2f6),
                             8.5f, Colour (0xff1c2126), Colour (0xff111418), true };
    const auto panel = paintPlate (g, plate, style, true);
    const float colX = panel.getX() + 14.0f, colW = 401.0f;
    float y = panel.getY() + 14.0f;

    text (g, "OILING & OPERATING INSTRUCTIONS", { colX, y, colW, 18.0f }, helvetica (15.0f), kMainText);
    y += 24.0f;

    // Unused places are null and take no height, so a paragraph of two lines is followed directly
    // by the 5.5 gap.
    const char* const paragraphs[][4] {
        { "ALL 91 TONEWHEELS & PALINEY #7 CONTACTS ARE", "AUTOMATICALLY DRIVEN BY THE SYNCHRONOUS MOTOR AT",
          "1200 RPM WITH ZERO SAMPLES & ZERO BLOCK LATENCY.", nullptr },
        { "RIGHT-CLICK ANY DRAWBAR, TABLET OR KNOB FOR INSTANT", "MIDI LEARN.  SELECT HARDWARE CC MAP OR SPLIT KEY IN",
          "TOP BAR.  USE BLACK PRESET KEYS C0-B0 TO LATCH", "12 UPPER & 12 LOWER REGISTRATIONS." },
        { "IMPORTANT \xe2\x80\x94 HOLD \"START\" ~3.5 SEC, FLIP \"RUN\" ON, THEN",
          "RELEASE \"START\" FOR AUTHENTIC 1200 RPM SYNCHRONOUS LOCK.", nullptr, nullptr },
    };
    for (const auto& paragraph : paragraphs)
    {
        for (const auto* line : paragraph)
            if (line != nullptr)
            {
                // Every line goes through utf8 because one of them holds an escaped dash; plain
                // ASCII lines come out unchanged.
                text (g, utf8 (line), { colX, y, colW, 13.8f }, helvetica (10.2f), kMainText);
                y += 13.8f;
            }
        y += 5.5f;
    }

    y += 2.0f;
    text (g, "QUORVANE  91", { colX, y, colW, 22.0f }, ConsoleFonts::timesNewRoman (19.5f), kMainText);
    y += 22.0f;
    text (g, "C o n s o l e", { colX, y, colW, 18.0f }, ConsoleFonts::timesNewRoman (15.5f, juce::Font::italic), kMainText);
    y += 24.0f;

    const float rowX = panel.getX() + 20.0f;
    paintBoxedRow (g, rowX, y,
                   { { "MODEL", "", 9.8f, "QRV", 46.0f, 52.0f, 21.0f, 14.5f, false },
                     { "FORM", "", 9.8f, "Q-91", 150.0f, 44.0f, 21.0f, 14.5f, false },
                     { "SER.", "NO.", 8.8f, "D 176177", 240.0f, 148.0f, 21.0f, 15.5f, false } });
    y += 28.0f;

    const char* const patentRows[][3] {
        { "U. S. PATENTS     DES. 1,956,350", "#1-12 2T PEDAL", "#13-43 CU+SHUNT" },
        { "2,254,366    2,382,413    2,509,923", "#44-48 REACTOR", "#49-54 0.255 uF" },
        { "DAFx-02      DAFx-11      DAFx-16", "#55-91 0.105 uF", "61x9 NICHROME" },
    };
    for (const auto& row : patentRows)
    {
        // The three columns share one rectangle and differ only in justification. Nothing keeps
        // them apart, so the texts must stay short enough not to meet.
        const Rectangle<float> line { colX, y, colW, 12.0f };
        text (g, row[0], line, helvetica (8.4f), kMainText, juce::Justification::centredLeft);
        text (g, row[1], line, helvetica (8.4f), kMainText, juce::Justification::centred);
        text (g, row[2], line, helvetica (8.4f), kMainText, juce::Justification::centredRight);
        y += 12.0f;
    }
    y += 7.0f;

    paintBoxedRow (g, rowX, y,
                   { { "VOLTS A. C.", "", 9.5f, "117", 72.0f, 56.0f, 21.0f, 14.5f, false },
                     { "CYCLES", "", 9.5f, "60", 188.0f, 52.0f, 21.0f, 14.5f, false },
                     { "CONSOLE", "WATTS", 8.6f, "107", 312.0f, 76.0f, 21.0f, 14.5f, false } });
    y += 29.0f;

    text (g, utf8 ("ORVENDAL  \xc2\xb7  MIRELLO"), { colX, y, colW, 15.0f }, helvetica (11.5f), kMainText);
    y += 15.0f;
    text (g, "PURE REAL-TIME ELECTROMECHANICAL SIMULATION", { colX, y, colW, 12.0f }, helvetica (8.6f), kMainText);
}

// Works like the left plate with rivets and larger type. The panel is 524 - 21 = 503 wide and 16 +
// 471 + 16 fills it; the text ends 275 down a panel 355 high, which leaves about 80 free.
void paintRightPlate (juce::Graphics& g, Rectangle<float> plate)
{
    const PlateStyle style { 11.0f, Colour (0xffe4e2dc), Colour (0xffcac8c0), Colour (0xffa8a69f), Colour (0xfff7f5f0),
                             10.5f, Colour (0xff171514), Colour (0xff0c0b0a), false };
    const auto panel = paintPlate (g, plate, style, false);
    const float colX = panel.getX() + 16.0f, colW = 471.0f;
    float y = panel.getY() + 14.0f;

    text (g, "QUORVANE  91", { colX, y, colW, 28.0f }, ConsoleFonts::georgia (23.0f), Colour (0xffe5e4df));
    y += 34.0f;

    // The MODEL box ends at 54 + 74 = 128, so the SER. label may use 134 to 301. It is
    // right-aligned and short, which leaves the start of that stretch open.
    paintBoxedRow (g, colX, y,
                   { { "MODEL", "", 11.5f, "Q-91", 54.0f, 74.0f, 30.0f, 15.5f, true },
                     { "SER.", "NO.", 10.5f, "D 176177", 306.0f, 164.0f, 30.0f, 20.0f, false } });
    // "Console" stands between the two boxes and keeps the room the SER. label leaves free.
    text (g, "Console", { colX + 128.0f, y, 130.0f, 30.0f }, ConsoleFonts::georgia (22.0f, juce::Font::bold | juce::Font::italic),
          Colour (0xffeae8e2));
    y += 40.0f;

    {
        const Rectangle<float> lines { colX, y, 330.0f, 28.0f };
        text (g, "U. S. PAT.    1,956,350 - 2,254,366 - 2,382,413", lines.withHeight (14.0f), helvetica (10.2f), kMainText,
              juce::Justification::centredLeft);
        text (g, "2,509,923 - DAFx-02 - DAFx-11 - DAFx-16 - RE/P '81", lines.withTrimmedTop (14.0f), helvetica (10.2f), kMainText,
              juce::Justification::centredLeft);
        // This box is placed by hand because patent lines, not a label, stand to its left. The
        // VERSION label starts 4 after those lines and ends 5 before the box, the same gap
        // paintBoxedRow keeps.
        const Rectangle<float> box { colX + 390.0f, y + 1.0f, 80.0f, 26.0f };
        fieldLabel (g, { lines.getRight() + 4.0f, box.getY(), box.getX() - lines.getRight() - 9.0f, 26.0f }, "VERSION", "", 10.2f);
        paintValueBox (g, box, "v2.0.0", 16.5f, false);
    }
    y += 38.0f;

    paintBoxedRow (g, colX, y,
                   { { "VOLTS A. C.", "", 11.0f, "117", 84.0f, 82.0f, 28.0f, 17.5f, true },
                     { "CYCLES", "", 11.0f, "60", 236.0f, 78.0f, 28.0f, 17.5f, true },
                     { "CONSOLE", "WATTS", 10.2f, "52", 396.0f, 74.0f, 28.0f, 17.5f, true } });
    y += 38.0f;

    paintBoxedRow (g, colX, y, { { "TUBE STAGES", "TP-91 / ROTARY", 10.2f, "6AU6/6550", 120.0f, 76.0f, 27.0f, 12.5f, true } });
    {
        // Starts 8 after the box, which ends at 120 + 76 = 196, and runs to the column's right
        // edge.
        const Rectangle<float> note { colX + 204.0f, y, colW - 204.0f, 27.0f };
        text (g, "SEE TONE CABINET & LUTHIER PLATES", note.withHeight (13.5f), helvetica (9.8f), kMainText);
        text (g, "FOR RC-1 / RC-3 & 91-TWG CALIBRATION", note.withTrimmedTop (13.5f), helvetica (9.8f), kMainText);
    }
    y += 40.0f;

    const Colour closing (0xffe8e6e0);
    text (g, "DESIGNED & VOICED IN THE QUORVANE WORKSHOP", { colX, y, colW, 16.0f }, helvetica (11.2f), closing);
    y += 18.0f;
    text (g, "BUILD 2026.11.12   |   AU / VST3 / STANDALONE", { colX, y, colW, 14.0f }, helvetica (9.8f), closing);
    y += 18.0f;
    text (g, utf8 ("ORVENDAL  \xc2\xb7  MIRELLO."), { colX, y, colW, 18.0f }, helvetica (13.5f), closing);
    y += 22.0f;
    text (g, utf8 ("THANK YOU FOR PLAYING  \xc2\xb7  CLICK ANYWHERE TO CLOSE"), { colX, y, colW, 13.0f }, helvetica (9.4f), closing);
}
} // namespace

// JUCE calls this after the children have painted, so the card and the guide appear above every
// widget without being components themselves.
void NewProjectAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    // The card covers the guide: the guide is drawn only while the card is closed.
    if (creditsVisible)
        paintCreditsCard (g);
    else if (guideVisible && guideAlpha > 0.005f)
        paintStartupGuide (g);
}

// Receives presses made on other components as well as on the editor. An open card takes
// precedence: the press closes it and no learn menu appears, even for a popup click on a listed
// slider.
void NewProjectAudioProcessorEditor::ChildCreditsDismissListener::mouseDown (const juce::MouseEvent& e)
{
    auto& editor = *owner;
    const auto* component = e.eventComponent;

    if (component != &editor && editor.creditsVisible)
    {
        editor.closeCreditsCard();
        return;
    }
    // This null test comes after the card test, so an event without a component can still close
    // the card.
    if (component == nullptr || ! isPopupClick (e))
        return;

    // The first record that matches wins and ends the search. Labels count as well as sliders, so
    // clicking the caption opens the same menu.
    for (const auto& record : kLearnSliders)
        if (isOrContains (editor.*record.slider, component) || isOrContains (editor.*record.label, component))
        {
            editor.audioProcessor.showMidiLearnPopupMenu (record.paramId, record.displayName, false);
            return;
        }
}

// Safe to call again while the card is open: each step sets a state, and the shield is added only
// once.
void NewProjectAudioProcessorEditor::openCreditsCard()
{
    creditsVisible = true;
    // The child flag is switched off here and back on in closeCreditsCard, so every way of closing
    // the card has to go through that method.
    setInterceptsMouseClicks (true, false);

    // True only on the first opening, since closing hides the shield but leaves it attached. It is
    // added invisible and shown once its bounds are set.
    if (creditsClickShield.getParentComponent() != this)
    {
        addChildComponent (creditsClickShield);
        creditsClickShield.setAlwaysOnTop (true);
    }
    creditsClickShield.setBounds (getLocalBounds());
    // Repeated on each opening because siblings may have been reordered since; false leaves the
    // keyboard focus where it is.
    creditsClickShield.toFront (false);
    creditsClickShield.setVisible (true);
    // The card is plain painting, so changing the flag shows nothing until the editor is redrawn.
    repaint();
}

// Undoes openCreditsCard step by step; the final repaint removes the card and lets the guide show
// again if it is still active.
void NewProjectAudioProcessorEditor::closeCreditsCard()
{
    creditsVisible = false;
    setInterceptsMouseClicks (true, true);
    creditsClickShield.setVisible (false);
    repaint();
}

void NewProjectAudioProcessorEditor::paintCreditsCard (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.68f));

    // Centres the card and lowers it by 4. In a window 1200 wide, x0 is 102, the right plate
    // starts at 574 and the card ends at 1098. A window narrower than 996 gives a negative x0 and
    // cuts both sides equally.
    const float x0 = ((float) getWidth() - kCardWidth) * 0.5f;
    const float y0 = ((float) getHeight() - kCardHeight) * 0.5f + 4.0f;
    paintLeftPlate (g, { x0, y0, kLeftPlateWidth, kCardHeight });
    paintRightPlate (g, { x0 + kLeftPlateWidth + kPlateGap, y0, kRightPlateWidth, kCardHeight });
}
