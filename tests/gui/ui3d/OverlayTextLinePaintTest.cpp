#include "gui/GuiTestSupport.h"
#include "ui/controls/ConsoleFonts.h"
#include "ui3d/core/OverlayTextLine.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using qrv::ui3d::OverlayTextLine;

juce::Image blankImage()
{
    juce::Image image (juce::Image::ARGB, 160, 40, true, juce::SoftwareImageType());
    juce::Graphics (image).fillAll (juce::Colour (0xff14100d));
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}

struct TextCase
{
    const char* what;
    const char* text;
    juce::Rectangle<int> box;
    juce::Justification justification;
    float fontHeight;
};
} // namespace

// One line object drawn through a run of changes, each frame compared with the framework's own drawText:
// a layout kept past a change of text, font, box or justification shows as moved or stale glyphs.
TEST (OverlayTextLine, DrawsWhatDrawTextDrawsThroughEveryChange)
{
    const TextCase cases[] = {
        { "first layout", "LEVEL 45%", { 6, 4, 120, 20 }, juce::Justification::centredLeft, 8.6f },
        { "the same again", "LEVEL 45%", { 6, 4, 120, 20 }, juce::Justification::centredLeft, 8.6f },
        { "new text", "LEVEL 46%", { 6, 4, 120, 20 }, juce::Justification::centredLeft, 8.6f },
        { "box moved", "LEVEL 46%", { 9, 11, 120, 20 }, juce::Justification::centredLeft, 8.6f },
        { "justified right", "LEVEL 46%", { 9, 11, 120, 20 }, juce::Justification::centredRight, 8.6f },
        { "larger font", "LEVEL 46%", { 9, 11, 120, 20 }, juce::Justification::centredRight, 10.8f },
        { "too long: curtailed with an ellipsis", "HOLDING KEY - 9 BUS - 61 KEYS", { 2, 4, 70, 20 }, juce::Justification::centred, 9.4f },
        { "outside the image: nothing", "16'", { 200, 4, 40, 20 }, juce::Justification::centred, 8.6f },
    };
    OverlayTextLine line;
    for (const auto& c : cases)
    {
        auto expected = blankImage();
        auto drawn = blankImage();
        {
            juce::Graphics g (expected);
            g.setFont (ConsoleFonts::bold (c.fontHeight));
            g.setColour (juce::Colour (0xfffff5e4));
            g.drawText (c.text, c.box, c.justification, true);
        }
        {
            juce::Graphics g (drawn);
            g.setFont (ConsoleFonts::bold (c.fontHeight));
            g.setColour (juce::Colour (0xfffff5e4));
            line.draw (g, c.text, c.box, c.justification);
        }
        EXPECT_TRUE (samePixels (expected, drawn)) << c.what;
    }
}
