/*
 * Paints the flat layers from rectangles set by resized() and from label strings built ahead of
 * time, so drawing itself measures and formats very little. Empty rectangles mean that an item had
 * no room, and the drawing code skips them. The tags are placed from the points and depths stored
 * with them, while the bars show the key model's current state. The cached text lines are passed
 * on as non-const from const methods, so those members have to be mutable.
 */
#include "ui3d/views/keyclick/KeyClick3DView.h"

#include <algorithm>
#include <cmath>

#include "ui3d/views/CabinetOverlayWidgets.h"

// The 2D layers over the scene: callout tags, the top bar (camera and character presets, status
// pill, TEST button) and the bottom bar with the five value bars.
namespace qrv::ui3d
{
namespace
{
// Both tables are indexed by bar number, in the same order as the bar rectangles, labels and
// barValue().
constexpr juce::uint32 kBarFill[] = { 0xffd46e22, 0xffc49032, 0xff2b7da2, 0xff4e6dc8, 0xff7c58c6 };
constexpr juce::uint32 kBarRim[] = { 0xffffc266, 0xffffde8a, 0xff7cd6ff, 0xff9eb8ff, 0xffc4acff };

// Holds just the colours that differ between the preset groups; the idle fill and outline are
// shared and stand in drawPresetButtons.
struct ButtonLook
{
    juce::uint32 activeFill, activeOutline, activeText, idleText;
};

template <size_t N>
void drawPresetButtons (juce::Graphics& g, const std::array<juce::Rectangle<float>, N>& rects, const std::array<juce::String, N>& labels,
                        std::array<OverlayTextLine, N>& texts, int active, const ButtonLook& look)
{
    for (size_t k = 0; k < N; ++k)
    {
        const auto& r = rects[k];
        if (r.isEmpty())
            continue;
        // A negative active index matches no button, so the whole group is drawn idle.
        const auto on = active == (int) k;
        drawFramedRoundedRect (g, r, 3.2f, juce::Colour (on ? look.activeFill : 0xff1e1814),
                               juce::Colour (on ? look.activeOutline : 0xff4e3d2d), on ? 1.1f : 0.75f);
        g.setColour (juce::Colour (on ? look.activeText : look.idleText));
        const juce::Rectangle<float> textBox (r.getX() + 3.0f, r.getY(), r.getWidth() - 6.0f, r.getHeight());
        texts[k].draw (g, labels[k], textBox.toNearestInt(), juce::Justification::centred);
    }
}
} // namespace

void KeyClick3DView::renderTags (juce::Graphics& g) const
{
    if (tagCount < 1)
        return;
    // The sort works on a copy, which leaves tags in its own order. The copy holds kMaxTags
    // entries, so tagCount must not exceed that.
    std::array<Tag2D, kMaxTags> sorted {};
    std::copy_n (tags.begin(), tagCount, sorted.begin());
    // Far first, so nearer tags paint over farther ones.
    std::stable_sort (sorted.begin(), sorted.begin() + tagCount, [] (const Tag2D& a, const Tag2D& b) { return a.depth > b.depth; });

    g.setFont (tagFont);
    const auto s = std::max (uiScale, 0.85f);
    const auto ph = 14.5f * s;
    const auto left = viewportRect.getX() + 8.0f;
    const auto top = viewportRect.getY() + 8.0f;
    // The upper limits are raised to at least the lower ones, because std::clamp needs its bounds
    // in order. In a viewport 16 high, lowestTop would otherwise fall above top by the height of a
    // tag.
    const auto rightEdge = left + std::max (viewportRect.getWidth() - 16.0f, 0.0f);
    const auto lowestTop = std::max (top + std::max (viewportRect.getHeight() - 16.0f, 0.0f) - ph, top);

    for (int n = 0; n < tagCount; ++n)
    {
        const auto& tag = sorted[(size_t) n];
        // The clamp keeps an out-of-range label id inside the array.
        const auto& text = partLabels[(size_t) std::clamp (tag.labelId, 0, kNumPartLabels - 1)];
        // The width is estimated from the character count instead of measured. At scale 1 a label
        // of 29 characters gives 5.2 * 29 + 14 = 164.8, and from 37 characters on the cap of 206
        // applies.
        const auto pw = std::clamp (5.2f * s * (float) text.length() + 14.0f, 56.0f, 206.0f);
        // The tag is centred on its point and then pushed back inside the viewport margin, so near
        // an edge it no longer sits on the point.
        const auto x = std::clamp (tag.x - pw / 2.0f, left, std::max (rightEdge - pw, left));
        const auto y = std::clamp (tag.y - ph / 2.0f, top, lowestTop);
        drawFramedRoundedRect (g, { x, y, pw, ph }, 3.2f, juce::Colour (0xdc14100c), tag.colour.withAlpha (0.78f), 0.85f);
        g.setColour (tag.colour);
        g.drawText (text, roundedBox (x + 4.0f, y, std::max (pw - 8.0f, 0.0f), ph), juce::Justification::centred, true);
    }
}

void KeyClick3DView::drawTopBar (juce::Graphics& g) const
{
    g.setColour (juce::Colour (0xff14100d));
    g.fillRect (topBarRect);
    g.setColour (juce::Colour (0xff493521));
    // The cast drops the fraction so that the line covers one whole pixel row. When the top bar is
    // folded away its bottom is 0 and the line lands at -1, above the view.
    g.fillRect (topBarRect.getX(), (float) (int) topBarRect.getBottom() - 1.0f, topBarRect.getWidth(), 1.0f);

    g.setFont (buttonFont);
    drawPresetButtons (g, cameraPresetRects, cameraPresetLabels, cameraPresetText, activeCameraPreset, { 0xff2b5478, 0xff8cd6ff, 0xfff4fbff, 0xffbfa98c });
    drawPresetButtons (g, characterPresetRects, characterPresetLabels, characterPresetText, activeCharacterPreset,
                       { 0xff7a4b1e, 0xffffcb74, 0xfffffaee, 0xffc8b294 });

    const auto running = isRunning();
    if (! statusPillRect.isEmpty())
    {
        const auto& r = statusPillRect;
        drawFramedRoundedRect (g, r, 3.2f, juce::Colour (0xff191410), juce::Colour (0xff523e2a), 0.75f);
        const auto tw = std::max (r.getWidth() - 12.0f, 0.0f);
        const auto innerHeight = std::max (r.getHeight() - 4.0f, 0.0f);
        g.setColour (juce::Colour (running ? 0xfff5d79e : 0xffa89278));
        keyReadoutLine.draw (g, keyReadoutText, roundedBox (r.getX() + 6.0f, r.getY() + 2.0f, std::max (tw - 78.0f, 40.0f), innerHeight),
                             juce::Justification::centredLeft);

        // With no drawbar pulled, a held audition counts as driving every contact; once one is
        // pulled, only the pulled ones count.
        const auto anyDrawbar = std::any_of (state.upperDrawbarSteps.begin(), state.upperDrawbarSteps.end(), [] (auto s) { return s > 0; });
        const auto dotY = r.getY() + 2.0f + innerHeight / 2.0f;
        for (int j = 0; j < kNumContacts; ++j)
        {
            const auto sj = (size_t) j;
            const auto driven = state.upperDrawbarSteps[sj] > 0 || (! anyDrawbar && auditionHeld);
            // A dot takes its wire colour only if the organ runs and the contact is both live and
            // driven. A live contact that fails either test gets a dull brown, and an open one the
            // darkest shade.
            const auto colour = running && busbarLive[sj] && driven ? juce::Colour (kOrlemWireHex[sj]).brighter (0.3f)
                                : busbarLive[sj]                     ? juce::Colour (0xff6e6254)
                                                                     : juce::Colour (0xff2b241e);
            // The nine dots share the last 74 units of the inner width, 8.2222 each, and the text
            // stops 4 units before them. In a pill 212 wide the text ends at 128, and the dot
            // centres run from about 136.1 to 201.9.
            const auto x = r.getX() + 6.0f + tw - 74.0f + 8.2222f * ((float) j + 0.5f);
            g.setColour (colour);
            g.fillEllipse (x - 2.7f, dotY - 2.7f, 5.4f, 5.4f);
        }
    }

    if (! testButtonRect.isEmpty())
    {
        // Any of the three sources lights the button, so it also reacts to keys that aren't held
        // in this view.
        const auto busy = heldKeyCount > 0 || auditionHeld || state.anyKeyActive;
        juce::uint32 fill = 0xff211a14, outline = running ? 0xff785a38 : 0xff524234, textColour = running ? 0xffffeed2 : 0xffb29d86;
        auto thickness = 0.8f;
        const auto* text = running ? &testButtonLabel : &runOffLabel;
        if (busy)
        {
            fill = running ? 0xff8c4e18 : 0xff3a2e24;
            outline = running ? 0xffffb84d : 0xff8a745c;
            thickness = 1.15f;
            // While the organ is off the label stays the same and just the frame colours show that
            // a key is down.
            text = running ? &holdStatusText : &runOffLabel;
        }
        const auto& r = testButtonRect;
        drawFramedRoundedRect (g, r, 3.2f, juce::Colour (fill), juce::Colour (outline), thickness);
        g.setColour (juce::Colour (textColour));
        testButtonLine.draw (g, *text, roundedBox (r.getX() + 4.0f, r.getY(), std::max (r.getWidth() - 8.0f, 0.0f), r.getHeight()),
                             juce::Justification::centred);
    }
}

void KeyClick3DView::drawBottomBar (juce::Graphics& g) const
{
    g.setColour (juce::Colour (0xff130f0c));
    g.fillRect (bottomBarRect);
    g.setColour (juce::Colour (0xff493521));
    g.fillRect (bottomBarRect.getX(), (float) (int) bottomBarRect.getY(), bottomBarRect.getWidth(), 1.0f);

    g.setFont (barFont);
    for (int k = 0; k < 5; ++k)
    {
        const auto& r = barRects[(size_t) k];
        // Also skips the bars before the first layout, when their rectangles are still empty.
        if (r.getWidth() <= 10.0f)
            continue;
        // Clamping keeps the fill inside its frame; a value of 0.5 in a bar 200 wide fills 100.
        drawValueBar (g, r, juce::Colour (0xff181310), std::clamp (barValue (k), 0.0f, 1.0f) * r.getWidth(),
                      juce::Colour (kBarFill[k]).withAlpha (0.74f), juce::Colour (kBarRim[k]).withAlpha (0.68f));
        g.setColour (juce::Colour (0xfffff5e4));
        const auto labelBox = roundedBox (r.getX() + 6.0f, r.getY(), std::max (r.getWidth() - 12.0f, 0.0f), r.getHeight());
        barText[(size_t) k].draw (g, barLabels[(size_t) k], labelBox, juce::Justification::centredLeft);
    }
}
} // namespace qrv::ui3d
