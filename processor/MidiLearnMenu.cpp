/*
 * Builds the MIDI learn popup for one parameter and the callback that carries out the chosen item.
 * The two are tied together by the item IDs: small fixed numbers for commands, and 1000 plus the
 * controller number for manual assignments. showMidiLearnPopupMenu creates the menu, then the
 * callback, and shows the menu without waiting. Choices about the parameter change its binding in
 * midiLearn, while the global items flip flags that belong to the processor.
 */
#include "processor/PluginProcessor.h"

namespace
{
// JUCE reports 0 when a menu closes without a choice, so no item may use that value. The command
// IDs must stay below assignBase, or they would collide with the assignment for controller 0.
enum MenuResult
{
    dismissed = 0,
    learnOrCancel = 1,
    invertRange = 2,
    momentaryToggle = 3,
    globalInvertDrawbars = 4,
    sustainTogglesRotary = 5,
    pitchWheelTogglesRotary = 6,
    clearThisMapping = 7,
    clearAllMappings = 8,
    assignBase = 1000,  // 1000 + controller number, 1128 the pitch wheel
};

struct ManualAssignItem
{
    int controller;
    const char* text;
};

// The controllers a player most often means, named, ahead of the plain numbered range.
constexpr ManualAssignItem kNamedAssignItems[] {
    { MidiLearnTable::kPitchWheel, "Pitch Bend Wheel (CC 128)" },
    { 1, "CC 1 (Mod Wheel)" },
    { 7, "CC 7 (Volume)" },
    { 11, "CC 11 (Expression Pedal)" },
    { 64, "CC 64 (Sustain Pedal)" },
};
// Controllers 1, 7 and 11 lie below this range and appear only as named items. 64 falls inside it,
// so it is listed twice with the same ID, 1064, and both entries do the same.
constexpr int kFirstNumberedController = 12;
constexpr int kLastNumberedController = 95;

// What the menu showed, so a click acts on what the player saw even if MIDI changed it meanwhile.
struct MenuSnapshot
{
    bool learnPending = false;
    bool inverted = false;
    bool toggle = false;
};
} // namespace

juce::PopupMenu NewProjectAudioProcessor::createMidiLearnPopupMenu (const juce::String& paramId,
                                                                   const juce::String& displayName, bool isButton)
{
    juce::PopupMenu menu;
    const int index = MidiLearnTable::indexOf (paramId);
    // A parameter that is not learnable gets an empty menu.
    if (index < 0)
        return menu;

    const auto mapping = midiLearn.mapping (index);
    const int cc = mapping.controller;
    // True only if the learn waits for this parameter; one pending for another leaves the item
    // offering a new learn.
    const bool pending = midiLearn.learnPendingIndex.load() == index;

    menu.addSectionHeader (displayName + "  [" + midiLearn.mappingText (index) + "]");
    menu.addItem (learnOrCancel,
                  pending ? "Waiting for MIDI CC... (Click to Cancel)"
                          : "MIDI Learn CC (Move any physical Fader / Knob / Button)...",
                  true, pending);
    menu.addItem (invertRange, "Invert MIDI Range (Fader Up <-> Drawbar Out)", true, mapping.inverted);
    // Toggle mode is offered just for buttons and the rotary speed, since it sends a parameter
    // from one end to the other.
    if (isButton || paramId == "rotarySpeed")
        menu.addItem (momentaryToggle, "Momentary Button Toggle Mode (Press to Flip State)", true, mapping.toggle);

    juce::PopupMenu assign;
    for (const auto& item : kNamedAssignItems)
        assign.addItem (assignBase + item.controller, item.text, true, cc == item.controller);
    assign.addSeparator();
    for (int c = kFirstNumberedController; c <= kLastNumberedController; ++c)
        assign.addItem (assignBase + c, "MIDI CC " + juce::String (c), true, cc == c);
    menu.addSubMenu ("Assign MIDI CC Manually", assign);

    menu.addSeparator();
    menu.addItem (globalInvertDrawbars, "Invert All Physical Drawbar Faders (Global)", true, invertDrawbarCCs.load());
    menu.addItem (sustainTogglesRotary, "Sustain Pedal (CC 64) Toggles Rotary Speed (Slow/Fast)", true, sustainControlsRotary.load());
    menu.addItem (pitchWheelTogglesRotary, "Pitch Bend Wheel Toggles Rotary Speed (Slow/Fast)", true, pitchBendRotary.load());
    menu.addSeparator();
    // Greyed out while no controller is bound. The last argument is the tick, which a plain
    // command never shows.
    menu.addItem (clearThisMapping, "Clear Custom MIDI Assignment for " + displayName, cc >= 0, false);
    menu.addItem (clearAllMappings, "Reset All Custom MIDI Learn Mappings", true, false);
    return menu;
}

std::function<void (int)> NewProjectAudioProcessor::createMidiLearnMenuCallback (const juce::String& paramId)
{
    const int index = MidiLearnTable::indexOf (paramId);
    // Filled when the callback is created, not when the menu is drawn, so the two must be created
    // back to back for the snapshot to agree with the ticks on screen.
    MenuSnapshot shown;
    if (index >= 0)
    {
        shown.learnPending = midiLearn.learnPendingIndex.load() == index;
        const auto mapping = midiLearn.mapping (index);
        shown.inverted = mapping.inverted;
        shown.toggle = mapping.toggle;
    }

    // The menu is asynchronous and can outlast the processor. The callback holds the flag weakly
    // and touches no member until it has found the flag still present and true.
    std::weak_ptr<std::atomic<bool>> alive = aliveFlag;
    return [this, alive, paramId, index, shown] (int result)
    {
        const auto flag = alive.lock();
        if (flag == nullptr || ! flag->load() || index < 0 || result == dismissed)
            return;

        switch (result)
        {
            case learnOrCancel:
                // If a controller was captured while the menu stood open, a click on the cancel
                // item leaves that new binding alone and does not start another learn.
                if (shown.learnPending)
                    midiLearn.learnPendingIndex.store (-1);
                else
                    startMidiLearnForParam (paramId);
                return;
            // Writes the opposite of the tick that was shown, rather than flipping the current
            // flag, so the outcome is what the click promised.
            case invertRange: midiLearn.setInverted (index, ! shown.inverted); return;
            case momentaryToggle: midiLearn.setToggle (index, ! shown.toggle); return;
            // The three processor-wide switches are not in the snapshot; each flips the value it
            // has at the moment of the click.
            case globalInvertDrawbars: invertDrawbarCCs.store (! invertDrawbarCCs.load()); return;
            case sustainTogglesRotary: sustainControlsRotary.store (! sustainControlsRotary.load()); return;
            case pitchWheelTogglesRotary: pitchBendRotary.store (! pitchBendRotary.load()); return;
            case clearThisMapping: midiLearn.clear (index); return;
            case clearAllMappings: clearAllMidiLearnMappings(); return;
            default: break;
        }

        // Takes 1000 to 1128: 1064 assigns CC 64 and 1128 the pitch wheel. The binding then
        // answers on any channel and keeps its invert and toggle flags.
        if (result >= assignBase + 0 && result <= assignBase + MidiLearnTable::kPitchWheel)
            setLearnedCC (paramId, result - assignBase, MidiLearnTable::kAnyChannel);
    };
}

void NewProjectAudioProcessor::showMidiLearnPopupMenu (const juce::String& paramId, const juce::String& displayName, bool isButton)
{
    // Returns early so that the empty menu of an unlearnable parameter is never shown.
    if (MidiLearnTable::indexOf (paramId) < 0)
        return;

    createMidiLearnPopupMenu (paramId, displayName, isButton)
        .showMenuAsync (juce::PopupMenu::Options(), createMidiLearnMenuCallback (paramId));
}
