#include "ui/editor/PluginEditor.h"

void NewProjectAudioProcessorEditor::timerCallback()
{
}
