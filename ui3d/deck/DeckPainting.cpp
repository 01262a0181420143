/*
 * Draws the deck's background, its edge and the strip, then the tabs and buttons on top. It works
 * nothing out about placement: the rectangles, fonts and labels are members that must already
 * match the current size. Which look a tab or button gets follows from the active tab, the mode
 * flags and the hover state.
 */
#include "ui3d/deck/OpenLid3DDeckComponent.h"

#include <algorithm>

namespace qrv::ui3d
{
namespace
{
// Walnut and brass: the lid's wood, its edge and the strip's lamp-lit trim.
const juce::Colour kDeckFill { 0xff0c0806 };
const juce::Colour kDeckOutline { 0xff24160e };
const juce::Colour kDeckInnerOutline { 0xff785726 };
const juce::Colour kStripFill { 0xff1a110b };
const juce::Colour kStripSheen { 0xff2b1c12 };
const juce::Colour kStripBrassLine { 0xff9c7332 };
const juce::Colour kStripShadowLine { 0xff070504 };

const juce::Colour kAccent { 0xfff5b349 };  // underline of the active tab and of an "on" button

constexpr float kTabCorner = 3.5f;
constexpr float kButtonCorner = 3.0f;
constexpr float kMinDrawnTabWidth = 4.0f;
// An unplaced button has an empty rectangle of width 0, so this test skips it too.
constexpr float kMinDrawnButtonWidth = 12.0f;

void drawCentredLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
{
    // The area is rounded to whole pixels, and false cuts an overlong label off without an
    // ellipsis.
    g.drawText (text, area.toNearestInt(), juce::Justification::centred, false);
}

// TAGS while on, DB/FULL in drawbars mode.
void paintOnButton (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text)
{
    g.setColour (juce::Colour (0xff422a11));
    g.fillRoundedRectangle (r, kButtonCorner);
    g.setColour (kAccent);
    // The underline is inset 5 at each side but at least 4 wide, and ends 0.4 above the button's
    // bottom edge. A 50 wide button gets a line of 40.
    g.fillRect (juce::Rectangle<float> (r.getX() + 5.0f, r.getBottom() - 2.2f, std::max (r.getWidth() - 10.0f, 4.0f), 1.8f));
    g.setColour (juce::Colour (0xffe8b75a));
    g.drawRoundedRectangle (r, kButtonCorner, 1.1f);
    g.setColour (juce::Colour (0xffffe2a4));
    drawCentredLabel (g, text, r);
}

// Hover brightens the fill, rim and text here; an "on" button takes no hover state and looks the
// same under the pointer.
void paintOffButton (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& text, bool hovered)
{
    g.setColour (juce::Colour (hovered ? 0xff2e1e12 : 0xff17100b));
    g.fillRoundedRectangle (r, kButtonCorner);
    g.setColour (juce::Colour (hovered ? 0xffcfa04e : 0xff785829));
    g.drawRoundedRectangle (r, kButtonCorner, 1.0f);
    g.setColour (juce::Colour (hovered ? 0xffffdf9e : 0xffd5b67c));
    drawCentredLabel (g, text, r);
}
} // namespace

void OpenLid3DDeckComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // Leaves before the strip, tab and button rectangles are used, as they could still belong to
    // an earlier size.
    if (w < DeckLayout::kMinimumSize || h < DeckLayout::kMinimumSize)
        return;

    const auto bounds = getLocalBounds().toFloat();
    g.setColour (kDeckFill);
    g.fillRect (bounds);
    g.setColour (kDeckOutline);
    g.drawRect (bounds, 1.5f);
    g.setColour (kDeckInnerOutline.withAlpha (0.55f));
    // Starts 1.5 in, where the outer outline ends, so the two lines lie side by side; the maxima
    // keep the size from going negative.
    g.drawRect (juce::Rectangle<float> (1.5f, 1.5f, std::max ((float) w - 3.0f, 0.0f), std::max ((float) h - 3.0f, 0.0f)), 1.0f);

    const auto s = stripBounds;
    g.setColour (kStripFill);
    // The order matters from here: the sheen covers the upper 42 % of the fill, and the brass line
    // covers its last 1.5 pixels.
    g.fillRect (s);
    g.setColour (kStripSheen);
    g.fillRect (s.withHeight (s.getHeight() * 0.42f));
    g.setColour (kStripBrassLine);
    g.fillRect (juce::Rectangle<float> (s.getX(), s.getBottom() - 1.5f, s.getWidth(), 1.5f));
    g.setColour (kStripShadowLine);
    // Lies just below the strip, in the one-pixel row the layout leaves free: a strip of height 30
    // from y = 2 ends at 32, and the views start at 33.
    g.fillRect (juce::Rectangle<float> (s.getX(), s.getBottom(), s.getWidth(), 1.0f));

    paintTabs (g);
    paintButtons (g);
}

void OpenLid3DDeckComponent::paintTabs (juce::Graphics& g) const
{
    g.setFont (tabFont);
    for (int i = 0; i < kNumViewTabs; ++i)
    {
        const auto r = tabBounds[(size_t) i];
        // A tab this narrow is left out whole, label included.
        if (r.getWidth() <= kMinDrawnTabWidth)
            continue;

        // The active tab is tested first, so hovering over it changes nothing.
        if (i == (int) activeTab)
        {
            g.setColour (juce::Colour (0xff3a2512));
            g.fillRoundedRectangle (r, kTabCorner);
            g.setColour (juce::Colour (0xff52351a));
            // A lighter upper part over the fill just drawn; the accent line and the rim follow so
            // that neither is covered.
            g.fillRoundedRectangle (r.withHeight (std::max (r.getHeight() * 0.46f, 0.0f)), kTabCorner);
            g.setColour (kAccent);
            g.fillRect (juce::Rectangle<float> (r.getX() + 5.0f, r.getBottom() - 2.4f, std::max (r.getWidth() - 10.0f, 4.0f), 2.0f));
            g.setColour (juce::Colour (0xffdfb05c));
            g.drawRoundedRectangle (r, kTabCorner, 1.15f);
            g.setColour (juce::Colour (0xffffdfa0));
        }
        else
        {
            const bool hovered = i == hoveredTab;
            g.setColour (juce::Colour (hovered ? 0xff261911 : 0xff130c08));
            g.fillRoundedRectangle (r, kTabCorner);
            g.setColour (juce::Colour (hovered ? 0xff8a652d : 0xff59401d));
            g.drawRoundedRectangle (r, kTabCorner, 0.9f);
            g.setColour (juce::Colour (hovered ? 0xffe2c590 : 0xffb99c6b));
        }

        // Only the rotary tab changes its label with the cabinet model. The tick updates
        // lastModelRc3 and repaints the strip when the model changes.
        const bool rc3 = i == (int) ViewTab::Rotary && lastModelRc3;
        const auto& label = rc3 ? (compactLabels ? compactRc3Label : rc3Label)
                                : (compactLabels ? compactTabLabels[(size_t) i] : tabLabels[(size_t) i]);
        drawCentredLabel (g, label, r);
    }
}

void OpenLid3DDeckComponent::paintButtons (juce::Graphics& g) const
{
    g.setFont (buttonFont);
    if (tagsButtonBounds.getWidth() > kMinDrawnButtonWidth)
    {
        if (tagsEnabled)
            paintOnButton (g, tagsButtonBounds, tagsLabel);
        else
            paintOffButton (g, tagsButtonBounds, tagsLabel, tagsButtonHovered);
    }
    // Outside the console this button is not drawn, whatever rectangle it holds.
    if (embeddedInConsole && dbButton.getWidth() > kMinDrawnButtonWidth)
    {
        // The button names the mode a click switches to.
        if (drawbarsMode)
            paintOnButton (g, dbButton, compactLabels ? fullLabel : full3dLabel);
        else
            paintOffButton (g, dbButton, compactLabels ? dbLabel : drawbarsLabel, dbButtonHovered);
    }
    // Reset has no "on" state, so it is drawn with the "off" look in either mode.
    if (resetButtonBounds.getWidth() > kMinDrawnButtonWidth)
        paintOffButton (g, resetButtonBounds, resetLabel, resetButtonHovered);
}
} // namespace qrv::ui3d
