#include "SpringReverb3DViewFixture.h"

#include <cstdlib>

using qrvtest::SpringReverbViewTest;

TEST_F (SpringReverbViewTest, WritesPreviewWhenAsked)
{
    const char* dir = std::getenv ("QRV_REVERB_PREVIEW");
    if (dir == nullptr)
        GTEST_SKIP();
    view->setTagsEnabled (true);
    for (auto [w, h, bench] : { std::tuple { 1180, 381, false }, std::tuple { 1180, 381, true }, std::tuple { 640, 300, false } })
    {
        view->setSize (w, h);
        view->benchLayout = bench;
        view->triggerBoingImpulse (1, 0.3f);
        for (int i = 0; i < 10; ++i)
            tick (stateWith (0.4f));
        auto image = qrvtest::render (*view);
        juce::File file (juce::String (dir) + "/reverb_" + juce::String (w) + (bench ? "_bench" : "") + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
