#include "ui/controls/ConsoleFonts.h"

namespace ConsoleFonts
{
namespace
{
struct FaceStandIn
{
    const char* designFamily;
    const char* installedFamily;
};

// A humanist sans stands in for Optima; Liberation Mono has Courier New's metrics, so the
// expander's digit columns keep their widths.
constexpr FaceStandIn kFaceStandIns[] {
    { "Optima", "DejaVu Sans" },
    { "Courier New", "Liberation Mono" },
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
        if (designFamily.equalsIgnoreCase (face.designFamily) && isInstalled (face.installedFamily))
            return face.installedFamily;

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
} // namespace ConsoleFonts
