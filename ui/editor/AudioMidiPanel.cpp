#include "ui/editor/PluginEditor.h"

void NewProjectAudioProcessorEditor::openAudioMidiPanel()
{
    midiProfileCombo.showPopup();
}
