#include "ui/controls/ConsoleFonts.h"

namespace ConsoleFonts
{
namespace
{
struct FaceStandIn
{
    const char* designFamily;
    const char* installedFamilies[2];  // first choice, then a second installed look-alike
};

// A humanist sans stands in for Optima; Liberation Mono has Courier New's metrics, so the
// expander's digit columns keep their widths; Liberation Serif shares Times New Roman's metrics;
// URW's Nimbus Sans is a Helvetica design; C059's sturdy book serif is nearest to Georgia.
constexpr FaceStandIn kFaceStandIns[] {
    { "Optima", { "DejaVu Sans", "Liberation Sans" } },
    { "Courier New", { "Liberation Mono", "Nimbus Mono PS" } },
    { "Helvetica Neue", { "Nimbus Sans", "Liberation Sans" } },
    { "Times New Roman", { "Liberation Serif", "Nimbus Roman" } },
    { "Georgia", { "C059", "DejaVu Serif" } },
};

bool isInstalled (const juce::String& family)
{
    // The font list is read once: scanning the system fonts on every paint would be slow.
    static const juce::StringArray installed = juce::Font::findAllTypefaceNames();
    return installed.contains (family, true);
}
} // namespace

juce::String resolveFamily (const juce::String& designFamily)
{
    for (const auto& face : kFaceStandIns)
        if (designFamily.equalsIgnoreCase (face.designFamily))
            for (const auto* family : face.installedFamilies)
                if (isInstalled (family))
                    return family;

    if (designFamily.isNotEmpty() && isInstalled (designFamily))
        return designFamily;

    return juce::Font::getDefaultSansSerifFontName();
}

juce::Font named (const juce::String& designFamily, float height, int styleFlags)
{
    return juce::Font (resolveFamily (designFamily), height, styleFlags);
}

juce::Font bold (float height)
{
    return juce::Font (height, juce::Font::bold);
}

juce::Font optima (float height, int styleFlags)
{
    return named ("Optima", height, styleFlags);
}

juce::Font courierNew (float height, int styleFlags)
{
    return named ("Courier New", height, styleFlags);
}

juce::Font helveticaNeue (float height, int styleFlags)
{
    return named ("Helvetica Neue", height, styleFlags);
}

juce::Font timesNewRoman (float height, int styleFlags)
{
    return named ("Times New Roman", height, styleFlags);
}

juce::Font georgia (float height, int styleFlags)
{
    return named ("Georgia", height, styleFlags);
}
} // namespace ConsoleFonts
