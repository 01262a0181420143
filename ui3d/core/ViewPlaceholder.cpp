/*
 * Fills the whole clip region with a dark colour, then draws the given name centred in bounds,
 * without an ellipsis.
 */
#include "ui3d/core/ViewPlaceholder.h"

#include "ui/controls/ConsoleFonts.h"

namespace qrv::ui3d
{
void paintViewPlaceholder (juce::Graphics& g, juce::Rectangle<int> bounds, const char* tabName)
{
    g.fillAll (juce::Colour (0xff0b0806));
    g.setColour (juce::Colour (0xff785726));
    g.setFont (ConsoleFonts::bold (14.0f));
    g.drawText (tabName, bounds, juce::Justification::centred, false);
}
} // namespace qrv::ui3d
