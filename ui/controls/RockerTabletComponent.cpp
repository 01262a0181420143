/*
 * Draws a two-state rocker and turns presses on it into callbacks. A press either asks for the
 * context menu or calls the toggle, and the repaint that follows a toggle reads the state back
 * through the bound functions. Both painting styles work from the outside in: the component bounds
 * shrink to a bezel, then to a well, and the paddle is the well cut short at one end. The "on"
 * word, the title and the "off" word are laid out last, as fractions of the height that is left,
 * so paddle geometry must be settled before text is placed.
 */
#include "ui/controls/RockerTabletComponent.h"

#include "ui/controls/ConsoleFonts.h"
#include "ui/controls/PopupClick.h"

#include <algorithm>

namespace
{
// Insets by dx and dy on both sides but stops the size at zero, so a tiny component yields an
// empty rectangle and not a negative one. The origin still moves: a width of 1.5 with dx 1 gives
// width 0, one pixel further right.
juce::Rectangle<float> shrinkNonNegative (juce::Rectangle<float> r, float dx, float dy)
{
    return { r.getX() + dx, r.getY() + dy, std::max (r.getWidth() - 2.0f * dx, 0.0f), std::max (r.getHeight() - 2.0f * dy, 0.0f) };
}

void drawTextLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Colour colour,
                   float size, float leastScale)
{
    g.setColour (colour);
    g.setFont (ConsoleFonts::bold (size));
    g.drawFittedText (text, box.toNearestInt(), juce::Justification::centred, 1, leastScale);
}

// An indicator bar centred on the paddle whose top sits a little above a text box's lower edge.
void drawIndicatorBar (juce::Graphics& g, float centreX, float boxBottom, float width, float height, float rise, juce::Colour colour)
{
    // At scale 1 the console bar is 1.1 high with a rise of 0.9, so it reaches 0.2 px below the
    // text box.
    g.setColour (colour);
    g.fillRect (centreX - width * 0.5f, boxBottom - rise, width, height);
}

// Splits blockHeight evenly between the lines and centres the block in the band. The list must not
// be empty because its size is the divisor; titleLines() guarantees at least one entry.
void drawTitleLines (juce::Graphics& g, const juce::StringArray& lines, juce::Rectangle<float> band, float blockHeight,
                     juce::Colour colour, float size, float leastScale)
{
    const float top = band.getCentreY() - blockHeight * 0.5f;
    const float lineHeight = blockHeight / static_cast<float> (lines.size());
    for (int i = 0; i < lines.size(); ++i)
        drawTextLine (g, lines[i], { band.getX(), top + static_cast<float> (i) * lineHeight, band.getWidth(), lineHeight },
                      colour, size, leastScale);
}

// ARGB values of the paddle's face gradient, listed from its top edge to its bottom edge.
struct FaceColours
{
    juce::uint32 top, middle, bottom;
};

// The "on" faces run from dark at the top to light at the bottom and the "off" faces the other way
// round, which makes the paddle look tilted. Swapping top and bottom in one of them would
// contradict the lip and shading drawn over it.
constexpr FaceColours kOnLit { 0xffbfb093, 0xffe8dec6, 0xfffffefa };
constexpr FaceColours kOnUnlit { 0xffa89b82, 0xffcfc4ae, 0xffe6dcc6 };
constexpr FaceColours kOffLit { 0xfffffefa, 0xffe8dec6, 0xffb8a98c };
constexpr FaceColours kOffUnlit { 0xffe8dfd0, 0xffcfc5b2, 0xff9e927c };

constexpr juce::uint32 kIdleBar = 0xff5c5346;
} // namespace

QvRockerTabletComponent::QvRockerTabletComponent (const juce::String& titleText, const juce::String& onWord,
                                                  const juce::String& offWord, std::function<bool()> onSource,
                                                  std::function<void()> toggle, bool compact,
                                                  std::function<bool()> activeSource)
    : title (titleText),
      onText (onWord),
      offText (offWord),
      isOn (std::move (onSource)),
      onToggle (std::move (toggle)),
      compactStyle (compact),
      isActive (std::move (activeSource))
{
}

QvRockerTabletComponent::~QvRockerTabletComponent() = default;

void QvRockerTabletComponent::mouseDown (const juce::MouseEvent& e)
{
    // The menu test comes first and returns even when no menu callback is set, so a right or Ctrl
    // press cannot flip the tablet.
    if (isPopupClick (e))
    {
        if (onRightClick)
            onRightClick();
        return;
    }

    // The new state is not stored here; the repaint picks it up by asking isOn again.
    if (onToggle)
        onToggle();
    repaint();
}

// Text keeps its base size below 63 px and then grows with height / 54, so it steps from 1.0 to
// about 1.17 at 63 px. A height of 108 gives 2.0. Growth ends at 2.5 for the rack style (135 px)
// and at 2.6 for the console style (about 140 px).
float QvRockerTabletComponent::textScaleForHeight (float height, bool compact) noexcept
{
    if (height < 63.0f)
        return 1.0f;
    return std::clamp (height / 54.0f, 1.0f, compact ? 2.5f : 2.6f);
}

juce::StringArray QvRockerTabletComponent::titleLines() const
{
    juce::StringArray lines;
    // The empty quote set makes quotation marks in a title ordinary characters. An empty title
    // produces no tokens, hence the blank line added below to keep the list non-empty.
    lines.addTokens (title, "\n", "");
    if (lines.isEmpty())
        lines.add ({});
    return lines;
}

void QvRockerTabletComponent::paint (juce::Graphics& g)
{
    const bool on = isOn ? isOn() : false;
    const bool active = isActive ? isActive() : true;

    // Only the console style takes active; a rack tablet looks the same whether or not its
    // function is available.
    if (compactStyle)
        paintRackStyle (g, on);
    else
        paintConsoleStyle (g, on, active);
}

void QvRockerTabletComponent::paintConsoleStyle (juce::Graphics& g, bool on, bool active)
{
    const float sc = textScaleForHeight (static_cast<float> (getHeight()), false);
    // The off word decides the kind of tablet by exact, case-sensitive match. With "OFF" or
    // "BYPASS" the tablet is a plain switch and lit equals on; with other words both positions are
    // settings and lit follows active.
    const bool offMeansOff = offText == "OFF" || offText == "BYPASS";
    // A tablet that picks between two settings is lit whenever its function is available.
    const bool lit = offMeansOff ? on : active;

    const auto bezel = shrinkNonNegative (getLocalBounds().toFloat(), 1.0f, 1.2f);
    g.setColour (juce::Colour (0xff030305));
    g.fillRoundedRectangle (bezel, 2.8f);
    g.setColour (juce::Colour (0xff272930));
    g.drawRoundedRectangle (bezel, 2.8f, 0.8f);
    const auto well = shrinkNonNegative (bezel, 1.0f, 1.0f);

    // A plain switch uses only kOnLit and kOffUnlit, since its lit equals on. The other two faces
    // belong to selector tablets: on while inactive gives kOnUnlit, off while active gives
    // kOffLit.
    const auto& face = on ? (lit ? kOnLit : kOnUnlit) : (lit ? kOffLit : kOffUnlit);
    juce::Rectangle<float> paddle;
    constexpr float lipHeight = 4.2f;

    // In the "on" position the paddle's top sinks: it starts 3.2 px lower, exposing a dark gap
    // above, and the bright lip shows at the bottom. The other branch mirrors this vertically, so
    // a change to one side usually needs its counterpart there.
    if (on)
    {
        g.setColour (juce::Colours::black.withAlpha (0.88f));
        g.fillRoundedRectangle (well.translated (0.0f, 2.2f), 2.4f);
        g.setColour (juce::Colour (0xff050507));
        g.fillRoundedRectangle (well.withHeight (std::min (4.5f, well.getHeight())), 2.0f);
        if (lit)
        {
            g.setColour (juce::Colour (0xffd98a2b).withAlpha (0.55f));
            // This glow lies 1 px into the gap and stays visible because the paddle starts 3.2 px
            // down.
            g.drawHorizontalLine (static_cast<int> (well.getY() + 1.0f), well.getX() + 2.5f, well.getRight() - 2.5f);
        }

        paddle = well.withTop (std::min (well.getY() + 3.2f, well.getBottom()));
        // The gradient ends where the lip begins, so the face reaches its lightest colour there.
        // The middle stop at 0.45 mirrors the 0.55 of the "off" face; both lie 45% of the way from
        // the dark end.
        juce::ColourGradient faceFill (juce::Colour (face.top), 0.0f, paddle.getY(), juce::Colour (face.bottom), 0.0f,
                                       paddle.getBottom() - lipHeight, false);
        faceFill.addColour (0.45, juce::Colour (face.middle));
        g.setGradientFill (faceFill);
        g.fillRoundedRectangle (paddle, 2.2f);

        const auto shaded = paddle.withHeight (paddle.getHeight() * 0.4f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.24f), 0.0f, shaded.getY(),
                                                 juce::Colours::transparentBlack, 0.0f, shaded.getBottom(), false));
        g.fillRect (shaded);

        // The max keeps the lip inside a paddle shorter than 4.2 px.
        const auto lip = paddle.withTop (std::max (paddle.getBottom() - lipHeight, paddle.getY()));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffffefa), 0.0f, lip.getY(), juce::Colour (0xffb5a689), 0.0f,
                                                 lip.getBottom(), false));
        g.fillRoundedRectangle (lip, 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.96f));
        g.drawLine (lip.getX() + 1.2f, lip.getY(), lip.getRight() - 1.2f, lip.getY());

        g.setColour (juce::Colour (0xff544b3b));
        g.drawRoundedRectangle (paddle, 2.2f, 0.75f);
    }
    else
    {
        g.setColour (juce::Colour (0xff040406));
        g.fillRoundedRectangle (well.withTop (std::max (well.getBottom() - 4.5f, well.getY())), 2.0f);

        paddle = well.withBottom (std::max (well.getBottom() - 3.2f, well.getY()));
        juce::ColourGradient faceFill (juce::Colour (face.top), 0.0f, paddle.getY() + lipHeight, juce::Colour (face.bottom), 0.0f,
                                       paddle.getBottom(), false);
        faceFill.addColour (0.55, juce::Colour (face.middle));
        g.setGradientFill (faceFill);
        g.fillRoundedRectangle (paddle, 2.2f);

        // Shades the lower 40%, the sunken end in this position, with darkness growing towards the
        // edge.
        const auto shaded = paddle.withTop (paddle.getBottom() - paddle.getHeight() * 0.4f);
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, shaded.getY(),
                                                 juce::Colours::black.withAlpha (0.24f), 0.0f, shaded.getBottom(), false));
        g.fillRect (shaded);

        const auto lip = paddle.withHeight (std::min (lipHeight, paddle.getHeight()));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffc2b499), 0.0f, lip.getY(), juce::Colour (0xfffffefa), 0.0f,
                                                 lip.getBottom(), false));
        g.fillRoundedRectangle (lip, 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.96f));
        g.drawLine (lip.getX() + 1.2f, lip.getBottom(), lip.getRight() - 1.2f, lip.getBottom());

        g.setColour (juce::Colour (0xff4d4537));
        g.drawRoundedRectangle (paddle, 2.2f, 0.75f);
    }

    // Cuts 3.6 px off the end that carries the lip, so the words move with the tilt. The min keeps
    // a very short paddle from giving a negative height.
    auto textArea = on ? paddle.withTrimmedBottom (std::min (3.6f, paddle.getHeight()))
                       : paddle.withTrimmedTop (std::min (3.6f, paddle.getHeight()));
    textArea = { textArea.getX() + 0.5f, textArea.getY() + 0.5f, std::max (textArea.getWidth() - 1.0f, 0.0f),
                 std::max (textArea.getHeight() - 1.0f, 0.0f) };
    const float H = textArea.getHeight();
    const juce::Colour ink (0xff120f0c);
    const juce::Colour accent (offMeansOff ? 0xffa83212 : 0xff945614);
    const float centreX = paddle.getCentreX();

    // The three text bands take 0 to 0.25, 0.26 to 0.74 and 0.75 to 1.0 of H, leaving a gap of
    // 0.01 H between neighbours.
    const juce::Rectangle<float> onBox (textArea.getX(), textArea.getY(), textArea.getWidth(), 0.25f * H);
    drawTextLine (g, onText, onBox, ink.withAlpha (on ? 1.0f : 0.36f), (on ? 7.4f : 6.6f) * sc, 0.62f);
    if (on)
        drawIndicatorBar (g, centreX, onBox.getBottom(), 13.0f * sc, 1.1f * sc, 0.9f * sc, lit ? accent : juce::Colour (kIdleBar));

    const auto lines = titleLines();
    // Lines want 7.2 px times the scale but may not overflow the title band. A 40 px tablet has H
    // = 27.8, so two lines get 13.3 px instead of 14.4, about 6.7 px apiece.
    const float blockHeight = std::min (7.2f * sc * static_cast<float> (lines.size()), 0.48f * H);
    const juce::Rectangle<float> titleBand (textArea.getX(), textArea.getY() + 0.26f * H, textArea.getWidth(), 0.48f * H);
    drawTitleLines (g, lines, titleBand, blockHeight, ink.withAlpha (lit ? 0.94f : 0.72f), 6.6f * sc, 0.62f);

    const juce::Rectangle<float> offBox (textArea.getX(), textArea.getY() + 0.75f * H, textArea.getWidth(), 0.25f * H);
    drawTextLine (g, offText, offBox, ink.withAlpha (on ? 0.36f : 1.0f), (on ? 6.6f : 7.4f) * sc, 0.62f);
    if (! on)
    {
        // "Off" on a plain switch gets a neutral bar, while the lower setting of a selector is a
        // real choice and gets the accent colour when active.
        const juce::Colour bar = offMeansOff ? juce::Colour (0xff4a4339) : (active ? accent : juce::Colour (kIdleBar));
        drawIndicatorBar (g, centreX, offBox.getBottom(), 13.0f * sc, 1.1f * sc, 0.9f * sc, bar);
    }
}

void QvRockerTabletComponent::paintRackStyle (juce::Graphics& g, bool on)
{
    const float sc = textScaleForHeight (static_cast<float> (getHeight()), true);

    const auto bezel = shrinkNonNegative (getLocalBounds().toFloat(), 1.5f, 2.0f);
    g.setColour (juce::Colour (0xff050507));
    g.fillRoundedRectangle (bezel, 3.5f);
    g.setColour (juce::Colour (0xff2b2e35));
    g.drawRoundedRectangle (bezel, 3.5f, 0.8f);
    const auto well = shrinkNonNegative (bezel, 1.5f, 1.5f);

    constexpr float lipHeight = 4.0f;
    const juce::Colour lipColour (0xff5c616d);
    const juce::Colour lipLine (0xff9ea4b0);
    juce::Rectangle<float> paddle;

    if (on)
    {
        // No separate gap is painted here: the 3.8 px above the paddle show the dark bezel fill.
        paddle = well.withTop (std::min (well.getY() + 3.8f, well.getBottom()));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff191a1f), 0.0f, paddle.getY(), juce::Colour (0xff484c56), 0.0f,
                                                 paddle.getBottom(), false));
        g.fillRoundedRectangle (paddle, 3.0f);
        const auto lip = paddle.withTop (std::max (paddle.getBottom() - lipHeight, paddle.getY()));
        g.setColour (lipColour);
        g.fillRoundedRectangle (lip, 2.5f);
        g.setColour (lipLine);
        g.drawLine (lip.getX() + 2.0f, lip.getY(), lip.getRight() - 2.0f, lip.getY());
        g.setColour (juce::Colour (0xffb87b32));
        g.drawRoundedRectangle (paddle, 3.0f, 1.0f);
    }
    else
    {
        paddle = well.withBottom (std::max (well.getBottom() - 3.8f, well.getY()));
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff484c56), 0.0f, paddle.getY(), juce::Colour (0xff16171b), 0.0f,
                                                 paddle.getBottom(), false));
        g.fillRoundedRectangle (paddle, 3.0f);
        const auto lip = paddle.withHeight (std::min (lipHeight, paddle.getHeight()));
        g.setColour (lipColour);
        g.fillRoundedRectangle (lip, 2.5f);
        g.setColour (lipLine);
        g.drawLine (lip.getX() + 2.0f, lip.getBottom(), lip.getRight() - 2.0f, lip.getBottom());
        g.setColour (juce::Colour (0xff3c3f47));
        g.drawRoundedRectangle (paddle, 3.0f, 1.0f);
    }

    // Unlike the console style, the bands use the whole paddle height, lip included: 0 to 0.27,
    // 0.28 to 0.72 and 0.73 to 1.0.
    const float ph = paddle.getHeight();
    const float centreX = paddle.getCentreX();
    const juce::Colour dimmed = lipLine.withAlpha (0.42f);

    const juce::Rectangle<float> onBox (paddle.getX(), paddle.getY(), paddle.getWidth(), 0.27f * ph);
    drawTextLine (g, onText, onBox, on ? juce::Colour (0xffffd27d) : dimmed, 7.6f * sc, 0.78f);
    if (on)
        drawIndicatorBar (g, centreX, onBox.getBottom(), 15.0f * sc, 1.3f * sc, 1.2f * sc, juce::Colour (0xffd98a26));

    const auto lines = titleLines();
    // A 40 px rack tablet has a paddle of 29.2 px, so two title lines are held to 12.8 px where
    // they would want 15.2.
    const float blockHeight = std::min (7.6f * sc * static_cast<float> (lines.size()), 0.44f * ph);
    const juce::Rectangle<float> titleBand (paddle.getX() + 2.0f, paddle.getY() + 0.28f * ph,
                                            std::max (paddle.getWidth() - 4.0f, 0.0f), 0.44f * ph);
    drawTitleLines (g, lines, titleBand, blockHeight, juce::Colour (0xfff5e8d0).withAlpha (on ? 0.98f : 0.8f), 6.8f * sc, 0.72f);

    const juce::Rectangle<float> offBox (paddle.getX(), paddle.getY() + 0.73f * ph, paddle.getWidth(), 0.27f * ph);
    drawTextLine (g, offText, offBox, on ? dimmed : juce::Colour (0xfff2f6fc), 7.6f * sc, 0.78f);
    if (! on)
        drawIndicatorBar (g, centreX, offBox.getBottom(), 15.0f * sc, 1.3f * sc, 1.2f * sc, juce::Colour (0xff8a909c));
}
