/*
 * Gives the workbench its time in milliseconds, from a replaceable source or, while none is set,
 * JUCE's high-resolution counter.
 */
#include "ui3d/core/FrameClock3D.h"

#include <juce_core/juce_core.h>

namespace qrv::ui3d::FrameClock3D
{
namespace
{
Source currentSource = nullptr;
} // namespace

double nowMs()
{
    return currentSource != nullptr ? currentSource() : juce::Time::getMillisecondCounterHiRes();
}

void setSource (Source source)
{
    currentSource = source;
}
} // namespace qrv::ui3d::FrameClock3D
