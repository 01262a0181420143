/*
 * Switches on MIDI inputs, guesses a controller profile from their names, and builds the profile
 * and split menus of the top bar. Detection compares the name it would show with
 * detectedMidiDeviceName and stops there if nothing changed; otherwise it may set the profile and
 * then rebuilds the profile menu. Both menu builders clear their box and fill it again from the
 * processor's current state, without sending notifications, so a rebuild does not look like a
 * user's choice. The item IDs come from MidiMenuItems or are a profile or note number plus 1.
 */
#include "ui/editor/PluginEditor.h"

#include "ui/editor/EditorDevices.h"
#include "ui/editor/MidiMenuItems.h"

#include <algorithm>
#include <array>

namespace
{
// Ties a piece of a device name to a profile number. The keyword has to be lower case, because it
// is searched for in a name that was already lowered.
struct ProfileKeyword
{
    const char* keyword;
    int profile;
};

// Substrings of a lower-cased device name, tested in this order; the first one found decides.
// "legend one" comes before "viscount" and "legend", which the same maker's other models carry.
constexpr std::array<ProfileKeyword, 26> kProfileKeywords { {
    { "yc61", 1 },        { "yc73", 1 },        { "yc88", 1 },
    { "crumar", 2 },      { "mojo", 2 },        { "dmc-122", 2 },    { "numa organ", 2 },
    { "legend one", 4 },  { "legend_one", 4 },  { "legendone", 4 },
    { "viscount", 3 },    { "legend", 3 },
    { "nord c2", 5 },     { "c2d", 5 },         { "nord electro", 5 }, { "nord stage", 5 },
    { "hx3", 6 },
    { "vk-7", 7 },        { "vk-8", 7 },        { "vk-88", 7 },      { "v-combo", 7 },    { "vr-09", 7 },
    { "vr-730", 7 },      { "vr-760", 7 },      { "cx-3", 7 },       { "cx3", 7 },
} };

// Split points offered in the split menu: B2, C3, E3, F3, G3, B3, C4, E4, F4.
constexpr std::array<int, 9> kStandardSplitNotes { 47, 48, 52, 53, 55, 59, 60, 64, 65 };

// Loop-back drivers and network sessions are never switched on; virtual ports are never named.
bool isLoopbackOrNetwork (const juce::String& lowerName)
{
    return lowerName.contains ("iac") || lowerName.contains ("network");
}

// Returns the profile of the first table entry contained in the name, or -1 so that the caller can
// tell no match from profile 0. "viscount legend one" gives 4, because "legend one" is tested
// before "viscount"; "viscount legend" gives 3.
int profileForDeviceName (const juce::String& lowerName)
{
    for (const auto& k : kProfileKeywords)
        if (lowerName.contains (k.keyword))
            return k.profile;
    return -1;
}

juce::String onOff (bool on, const char* text)
{
    return juce::String (on ? "[ON] " : "[OFF] ") + text;
}
} // namespace

void NewProjectAudioProcessorEditor::autoDetectMidiHardware()
{
    auto& devices = EditorDevices::current();
    const auto inputs = devices.getMidiInputs();

    // Inputs are switched on only where a standalone device manager exists. Virtual ports are
    // included here, although the naming loop below passes over them.
    if (devices.getStandaloneDeviceManager() != nullptr)
        for (const auto& input : inputs)
            if (! isLoopbackOrNetwork (input.name.toLowerCase()) && ! devices.isMidiInputEnabled (input.identifier))
                devices.enableMidiInput (input.identifier);

    juce::String shownName;
    int profile = -1;
    for (const auto& input : inputs)
    {
        const auto lowerName = input.name.toLowerCase();
        if (isLoopbackOrNetwork (lowerName) || lowerName.contains ("virtual"))
            continue;
        // The first suitable input gives the name while the last matching one gives the profile,
        // so the two can come from different devices: "Keystation" followed by "Nord Stage 3"
        // shows "Keystation" with profile 5.
        if (shownName.isEmpty())
            shownName = input.name.trim();
        // A later matching input replaces the profile of an earlier one.
        const int match = profileForDeviceName (lowerName);
        if (match >= 0)
            profile = match;
    }
    // If the loop named nothing, the first input's name is shown even when it is a loop-back or
    // virtual port. With no inputs at all the name stays empty.
    if (shownName.isEmpty() && ! inputs.isEmpty())
        shownName = inputs.getReference (0).name.trim();

    // While the shown name stays the same the profile is left alone, so a hand-made choice sticks.
    if (shownName == detectedMidiDeviceName)
        return;
    detectedMidiDeviceName = shownName;
    // A set midiProfileManual flag keeps the current profile, yet the menu below is still rebuilt
    // for the new name. Without a match, max (-1, 0) selects profile 0.
    if (! audioProcessor.midiProfileManual.load())
        audioProcessor.setMidiControllerProfile (std::max (profile, 0), false);
    refreshMidiProfileMenuItems();
}

void NewProjectAudioProcessorEditor::refreshMidiProfileMenuItems()
{
    namespace ids = MidiMenuItems;
    auto& p = audioProcessor;
    auto& box = midiProfileCombo;

    box.clear (juce::dontSendNotification);
    box.addItem (detectedMidiDeviceName.isNotEmpty() ? "MIDI Auto: " + detectedMidiDeviceName
                                                     : juce::String (NewProjectAudioProcessor::getMidiProfileName (0)),
                 ids::autoProfile);
    // Starts at 1 because profile 0 is the automatic item above, whose ID 1 fits the same profile
    // + 1 rule.
    for (int profile = 1; profile < kNumMidiProfiles; ++profile)
        box.addItem (NewProjectAudioProcessor::getMidiProfileName (profile), profile + 1);

    box.addSeparator();
    box.addSectionHeading ("MIDI Controller & Feel Tweaks (Click to Toggle)");
    box.addItem (onOff (p.engine.waterfallAssistEnabled, "Waterfall Glissando & Smear Growl Assist"), ids::waterfallAssist);
    box.addItem (onOff (p.invertDrawbarCCs.load(), "Invert Physical Drawbar Faders (0 <-> 8)"), ids::invertDrawbars);
    box.addItem (juce::String (p.sustainControlsRotary.load() ? "[ROTARY] " : "[SUSTAIN] ") + "Sustain Pedal (CC 64) Mode",
                 ids::sustainMode);
    box.addItem (onOff (p.pitchBendRotary.load(), "Pitch Bend Wheel -> Toggle Rotary Speed"), ids::pitchBendRotary);
    box.addItem (onOff (p.midiPresetKeys.load(), "Preset Keys C0..B0 (Notes 24..35 -> Presets)"), ids::presetKeys);
    box.addItem (juce::String (p.monoOutputMode.load() ? "[MONO] " : "[STEREO] ")
                     + "Audio Output Mode (Single-Mic Rotary Mono L=R)",
                 ids::monoOutput);
    box.addItem ("Reset All Right-Click MIDI Learn Mappings", ids::clearLearn);

    // Selects the active profile's item again, so the box shows the profile and not the text of an
    // option toggle.
    box.setSelectedId (p.midiProfile.load() + 1, juce::dontSendNotification);
}

void NewProjectAudioProcessorEditor::refreshSplitMenuItems()
{
    namespace ids = MidiMenuItems;
    // Each setting is read once, so the item texts, the shown* fields and the selection agree even
    // if another thread changes a setting meanwhile.
    const bool learning = audioProcessor.learnSplitPointPending.load();
    const bool lowerOctaveUp = audioProcessor.splitLowerOctaveUp.load();
    const int splitPoint = audioProcessor.splitPointMidiNote.load();
    shownSplitPoint = splitPoint;
    shownSplitLearnPending = learning;

    // With the lower octave raised, note 48 reads "Split: C3 (48) [L+1Oct]"; otherwise the suffix
    // is missing.
    auto splitItemText = [lowerOctaveUp] (int note) {
        return "Split: " + NewProjectAudioProcessor::getMidiNoteName (note) + " (" + juce::String (note) + ")"
               + (lowerOctaveUp ? " [L+1Oct]" : "");
    };

    auto& box = splitCombo;
    box.clear (juce::dontSendNotification);
    box.addSectionHeading ("Single-Keyboard Split (MIDI Ch 1 -> Lower | Upper)");
    box.addItem (learning ? ">> PRESS ANY MIDI KEY TO SET SPLIT <<" : "Learn Split Key (Press any key on keyboard)...",
                 ids::splitLearn);
    box.addSeparator();
    // The + 1 keeps note 0 away from ID 0, which a ComboBox reserves for no selection. The highest
    // MIDI note, 127, gives 128 and so stays clear of the learn and octave items at 200 and 201.
    for (const int note : kStandardSplitNotes)
        box.addItem (splitItemText (note), note + 1);
    // A split point learnt from the keyboard gets an item of its own.
    if (std::find (kStandardSplitNotes.begin(), kStandardSplitNotes.end(), splitPoint) == kStandardSplitNotes.end())
        box.addItem (splitItemText (splitPoint), splitPoint + 1);
    box.addSeparator();
    box.addSectionHeading ("Split Left-Hand Octave Mode");
    box.addItem (onOff (lowerOctaveUp, "Lower Manual +1 Octave in Split"), ids::splitLowerOctave);

    // While a learn is pending its prompt is the selected item, so the closed box shows the
    // request for a key.
    box.setSelectedId (learning ? ids::splitLearn : splitPoint + 1, juce::dontSendNotification);
}
