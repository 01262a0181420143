#pragma once

#include "GuiTestSupport.h"

#include "processor/PluginProcessor.h"

// An organ processor for the console widgets to drive, with the host's view of it and a catcher
// for the MIDI-learn menus they open.
namespace qrvtest
{
struct ConsoleFixture
{
    NewProjectAudioProcessor processor;
    MenuCatcher menus;
    HostRecorder host { processor };

    int index (const char* id) { return parameterIndex (processor, id); }
    int openGestures (const char* id) { return host.openGestures (index (id)); }
    int count (HostEvent::Type type, const char* id) { return host.count (type, index (id)); }
};
} // namespace qrvtest
