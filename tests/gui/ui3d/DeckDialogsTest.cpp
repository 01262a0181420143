#include "DeckFixture.h"
#include "gui/CalibrationDialogStub.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace
{
using qrv::ui3d::ViewTab;
using qrvtest::DeckFixture;

using qrvtest::DialogStub;
using qrvtest::ScratchFolder;

struct DialogDeck : DeckFixture
{
    DialogDeck()
    {
        deck->dialogs = dialogs.host();
        deck->setViewTab (ViewTab::Tonewheels);
    }
    DialogStub dialogs;
    ScratchFolder files;
};

TEST (DeckDialogs, LoadReportsTheReadersMessageOrErrorAndTicks)
{
    DialogDeck f;
    auto& deck = *f.deck;
    {
        NewProjectAudioProcessor source;
        source.engine.setWheelUserTrimDb (7, 4.0f);
        ASSERT_TRUE (source.saveWheelCalibrationToFile (f.files["bench.qrvcal"]));
    }
    f.files["broken.qrvcal"].replaceWithText ("{ \"wheels\": [ ");

    deck.tonewheelView.onLoadCalibrationRequested();
    EXPECT_EQ (f.dialogs.chooserFlags, CalibrationFileDialogs::kLoadFlags);
    const auto ticks = deck.telemetryTicks;
    f.dialogs.choose (f.files["bench.qrvcal"]);
    EXPECT_TRUE (deck.statusMessage.endsWith (" (bench.qrvcal)")) << deck.statusMessage;
    EXPECT_FALSE (deck.statusMessage.startsWith (" ("));
    EXPECT_FLOAT_EQ (f.processor->engine.getWheelUserTrimDb (7), 4.0f);
    EXPECT_EQ (deck.telemetryTicks, ticks + 1);
    EXPECT_EQ (deck.tonewheelState.statusMessage, deck.statusMessage) << "the generator view sees it at once";

    deck.tonewheelView.onLoadCalibrationRequested();
    f.dialogs.choose (f.files["broken.qrvcal"]);
    EXPECT_TRUE (deck.statusMessage.startsWith ("Error: ")) << deck.statusMessage;
    EXPECT_GT (deck.statusMessage.length(), 7);

    // Switching tabs keeps the line; a voicing condition clears it.
    deck.setViewTab (ViewTab::Reverb);
    EXPECT_TRUE (deck.statusMessage.startsWith ("Error: "));
    deck.applyVoicingConditionProfile (1);
    EXPECT_TRUE (deck.statusMessage.isEmpty());
}

TEST (DeckDialogs, LoadStatusNamesTheFileWhenTheReaderSaysNothing)
{
    const juce::File file ("/tmp/bench.qrvcal");
    EXPECT_EQ (CalibrationFileDialogs::loadStatus (true, {}, file), "Loaded: bench.qrvcal");
    EXPECT_EQ (CalibrationFileDialogs::loadStatus (true, "Loaded 91 wheels", file), "Loaded 91 wheels (bench.qrvcal)");
    EXPECT_EQ (CalibrationFileDialogs::loadStatus (false, "not a profile", file), "Error: not a profile");
}

TEST (DeckDialogs, CancelledDialogsChangeNothingAndDoNotTick)
{
    DialogDeck f;
    auto& deck = *f.deck;
    deck.statusMessage = "Saved: old.qrvcal";
    const auto ticks = deck.telemetryTicks;
    deck.launchLoadCalibrationDialog();
    f.dialogs.choose (juce::File());
    deck.launchLoadCalibrationDialog();
    f.dialogs.choose (f.files["missing.qrvcal"]);
    deck.tonewheelView.onSaveCalibrationRequested();
    EXPECT_EQ (f.dialogs.chooserFlags, CalibrationFileDialogs::kSaveFlags);
    f.dialogs.choose (juce::File());
    EXPECT_EQ (deck.statusMessage, "Saved: old.qrvcal");
    EXPECT_EQ (deck.telemetryTicks, ticks);
}

TEST (DeckDialogs, SaveWritesTheCalibrationExtensionAndAsksForTheNameWritten)
{
    struct Case
    {
        const char* chosen;
        const char* written;
        bool existing;   // the written name is already there
        bool replace;    // the answer to the replace question
        const char* status;
    };
    const Case cases[] {
        { "myprofile", "myprofile.qrvcal", false, false, "Saved: myprofile.qrvcal" },
        { "myprofile.xml", "myprofile.qrvcal", false, false, "Saved: myprofile.qrvcal" },
        { "myprofile.csv", "myprofile.csv", false, false, "Saved: myprofile.csv" },
        { "myprofile.xml", "myprofile.qrvcal", true, true, "Saved: myprofile.qrvcal" },
        { "myprofile", "myprofile.qrvcal", true, false, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.chosen) + (c.existing ? " over an existing file" : ""));
        DialogDeck f;
        auto& deck = *f.deck;
        const auto written = f.files[c.written];
        if (c.existing)
            written.replaceWithText ("old");

        deck.launchSaveCalibrationDialog();
        f.dialogs.choose (f.files[c.chosen]);
        if (c.existing)
        {
            ASSERT_TRUE (f.dialogs.replaceAsked.has_value());
            EXPECT_EQ (*f.dialogs.replaceAsked, written) << "asked for the name that is written";
            EXPECT_EQ (written.loadFileAsString(), "old") << "nothing written before the answer";
            f.dialogs.answerReplace (c.replace);
        }
        else
        {
            EXPECT_FALSE (f.dialogs.replaceAsked.has_value());
        }
        EXPECT_EQ (deck.statusMessage, c.status);
        if (c.replace || ! c.existing)
        {
            const auto text = written.loadFileAsString().trimStart();
            EXPECT_EQ (text.startsWithChar ('{'), ! written.hasFileExtension ("csv")) << "JSON but for .csv";
        }
        else
        {
            EXPECT_EQ (written.loadFileAsString(), "old");
        }
        if (juce::String (c.chosen) != c.written)
            EXPECT_FALSE (f.files[c.chosen].exists());
    }
}

TEST (DeckDialogs, FailedWriteSaysSaveFailed)
{
    DialogDeck f;
    f.files["afile"].replaceWithText ("x");
    f.deck->launchSaveCalibrationDialog();
    f.dialogs.choose (f.files["afile"].getChildFile ("inside.qrvcal"));
    EXPECT_EQ (f.deck->statusMessage, "Save failed");
}

TEST (DeckDialogs, AnswerAfterTheDeckIsGoneDoesNothing)
{
    DialogDeck f;
    {
        NewProjectAudioProcessor source;
        source.engine.setWheelUserTrimDb (7, 5.0f);
        ASSERT_TRUE (source.saveWheelCalibrationToFile (f.files["late.qrvcal"]));
    }
    f.deck->launchLoadCalibrationDialog();
    auto loadAnswer = std::exchange (f.dialogs.pendingChoice, nullptr);
    f.deck->launchSaveCalibrationDialog();
    auto saveAnswer = std::exchange (f.dialogs.pendingChoice, nullptr);
    f.files["exists.qrvcal"].replaceWithText ("old");
    f.deck->launchSaveCalibrationDialog();
    f.dialogs.choose (f.files["exists.xml"]);
    auto replaceAnswer = std::exchange (f.dialogs.pendingReplace, nullptr);

    f.deck.reset();
    loadAnswer (f.files["late.qrvcal"]);
    saveAnswer (f.files["written-late.qrvcal"]);
    replaceAnswer (true);
    EXPECT_FLOAT_EQ (f.processor->engine.getWheelUserTrimDb (7), 0.0f);
    EXPECT_FALSE (f.files["written-late.qrvcal"].exists());
    EXPECT_EQ (f.files["exists.qrvcal"].loadFileAsString(), "old");
}

// A second launch replaces the held chooser, and the deck's end releases the last one. (The framework's
// own dialog window cannot open on a bare X server without a window manager: the window atoms it needs
// do not exist there, and the first window property aborts the process.)
TEST (DeckDialogs, SecondLaunchReplacesTheChooserAndTheDeckReleasesIt)
{
    DialogDeck f;
    f.deck->launchLoadCalibrationDialog();
    ASSERT_NE (f.deck->fileChooser, nullptr);
    std::weak_ptr<juce::FileChooser> first = f.deck->fileChooser;

    f.deck->launchSaveCalibrationDialog();
    EXPECT_TRUE (first.expired()) << "the first chooser is released";
    std::weak_ptr<juce::FileChooser> second = f.deck->fileChooser;

    f.deck.reset();
    EXPECT_TRUE (second.expired());
}
} // namespace
