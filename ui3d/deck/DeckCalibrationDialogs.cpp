/*
 * Lets the user load or save a wheel calibration through a file chooser. Each launch method opens
 * its dialog, and the matching finish method hands the chosen file to the processor, words the
 * outcome in statusMessage and ticks at once.
 */
#include "ui3d/deck/OpenLid3DDeckComponent.h"

#include "processor/PluginProcessor.h"

namespace qrv::ui3d
{
void OpenLid3DDeckComponent::launchLoadCalibrationDialog()
{
    fileChooser = CalibrationFileDialogs::makeLoadChooser();
    // The answer may arrive after the deck is gone; the safe pointer then reads null and the
    // result is dropped.
    juce::Component::SafePointer<OpenLid3DDeckComponent> deck (this);
    dialogs.runChooser (*fileChooser, CalibrationFileDialogs::kLoadFlags,
                        [deck] (const juce::File& result)
                        {
                            if (deck != nullptr)
                                deck->finishLoad (result);
                        });
}

void OpenLid3DDeckComponent::finishLoad (const juce::File& file)
{
    // An empty or vanished file ends here, with statusMessage unchanged.
    if (! file.existsAsFile())
        return;

    juce::String message;
    const bool loaded = processor.loadWheelCalibrationFromFile (file, message);
    statusMessage = CalibrationFileDialogs::loadStatus (loaded, message, file);
    // True pushes the record even while frames are paced down.
    tick (true);
}

void OpenLid3DDeckComponent::launchSaveCalibrationDialog()
{
    fileChooser = CalibrationFileDialogs::makeSaveChooser();
    CalibrationFileDialogs::runSaveDialog (dialogs, *fileChooser, *this, [this] (const juce::File& target) { finishSave (target); });
}

void OpenLid3DDeckComponent::finishSave (const juce::File& file)
{
    statusMessage = CalibrationFileDialogs::saveStatus (processor.saveWheelCalibrationToFile (file), file);
    tick (true);
}
} // namespace qrv::ui3d
