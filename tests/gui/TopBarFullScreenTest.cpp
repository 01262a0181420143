/*
 * Checks how the standalone editor takes over the screen and gives it back. Each test puts a
 * fixture's editor inside a plain component that plays the window, switches full screen by button,
 * key, direct call or flag, and then reads the editor's transform, the window's bounds and the
 * desktop's kiosk component. The kiosk component is shared by the whole process, so a test that
 * enters full screen has to leave it before its window goes away.
 */
#include "TopBarFixture.h"

#include <gtest/gtest.h>

using qrvtest::TopBarFixture;

namespace
{
// The editor inside a window stand-in: the top-level component that full screen takes over.
struct WindowedEditor
{
    // Empty windowBounds give the editor a parent without a size, so there are no bounds worth
    // saving when full screen begins.
    explicit WindowedEditor (bool standalone = true, juce::Rectangle<int> windowBounds = { 40, 30, 1200, 540 })
        : f (standalone)
    {
        window.setBounds (windowBounds);
        window.addAndMakeVisible (f.editor());
    }
    ~WindowedEditor()
    {
        // Leave the desktop as it was for the next test, whatever this one did.
        if (f.editor().standaloneFullScreen)
            f.editor().toggleStandaloneFullScreen();
        // The window does not own its child, so the editor is taken out by hand before f destroys
        // it.
        window.removeChildComponent (&f.editor());
    }

    float scale() { return f.editor().getTransform().mat00; }
    bool press (const juce::KeyPress& key) { return f.editor().keyPressed (key); }

    // Declared before f and therefore destroyed after it: the editor's parent outlives the editor.
    juce::Component window;
    TopBarFixture f;
};

// Works out the scale at which the 1200 x 540 design just fits into area, separately from the
// editor's own sum. For 1920 x 1080 the aspect is 1.78, below the design's 2.22, so the width
// decides: 1920 / 1200 = 1.6. The height must not be zero.
float expectedScale (juce::Rectangle<int> area)
{
    const float w = (float) area.getWidth(), h = (float) area.getHeight();
    return w / h >= 1200.0f / 540.0f ? h / 540.0f : w / 1200.0f;
}
} // namespace

TEST (TopBarFullScreen, ScaleFitsTheDesignToTheLimitingSideOfTheParent)
{
    struct Case
    {
        int w, h;
        float scale;
    };
    // 1920 x 1080 is narrower than the design's 2.22 aspect, so the width decides; 3440 x 1440 is wider.
    for (const auto& c : { Case { 1920, 1080, 1.6f }, Case { 3440, 1440, 2.6666667f }, Case { 2400, 720, 1.3333334f },
                           Case { 1500, 2000, 1.25f }, Case { 2400, 1080, 2.0f } })
    {
        WindowedEditor w;
        // Setting the flag directly lets the test choose the window size, which real kiosk mode
        // would replace with the display's.
        w.f.editor().standaloneFullScreen = true;
        // Resizing the parent is enough to make the editor rescale; nothing else is called. 2400 x
        // 1080 has exactly the design's aspect, so both sides give 2.0.
        w.window.setSize (c.w, c.h);
        EXPECT_NEAR (w.scale(), c.scale, 1.0e-5f) << c.w << " x " << c.h;
        // Without this the destructor would toggle full screen off although kiosk mode was never
        // entered.
        w.f.editor().standaloneFullScreen = false;
    }
}

TEST (TopBarFullScreen, ParentWithoutSizeOrWindowedOrHostedLeavesTheScale)
{
    WindowedEditor w;
    w.f.editor().standaloneFullScreen = true;
    // A scale of 1.6 is set up first, so that keeping it can be told apart from falling back to
    // 1.0.
    w.window.setSize (1920, 1080);
    w.window.setSize (0, 0);
    EXPECT_NEAR (w.scale(), 1.6f, 1.0e-5f);
    // Here the width is usable and only the height is not, so both sides have to be checked.
    w.window.setSize (1920, -5);
    EXPECT_NEAR (w.scale(), 1.6f, 1.0e-5f);
    w.f.editor().standaloneFullScreen = false;

    WindowedEditor windowed;
    windowed.window.setSize (1920, 1080);
    EXPECT_FLOAT_EQ (windowed.scale(), 1.0f);

    WindowedEditor hosted (false);
    // The flag is forced on in the hosted form, which shows that the flag alone does not bring the
    // scaling about.
    hosted.f.editor().standaloneFullScreen = true;
    hosted.window.setSize (1920, 1080);
    EXPECT_FLOAT_EQ (hosted.scale(), 1.0f);
    hosted.f.editor().standaloneFullScreen = false;
}

TEST (TopBarFullScreen, FullButtonEntersAndLeavesKioskMode)
{
    WindowedEditor w;
    auto& e = w.f.editor();
    const auto windowed = w.window.getBounds();

    TopBarFixture::click (e.fullScreenButton);
    ASSERT_TRUE (e.standaloneFullScreen);
    EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), &w.window);
    EXPECT_EQ (e.savedWindowBounds, windowed);
    // Looked up from the bounds before the click, because the window is expected to fill the
    // display it stood on.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (windowed);
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (w.window.getBounds(), display->userArea);
    EXPECT_NEAR (w.scale(), expectedScale (display->userArea), 1.0e-5f);
    EXPECT_EQ (e.fullScreenButton.getButtonText(), "EXIT FULL");
    EXPECT_FALSE (e.applyingFullScreenScale);

    TopBarFixture::click (e.fullScreenButton);
    EXPECT_FALSE (e.standaloneFullScreen);
    EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), nullptr);
    EXPECT_EQ (w.window.getBounds(), windowed);
    EXPECT_FLOAT_EQ (w.scale(), 1.0f);
    EXPECT_EQ (e.fullScreenButton.getButtonText(), "FULL");
}

TEST (TopBarFullScreen, LeavingWithoutSavedBoundsGivesTheDesignSize)
{
    WindowedEditor w (true, {});
    auto& e = w.f.editor();
    e.toggleStandaloneFullScreen();
    ASSERT_TRUE (e.standaloneFullScreen);
    EXPECT_TRUE (e.savedWindowBounds.isEmpty());

    // A size unlike the design's, so the 1200 x 540 below can come only from leaving full screen.
    e.setSize (1500, 700);
    e.toggleStandaloneFullScreen();
    EXPECT_EQ (e.getBounds().withZeroOrigin(), juce::Rectangle<int> (1200, 540));
    EXPECT_FLOAT_EQ (w.scale(), 1.0f);
}

TEST (TopBarFullScreen, KeysToggleOnlyInTheStandaloneApplication)
{
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    struct Case
    {
        const char* name;
        juce::KeyPress key;
        bool startFull;
        bool used;
    };
    const Case cases[] {
        { "F11", juce::KeyPress (juce::KeyPress::F11Key), false, true },
        { "Ctrl+F", juce::KeyPress ('F', ctrl, 0), false, true },
        { "Ctrl+f", juce::KeyPress ('f', ctrl, 'f'), false, true },
        { "Ctrl+Shift+F", juce::KeyPress ('F', juce::ModifierKeys (ctrl | shift), 0), false, true },
        { "F alone", juce::KeyPress ('F', {}, 'F'), false, false },
        { "Shift+F", juce::KeyPress ('F', shift, 'F'), false, false },
        { "Escape windowed", juce::KeyPress (juce::KeyPress::escapeKey), false, false },
        { "Escape full", juce::KeyPress (juce::KeyPress::escapeKey), true, true },
        { "F11 full", juce::KeyPress (juce::KeyPress::F11Key), true, true },
    };
    for (const auto& c : cases)
    {
        // Each case gets its own editor, whose destructor leaves full screen if the key entered
        // it.
        WindowedEditor w;
        auto& e = w.f.editor();
        if (c.startFull)
            e.toggleStandaloneFullScreen();
        EXPECT_EQ (w.press (c.key), c.used) << c.name;
        // A used key flips the state and an unused one keeps it. F11 in full screen gives true !=
        // true, so windowed; Escape while windowed gives false != false, so still windowed.
        EXPECT_EQ (e.standaloneFullScreen, c.startFull != c.used) << c.name;
    }

    WindowedEditor hosted (false);
    EXPECT_FALSE (hosted.press (juce::KeyPress (juce::KeyPress::F11Key)));
    EXPECT_FALSE (hosted.press (juce::KeyPress ('F', ctrl, 0)));
    // The direct call has to be refused in the hosted form too, not only the keys.
    hosted.f.editor().toggleStandaloneFullScreen();
    EXPECT_FALSE (hosted.f.editor().standaloneFullScreen);
    EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), nullptr);
}

TEST (TopBarFullScreen, EditorClosedWhileFullScreenGivesTheScreenBack)
{
    // Stands outside the inner scope to outlive the editor. WindowedEditor would not do here,
    // since its destructor leaves full screen itself.
    juce::Component window;
    const juce::Rectangle<int> windowed (40, 30, 1200, 540);
    window.setBounds (windowed);
    {
        TopBarFixture f;
        window.addAndMakeVisible (f.editor());
        f.editor().toggleStandaloneFullScreen();
        ASSERT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), &window);
        // The editor goes while still in full screen, so its own destruction has to end kiosk mode
        // and restore the window's bounds.
        f.ui.editor.reset();
    }
    EXPECT_EQ (juce::Desktop::getInstance().getKioskModeComponent(), nullptr);
    EXPECT_EQ (window.getBounds(), windowed);
}
