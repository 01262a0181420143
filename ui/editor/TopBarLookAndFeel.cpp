/*
 * JUCE asks for a button's background and text in separate calls, so each call works out anew
 * whether the key is the panic key or a toggle, and nothing is kept between them. The background
 * pass draws fill, outline and lamp. The text pass keeps clear of the lamp, takes its height from
 * textHeightFor and draws one line through JUCE or two through drawTwoLines.
 */
#include "ui/editor/TopBarLookAndFeel.h"

#include "ui/controls/ConsoleFonts.h"

#include <algorithm>

namespace
{
bool isPanicKey (const juce::Button& button)
{
    return button.getButtonText() == "PANIC";
}

bool isToggleKey (const juce::Button& button)
{
    return button.getClickingTogglesState();
}

constexpr float kCorner = 3.5f;
// The lamp's centre lies 0.8 + 5.8 = 6.6 from the button's left edge, so its 7.4-wide glow ends at
// 10.3, while a toggle's text box starts at 2 + 12 = 14.
constexpr float kLampInset = 5.8f;
constexpr int kLampIndent = 12;
// Narrowest squeeze of a key's text before it is drawn smaller instead.
constexpr float kMinHorizontalScale = 0.82f;

void fillCircle (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (centre.x - diameter * 0.5f, centre.y - diameter * 0.5f, diameter, diameter);
}

void ringCircle (juce::Graphics& g, juce::Point<float> centre, float diameter, float thickness)
{
    g.drawEllipse (centre.x - diameter * 0.5f, centre.y - diameter * 0.5f, diameter, diameter, thickness);
}
// JUCE 7 fits each line-broken segment on its own and wraps a long one again, so a two-line key text
// is laid out here: one font height for both lines, no taller than half the box, shrunk until the
// wider line fits at the minimum squeeze; each line then squeezes only as far as it must.
void drawTwoLines (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float fontHeight)
{
    // The text must hold a line break. Breaks after the first become spaces, so whatever follows
    // stays on the second line.
    const int lineBreak = text.indexOfChar ('\n');
    const juce::String lines[] { text.substring (0, lineBreak).trim(),
                                 text.substring (lineBreak + 1).replaceCharacters ("\r\n", "  ").trim() };

    // A 20-pixel button leaves a box 18 high, so a requested 10.5 is cut to 9.
    float height = std::min (fontHeight, box.getHeight() * 0.5f);
    const float widestAllowed = box.getWidth() / kMinHorizontalScale;
    // The height carries over from the first line to the second, so it can only fall. With 100
    // allowed and 125 measured, a pass scales it by 0.784; the extra 2 percent keeps a line that
    // is barely too wide shrinking, and the limit of 1 pixel ends the loop.
    for (const auto& line : lines)
        // Glyph advances follow the height only roughly (hinting), so shrink until the line truly fits.
        for (float width = ConsoleFonts::bold (height).getStringWidthFloat (line); width > widestAllowed && height > 1.0f;
             width = ConsoleFonts::bold (height).getStringWidthFloat (line))
            height *= 0.98f * widestAllowed / width;

    const float top = box.getCentreY() - height;
    for (int i = 0; i < 2; ++i)
    {
        auto font = ConsoleFonts::bold (height);
        const float width = font.getStringWidthFloat (lines[i]);
        if (width > box.getWidth())
            font.setHorizontalScale (box.getWidth() / width);
        g.setFont (font);
        g.drawText (lines[i], box.withY (top + height * (float) i).withHeight (height), juce::Justification::centred, false);
    }
}
} // namespace

// Two-line text on a button 40 high gets 11.2, and at 60 the 16.8 is capped at 14.5. A single line
// stays at 11.2 up to a height of 32 and then grows, so 40 gives 14.4.
float QvHardwareBarLookAndFeel::textHeightFor (float buttonHeight, const juce::String& text) noexcept
{
    if (text.containsChar ('\n'))
        return std::clamp (0.28f * buttonHeight, 10.5f, 14.5f);
    if (buttonHeight <= 32.0f)
        return 11.2f;
    return std::clamp (0.36f * buttonHeight, 11.2f, 15.5f);
}

void QvHardwareBarLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                     bool highlighted, bool down)
{
    auto bounds = button.getLocalBounds().toFloat();
    // The inset of 0.8 keeps the outline inside the button, as half of the thickest stroke is 0.6.
    const juce::Rectangle<float> r (bounds.getX() + 0.8f, bounds.getY() + 0.8f, std::max (bounds.getWidth() - 1.6f, 0.0f),
                                    std::max (bounds.getHeight() - 1.6f, 0.0f));

    const bool panic = isPanicKey (button);
    const bool toggle = isToggleKey (button);
    const bool litToggle = ! panic && toggle && button.getToggleState();

    // Each branch must set all four values, as they have no defaults. A lit toggle ignores hover
    // and press; the other two change their fill on press and their outline on hover.
    juce::uint32 top, bottom, outline;
    float thickness;
    if (panic)
    {
        top = down ? 0xff9e2a1e : 0xff6e2018;
        bottom = down ? 0xff5c140e : 0xff3d0f0b;
        outline = highlighted ? 0xffd96b5b : 0xff9e4238;
        thickness = 1.0f;
    }
    else if (litToggle)
    {
        top = 0xff784618;
        bottom = 0xff45250a;
        outline = 0xffdda14b;
        thickness = 1.2f;
    }
    else
    {
        top = down ? 0xff3d291a : (highlighted ? 0xff2e1f14 : 0xff20150d);
        bottom = 0xff120c07;
        outline = highlighted ? 0xff7c5532 : 0xff4a331f;
        thickness = 0.9f;
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (top), r.getX(), r.getY(), juce::Colour (bottom), r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, kCorner);
    g.setColour (juce::Colour (outline));
    g.drawRoundedRectangle (r, kCorner, thickness);

    if (panic || ! toggle)
        return;

    const juce::Point<float> lamp (r.getX() + kLampInset, r.getCentreY());
    if (litToggle)
    {
        // The translucent glow goes first, so the opaque 5.0 lamp covers its middle and leaves a
        // rim 1.2 wide.
        g.setColour (juce::Colour (0x55ffa834));
        fillCircle (g, lamp, 7.4f);
        g.setColour (juce::Colour (0xffffb84d));
        fillCircle (g, lamp, 5.0f);
        g.setColour (juce::Colour (0xff9c6d3e));
        ringCircle (g, lamp, 5.0f, 0.7f);
    }
    else
    {
        g.setColour (juce::Colour (0xff291d14));
        fillCircle (g, lamp, 4.6f);
        g.setColour (juce::Colour (0xff523b29));
        ringCircle (g, lamp, 4.6f, 0.7f);
    }
}

void QvHardwareBarLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto text = button.getButtonText();
    const bool panic = isPanicKey (button);
    const bool toggle = isToggleKey (button);
    const bool multiLine = text.containsChar ('\n');

    juce::uint32 colour = 0xfff2e4ca;
    if (panic)
        colour = 0xffffefe0;
    else if (toggle)
        colour = button.getToggleState() ? 0xfffff2cf : 0xffc2b09b;

    auto box = button.getLocalBounds();
    box = { box.getX() + 2, box.getY() + 1, std::max (box.getWidth() - 4, 0), std::max (box.getHeight() - 2, 0) };
    if (toggle)
        box.removeFromLeft (std::min (kLampIndent, box.getWidth()));
    // A toggle key 16 wide or narrower ends here: 16 - 4 - 12 leaves no room for text.
    if (box.isEmpty())
        return;

    g.setColour (juce::Colour (colour));
    const float fontHeight = textHeightFor (static_cast<float> (button.getHeight()), text);
    if (multiLine)
    {
        drawTwoLines (g, text, box.toFloat(), fontHeight);
        return;
    }
    g.setFont (ConsoleFonts::bold (fontHeight));
    g.drawFittedText (text, box, juce::Justification::centred, 1, kMinHorizontalScale);
}
