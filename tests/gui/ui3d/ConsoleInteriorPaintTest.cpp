#include "ConsoleInteriorFixture.h"

#include <cstdlib>

using namespace qrvtest;

namespace
{
// QRV_DUMP_CONSOLE_VIEW=dir writes the renders of these tests there, to look at them.
void dumpIfAsked (const juce::Image& image, const char* name)
{
    if (const char* dir = std::getenv ("QRV_DUMP_CONSOLE_VIEW"))
    {
        juce::File file (juce::File (dir).getChildFile (name));
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
} // namespace

TEST_F (ConsoleInteriorTest, PaintsTheWholeInstrument)
{
    auto s = quietState();
    s.vibratoOn = true;
    s.vibratoModeIndex = 5;
    s.outputMeter = 0.8f;
    s.activeKeyCount = 3;
    s.wheelActivity[84] = 1.0f;
    s.reverbEnabled = true;
    s.reverbMix = 0.4f;
    s.rotaryEnabled = true;
    s.hornSpeedHz = 6.7f;
    s.preampDrive = 0.5f;
    s.swellPosition = 0.7f;
    for (int i = 0; i < 20; ++i)
        tick (s);
    view.setTagsEnabled (true);
    const auto image = render (view);
    dumpIfAsked (image, "console_1180x381.png");
    EXPECT_TRUE (hasColourIn (image, image.getBounds(), juce::Colour (0xFF4D3720), 0));
}
