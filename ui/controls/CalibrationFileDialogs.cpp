/*
 * Builds the choosers, the status texts and the asynchronous save sequence for calibration files.
 * A save runs as a chain of callbacks: the chooser answers with a file, the extension rule may
 * rename it, a renamed target that exists is asked about, and only then does the caller's write
 * function run. Both windows are reached through the functions in DialogHost, so the chain itself
 * opens none. Since the answers come after the starting call has returned, the callbacks hold
 * their own copies of what they need.
 */
#include "ui/controls/CalibrationFileDialogs.h"

namespace CalibrationFileDialogs
{
juce::File startFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

// Shared ownership lets the caller keep the chooser until its answer arrives; destroying it
// earlier would end the dialog.
std::shared_ptr<juce::FileChooser> makeLoadChooser()
{
    return std::make_shared<juce::FileChooser> (kLoadTitle, startFolder(), kFilePatterns);
}

std::shared_ptr<juce::FileChooser> makeSaveChooser()
{
    return std::make_shared<juce::FileChooser> (kSaveTitle, startFolder().getChildFile (kDefaultFileName), kFilePatterns);
}

// Only the last extension is replaced: "organ.xml" becomes "organ.qrvcal", while "organ.CSV" stays
// as it is.
juce::File withCalibrationExtension (const juce::File& chosen)
{
    if (chosen.hasFileExtension ("qrvcal;json;csv;txt"))
        return chosen;
    return chosen.withFileExtension (".qrvcal");
}

// The message has two roles: the error text after a failure, an optional note after a success.
juce::String loadStatus (bool loaded, const juce::String& message, const juce::File& file)
{
    if (! loaded)
        return "Error: " + message;
    return message.isEmpty() ? "Loaded: " + file.getFileName() : message + " (" + file.getFileName() + ")";
}

juce::String saveStatus (bool saved, const juce::File& file)
{
    return saved ? "Saved: " + file.getFileName() : juce::String ("Save failed");
}

DialogHost DialogHost::native()
{
    DialogHost host;
    host.runChooser = [] (juce::FileChooser& chooser, int flags, std::function<void (const juce::File&)> onResult)
    {
        // The callback is moved into the lambda because it runs after runChooser has returned.
        chooser.launchAsync (flags, [onResult = std::move (onResult)] (const juce::FileChooser& done) { onResult (done.getResult()); });
    };
    host.confirmReplace = [] (const juce::File& existing, std::function<void (bool)> onAnswer)
    {
        // With a callback given, the box returns at once; Cancel answers 0, which becomes false.
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, TRANS ("File already exists"),
                                            TRANS ("There's already a file called: FLNM").replace ("FLNM", existing.getFullPathName())
                                                + "\n\n" + TRANS ("Are you sure you want to overwrite it?"),
                                            TRANS ("Overwrite"), TRANS ("Cancel"), nullptr,
                                            juce::ModalCallbackFunction::create ([onAnswer = std::move (onAnswer)] (int result)
                                                                                 { onAnswer (result != 0); }));
    };
    return host;
}
// The caller must keep the chooser alive until it has answered; the host is needed only during
// this call.
void runSaveDialog (DialogHost& host, juce::FileChooser& chooser, juce::Component& owner,
                    std::function<void (const juce::File& target)> write)
{
    // Turns null when the owner is deleted, which can happen while a dialog is open.
    juce::Component::SafePointer<juce::Component> alive (&owner);
    auto confirm = host.confirmReplace;
    host.runChooser (chooser, kSaveFlags,
                     [alive, confirm, write] (const juce::File& chosen)
                     {
                         if (alive == nullptr || chosen == juce::File())
                             return;

                         const auto target = withCalibrationExtension (chosen);
                         // The chooser asked about the name the user typed; a renamed target that
                         // already exists needs its own answer before it is replaced.
                         if (target == chosen || ! target.exists())
                         {
                             write (target);
                             return;
                         }
                         // The owner is checked again in the answer, since it can also go away
                         // while this question is open.
                         confirm (target,
                                  [alive, target, write] (bool replace)
                                  {
                                      if (replace && alive != nullptr)
                                          write (target);
                                  });
                     });
}
} // namespace CalibrationFileDialogs
