// Writes a PNG of each 3D view in a set look, for a person to look at while working on a scene:
//   xvfb-run -a build/tests/view_pictures DIRECTORY
#include "gui/ui3d/ManualFrameClock.h"
#include "gui/ui3d/SpringReverb3DViewTestAccess.h"
#include "gui/ui3d/TubePreamp3DViewTestAccess.h"
#include "ui3d/views/preamp/TubePreamp3DView.h"
#include "ui3d/views/reverb/SpringReverb3DView.h"
#include "ui3d/views/rotary/RotaryCabinet3DView.h"
#include "ui3d/views/scanner/ScannerPreamp3DView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <tuple>

namespace
{
using namespace qrv::ui3d;

// One frame at 60 Hz, about 16.67 ms: the step by which the pictures' clock is moved.
constexpr double kTickMs = 1000.0 / 60.0;

// Paints the view off screen at its current size, so the caller must have set its bounds first.
// Returns whether the PNG was written, and prints the outcome either way.
bool write (juce::Component& view, const juce::File& file)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    {
        // The magenta ground shows through wherever the view leaves a pixel unpainted, so gaps
        // stand out in the picture.
        juce::Graphics g (image);
        g.fillAll (juce::Colours::magenta);
        view.paintEntireComponent (g, true);
    }
    // A FileOutputStream on an existing file starts at its end, so without the delete a second run
    // would append the new PNG behind the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    const bool written = out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    std::cout << (written ? "wrote " : "could not write ") << file.getFullPathName() << std::endl;
    return written;
}

// The state is set outright, with a fixed scanner phase, so that runs can be compared; the clock
// moves one tick before the state goes in, the same order as in reverb().
bool scanner (const juce::File& dir, qrvtest::ManualFrameClock& clock)
{
    ScannerPreamp3DView view;
    view.setBounds (0, 0, 1180, 381);
    view.setTagsEnabled (true);
    ScannerPreamp3DView::State s;
    s.vibratoOn = true;
    s.vibratoEnabled = true;
    s.vibratoModeIndex = 2;
    s.motorSpeed = 1.0f;
    s.motorLocked = true;
    s.motorRunEnabled = true;
    s.outputMeter = 0.8f;
    s.scannerPhase = 0.2f;
    clock.advance (kTickMs);
    view.setState (s);
    return write (view, dir.getChildFile ("scanner.png"));
}

// Needs no clock: both rotor angles are handed over as fixed numbers in the state.
bool rotary (const juce::File& dir)
{
    RotaryCabinet3DView view;
    view.setSize (1180, 381);
    view.setTagsEnabled (true);
    RotaryCabinet3DView::State s;
    s.rotarySpeedIndex = 2;
    s.outputMeter = 0.6f;
    s.hornSpeedHz = 6.7f;
    s.drumSpeedHz = 5.8f;
    s.hornAngle = 0.7;
    s.drumAngle = -1.1;
    view.setState (s);
    return write (view, dir.getChildFile ("rotary.png"));
}

// The chassis from above, then rolled over to its underside by its view button.
bool preamp (const juce::File& dir, qrvtest::ManualFrameClock& clock)
{
    TubePreamp3DView view;
    view.setBounds (0, 0, 1180, 381);
    const TubePreamp3DViewTestAccess inside (view);
    inside.tagsEnabled() = true;
    TubePreamp3DView::State s;
    s.outputMeter = 0.7f;
    s.percussionBusLevel = 0.6f;
    view.setState (s);
    bool written = write (view, dir.getChildFile ("preamp.png"));

    // The button's place is asked from the view, so the click still lands on it when the layout
    // changes.
    const auto at = inside.viewButtonRect().getCentre();
    const auto now = juce::Time::getCurrentTime();
    // One event serves as press and release: same point, same time, one click, not dragged.
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), at,
                                  juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                                  juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                  juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &view, &view, now, at, now, 1, false);
    view.mouseDown (click);
    view.mouseUp (click);
    // No message loop runs in this program, so no timer fires by itself: each pass moves the clock
    // and then calls the timer callback by hand. 80 ticks are about 1.33 s for the roll.
    for (int i = 0; i < 80; ++i)
    {
        clock.advance (kTickMs);
        inside.timerCallback();
    }
    // write() stands on the left of && so that the underside is still drawn when the first picture
    // failed.
    return write (view, dir.getChildFile ("preamp_underside.png")) && written;
}

// A plucked tank in each shell and layout, at two sizes.
bool reverb (const juce::File& dir, qrvtest::ManualFrameClock& clock)
{
    // One view serves all the looks, so whatever it keeps from one look is still there in the
    // next.
    SpringReverb3DView view;
    view.setTagsEnabled (true);
    SpringReverb3DView::State s;
    s.reverbEnabled = true;
    s.reverbMix = 0.49f;
    s.reverbDecay = 0.3f;
    s.outputMeter = 0.4f;
    // Each entry is width, height, bench layout and shell mode.
    const std::tuple<int, int, bool, int> looks[] { { 1180, 381, false, SpringReverb3DView::shellCutaway },
                                                    { 1180, 381, true, SpringReverb3DView::shellOpen },
                                                    { 1200, 540, false, SpringReverb3DView::shellClosed },
                                                    { 640, 300, false, SpringReverb3DView::shellCutaway } };
    bool written = true;
    for (const auto& [w, h, bench, shell] : looks)
    {
        view.setSize (w, h);
        const qrv::ui3d::SpringReverb3DViewTestAccess inside (view);
        inside.benchLayout() = bench;
        inside.shellMode() = shell;
        // The pluck comes before the ten ticks, so the picture is taken about 167 ms after it.
        inside.triggerBoingImpulse (1, 0.3f);
        for (int i = 0; i < 10; ++i)
        {
            clock.advance (kTickMs);
            view.setState (s);
        }
        // The name holds width, layout and shell but not the height: two looks that differ in
        // height alone would write the same file.
        const auto name = "reverb_" + juce::String (w) + (bench ? "_bench" : "") + "_" + juce::String (shell) + ".png";
        written = write (view, dir.getChildFile (name)) && written;
    }
    return written;
}
} // namespace

// Exit code 0 means that every picture was written, 1 that the folder or a picture failed, 2 a
// wrong command line.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " DIRECTORY (run under a display, e.g. xvfb-run -a)" << std::endl;
        return 2;
    }
    // A relative argument is taken from the working directory; an absolute path is used as it is.
    const juce::File dir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (dir.createDirectory().failed())
    {
        std::cerr << "cannot create " << dir.getFullPathName() << std::endl;
        return 1;
    }

    // Must be declared before the clock and the views, so that JUCE is running before they are
    // built and shuts down after they are gone.
    const juce::ScopedJuceInitialiser_GUI juce;
    qrvtest::ManualFrameClock clock;
    // The call comes first in each line below, so one failed picture does not stop the others and
    // still counts in the exit code.
    bool written = scanner (dir, clock);
    written = rotary (dir) && written;
    written = preamp (dir, clock) && written;
    written = reverb (dir, clock) && written;
    return written ? 0 : 1;
}
