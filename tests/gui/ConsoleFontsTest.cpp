/*
 * Checks which typefaces the console's fonts resolve to and which clicks ask for a menu. The font
 * tests request a design face, then compare the family found or count the ink of a word drawn with
 * it, so their results depend on the fonts installed on the machine. The click test builds mouse
 * events and only asks isPopupClick about them, without opening a menu.
 */
#include "GuiTestSupport.h"

#include "ui/controls/ConsoleFonts.h"
#include "ui/controls/PopupClick.h"

#include <gtest/gtest.h>

namespace
{
// Ink pixels of a word drawn in a font on a black image: a family that is not installed draws none.
int inkOf (const juce::Font& font)
{
    juce::Image image (juce::Image::ARGB, 160, 40, true);
    juce::Graphics g (image);
    // White text on black leaves the glyphs as the only light pixels; the tolerance of 100 in the
    // count also lets in the lighter pixels of smoothed edges.
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText ("Quorvane 91", image.getBounds(), juce::Justification::centred, false);
    return qrvtest::countPixelsNear (image, image.getBounds(), juce::Colours::white, 100);
}
} // namespace

TEST (ConsoleFonts, DesignFacesResolveToInstalledStandIns)
{
    const auto installed = juce::Font::findAllTypefaceNames();
    struct Case { const char* design; juce::String expected; };
    for (const auto& c : { Case { "Optima", "DejaVu Sans" }, Case { "Courier New", "Liberation Mono" },
                           Case { "Helvetica Neue", "Nimbus Sans" }, Case { "Times New Roman", "Liberation Serif" },
                           Case { "Georgia", "C059" }, Case { "No Such Face", juce::Font::getDefaultSansSerifFontName() } })
    {
        const auto family = ConsoleFonts::resolveFamily (c.design);
        EXPECT_EQ (family, c.expected) << c.design;
        // The default sans name is left out because JUCE uses a placeholder for it rather than a
        // real family, so it need not be in the installed list.
        if (family != juce::Font::getDefaultSansSerifFontName())
        {
            EXPECT_TRUE (installed.contains (family)) << family;
        }
    }
    EXPECT_EQ (ConsoleFonts::resolveFamily ("Liberation Sans"), "Liberation Sans") << "an installed face is used as named";
}

TEST (ConsoleFonts, EveryFaceDrawsInk)
{
    EXPECT_GT (inkOf (ConsoleFonts::bold (20.0f)), 20);
    EXPECT_GT (inkOf (ConsoleFonts::optima (20.0f)), 20);
    EXPECT_GT (inkOf (ConsoleFonts::courierNew (20.0f)), 20);
    // The credits card's faces, in every style it draws them in.
    for (int style : { (int) juce::Font::bold, (int) juce::Font::italic, juce::Font::bold | juce::Font::italic })
    {
        EXPECT_GT (inkOf (ConsoleFonts::helveticaNeue (20.0f, style)), 20) << style;
        EXPECT_GT (inkOf (ConsoleFonts::timesNewRoman (20.0f, style)), 20) << style;
        EXPECT_GT (inkOf (ConsoleFonts::georgia (20.0f, style)), 20) << style;
    }
    EXPECT_GT (inkOf (ConsoleFonts::named ("No Such Face", 20.0f, juce::Font::bold)), 20) << "a missing face falls back";

    // Ink alone would not reveal a wrong weight or size, so these checks read the attributes from
    // the font itself.
    EXPECT_TRUE (ConsoleFonts::bold (12.0f).isBold());
    EXPECT_FLOAT_EQ (ConsoleFonts::optima (12.0f).getHeight(), 12.0f);
    EXPECT_FALSE (ConsoleFonts::courierNew (12.0f, juce::Font::plain).isBold());
}

TEST (PopupClick, RightButtonOrCtrlAsksForTheMenu)
{
    using juce::ModifierKeys;
    struct Case { int flags; bool popup; };
    // The position and the click count are the same for each case, so only the flags can change
    // the answer.
    const Case cases[] {
        { ModifierKeys::leftButtonModifier, false },
        { ModifierKeys::rightButtonModifier, true },
        { ModifierKeys::leftButtonModifier | ModifierKeys::ctrlModifier, true },
        { ModifierKeys::leftButtonModifier | ModifierKeys::shiftModifier, false },
        { ModifierKeys::leftButtonModifier | ModifierKeys::altModifier, false },
        { ModifierKeys::middleButtonModifier, false },
    };
    juce::Component target;
    target.setSize (10, 10);
    qrvtest::MouseDriver mouse (target);
    for (const auto& c : cases)
        EXPECT_EQ (isPopupClick (mouse.eventAt ({ 5.0f, 5.0f }, ModifierKeys (c.flags), 1, false)), c.popup) << c.flags;
}
