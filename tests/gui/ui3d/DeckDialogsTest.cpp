/*
 * Takes the deck's calibration load and save dialogs from the request to the status line, the
 * telemetry tick and the file on disk. The stubbed tests work in two steps: a launch or a view's
 * request leaves a question pending in the stub, then choose or answerReplace answers it, so the
 * launch has to come first. Two further tests let the framework open its own chooser and inspect
 * it through the desktop and the X server; they are skipped where a helper program would show it.
 * The tests about the start folder move HOME to a scratch folder for their duration.
 */
#include "DeckFixture.h"
#include "gui/CalibrationDialogStub.h"
#include "gui/XServerWatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace
{
using qrv::ui3d::ViewTab;
using qrvtest::DeckFixture;

using qrvtest::DialogStub;
using qrvtest::ScratchFolder;

// A deck whose dialog questions go to a stub, with a scratch folder for the files the answers
// name. The deck belongs to the base, so unless a test resets it earlier it is destroyed after the
// stub and the folder.
struct DialogDeck : DeckFixture
{
    DialogDeck()
    {
        // Has to be in place before the first launch, or the deck's own host would open a real
        // dialog.
        deck->dialogs = dialogs.host();
        deck->setViewTab (ViewTab::Tonewheels);
    }
    DialogStub dialogs;
    ScratchFolder files;
};

// Loads one good and one broken file through the view's request callback, so the wiring from view
// to deck is covered along with the load itself.
TEST (DeckDialogs, LoadReportsTheReadersMessageOrErrorAndTicks)
{
    DialogDeck f;
    auto& deck = *f.deck;
    {
        // A second processor writes the file. The fixture's own processor keeps its default trim,
        // so the 4 dB read back further down can only have come from the load.
        NewProjectAudioProcessor source;
        source.engine.setWheelUserTrimDb (7, 4.0f);
        ASSERT_TRUE (source.saveWheelCalibrationToFile (f.files["bench.qrvcal"]));
    }
    // JSON cut off inside its array, so the reader has to fail on it.
    f.files["broken.qrvcal"].replaceWithText ("{ \"wheels\": [ ");

    deck.tonewheelView.onLoadCalibrationRequested();
    EXPECT_EQ (f.dialogs.chooserFlags, CalibrationFileDialogs::kLoadFlags);
    // Taken after the dialog was requested and before it is answered, so the one extra tick
    // belongs to the answer.
    const auto ticks = deck.telemetryTicks;
    f.dialogs.choose (f.files["bench.qrvcal"]);
    EXPECT_TRUE (deck.statusMessage.endsWith (" (bench.qrvcal)")) << deck.statusMessage;
    // With an empty reader message the line would be just " (bench.qrvcal)", which the check above
    // would still accept.
    EXPECT_FALSE (deck.statusMessage.startsWith (" ("));
    EXPECT_FLOAT_EQ (f.processor->engine.getWheelUserTrimDb (7), 4.0f);
    EXPECT_EQ (deck.telemetryTicks, ticks + 1);
    EXPECT_EQ (deck.tonewheelState.statusMessage, deck.statusMessage) << "the generator view sees it at once";

    deck.tonewheelView.onLoadCalibrationRequested();
    f.dialogs.choose (f.files["broken.qrvcal"]);
    EXPECT_TRUE (deck.statusMessage.startsWith ("Error: ")) << deck.statusMessage;
    // "Error: " is 7 characters long, so anything longer carries a reason after the prefix.
    EXPECT_GT (deck.statusMessage.length(), 7);

    // Switching tabs keeps the line; a voicing condition clears it.
    deck.setViewTab (ViewTab::Reverb);
    EXPECT_TRUE (deck.statusMessage.startsWith ("Error: "));
    deck.applyVoicingConditionProfile (1);
    EXPECT_TRUE (deck.statusMessage.isEmpty());
}

// The three forms of the line: a success without a message falls back to "Loaded: " and the file
// name, a success with one gets the name in brackets, and a failure shows the message without the
// name.
TEST (DeckDialogs, LoadStatusNamesTheFileWhenTheReaderSaysNothing)
{
    const juce::File file ("/tmp/bench.qrvcal");
    EXPECT_EQ (CalibrationFileDialogs::loadStatus (true, {}, file), "Loaded: bench.qrvcal");
    EXPECT_EQ (CalibrationFileDialogs::loadStatus (true, "Loaded 91 wheels", file), "Loaded 91 wheels (bench.qrvcal)");
    EXPECT_EQ (CalibrationFileDialogs::loadStatus (false, "not a profile", file), "Error: not a profile");
}

// An empty juce::File stands for a cancelled dialog. A load answered with a file that does not
// exist is treated the same way: no error line and no tick.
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

// Each row is one save. A name without an extension gains .qrvcal, .xml is replaced by .qrvcal,
// and .csv is kept and selects the other format. The replace question has to concern the resulting
// name: choosing myprofile.xml asks about myprofile.qrvcal.
TEST (DeckDialogs, SaveWritesTheCalibrationExtensionAndAsksForTheNameWritten)
{
    struct Case
    {
        const char* chosen;
        const char* written;
        bool existing;   // the written name is already there
        bool replace;    // the answer to the replace question
        // Empty for the refused replacement, because a fresh deck's status line is empty and a
        // refusal leaves it so.
        const char* status;
    };
    const Case cases[] {
        { "myprofile", "myprofile.qrvcal", false, false, "Saved: myprofile.qrvcal" },
        { "myprofile.xml", "myprofile.qrvcal", false, false, "Saved: myprofile.qrvcal" },
        { "myprofile.csv", "myprofile.csv", false, false, "Saved: myprofile.csv" },
        { "myprofile.xml", "myprofile.qrvcal", true, true, "Saved: myprofile.qrvcal" },
        { "myprofile", "myprofile.qrvcal", true, false, "" },
    };
    // A new deck and folder for each row, as several rows write the same name and a leftover file
    // would bring up the replace question.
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
        // The file is written unless it existed and the answer was no. Only the last row takes the
        // other branch, where the old text must survive.
        if (c.replace || ! c.existing)
        {
            const auto text = written.loadFileAsString().trimStart();
            EXPECT_EQ (text.startsWithChar ('{'), ! written.hasFileExtension ("csv")) << "JSON but for .csv";
        }
        else
        {
            EXPECT_EQ (written.loadFileAsString(), "old");
        }
        // Where the extension was added or changed, nothing may be left under the name as it was
        // typed.
        if (juce::String (c.chosen) != c.written)
        {
            EXPECT_FALSE (f.files[c.chosen].exists());
        }
    }
}

// The chosen path lies below a regular file, so its parent can never be a folder and the write
// fails whatever rights the user running the test has.
TEST (DeckDialogs, FailedWriteSaysSaveFailed)
{
    DialogDeck f;
    f.files["afile"].replaceWithText ("x");
    f.deck->launchSaveCalibrationDialog();
    f.dialogs.choose (f.files["afile"].getChildFile ("inside.qrvcal"));
    EXPECT_EQ (f.deck->statusMessage, "Save failed");
}

// Keeps three answers back (load, save and replace), destroys the deck and then gives them. The
// processor belongs to the fixture and outlives the deck, so a late load would show up in its
// trim.
TEST (DeckDialogs, AnswerAfterTheDeckIsGoneDoesNothing)
{
    DialogDeck f;
    {
        NewProjectAudioProcessor source;
        source.engine.setWheelUserTrimDb (7, 5.0f);
        ASSERT_TRUE (source.saveWheelCalibrationToFile (f.files["late.qrvcal"]));
    }
    f.deck->launchLoadCalibrationDialog();
    // Moves the callback out of the stub, so that the next launch cannot overwrite it and the test
    // can call it after the deck has gone.
    auto loadAnswer = std::exchange (f.dialogs.pendingChoice, nullptr);
    f.deck->launchSaveCalibrationDialog();
    auto saveAnswer = std::exchange (f.dialogs.pendingChoice, nullptr);
    f.files["exists.qrvcal"].replaceWithText ("old");
    f.deck->launchSaveCalibrationDialog();
    // Answered at once, since the replace question only comes up after a name is chosen;
    // exists.xml turns into the existing exists.qrvcal.
    f.dialogs.choose (f.files["exists.xml"]);
    auto replaceAnswer = std::exchange (f.dialogs.pendingReplace, nullptr);

    f.deck.reset();
    loadAnswer (f.files["late.qrvcal"]);
    saveAnswer (f.files["written-late.qrvcal"]);
    replaceAnswer (true);
    // The file holds 5 dB for this wheel, so 0 means the late load was not applied.
    EXPECT_FLOAT_EQ (f.processor->engine.getWheelUserTrimDb (7), 0.0f);
    EXPECT_FALSE (f.files["written-late.qrvcal"].exists());
    EXPECT_EQ (f.files["exists.qrvcal"].loadFileAsString(), "old");
}

// The framework's chooser dialogs on the desktop.
std::vector<juce::FileChooserDialogBox*> chooserBoxesOnDesktop()
{
    std::vector<juce::FileChooserDialogBox*> boxes;
    auto& desktop = juce::Desktop::getInstance();
    // Only top-level components are listed here; a box nested inside another component would not
    // be found.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            boxes.push_back (box);
    return boxes;
}

std::uint64_t xWindowOf (juce::Component& window)
{
    // On Linux the native handle carries the X window's id in a pointer-sized value, hence the
    // cast through an integer of that size.
    return (std::uint64_t) (juce::pointer_sized_uint) window.getWindowHandle();
}

// The one dialog open: its title, shown and modal, and a mapped window on the X server. Asking the
// window whether it is minimised is a round trip: every request before it has been answered, so an
// X error in opening it would already have ended the process.
juce::FileChooserDialogBox* theOpenChooser (const char* title)
{
    const auto boxes = chooserBoxesOnDesktop();
    // EXPECT and an explicit return, because the ASSERT macros only work in functions returning
    // void. Callers must check for null.
    EXPECT_EQ (boxes.size(), 1u);
    if (boxes.size() != 1)
        return nullptr;
    auto* box = boxes.front();
    EXPECT_EQ (box->getName(), title);
    EXPECT_TRUE (box->isShowing());
    EXPECT_TRUE (box->isCurrentlyModal());
    EXPECT_NE (box->getPeer(), nullptr);
    if (auto* peer = box->getPeer())
    {
        EXPECT_FALSE (peer->isMinimised());
    }
    EXPECT_TRUE (qrvtest::XServerWatch::isViewable (xWindowOf (*box)));
    return box;
}

// The deck's own dialog host opens the framework's chooser for real: with no helper program installed
// the framework draws its own dialog in a window of ours. A second launch closes the first dialog and
// holds the new one; the deck's end closes and releases the last. Neither closed dialog answers.
TEST (DeckDialogs, RealChooserIsReplacedBySecondLaunchAndClosedWithTheDeck)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a helper program (zenity or kdialog) shows the chooser here, not a window of ours";

    // The plain fixture, without the stub, so the deck keeps its own dialog host.
    DeckFixture f;
    f.deck->setViewTab (ViewTab::Tonewheels);
    ASSERT_TRUE (chooserBoxesOnDesktop().empty());
    f.deck->statusMessage = "Saved: old.qrvcal";
    const auto ticks = f.deck->telemetryTicks;

    f.deck->launchLoadCalibrationDialog();
    ASSERT_NE (f.deck->fileChooser, nullptr);
    // Held weakly, so that the test does not itself keep the chooser alive and expiry shows that
    // the deck let go of it.
    std::weak_ptr<juce::FileChooser> first = f.deck->fileChooser;
    auto* loadBox = theOpenChooser (CalibrationFileDialogs::kLoadTitle);
    ASSERT_NE (loadBox, nullptr);
    // The id is kept as a number because loadBox dangles once the second launch has closed the
    // dialog.
    const auto loadWindow = xWindowOf (*loadBox);
    qrvtest::dispatchPendingMessages();
    EXPECT_TRUE (qrvtest::XServerWatch::isViewable (loadWindow)) << "still open once its messages have run";

    f.deck->launchSaveCalibrationDialog();
    EXPECT_TRUE (first.expired()) << "the first chooser is released";
    std::weak_ptr<juce::FileChooser> second = f.deck->fileChooser;
    auto* saveBox = theOpenChooser (CalibrationFileDialogs::kSaveTitle);
    ASSERT_NE (saveBox, nullptr);
    const auto saveWindow = xWindowOf (*saveBox);
    // Checked before any messages are dispatched: the old window has to go during the launch
    // itself.
    EXPECT_FALSE (qrvtest::XServerWatch::isTopLevelWindow (loadWindow)) << "the first dialog's window is gone";
    qrvtest::dispatchPendingMessages();
    EXPECT_EQ (f.deck->statusMessage, "Saved: old.qrvcal") << "the replaced dialog gives no answer";
    EXPECT_EQ (f.deck->telemetryTicks, ticks);

    f.deck.reset();
    EXPECT_TRUE (second.expired());
    EXPECT_TRUE (chooserBoxesOnDesktop().empty());
    EXPECT_FALSE (qrvtest::XServerWatch::isTopLevelWindow (saveWindow));
    qrvtest::dispatchPendingMessages();
    EXPECT_TRUE (chooserBoxesOnDesktop().empty());
}

// The user's home folder moved to a folder of the test while it lives.
class ScopedHome
{
public:
    explicit ScopedHome (const juce::File& home)
    {
        // Copied into a string, because setenv may invalidate the pointer getenv returned. An
        // unset variable stays nullopt, which differs from one set to an empty value.
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedHome()
    {
        if (previous.has_value())
            setenv ("HOME", previous->toRawUTF8(), 1);
        else
            unsetenv ("HOME");
    }
    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;

private:
    std::optional<juce::String> previous;
};

// Depth-first search below parent, which is not tested itself. A child is tried before its own
// children, and an empty matches accepts the first component of the type. The result still belongs
// to its parent; null means none was found.
template <typename Type>
Type* findChild (juce::Component& parent, const std::function<bool (Type&)>& matches = {})
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child); found != nullptr && (! matches || matches (*found)))
            return found;
        if (auto* inner = findChild<Type> (*child, matches))
            return inner;
    }
    return nullptr;
}

TEST (DeckDialogs, StartFolderIsDocumentsWhenThereIsOneElseHome)
{
    ScratchFolder home;
    // Declared after the folder, so HOME is put back before the folder object is destroyed.
    ScopedHome scoped (home.folder);
    EXPECT_EQ (CalibrationFileDialogs::startFolder(), home.folder) << "an account without a Documents folder";
    ASSERT_TRUE (home["Documents"].createDirectory());
    // The second call has to notice the new folder, so the answer cannot be remembered from the
    // first.
    EXPECT_EQ (CalibrationFileDialogs::startFolder(), home["Documents"]);
}

// On an account without a Documents folder the framework's own save dialog opens in the home folder with
// the default name, and accepting it writes the profile there.
TEST (DeckDialogs, SaveOnAnAccountWithoutDocumentsOpensAtHomeAndSucceeds)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a helper program (zenity or kdialog) shows the chooser here, not a window of ours";

    ScratchFolder home;
    // In place before the deck exists, so whatever it looks up under HOME already finds the
    // scratch folder.
    ScopedHome scoped (home.folder);
    DeckFixture f;
    f.deck->setViewTab (ViewTab::Tonewheels);
    f.processor->engine.setWheelUserTrimDb (7, 3.0f);

    f.deck->tonewheelView.onSaveCalibrationRequested();
    auto* box = theOpenChooser (CalibrationFileDialogs::kSaveTitle);
    ASSERT_NE (box, nullptr);
    auto* browser = findChild<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_TRUE (browser->getRoot().isDirectory()) << browser->getRoot().getFullPathName();
    EXPECT_EQ (browser->getRoot(), home.folder);
    EXPECT_EQ (browser->getSelectedFile (0), home[CalibrationFileDialogs::kDefaultFileName]);

    auto* save = findChild<juce::TextButton> (*box, [] (juce::TextButton& b) { return b.getButtonText() == "Save"; });
    ASSERT_NE (save, nullptr);
    save->triggerClick();
    // triggerClick only posts the click; the dialog closes and the save runs when the messages are
    // dispatched.
    qrvtest::dispatchPendingMessages();
    EXPECT_TRUE (chooserBoxesOnDesktop().empty());
    EXPECT_EQ (f.deck->statusMessage, juce::String ("Saved: ") + CalibrationFileDialogs::kDefaultFileName);

    // A separate processor reads the file back, so the 3 dB must come from what was written and
    // not from the engine that was edited.
    NewProjectAudioProcessor reader;
    juce::String message;
    ASSERT_TRUE (reader.loadWheelCalibrationFromFile (home[CalibrationFileDialogs::kDefaultFileName], message)) << message;
    EXPECT_FLOAT_EQ (reader.engine.getWheelUserTrimDb (7), 3.0f);
}
} // namespace
