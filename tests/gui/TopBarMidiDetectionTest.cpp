/*
 * Checks what the editor makes of the connected MIDI inputs, and how its menus for the controller
 * profile and the split point act on the processor. The detection tests plug in fake device names,
 * let detection run while the editor is built or by calling it again, and read the enabled inputs,
 * the shown name and the profile. The menu tests mostly choose items with a synchronous
 * notification, so the effect is in place on the next line. Profile n has item ID n + 1, because a
 * combo box keeps ID 0 for no selection.
 */
#include "TopBarFixture.h"

#include <gtest/gtest.h>

using qrvtest::TopBarFixture;

namespace
{
struct DetectionCase
{
    // An initializer_list only refers to its elements. They live as long as the braced array of
    // cases, so a case must not be copied out and kept longer.
    std::initializer_list<const char*> inputs;
    std::vector<juce::String> enabled;  // identifiers switched on by the standalone holder
    const char* shownName;
    int profile;
};
} // namespace

TEST (TopBarMidiDetection, InputNamesGiveEnabledInputsShownNameAndProfile)
{
    const DetectionCase cases[] {
        // Loop-back and network inputs are never switched on nor shown beside another input.
        { { "IAC Driver Bus 1", "Yamaha YC73" }, { "id:Yamaha YC73" }, "Yamaha YC73", 1 },
        // The first input names the device, the last matching one sets the profile.
        { { "Nord Stage 3", "Roland VR-09" }, { "id:Nord Stage 3", "id:Roland VR-09" }, "Nord Stage 3", 7 },
        { { "Viscount Legend One" }, { "id:Viscount Legend One" }, "Viscount Legend One", 4 },
        { { "Viscount Legend Soul" }, { "id:Viscount Legend Soul" }, "Viscount Legend Soul", 3 },
        // Alone, a network input is shown but still not switched on.
        { { "Network Bus 2" }, {}, "Network Bus 2", 0 },
        // Virtual ports are switched on but never named while another input is there.
        { { "Virtual Raw MIDI 0-0", "HX3 Expander" }, { "id:Virtual Raw MIDI 0-0", "id:HX3 Expander" }, "HX3 Expander", 6 },
        // Keywords are matched in any case; the shown name is trimmed and keeps its own case.
        { { "  CRUMAR Mojo 61 \t" }, { "id:  CRUMAR Mojo 61 \t" }, "CRUMAR Mojo 61", 2 },
        // A device that matches no keyword gives the generic profile.
        { { "USB Keystation 61" }, { "id:USB Keystation 61" }, "USB Keystation 61", 0 },
        // A later input without a match leaves the profile of an earlier one.
        { { "YC61 Stage", "USB Keystation 61" }, { "id:YC61 Stage", "id:USB Keystation 61" }, "YC61 Stage", 1 },
    };

    for (const auto& c : cases)
    {
        // The inputs are plugged in before the editor is built, and detection runs during that
        // building; the test does not call it.
        TopBarFixture f (true, c.inputs);
        SCOPED_TRACE (c.shownName);
        // The comparison covers order and repeats as well, since the fake notes down every
        // switch-on.
        EXPECT_EQ (f.devices.enabled, juce::StringArray (c.enabled.data(), (int) c.enabled.size()));
        EXPECT_EQ (f.editor().detectedMidiDeviceName, c.shownName);
        EXPECT_EQ (f.processor().midiProfile.load(), c.profile);
        // A profile found by detection must not count as chosen by hand, or the next device could
        // not change it.
        EXPECT_FALSE (f.processor().midiProfileManual.load());
        EXPECT_EQ (f.editor().midiProfileCombo.getSelectedId(), c.profile + 1);
    }
}

TEST (TopBarMidiDetection, EveryKeywordRowPicksItsProfile)
{
    // One device name per row of the keyword table, each detected in turn on one editor.
    const std::pair<const char*, int> rows[] { { "yc88 stage keyboard", 1 }, { "DMC-122 Drawbars", 2 }, { "legend_one usb", 4 },
                                               { "Legend Live", 3 },        { "C2D Organ", 5 },         { "hx3 mk2", 6 },
                                               { "V-Combo VR-730", 7 } };
    // Starts without any input, so the first name plugged in below is already a change.
    TopBarFixture f (true);
    for (const auto& [name, profile] : rows)
    {
        // Each name differs from the one before. That matters because the profile is looked up
        // only when the shown name changes.
        f.devices.plug ({ name });
        f.editor().autoDetectMidiHardware();
        EXPECT_EQ (f.processor().midiProfile.load(), profile) << name;
        EXPECT_EQ (qrvtest::TopBarFixture::itemText (f.editor().midiProfileCombo, 1), juce::String ("MIDI Auto: ") + name);
    }
}

TEST (TopBarMidiDetection, HostedEditorSwitchesNoInputOnButStillDetects)
{
    TopBarFixture f (false, { "Yamaha YC73" });
    // The hosted form has no standalone holder to switch inputs on with, while name and profile
    // need nothing but the list of inputs.
    EXPECT_TRUE (f.devices.enabled.isEmpty());
    EXPECT_EQ (f.editor().detectedMidiDeviceName, "Yamaha YC73");
    EXPECT_EQ (f.processor().midiProfile.load(), 1);
}

TEST (TopBarMidiDetection, InputAlreadyOnIsNotSwitchedOnAgain)
{
    TopBarFixture f (true, { "HX3 Expander" });
    // Building the editor has already switched this input on, so a second run over the same list
    // must add nothing.
    f.editor().autoDetectMidiHardware();
    // With one known and one new input, only the new one may be added to the record.
    f.devices.plug ({ "HX3 Expander", "Nord C2D" });
    f.editor().autoDetectMidiHardware();
    EXPECT_EQ (f.devices.enabled, juce::StringArray ({ "id:HX3 Expander", "id:Nord C2D" }));
}

TEST (TopBarMidiDetection, ProfileIsLookedAtOnlyWhenTheShownNameChanges)
{
    TopBarFixture f (true, { "Yamaha YC73" });
    // A profile that detection would not give for this device, set without marking it as chosen by
    // hand. If the next run looked at the name again, it would go back to 1.
    f.processor().setMidiControllerProfile (5, false);
    f.editor().autoDetectMidiHardware();
    EXPECT_EQ (f.processor().midiProfile.load(), 5);

    // The last input unplugged: nothing is shown and the profile falls back to the generic one.
    f.devices.plug ({});
    f.editor().autoDetectMidiHardware();
    EXPECT_TRUE (f.editor().detectedMidiDeviceName.isEmpty());
    EXPECT_EQ (f.processor().midiProfile.load(), 0);
    // With no device to name, the first item loses its "MIDI Auto: " form and shows the name of
    // profile 0.
    EXPECT_EQ (TopBarFixture::itemText (f.editor().midiProfileCombo, 1), NewProjectAudioProcessor::getMidiProfileName (0));
}

TEST (TopBarMidiDetection, HandChosenProfileSurvivesNewDeviceUntilAutomaticIsChosen)
{
    TopBarFixture f (true, { "Nord Stage 3" });
    auto& menu = f.editor().midiProfileCombo;
    // Item 4 stands for profile 3, and choosing it also marks the profile as chosen by hand.
    menu.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (f.processor().midiProfile.load(), 3);
    EXPECT_TRUE (f.processor().midiProfileManual.load());

    f.devices.plug ({ "Yamaha YC61" });
    f.editor().autoDetectMidiHardware();
    // The shown name still follows the new device; only the profile is held back by the choice
    // made by hand.
    EXPECT_EQ (f.editor().detectedMidiDeviceName, "Yamaha YC61");
    EXPECT_EQ (f.processor().midiProfile.load(), 3);

    // Automatic forgets the shown name, so the same device is detected and applied again.
    menu.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (f.processor().midiProfileManual.load());
    EXPECT_EQ (f.processor().midiProfile.load(), 1);
    EXPECT_EQ (TopBarFixture::itemText (menu, 1), "MIDI Auto: Yamaha YC61");
    // The selection does not stay on the automatic item. It moves to the profile now in force, so
    // profile 1 shows as item 2.
    EXPECT_EQ (menu.getSelectedId(), 2);
}

TEST (TopBarMidiMenus, ProfileItemsTwoToEightChooseProfilesOneToSevenByHand)
{
    TopBarFixture f (true, { "HX3 Expander" });
    auto& menu = f.editor().midiProfileCombo;
    const auto itemsBefore = TopBarFixture::items (menu);
    for (int id = 2; id <= 8; ++id)
    {
        // HX3 starts the menu at item 7, so every step of this loop is a real change of selection.
        // A combo box sends no notification when the ID stays the same.
        menu.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (f.processor().midiProfile.load(), id - 1);
        EXPECT_TRUE (f.processor().midiProfileManual.load());
        EXPECT_EQ (menu.getSelectedId(), id);
    }
    // Choosing by hand moves the selection only; even the automatic item keeps the detected
    // device's name.
    EXPECT_EQ (TopBarFixture::items (menu), itemsBefore);
}

TEST (TopBarMidiMenus, ProfileMenuItemsInOrder)
{
    TopBarFixture f (true, { "HX3 Expander" });
    const auto items = TopBarFixture::items (f.editor().midiProfileCombo);
    // The option IDs do not follow their order in the menu: 105 stands before 101, and the reset
    // item 104 comes last. Handlers go by ID, so moving an item must not renumber it.
    const std::vector<int> ids { 1, 2, 3, 4, 5, 6, 7, 8, 105, 101, 102, 103, 106, 107, 104 };
    ASSERT_EQ (items.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ (items[i].first, ids[i]);

    EXPECT_EQ (items[0].second, "MIDI Auto: HX3 Expander");
    // The automatic item has index 0, so here the index equals the profile number.
    for (int profile = 1; profile <= 7; ++profile)
        EXPECT_EQ (items[(size_t) profile].second, NewProjectAudioProcessor::getMidiProfileName (profile));
    // Index 13 is ID 107: eight profile items, then 105, 101, 102, 103 and 106 come before it.
    EXPECT_EQ (items[13].second, "[STEREO] Audio Output Mode (Single-Mic Rotary Mono L=R)");
    EXPECT_EQ (items[14].second, "Reset All Right-Click MIDI Learn Mappings");
    EXPECT_EQ (f.editor().midiProfileCombo.getSelectedId(), 7);

    // Headings carry no ID and are dropped by items(), so the menu itself has to be walked to find
    // one.
    bool headingFound = false;
    for (juce::PopupMenu::MenuItemIterator it (*f.editor().midiProfileCombo.getRootMenu(), true); it.next();)
        headingFound |= it.getItem().isSectionHeader && it.getItem().text == "MIDI Controller & Feel Tweaks (Click to Toggle)";
    EXPECT_TRUE (headingFound);
}

TEST (TopBarMidiMenus, OptionItemsFlipTheirOptionAndRebuildTheMenu)
{
    TopBarFixture f (true);
    auto& p = f.processor();
    struct Option
    {
        int id;
        // A function instead of a stored value, because the option is read both before and after
        // the choice, and one of them lives in the engine.
        std::function<bool()> read;
        const char* textOn;
        const char* textOff;
    };
    const Option options[] {
        { 105, [&] { return p.engine.waterfallAssistEnabled.load(); }, "[ON] Waterfall Glissando & Smear Growl Assist",
          "[OFF] Waterfall Glissando & Smear Growl Assist" },
        { 101, [&] { return p.invertDrawbarCCs.load(); }, "[ON] Invert Physical Drawbar Faders (0 <-> 8)",
          "[OFF] Invert Physical Drawbar Faders (0 <-> 8)" },
        { 102, [&] { return p.sustainControlsRotary.load(); }, "[ROTARY] Sustain Pedal (CC 64) Mode", "[SUSTAIN] Sustain Pedal (CC 64) Mode" },
        { 103, [&] { return p.pitchBendRotary.load(); }, "[ON] Pitch Bend Wheel -> Toggle Rotary Speed",
          "[OFF] Pitch Bend Wheel -> Toggle Rotary Speed" },
        { 106, [&] { return p.midiPresetKeys.load(); }, "[ON] Preset Keys C0..B0 (Notes 24..35 -> Presets)",
          "[OFF] Preset Keys C0..B0 (Notes 24..35 -> Presets)" },
        { 107, [&] { return p.monoOutputMode.load(); }, "[MONO] Audio Output Mode (Single-Mic Rotary Mono L=R)",
          "[STEREO] Audio Output Mode (Single-Mic Rotary Mono L=R)" },
    };

    auto& menu = f.editor().midiProfileCombo;
    p.setMidiControllerProfile (2, true);
    // The profile was set on the processor directly, so the menu is rebuilt here to start out
    // showing item 3.
    f.editor().refreshMidiProfileMenuItems();
    for (const auto& o : options)
    {
        SCOPED_TRACE (o.id);
        // The starting value is read, not assumed, so the test holds whichever way an option is
        // set by default.
        const bool before = o.read();
        EXPECT_EQ (TopBarFixture::itemText (menu, o.id), before ? o.textOn : o.textOff);
        menu.setSelectedId (o.id, juce::sendNotificationSync);
        EXPECT_EQ (o.read(), ! before);
        EXPECT_EQ (TopBarFixture::itemText (menu, o.id), before ? o.textOff : o.textOn);
        // The rebuilt menu shows the profile again, not the option.
        EXPECT_EQ (menu.getSelectedId(), 3);
    }
    // Going through all the options must leave the profile chosen at the start untouched.
    EXPECT_EQ (p.midiProfile.load(), 2);
}

TEST (TopBarMidiMenus, ResetItemClearsEveryLearnedMapping)
{
    TopBarFixture f (true);
    auto& learn = f.processor().midiLearn;
    const int index = MidiLearnTable::indexOf ("keyClick");
    f.processor().setLearnedCC ("keyClick", 20, 1);
    // Makes sure there is a mapping to clear; otherwise the last check could pass without the
    // reset doing anything.
    ASSERT_EQ (learn.controllerOf (index), 20);
    f.editor().midiProfileCombo.setSelectedId (104, juce::sendNotificationSync);
    EXPECT_EQ (learn.controllerOf (index), MidiLearnTable::kUnmapped);
}

TEST (TopBarMidiMenus, SplitMenuListsStandardPointsAndALearntOne)
{
    TopBarFixture f (true);
    auto& menu = f.editor().splitCombo;
    auto& p = f.processor();

    // A split item's ID is its MIDI note plus one, so 48 stands for note 47. The learn and octave
    // items use 200 and 201, well away from the notes.
    const std::vector<std::pair<int, juce::String>> standard {
        { 200, "Learn Split Key (Press any key on keyboard)..." },
        { 48, "Split: B2 (47)" }, { 49, "Split: C3 (48)" }, { 53, "Split: E3 (52)" }, { 54, "Split: F3 (53)" },
        { 56, "Split: G3 (55)" }, { 60, "Split: B3 (59)" }, { 61, "Split: C4 (60)" }, { 65, "Split: E4 (64)" },
        { 66, "Split: F4 (65)" }, { 201, "[OFF] Lower Manual +1 Octave in Split" },
    };
    EXPECT_EQ (TopBarFixture::items (menu), standard);
    EXPECT_EQ (menu.getSelectedId(), p.splitPointMidiNote.load() + 1);

    // A split point learnt from the keyboard (61) gets an item of its own, after the standard ones.
    p.setSplitPointMidiNote (61);
    // Setting the point on the processor does not bring the menu up to date within this test, so
    // it is refreshed by hand.
    f.editor().refreshSplitMenuItems();
    auto items = TopBarFixture::items (menu);
    ASSERT_EQ (items.size(), standard.size() + 1);
    // Index 0 is the learn item and 1 to 9 are the standard points, so the learnt one comes at 10
    // and pushes the octave item to 11.
    EXPECT_EQ (items[10], std::make_pair (62, juce::String ("Split: C#4 (61)")));
    EXPECT_EQ (menu.getSelectedId(), 62);
    EXPECT_EQ (f.editor().shownSplitPoint, 61);

    // With the lower octave up every split item says so; while learning the learn item is shown.
    p.setSplitLowerOctaveUp (true);
    p.learnSplitPointPending = true;
    f.editor().refreshSplitMenuItems();
    // IDs 37 to 85 are notes 36 to 84. The range leaves out items 200 and 201, which do not carry
    // the suffix.
    for (const auto& [id, text] : TopBarFixture::items (menu))
        if (id >= 37 && id <= 85)
        {
            EXPECT_TRUE (text.endsWith (" [L+1Oct]")) << text;
        }
    EXPECT_EQ (TopBarFixture::itemText (menu, 201), "[ON] Lower Manual +1 Octave in Split");
    EXPECT_EQ (TopBarFixture::itemText (menu, 200), ">> PRESS ANY MIDI KEY TO SET SPLIT <<");
    // While learning is pending the selection leaves the split point, although the point itself is
    // still 61.
    EXPECT_EQ (menu.getSelectedId(), 200);
    EXPECT_TRUE (f.editor().shownSplitLearnPending);
}

TEST (TopBarMidiMenus, SplitItemsArmLearnSetPointFlipOctaveOrDoNothing)
{
    TopBarFixture f (true);
    auto& menu = f.editor().splitCombo;
    auto& p = f.processor();

    menu.setSelectedId (200, juce::sendNotificationSync);
    EXPECT_TRUE (p.learnSplitPointPending.load());
    EXPECT_EQ (menu.getSelectedId(), 200);

    // The lowest item is MIDI note 36; choosing a point cancels the learn.
    f.editor().handleSplitMenuChoice (37);
    EXPECT_FALSE (p.learnSplitPointPending.load());
    EXPECT_EQ (p.splitPointMidiNote.load(), 36);
    // Note 36 is not a standard point, so the menu had no item 37 before. The handler was called
    // directly for that reason, and the rebuilt menu now holds the item.
    EXPECT_EQ (menu.getSelectedId(), 37);
    EXPECT_EQ (TopBarFixture::itemText (menu, 37), "Split: C2 (36)");

    menu.setSelectedId (201, juce::sendNotificationSync);
    EXPECT_TRUE (p.splitLowerOctaveUp.load());
    // The octave item acts as a switch, so the selection returns to the split point in force.
    EXPECT_EQ (menu.getSelectedId(), 37);

    // 86 would be note 85, above the highest split point: nothing happens.
    p.learnSplitPointPending = true;
    // Learning was armed again just before, so that a refused choice which still cancelled it
    // would be noticed.
    f.editor().handleSplitMenuChoice (86);
    EXPECT_EQ (p.splitPointMidiNote.load(), 36);
    EXPECT_TRUE (p.learnSplitPointPending.load());
    EXPECT_TRUE (p.splitLowerOctaveUp.load());
}
