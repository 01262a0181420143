/*
 * Stands in for the calibration file dialogs and gives tests a folder to write in. The code under
 * test calls the host's two hooks, which show nothing: they record what they were asked and park
 * the callback. The test then sends the answer through choose or answerReplace. The hooks capture
 * the stub by address, so it has to outlive the host and stay where it is.
 */
#pragma once

#include "ui/controls/CalibrationFileDialogs.h"

#include <functional>
#include <optional>
#include <utility>

namespace qrvtest
{
// A folder of its own for the files a test writes, removed afterwards.
struct ScratchFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("qrv-calibration-" + juce::String::toHexString (juce::Random().nextInt64()), "", false);

    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;
    juce::File operator[] (const char* name) const { return folder.getChildFile (name); }
};

// Answers the calibration dialogs by hand: what they were opened with, and the answers still to give.
struct DialogStub
{
    int chooserFlags = -1;
    int choosersOpened = 0;
    std::function<void (const juce::File&)> pendingChoice;
    std::optional<juce::File> replaceAsked;
    std::function<void (bool)> pendingReplace;

    CalibrationFileDialogs::DialogHost host()
    {
        CalibrationFileDialogs::DialogHost h;
        h.runChooser = [this] (juce::FileChooser&, int flags, std::function<void (const juce::File&)> onResult)
        {
            ++choosersOpened;
            chooserFlags = flags;
            pendingChoice = std::move (onResult);
        };
        h.confirmReplace = [this] (const juce::File& existing, std::function<void (bool)> onAnswer)
        {
            replaceAsked = existing;
            pendingReplace = std::move (onAnswer);
        };
        return h;
    }

    // The callback is moved out before it runs, so it can open the next dialog and leave a fresh
    // pendingChoice that this call does not wipe.
    void choose (const juce::File& file) { std::exchange (pendingChoice, nullptr) (file); }
    void answerReplace (bool replace) { std::exchange (pendingReplace, nullptr) (replace); }
};
} // namespace qrvtest
