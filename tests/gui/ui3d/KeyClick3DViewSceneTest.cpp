#include "KeyClick3DViewTestSupport.h"

#include "gui/GuiTestSupport.h"
#include "ZBufferTestSupport.h"

#include <cmath>
#include <cstdlib>

using qrv::ui3d::KeyClick3DView;
using qrvtest::KeyClickViewTest;

namespace
{
// Set QRV_KEYCLICK_PNG to a directory to look at the renders.
void saveIfAsked (const juce::Image& image, const char* name)
{
    if (const auto* dir = std::getenv ("QRV_KEYCLICK_PNG"))
    {
        juce::File file (juce::File (dir).getChildFile (name));
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
} // namespace

TEST_F (KeyClickViewTest, RendersAtTheDecksViewSize)
{
    view.setTagsEnabled (true);
    tick (withKeys ({ 24, 28, 31 }));
    for (int i = 0; i < 6; ++i)
        timerFrame();
    const auto image = qrvtest::render (view);
    saveIfAsked (image, "keyclick.png");
    EXPECT_GT (view.tagCount, 0);
}
