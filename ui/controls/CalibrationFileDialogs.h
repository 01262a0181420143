#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The load and save dialogs of the per-wheel calibration files, shared by the luthier deck and the
// 3D workbench: their texts, the extension rule of a save, the status lines built from the results,
// and the seam through which the dialogs open. Message thread only.
namespace CalibrationFileDialogs
{
inline constexpr const char* kLoadTitle = "Load 91-Wheel Calibration Profile (.qrvcal, .json, .csv, .txt)";
inline constexpr const char* kSaveTitle = "Save 91-Wheel Calibration Profile (.qrvcal, .json, .csv, .txt)";
inline constexpr const char* kFilePatterns = "*.qrvcal;*.json;*.csv;*.txt";
inline constexpr const char* kDefaultFileName = "quorvane91_calibration.qrvcal";

inline constexpr int kLoadFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
inline constexpr int kSaveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting;

// The folder the dialogs start in: the user's documents folder, or the home folder on an account
// that has none (a save proposed into a missing folder could only fail).
juce::File startFolder();

// A new dialog, started in startFolder() (the save dialog with the default file name there).
std::shared_ptr<juce::FileChooser> makeLoadChooser();
std::shared_ptr<juce::FileChooser> makeSaveChooser();

// The file a save writes: the chosen one when its extension is one of the four (any case), else the
// same name with ".qrvcal" in place of its extension.
juce::File withCalibrationExtension (const juce::File& chosen);

// Status lines: the loader's message and the file name ("Loaded: " and the name when it gave none), or
// the error; the saved name, or the failure.
juce::String loadStatus (bool loaded, const juce::String& message, const juce::File& file);
juce::String saveStatus (bool saved, const juce::File& file);

// How the dialogs open. The native host shows the framework's dialogs asynchronously; tests put in
// their own functions and answer without windows. Each answer comes later, on the message thread.
struct DialogHost
{
    // Runs the chooser and hands over the chosen file, or the empty file when it was cancelled.
    std::function<void (juce::FileChooser& chooser, int flags, std::function<void (const juce::File& result)> onResult)> runChooser;
    // Asks whether an existing file may be replaced.
    std::function<void (const juce::File& existing, std::function<void (bool replace)> onAnswer)> confirmReplace;

    static DialogHost native();
};

// The save dialog's answer for the component that opened it: the chosen name with the calibration
// extension, the replace question for a renamed target that already exists, then write (target).
// Nothing happens once owner is gone or the dialog was cancelled.
void runSaveDialog (DialogHost& host, juce::FileChooser& chooser, juce::Component& owner,
                    std::function<void (const juce::File& target)> write);
} // namespace CalibrationFileDialogs
