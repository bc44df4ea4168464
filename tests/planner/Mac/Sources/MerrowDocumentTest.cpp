// The planner's document on real files in a scratch folder: its modified
// state, saving (safe under every injected file-system failure), Save As
// and the data set's identity, opening read-only, damaged and foreign
// files, the section colours, the exchange-file error alert, Undo and Redo
// under a calendar sync's hold, and what scripts see of its contents.
#include "Mac/Sources/MerrowDocument.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/MoveTaskAction.h"
#include "Engine/PlaceRecord.h"
#include "Engine/ReminderDatabase.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/StorableObject.h"
#include "Engine/WishRecord.h"
#include "Interface/AppleEvents/AECoordinator.h"
#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Interface/Application/InterfaceHooks.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Sources/AETask.h"
#include "Mac/Sources/MerrowMainWindow.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/ActionQueue.h"
#include "Platform/FileSpecification.h"
#include "Platform/ProgramLog.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "Support/CodeOf.h"
#include "Support/ScopedTimeZone.h"
#include "Support/ScratchFolder.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/TestAction.h"
#include "planner/support/TestMainWindow.h"

#include "planner/Mac/Sources/TestApplication.h"
#include "planner/Mac/Sources/TestDocument.h"
#include <Carbon/Dialogs.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <CoreServices/AEObjects.h>
#include <CoreServices/AppleEvents.h>
#include <CoreServices/FilesFaultInjection.h>
#include <CoreServices/NavigationReply.h>
#include <VantXML/StringInputStream.h>
#include <VantXML/TextEncoding.h>
#include <VantXML/XMLReader.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using AppleEventWrappers::Desc;
using namespace AppleEventWrappers;
using MacFramework::String;
using TestSupport::DocumentPtr;
using TestSupport::InsertWithAlerts;
using TestSupport::NewDocument;
using VantPlatform::FileSpecification;
namespace fs = std::filesystem;

namespace {

// Drives MerrowDocument through real files, windows and Apple events, and checks both the object's
// state and the bytes on disk. The first fixture saves a small outline under docs; tests then
// reopen, cut, copy or resave that file, with User answering the alerts. The window tests attach a
// TestMainWindow with a stored state or a name field to a document. The scripting fixture needs no
// file: it builds object specifiers for an outline in memory, sends get, set, count and create
// events through the dispatcher, and compares the answers as text or codes.
FSRef RefOf(const fs::path& path) {
    return FileSpecification(path).GetFSRef();
}

// Answers every standard alert with one button and counts them.
class User {
public:
    // The responder is one global setting with this object as its context, so two living Users
    // would displace each other. Create one per alert scenario and let it go out of scope before
    // the next.
    explicit User(DialogItemIndex answer)
        : mAnswer(answer) {
        SetStandardAlertResponder(&Respond, this);
    }
    // Clears the responder, because its context pointer would otherwise dangle once this object is
    // gone.
    ~User() { SetStandardAlertResponder(nullptr, nullptr); }
    // A copy would not be the registered context, yet its destructor would remove the responder of
    // the original.
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    std::vector<std::string> mMessages;
    std::vector<std::string> mExplanations;

private:
    // Static because the responder is a plain function pointer; the object comes back through the
    // context argument.
    static DialogItemIndex Respond(void* context, AlertType, CFStringRef message,
                                   CFStringRef explanation) {
        auto* user = static_cast<User*>(context);
        user->mMessages.push_back(String::Retain(message).to_utf8());
        // An alert without an explanation adds an empty string, so both vectors stay the same
        // length and one index names the same alert in each.
        user->mExplanations.push_back(explanation ? String::Retain(explanation).to_utf8() : "");
        return user->mAnswer;
    }

    // Set once in the constructor, so the first alert and a later one get the same button.
    DialogItemIndex mAnswer;
};

class MerrowDocumentTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        // Documents get a subfolder of their own, so that a listing of it shows what a save left
        // there and nothing else from the scratch folder, such as the program log.
        fs::create_directories(PathOf("docs"));
    }
    void TearDown() override {
        // A test that ends early could leave a failure armed. It is disarmed before the scratch
        // folder is taken down and before the next test changes a file.
        SystemFiles::FailNthFileChange(0, noErr);
        ScratchFolder::TearDown();
    }

    // A saved document of a few tasks and a place; its file's path.
    fs::path SavedDocument(const std::string& name = "Plan.mwd") {
        // The empty file comes first because an FSRef refers to a file that exists.
        const fs::path path = Write("docs/" + name, "");
        DocumentPtr document = NewDocument();
        // The digit after a name is its outline level: Home and Work are top-level tasks and
        // Garden is a subtask of Home, three tasks in all.
        TestSupport::OutlineFixture outline(*document, "Home1 Garden2 Work1");
        document->CreatePlace(String::UTF8("Office"), 0);
        document->SaveAs(RefOf(path), false);
        return path;
    }

    DebuggingHooks::InterfaceHooks mHooks;
};

TEST_F(MerrowDocumentTest, ModifiedFollowsTheUndoQueueAndTheReminders) {
    const fs::path path = SavedDocument();
    DocumentPtr document = NewDocument();
    document->Open(FileSpecification(path));
    EXPECT_FALSE(document->IsModified()) << "reading performs no actions";

    // The action does nothing to the data. The document counts as modified purely because the
    // queue has moved on from where it was at the last save.
    document->Perform(String::UTF8("edit"), std::make_unique<TestSupport::TestAction>([] {}));
    EXPECT_TRUE(document->IsModified());
    document->GetActionQueue().Undo();
    EXPECT_FALSE(document->IsModified()) << "back where it was saved";

    // Every reminders update marks the reminders; a save clears them.
    document->UpdateReminders();
    // No action was performed here, so this true comes from the reminders and not from the undo
    // queue; undoing could not clear it.
    EXPECT_TRUE(document->IsModified());
    document->Save();
    EXPECT_FALSE(document->IsModified());
    EXPECT_TRUE(document->IsForFile(RefOf(path)));
}

TEST_F(MerrowDocumentTest, SaveAsGivesANewIdentityOnlyToACopyOfAFile) {
    DocumentPtr document = NewDocument();
    // Taken before any file exists, as the value that the first save, a plain save and a save onto
    // the same file must all keep.
    const ContextID untitled = document->GetContextID();
    // The first save of an untitled document and a plain save keep it.
    document->SaveAs(RefOf(Write("docs/First.mwd", "")), true);
    EXPECT_EQ(document->GetContextID(), untitled);
    document->Save();
    EXPECT_EQ(document->GetContextID(), untitled);
    // Saved under its own file again from the dialog: still the same file.
    document->SaveAs(RefOf(PathOf("docs/First.mwd")), true);
    EXPECT_EQ(document->GetContextID(), untitled);
    // A copy elsewhere, by a reference or where a save dialog said.
    document->SaveAs(RefOf(Write("docs/Copy.mwd", "")), true);
    const ContextID copy = document->GetContextID();
    EXPECT_NE(copy, untitled);
    // Built by hand as a save dialog would fill it in: the folder is item 1 of the selection list,
    // since Apple event lists count from 1, and the file name is a separate field.
    NavReplyRecord reply;
    reply.validRecord = true;
    AECreateList(nullptr, 0, false, &reply.selection);
    const FSRef folder = RefOf(PathOf("docs"));
    AEPutPtr(&reply.selection, 1, typeFSRef, &folder, sizeof folder);
    reply.saveFileName = CFSTR("Another.mwd");
    document->SaveAs(reply, true);
    // The test created this list itself, so it also has to dispose of it.
    AEDisposeDesc(&reply.selection);
    EXPECT_NE(document->GetContextID(), copy);
    EXPECT_TRUE(document->IsForFile(RefOf(PathOf("docs/Another.mwd"))));
    EXPECT_FALSE(document->IsModified());

    // The file carries the identity.
    DocumentPtr reopened = NewDocument();
    // Copy.mwd was written while the document had the identity in copy. The later save as
    // Another.mwd changed the document's identity, but must not have touched this file.
    reopened->Open(FileSpecification(PathOf("docs/Copy.mwd")));
    EXPECT_EQ(reopened->GetContextID(), copy);
}

TEST_F(MerrowDocumentTest, AReadOnlyFileOpens) {
    const fs::path path = SavedDocument();
    // The permissions are replaced, not added to, so no write bit is left for anyone.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    DocumentPtr document = NewDocument();
    document->Open(FileSpecification(path));
    EXPECT_TRUE(document->HasFile());
    EXPECT_EQ(document->CountExistingWishes(), 3U);
}

// A crashed first save leaves a temporary of a document that is never saved
// again under its name: opening any document of the folder removes it, new
// as it may be. A temporary that a running save holds (by its lock) and
// other hidden files stay.
TEST_F(MerrowDocumentTest, OpeningRemovesTheFoldersStaleSaveTemporaries) {
    const fs::path path = SavedDocument();
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Four hidden files differ from one another in what should save them. This one is named like a
    // save's temporary, is an hour old and is locked by nobody, so it is the one to be removed.
    const fs::path crashed = Write("docs/.Other.mwd.0123abcd0123456789abcdef.saving", "x");
    // The time is set after the writing, which would itself make the file new again.
    fs::last_write_time(crashed, old);
    // Left a moment ago: it may be a save's not held yet.
    const fs::path fresh = Write("docs/.Other.mwd.0123abcd0000000000000001.saving", "x");
    // Old and ending in ".saving", but without a document's name and the hexadecimal part, so it
    // does not count as a save's temporary.
    const fs::path other = Write("docs/.notes.saving", "x");
    fs::last_write_time(other, old);
    const fs::path writing = Write("docs/.Other.mwd.0123abcd00000000000000ff.saving", "x");
    fs::last_write_time(writing, old);
    // An flock lock belongs to the open file description. When the document opens the file again,
    // that second description conflicts with this lock even within the same process, just as
    // another program's would.
    const int held = ::open(writing.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    DocumentPtr document = NewDocument();
    document->Open(FileSpecification(path));
    EXPECT_FALSE(fs::exists(crashed));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(writing));
    ::close(held);
}

// Cut inside the task slot: the error passes, the document stays unbound
// and keeps what was read before the cut (the places come first).
TEST_F(MerrowDocumentTest, ATruncatedFileThrowsAndStaysUnbound) {
    const fs::path path = SavedDocument();
    const std::string bytes = Read(path);
    // The task slot is found by its tag in the bytes, so the cut does not depend on how long the
    // places before it are.
    const std::size_t tasks = bytes.find("CXWD");
    ASSERT_NE(tasks, std::string::npos);
    // The cut falls 20 bytes from the start of the four-byte tag. The slot is thus begun, with 16
    // bytes after its tag, and then breaks off.
    Write("docs/Plan.mwd", bytes.substr(0, tasks + 20));
    DocumentPtr document = NewDocument();
    EXPECT_ANY_THROW(document->Open(FileSpecification(path)));
    EXPECT_FALSE(document->HasFile());
    // The place shows that a failed Open does not empty the document again. A caller must not take
    // an unbound document for an empty one.
    EXPECT_TRUE(document->FindPlace(String::UTF8("Office")));
}

// Every change the save makes to the file system fails in turn: the file
// holds the old or the new document whole, nothing is left beside it, and
// the document stays modified, bound and of the same identity, until the
// save gets through. Saved in place, then as a copy from the save dialog.
TEST_F(MerrowDocumentTest, ASaveFailingAtAnyStepKeepsTheOldFile) {
    const fs::path path = SavedDocument();
    const fs::path copyPath = PathOf("docs/Copy.mwd");
    DocumentPtr document = NewDocument();
    document->Open(FileSpecification(path));
    // The plain save goes first. It gives the document the lock that the copy round expects in its
    // listings, and its "Added" task must turn up in the copy as well.
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "save as a copy" : "save");
        document->CreateWish(String::UTF8(copy ? "Copied" : "Added"), Wish(), 0);
        // The performed action makes the document modified through its queue, which the checks
        // after each failed attempt rely on.
        document->Perform(String::UTF8("edit"), std::make_unique<TestSupport::TestAction>([] {}));
        // Contents and identity are taken once per round, before the first attempt. Each failure
        // is measured against these and not against the attempt before it.
        const std::string old = Read(path);
        const ContextID identity = document->GetContextID();
        std::vector<std::string> failedContents;
        bool saved = false;
        // n is the number of the file change that fails. If a save makes five changes and each
        // failure reaches the caller, n = 1 to 5 fail and n = 6 gets through, because no sixth
        // change is made. The limit of 40 ends the loop if no save ever succeeds, and the
        // assertion after it then reports that.
        for (UInt32 n = 1; n < 40 && !saved; ++n) {
            SystemFiles::FailNthFileChange(n, ioErr);
            // CodeOf gives 0 when nothing is thrown, so saved means that the whole save ran
            // through with the failure armed but not met.
            saved = CodeOf([&] {
                        if (copy) {
                            // The empty target is written again for each attempt, since the
                            // clean-up after a failure removes it.
                            document->SaveAs(RefOf(Write("docs/Copy.mwd", "")), true);
                        } else {
                            document->Save();
                        }
                    }) == 0;
            // Disarmed at once, so that the test's own reading, removing and writing below cannot
            // run into the failure.
            SystemFiles::FailNthFileChange(0, noErr);
            if (!saved) {
                // Read before the clean-up below, which would hide what the failed save left. The
                // contents are judged after the loop, when the successful result is there to
                // compare with.
                failedContents.push_back(Read(copy ? copyPath : path));
                // In the plain round there is no copy. Removing a file that does not exist is no
                // error for fs::remove.
                fs::remove(copyPath);
                // A save that failed late may already have put the new contents in place. Writing
                // the old ones back gives the next attempt the same start.
                Write("docs/Plan.mwd", old);
                // The lock of the file the document holds since its first
                // save, and no other.
                EXPECT_EQ(Listing(PathOf("docs")), copy ? ".Plan.mwd.lock Plan.mwd" : "Plan.mwd")
                    << "failing change " << n;
                EXPECT_TRUE(document->IsModified()) << "failing change " << n;
                EXPECT_TRUE(document->IsForFile(RefOf(path))) << "failing change " << n;
                // A copy is meant to get a new identity, but not if it fails: the document is
                // still that of the old file.
                EXPECT_EQ(document->GetContextID(), identity) << "failing change " << n;
            }
        }
        ASSERT_TRUE(saved);
        EXPECT_FALSE(document->IsModified());
        // A copy that failed late is a whole document of its own identity.
        const std::string written = Read(copy ? copyPath : path);
        // In the plain round a failed save must leave the old bytes or the final ones. In the copy
        // round it may also leave the empty file the test made, or a document of the same length
        // as the final one: each attempt has its own identity, so the bytes can differ while the
        // size does not.
        for (const std::string& contents : failedContents) {
            EXPECT_TRUE(contents == (copy ? "" : old) || contents == written ||
                        (copy && contents.size() == written.size()));
        }
    }
    EXPECT_TRUE(document->IsForFile(RefOf(copyPath)));
    DocumentPtr reopened = NewDocument();
    reopened->Open(FileSpecification(copyPath));
    // The copy holds the tasks of both rounds, so nothing added before the first save was lost on
    // the way to the second file.
    EXPECT_TRUE(reopened->FindWishByName("Added"));
    EXPECT_TRUE(reopened->FindWishByName("Copied"));
}

TEST_F(MerrowDocumentTest, RemindersTimerAndWindow) {
    DocumentPtr document = NewDocument();
    document->SetRemindersOn(true);
    document->EnableReminders();
    EXPECT_TRUE(document->RemindersTimerIsRunning());
    // Turned off in the settings: enabling again leaves the timer alone.
    document->SetRemindersOn(false);
    document->EnableReminders();
    EXPECT_TRUE(document->RemindersTimerIsRunning());
    // The setting is still off at this point. Stopping the timer does not depend on it.
    document->DisableReminders();
    EXPECT_FALSE(document->RemindersTimerIsRunning());

    // The window is made once, and goes with the document.
    document->ShowReminderWindow();
    Vantrell::Merrow::ReminderWindow* window = document->GetReminderWindow();
    ASSERT_NE(window, nullptr);
    document->ShowReminderWindow();
    EXPECT_EQ(document->GetReminderWindow(), window);
    // Run with the reminder window open and no main window. There is nothing to compare; the calls
    // have to come back without failing.
    document->SuspendAllTimers();
    document->ResumeAllTimers();
}

// The reminder monitor's document has no window: the window state of the
// file is carried through unchanged, and none of its own is added.
TEST_F(MerrowDocumentTest, WithoutAWindowTheWindowStateGoesBackOutUnchanged) {
    const fs::path path = SavedDocument();
    std::string bytes = Read(path);
    // The length of 20 must be given, because a string made from the bare literal would end at the
    // first zero byte. The slot is its tag, a length of 0x0c and the 12 bytes which that length
    // announces: "Tabs" and eight zeros.
    const std::string state("CXUI\0\0\0\x0c"
                            "Tabs\0\0\0\0\0\0\0\0",
                            20);
    // The saved file ends in four zero bytes, and the new slot has to go in front of them. If the
    // format stops ending that way, the test fails here instead of building a broken file.
    ASSERT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));
    bytes.insert(bytes.size() - 4, state);
    Write("docs/Plan.mwd", bytes);

    DocumentPtr document = NewDocument();
    document->Open(FileSpecification(path));
    document->SaveAs(RefOf(Write("docs/Copy.mwd", "")), false);
    const std::string copy = Read(PathOf("docs/Copy.mwd"));
    const std::size_t at = copy.find("CXUI");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(copy.substr(at, state.size()), state);
    // A second slot would mean that the document had added a window state of its own to the one it
    // carried through.
    EXPECT_EQ(copy.find("CXUI", at + 1), std::string::npos);
}

TEST_F(MerrowDocumentTest, SectionColoursFollowMoves) {
    DocumentPtr document = NewDocument();
    TestSupport::OutlineFixture outline(*document, "A1 Asub2 B1 C1 Csub2");
    document->RemapToplevelColors();
    // Turns a colour into a vector of its three components, which the test framework can compare
    // and print. It asks the document anew at each call, so the same name can give another colour
    // after a move.
    const auto colourOf = [&](const char* name) {
        const Vantrell::Graphics::Color colour = document->GetWishColor(outline[name]);
        return std::vector<unsigned>{colour.red, colour.green, colour.blue};
    };
    // A copy of the colour from before the move. It stands for the first position in the outline,
    // not for task A, which is second later on.
    const auto firstColour = colourOf("A");
    EXPECT_EQ(colourOf("A"), colourOf("Asub")) << "a subtask takes its section's colour";
    EXPECT_NE(colourOf("C"), firstColour);

    // C moves to the front of the outline and takes the first section's hue.
    document->Perform(String::UTF8("Move"),
                      std::make_unique<MoveTaskAction>(*document, outline["C"], Wish(), 1));
    // RemapToplevelColors is not called again after the move, so performing the action must itself
    // have brought the colours up to date.
    EXPECT_EQ(colourOf("C"), firstColour);
    EXPECT_EQ(colourOf("Csub"), firstColour);
    // A selected task is drawn darker in the same hue.
    const Vantrell::Graphics::Color selected = document->GetSelectedWishColor(outline["Csub"]);
    // The sum of the components serves as brightness. firstColour is also the unselected colour of
    // Csub, as the check above has shown, so the same task is compared with itself.
    EXPECT_LT(selected.red + selected.green + selected.blue,
              firstColour[0] + firstColour[1] + firstColour[2]);
}

// An insert asks once, whatever it cannot take: the first value or event
// is told and asked about; after "Continue" the others (here London's daily
// series, which the UTC clock cannot repeat exactly, and an event left out)
// are skipped without asking, each named in the log, and counted once the
// file is read. "Stop" ends the insert after the first, keeping it. Each
// insert asks afresh.
TEST_F(MerrowDocumentTest, AnInsertAsksOnceForAllItCannotTake) {
    // The zone decides what can be held. Nine o'clock in London is 09:00 UTC in January but 08:00
    // UTC in July, so a daily series at a fixed UTC time would be an hour off for part of the
    // year.
    const ScopedTimeZone zone("UTC");
    constexpr int kLondonSeries = 40;
    // The unit X does not exist in a duration, while the start date is valid: the value is at
    // fault here and not the event as a whole.
    const std::string badDuration =
        "<byCalendar><xcal:vevent>"
        "<xcal:dtstart>20080115</xcal:dtstart>"
        "<xcal:duration>PT1X</xcal:duration></xcal:vevent></byCalendar>";
    const std::string london = "<byCalendar><xcal:vevent>"
                               "<xcal:dtstart tzid=\"Europe/London\">20250110T090000</xcal:dtstart>"
                               "<xcal:rrule>FREQ=DAILY</xcal:rrule></xcal:vevent></byCalendar>";
    // An event with a duration but no start cannot be placed in time, so the whole event is left
    // out.
    const std::string noStart =
        "<byCalendar><xcal:vevent><xcal:duration>PT1H</xcal:duration></xcal:vevent></byCalendar>";
    // This task comes first so that its duration is the problem asked about. The series and the
    // event without a start then fall under the answer given there.
    std::string tasks = "<task><name>One</name>" + badDuration + "</task>";
    for (int i = 0; i < kLondonSeries; ++i) {
        tasks += "<task><name>London" + std::to_string(i) + "</name>" + london + "</task>";
    }
    // Placed at the end, this task tells whether the insert read the whole file: it exists after
    // "Continue" and not after "Stop".
    tasks += "<task><name>Last</name>" + noStart + "</task>";
    const std::string file = "<?xml version=\"1.0\"?><merrow-exchange "
                             "xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\" "
                             "xmlns:xcal=\"urn:ietf:params:xml:ns:xcal\"><outline>" +
                             tasks + "</outline></merrow-exchange>";
    const std::string first = "The string does not represent a valid duration. The value "
                              "\"PT1X\" of xcal:duration in the task \"One\" is skipped if you "
                              "continue.";
    // The log the count points to is a file a person can open, and it
    // names each value skipped.
    const fs::path logFile = PathOf("state/Merrow/Merrow.log");
    VantPlatform::StartProgramLog(logFile);
    // A local object, so the log is stopped when the test is left by a failed assertion or an
    // exception too.
    struct StopLog {
        ~StopLog() { VantPlatform::StopProgramLog(); }
    } stopLog;
    // 41: the forty London series and the event without a start. The duration of task One is not
    // among them, because it was asked about.
    const std::string counted = std::to_string(kLondonSeries + 1) +
                                " more values or events of the file could not be taken as the "
                                "file gives them, and were skipped, or read as near as Merrow "
                                "can hold them, without asking again. Each is named in "
                                "Merrow\u2019s log, " +
                                logFile.string() + ".";
    struct Case {
        const char* name;
        DialogItemIndex answer;
        // The explanations of the alerts in the order expected. Comparing the whole vector also
        // catches an alert too many.
        std::vector<std::string> explanations;
        bool last;
    };
    for (const Case& c : {Case{"Continue", kAlertStdAlertOKButton, {first, counted}, true},
                          Case{"Stop", kAlertStdAlertCancelButton, {first}, false}}) {
        SCOPED_TRACE(c.name);
        DocumentPtr document = NewDocument();
        // The same document takes the file twice. If a "Continue" were remembered from the first
        // insert, the second would not show the first alert again.
        for (int insert = 0; insert < 2; ++insert) {
            User user(c.answer);
            // Captured separately for each insert, so that the lines counted below belong to this
            // one alone.
            testing::internal::CaptureStderr();
            InsertWithAlerts(*document, file);
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_EQ(user.mExplanations, c.explanations);
            EXPECT_TRUE(document->FindWishByName("One"));
            EXPECT_EQ(static_cast<bool>(document->FindWishByName("Last")), c.last);
            // Each one skipped is named in the log.
            const std::size_t named = c.last ? kLondonSeries + 2 : 1;
            std::size_t lines = 0;
            for (std::size_t at = log.find("Merrow: the insert "); at != std::string::npos;
                 at = log.find("Merrow: the insert ", at + 1)) {
                ++lines;
            }
            EXPECT_EQ(lines, named) << log;
            // One task from the middle of the series stands for the rest, to show that the lines
            // name the task and are not merely counted.
            EXPECT_EQ(log.find("in the task \"London7\"") != std::string::npos, c.last) << log;
            if (c.last) {
                // The log file grows over the inserts and still holds the lines of the "Continue"
                // case when "Stop" is tried. So its contents are checked for presence there and
                // not for absence later.
                EXPECT_NE(Read(logFile).find("in the task \"London7\""), std::string::npos);
            }
        }
    }
}

// A name longer than a task keeps is cut and told with its beginning, once
// for the file however many there are ("Stop" ends the insert there,
// keeping the task); tasks nested deeper than the outline's eight levels
// are moved up and told once, at the end.
TEST_F(MerrowDocumentTest, CutNamesAndTasksMovedUpAreTold) {
    std::string nested;
    // Ten tasks are opened inside one another here and closed by the next loop, so L1 is at level
    // 1 and L10 would be at level 10.
    for (int level = 1; level <= 10; ++level) {
        nested += "<task><name>L" + std::to_string(level) + "</name>";
    }
    for (int level = 1; level <= 10; ++level) {
        nested += "</task>";
    }
    // The long names exceed the limit of 10000 by five and by three characters. Their different
    // letters let the cut names be told apart.
    const std::string file = "<?xml version=\"1.0\"?><merrow-exchange "
                             "xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\"><outline>"
                             "<task><name>" +
                             std::string(10005, 'x') + "</name></task><task><name>" +
                             std::string(10003, 'y') + "</name></task>" + nested +
                             "</outline></merrow-exchange>";
    // The alert quotes the first 60 characters of the name and an ellipsis, not the 10000 that are
    // kept.
    const std::string cut = "The name of the task \u201C" + std::string(60, 'x') +
                            "\u2026\u201D is longer than 10000 characters. If you continue, only "
                            "the first 10000 characters of it and of any other name this long in "
                            "the file are kept.";
    // Of the ten nested tasks L9 and L10 are below the eighth level, hence two.
    const std::string movedUp = "2 tasks in the file were nested deeper than the outline\u2019s "
                                "eight levels. They were moved up to the eighth level.";
    struct Case {
        const char* name;
        DialogItemIndex answer;
        std::vector<std::string> explanations;
    };
    for (const Case& c : {Case{"Continue", kAlertStdAlertOKButton, {cut, movedUp}},
                          Case{"Stop", kAlertStdAlertCancelButton, {cut}}}) {
        SCOPED_TRACE(c.name);
        DocumentPtr document = NewDocument();
        User user(c.answer);
        const std::vector<Wish> wishes = InsertWithAlerts(*document, file);
        EXPECT_EQ(user.mExplanations, c.explanations);
        ASSERT_FALSE(wishes.empty());
        EXPECT_EQ(wishes[0]->GetName().to_utf8(), std::string(10000, 'x'));
        // Two explanations stand for the "Continue" case, in which the insert reaches the end of
        // the file.
        if (c.explanations.size() == 2) {
            // The top-level tasks are returned: the two with long names and L1. The nine tasks
            // below L1 are not listed separately.
            ASSERT_EQ(wishes.size(), 3u);
            EXPECT_EQ(wishes[1]->GetName().to_utf8(), std::string(10000, 'y'));
        }
        const Wish deepest = document->FindWishByName("L10");
        // After "Stop" at the first long name the nested tasks were never read, so L10 must be
        // missing.
        EXPECT_EQ(static_cast<bool>(deepest), c.explanations.size() == 2);
        if (deepest) {
            EXPECT_EQ(deepest->GetLevel(), 8);
        }
    }
}

TEST_F(MerrowDocumentTest, UndoAndRedoFollowTheQueueAndASyncHoldRefusesThem) {
    DocumentPtr document = NewDocument();
    MenuRef menu = nullptr;
    ASSERT_EQ(CreateNewMenu(1, 0, &menu), noErr);
    AppendMenuItemTextWithCFString(menu, CFSTR("Undo"), 0, 'undo', nullptr);
    AppendMenuItemTextWithCFString(menu, CFSTR("Redo"), 0, 'redo', nullptr);
    // Has the document update the menu item and then reads the item itself, so the answer is what
    // a user would see: the text, with " (disabled)" added when it cannot be chosen.
    const auto status = [&](UInt32 command) {
        HICommand item{};
        item.commandID = command;
        item.menu.menuRef = menu;
        // Positions follow the order in which the items were appended above: Undo is 1, Redo is 2.
        item.menu.menuItemIndex = command == 'undo' ? 1 : 2;
        EXPECT_EQ(document->UpdateMenuCommandStatus(item), noErr);
        CFStringRef text = nullptr;
        CopyMenuItemTextAsCFString(menu, item.menu.menuItemIndex, &text);
        // A Copy function hands over a reference that the caller owns; AlreadyRetained takes it
        // without retaining the string again.
        return String::AlreadyRetained(text).to_utf8() +
               (IsMenuItemEnabled(menu, item.menu.menuItemIndex) ? "" : " (disabled)");
    };
    // Gives 0 for a command that went through and the thrown code for one that was refused. No
    // menu is filled in; the command is told by its ID.
    const auto run = [&](UInt32 command) {
        HICommand item{};
        item.commandID = command;
        return CodeOf([&] { document->ProcessCommand(item, 0); });
    };
    EXPECT_EQ(status('undo'), "Can't Undo (disabled)");
    document->Perform(String::UTF8("Rename"), std::make_unique<TestSupport::TestAction>([] {}));
    EXPECT_EQ(status('undo'), "Undo Rename");
    EXPECT_EQ(run('undo'), 0);
    EXPECT_EQ(status('undo'), "Can't Undo (disabled)");
    EXPECT_EQ(status('redo'), "Redo Rename");
    {
        // The hold lasts to the end of this block. The redo after the block shows that nothing of
        // the refusal remains.
        Vantrell::Merrow::MerrowDataDocument::SyncHold hold(*document);
        EXPECT_EQ(status('redo'), "Redo Rename (disabled)");
        EXPECT_EQ(run('redo'), paramErr);
        // Asked again after the refused command: Redo must still offer the same step, so the
        // refusal has not used it up.
        EXPECT_EQ(status('redo'), "Redo Rename (disabled)");
    }
    EXPECT_EQ(run('redo'), 0);
    EXPECT_EQ(status('undo'), "Undo Rename");
    ReleaseMenu(menu);
}

// ---- Scripting ----

// The application as scripts address it: its documents are the open ones.
// The window's own state inside the document: one slot, and whether it
// changed since the last save.
class WindowState : public StorableObject {
public:
    // Zero until a file provides a value, so a test can tell a state that was read from one that
    // was not.
    std::uint32_t mTab = 0;

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override {
        if (tag == 'Tabs') {
            stream >> mTab;
        } else {
            // Tags that this class does not know go to the base class, as they must in each class
            // that overrides ReadSlot.
            StorableObject::ReadSlot(stream, tag, length);
        }
    }
    void WriteSlots(DataOutputStream& stream) override {
        {
            // The inner block ends the writer, and with it this slot, before the base class writes
            // its own slots. Without the block they would be written while 'Tabs' is still open.
            const SlotWriter slot(stream, 'Tabs');
            stream << mTab;
        }
        StorableObject::WriteSlots(stream);
    }
};

// A task's name field: what is typed becomes the task's name when the
// field commits.
class NameField : public MacFramework::EditText {
public:
    // The field works on the document's own action queue, so typing steps and the renaming end up
    // in one undo history.
    NameField(MacFramework::Control& parent, MerrowDocument& document, Wish wish)
        : EditText(parent, document.GetActionQueue(),
                   MacFramework::TextFontStyle(kThemeApplicationFont, RGBColor{0, 0, 0}), 20)
        , mDocument(document)
        , mWish(std::move(wish)) {}

    void CommitFieldChanges(MacFramework::Control* field) override {
        // The call may concern another field. Text equal to the current name performs nothing, so
        // leaving an unchanged field adds no undo step and does not modify the document.
        if (field == this && !(GetText() == mWish->GetName())) {
            mDocument.Perform(std::make_unique<SetWishNameAction>(mWish, GetText()));
        }
        // Called in either case, since the base class has its own part in a commit whether or not
        // the name changed.
        EditText::CommitFieldChanges(field);
    }

private:
    // Held by reference, so the document must outlive the field. The field is a view of the
    // document's window and goes when that closes.
    MerrowDocument& mDocument;
    Wish mWish;
};

using TestSupport::TestMainWindow;

TEST_F(MerrowDocumentTest, TheMainWindowsStateIsReadSavedAndCounted) {
    const fs::path path = SavedDocument();
    // Not held by a DocumentPtr: closing the window takes the document along, and a second owner
    // would delete it again.
    MerrowDocument* document = new MerrowDocument(false);
    auto* window = new TestMainWindow(document);
    // Attached before Open, so that the state is there to receive its slot when the file is read.
    WindowState& state = window->UseUIState<WindowState>();
    document->Open(FileSpecification(path));
    // SavedDocument saves without a window, so the file has no window state and the default
    // remains.
    EXPECT_EQ(state.mTab, 0U);
    EXPECT_FALSE(document->IsModified());
    window->mUIStateModified = true;
    EXPECT_TRUE(document->IsModified()) << "the window's state changed";
    // The flag is cleared before the tab changes, so the save below has to write the state without
    // being told that it was modified.
    window->mUIStateModified = false;
    state.mTab = 3;
    document->Save();
    EXPECT_NE(Read(path).find("CXUI"), std::string::npos);
    document->SuspendAllTimers();
    document->ResumeAllTimers();
    // The document passes the suspending and resuming on to its window, once for each call.
    EXPECT_EQ(window->mSuspended, 1);
    EXPECT_EQ(window->mResumed, 1);
    // The window and its state are gone after this, so the reference to state must not be used
    // below.
    window->Close();

    MerrowDocument* reopened = new MerrowDocument(false);
    auto* second = new TestMainWindow(reopened);
    const WindowState& secondState = second->UseUIState<WindowState>();
    reopened->Open(FileSpecification(path));
    EXPECT_EQ(secondState.mTab, 3U);
    second->Close();
}

// A name typed into the focused field and not yet committed is committed
// before the document is written, whether it is saved and then closed or
// closed with saving; the close, with the field still focused, takes the
// window and the document with it.
TEST_F(MerrowDocumentTest, AHalfTypedNameIsSaved) {
    struct Row {
        const char* file;
        // A plain function pointer is enough, as the two lambdas below capture nothing.
        void (*saveAndClose)(MerrowDocument& document, TestMainWindow& window);
    };
    const Row rows[] = {
        {"Saved.mwd",
         [](MerrowDocument& document, TestMainWindow& window) {
             document.Save();
             window.Close();
         }},
        {"ClosedSaving.mwd",
         [](MerrowDocument&, TestMainWindow& window) {
             // The answer to the question about saving is passed in with the request, so no alert
             // has to be answered.
             window.HandleCloseRequest('yes ', nullptr);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const fs::path path = SavedDocument(row.file);
        MerrowDocument* document = new MerrowDocument(false);
        auto* window = new TestMainWindow(document);
        document->Open(FileSpecification(path));
        // Added after Open, because the task Work exists only once the file has been read.
        NameField& field = window->AddView<NameField>(*document, document->FindWishByName("Work"));
        // The focus is what makes the field's text pending. It is asserted, since without it the
        // test would not show that saving commits a focused field.
        ASSERT_EQ(
            SetKeyboardFocus(window->GetWindowRef(), field.GetControlRef(), kControlFocusNextPart),
            noErr);
        // What typing does: a typing step, then the field's new text.
        field.StartTyping();
        // Changes the field and not yet the task, which is called Work until the field commits.
        field.SetText(String::UTF8("Office work"));
        row.saveAndClose(*document, *window);
        // Both ways of closing have to destroy the document. SavedDocument's own document is
        // already gone, since its pointer ended with that function.
        EXPECT_TRUE(MerrowDocument::AllDocuments().empty());

        DocumentPtr reopened = NewDocument();
        reopened->Open(FileSpecification(path));
        EXPECT_TRUE(reopened->FindWishByName("Office work"));
        // The old name is gone as well: the task was renamed, not joined by a second one.
        EXPECT_FALSE(reopened->FindWishByName("Work"));
    }
}

TEST_F(MerrowDocumentTest, ASyncHoldSaysWhyInTheTitle) {
    MerrowDocument* document = new MerrowDocument(false);
    auto* window = new TestMainWindow(document);
    // Given a known title, to be able to check afterwards that the hold puts back exactly what was
    // there.
    SetWindowTitleWithCFString(window->GetWindowRef(), CFSTR("Plan"));
    {
        Vantrell::Merrow::MerrowDataDocument::SyncHold hold(*document);
        EXPECT_NE(window->GetTitle().to_utf8().find("Calendar"), std::string::npos);
        // The same hold that changes the title also refuses edits, so the title explains a refusal
        // the user can really meet.
        EXPECT_EQ(CodeOf([&] {
                      document->Perform(String::UTF8("edit"),
                                        std::make_unique<TestSupport::TestAction>([] {}));
                  }),
                  paramErr);
    }
    EXPECT_EQ(window->GetTitle().to_utf8(), "Plan");
    window->Close();
}

// The result of a get, as text: a name, "missing", or the error code.
std::string Get(const Desc& object) {
    AppleEvent event{typeNull, nullptr};
    AppleEvent reply{typeNull, nullptr};
    AECreateAppleEvent(kAECoreSuite, kAEGetData, nullptr, kAutoGenerateReturnID, kAnyTransactionID,
                       &event);
    // The dispatcher puts its result into a reply that the caller provides, so an empty answer
    // event is made along with the request.
    AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, kAutoGenerateReturnID,
                       kAnyTransactionID, &reply);
    AEPutParamDesc(&event, keyDirectObject, &object);
    const OSErr status = AEDispatchAppleEvent(&event, &reply);
    std::string text;
    if (status != noErr) {
        // Errors become text too, so one table of expected strings can hold names as well as
        // codes.
        text = "error " + std::to_string(status);
    } else {
        AEDesc result{typeNull, nullptr};
        // The wild card takes the result in its own type. Asking for text at once would hide
        // whether it was a type or an enumeration, the two kinds reported as "missing" below.
        AEGetParamDesc(&reply, keyDirectObject, typeWildCard, &result);
        if (result.descriptorType == typeType || result.descriptorType == typeEnumerated) {
            text = "missing";
        } else {
            AEDesc utf8{typeNull, nullptr};
            // A result that cannot be turned into text leaves the string empty, which differs from
            // both "missing" and an error.
            if (AECoerceDesc(&result, typeUTF8Text, &utf8) == noErr) {
                // The data has no terminating zero, so the string is given its size first and then
                // filled.
                text.resize(static_cast<std::size_t>(AEGetDescDataSize(&utf8)));
                AEGetDescData(&utf8, text.data(), static_cast<Size>(text.size()));
                AEDisposeDesc(&utf8);
            }
        }
        AEDisposeDesc(&result);
    }
    AEDisposeDesc(&event);
    AEDisposeDesc(&reply);
    return text;
}

// Sends an event of the core suite with the given parameters and returns the status of the
// dispatch. The contents of the reply are thrown away; use Get or Count where the answer itself
// matters.
OSErr Send(AEEventID eventID, const std::vector<std::pair<AEKeyword, Desc>>& parameters) {
    AppleEvent event{typeNull, nullptr};
    AppleEvent reply{typeNull, nullptr};
    AECreateAppleEvent(kAECoreSuite, eventID, nullptr, kAutoGenerateReturnID, kAnyTransactionID,
                       &event);
    AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, kAutoGenerateReturnID,
                       kAnyTransactionID, &reply);
    for (const auto& [keyword, value] : parameters) {
        AEPutParamDesc(&event, keyword, &value);
    }
    const OSErr status = AEDispatchAppleEvent(&event, &reply);
    AEDisposeDesc(&event);
    AEDisposeDesc(&reply);
    return status;
}

class MerrowDocumentScriptingTest : public testing::Test {
protected:
    // Leaves five existing tasks, A, Asub, B, Bone and Btwo, of which A and B are top-level. Gone
    // takes its subtask along when deleted, and Old is archived. The places are made in an order
    // other than that of their names, so that sorting shows.
    MerrowDocumentScriptingTest()
        : mDocument(NewDocument())
        , mOutline(*mDocument, "A1 Asub2 Gone1 Gonesub2 Old1 B1 Bone2 Btwo3") {
        mOutline["Gone"]->DeleteSection(false);
        mOutline["Old"]->ArchiveSection(false);
        mDocument->CreatePlace(String::UTF8("Office"), 0);
        mDocument->CreatePlace(String::UTF8("Garden"), 0);
    }

    Desc DocumentSpecifier() const {
        AEDesc specifier{typeNull, nullptr};
        mDocument->CreateObjectSpecifier(&specifier);
        // The Desc keeps a copy of its own, which is why the original can be disposed of before
        // returning.
        Desc owned(&specifier);
        AEDisposeDesc(&specifier);
        return owned;
    }
    // The common form of the specifiers below: a class, the document as container, the form of the
    // key and the key. Index, ByName and ByID differ just in the last two.
    Desc Element(DescType elementClass, DescType form, Desc key) const {
        Desc container = DocumentSpecifier();
        return Desc(elementClass, &container, form, &key);
    }
    // Wraps any object, not just the document, so properties can be chained:
    // NameOf(Property('SelT', ...)) asks for the name of the selected task.
    Desc Property(DescType code, Desc of) const {
        Desc key(typeType, &code, sizeof code);
        return Desc(cProperty, &of, formPropertyID, &key);
    }
    Desc NameOf(Desc object) const { return Property('pnam', std::move(object)); }
    Desc Index(DescType elementClass, std::int32_t index) const {
        return Element(elementClass, formAbsolutePosition, Desc(index));
    }
    Desc ByName(DescType elementClass, const std::string& name) const {
        return Element(elementClass, formName, Desc(name));
    }
    Desc ByID(DescType elementClass, const std::string& id) const {
        return Element(elementClass, formUniqueID, Desc(id));
    }
    std::int32_t Count(DescType elementClass) const {
        AppleEvent event{typeNull, nullptr};
        AppleEvent reply{typeNull, nullptr};
        AECreateAppleEvent(kAECoreSuite, kAECountElements, nullptr, kAutoGenerateReturnID,
                           kAnyTransactionID, &event);
        AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, kAutoGenerateReturnID,
                           kAnyTransactionID, &reply);
        const Desc container = DocumentSpecifier();
        AEPutParamDesc(&event, keyDirectObject, &container);
        const Desc kind(typeType, &elementClass, sizeof elementClass);
        AEPutParamDesc(&event, keyAEObjectClass, &kind);
        // Stays -1 when the event fails, so that an error cannot pass for a count of zero.
        std::int32_t count = -1;
        if (AEDispatchAppleEvent(&event, &reply) == noErr) {
            AEDesc result{typeNull, nullptr};
            // Asks for a 32-bit integer, whatever form the handler used, so that the data fits
            // count exactly.
            AEGetParamDesc(&reply, keyDirectObject, typeSInt32, &result);
            AEGetDescData(&result, &count, sizeof count);
            AEDisposeDesc(&result);
        }
        AEDisposeDesc(&event);
        AEDisposeDesc(&reply);
        return count;
    }

    DebuggingHooks::InterfaceHooks mHooks;
    TestApplication mApplication;
    // Members are built in the order of their declaration and destroyed in reverse. The outline is
    // made on *mDocument, so the document must stand before it.
    DocumentPtr mDocument;
    TestSupport::OutlineFixture mOutline;
};

TEST_F(MerrowDocumentScriptingTest, ElementsAreTheExistingRecords) {
    EXPECT_EQ(Count('Task'), 5);
    EXPECT_EQ(Count('SubT'), 2);
    EXPECT_EQ(Count('Plac'), 2) << "the pseudo-places are not counted";
    EXPECT_EQ(Count('Appt'), 0);

    const std::string anywhere = String::Localized("Anywhere", "").to_utf8();
    const std::string allPlaces = String::Localized("All places", "").to_utf8();
    // IDs are given out at run time, so the text is made from the task and not written into the
    // table.
    const std::string bone = std::to_string(mOutline["Bone"]->GetWishID());
    struct Case {
        const char* name;
        Desc object;
        std::string expected;
    };
    // Deleted and archived tasks cannot be reached by index or name: the existing ones are A,
    // Asub, B, Bone, Btwo, so index 3 is B and index 6 is past the end. The pseudo-places answer
    // to name and ID although they are neither counted nor listed by index. An object that is not
    // found gives error -1728 whatever the form of its key.
    const Case cases[] = {
        {"first task", NameOf(Index('Task', 1)), "A"},
        {"third task skips the deleted and archived", NameOf(Index('Task', 3)), "B"},
        {"task past the end", NameOf(Index('Task', 6)), "error -1728"},
        {"second top-level task", NameOf(Index('SubT', 2)), "B"},
        {"top-level task by name", NameOf(ByName('SubT', "B")), "B"},
        {"a subtask is no top-level task", NameOf(ByName('SubT', "Bone")), "error -1728"},
        {"task by name", NameOf(ByName('Task', "Btwo")), "Btwo"},
        {"deleted task by name", NameOf(ByName('Task', "Gonesub")), "error -1728"},
        {"archived task by name", NameOf(ByName('Task', "Old")), "error -1728"},
        {"task by ID", NameOf(ByID('Task', bone)), "Bone"},
        {"task by an unknown ID", NameOf(ByID('Task', "999999")), "error -1728"},
        {"places in name order", NameOf(Index('Plac', 1)), "Garden"},
        {"place by name", NameOf(ByName('Plac', "Office")), "Office"},
        {"anywhere by name", NameOf(ByName('Plac', anywhere)), anywhere},
        {"all places by name", NameOf(ByName('Plac', allPlaces)), allPlaces},
        {"anywhere by ID", NameOf(ByID('Plac', "0")), anywhere},
        {"all places by ID", NameOf(ByID('Plac', "1")), allPlaces},
        {"place by an unknown name", NameOf(ByName('Plac', "Moon")), "error -1728"},
        {"event by an unknown ID", ByID('Appt', "12345"), "error -1728"},
        {"event past the end", Index('Appt', 1), "error -1728"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Get(c.object), c.expected) << c.name;
    }

    // An event by its ID and by index.
    const auto event =
        mDocument->CreateAppointment(mOutline["B"]->GetWishID(), Time::Now(), true, 0);
    const std::string eventID = std::to_string(event->GetAppointmentID());
    EXPECT_EQ(Count('Appt'), 1);
    // rfind with position 0 can match at the very start only, so this asks whether the text begins
    // with "error".
    EXPECT_EQ(Get(ByID('Appt', eventID)).rfind("error", 0), std::string::npos);
    EXPECT_EQ(Get(Index('Appt', 1)).rfind("error", 0), std::string::npos);
}

TEST_F(MerrowDocumentScriptingTest, MakingATaskIsTwoUndoStepsAndMakingAPlaceOne) {
    ActionQueue& queue = mDocument->GetActionQueue();
    const DescType task = 'Task';
    const Desc kind(typeType, &task, sizeof task);
    // Makes an insertion location: a record of the container and a position in it. It is filled as
    // a record and given its special type last.
    const auto at = [&](DescType position) {
        AEDesc location{typeNull, nullptr};
        AECreateList(nullptr, 0, true, &location);
        const Desc container = DocumentSpecifier();
        AEPutKeyDesc(&location, keyAEObject, &container);
        AEPutKeyPtr(&location, keyAEPosition, typeEnumerated, &position, sizeof position);
        location.descriptorType = typeInsertionLoc;
        const Desc where(&location);
        AEDisposeDesc(&location);
        return where;
    };
    // The new task is made after the selected one, then moved to the end.
    mDocument->Select(mOutline["A"]);
    EXPECT_EQ(Send(kAECreateElement, {{keyAEObjectClass, kind}, {keyAEInsertHere, at(kAEEnd)}}),
              noErr);
    // A newly made task becomes the selected one, which is how the test gets hold of it.
    const Wish made = mDocument->GetSelectedWish();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetName().to_utf8(), String::Localized("New Task", "").to_utf8());
    EXPECT_EQ(mDocument->FindLastExistingWish(), made) << "at the end of the outline";
    EXPECT_EQ(made->GetLevel(), 1);
    queue.Undo();
    // Between the two undos the task still exists, but no longer at the end, so making and moving
    // really are separate steps.
    EXPECT_NE(mDocument->FindLastExistingWish(), made) << "the first undo removes the move";
    EXPECT_TRUE(made->GetGoverningExistence() == kRecordExists);
    queue.Undo();
    EXPECT_FALSE(made->GetGoverningExistence() == kRecordExists) << "the second the task";

    // Named by the properties, at the beginning; the name is set once.
    AEDesc properties{typeNull, nullptr};
    AECreateList(nullptr, 0, true, &properties);
    const std::string name = "Scripted";
    AEPutKeyPtr(&properties, 'pnam', typeUTF8Text, name.data(), static_cast<Size>(name.size()));
    const Desc record(&properties);
    AEDisposeDesc(&properties);
    // A named action placed under the steps to come. Whatever the script adds to the queue lies
    // above it.
    mDocument->Perform(String::UTF8("mark"), std::make_unique<TestSupport::TestAction>([] {}));
    EXPECT_EQ(Send(kAECreateElement, {{keyAEObjectClass, kind},
                                      {keyAEPropData, record},
                                      {keyAEInsertHere, at(kAEBeginning)}}),
              noErr);
    EXPECT_EQ(mDocument->FindFirstExistingWish()->GetName().to_utf8(), "Scripted");
    String undoName;
    // Two undos must uncover "mark" exactly. Had the name been set by an action of its own, the
    // creation of the task would still be on top.
    for (int step = 0; step < 2; ++step) {
        queue.Undo();
    }
    ASSERT_TRUE(queue.CurrentUndoActionName(undoName));
    EXPECT_EQ(undoName.to_utf8(), "mark") << "two steps, the name set by neither";

    const DescType place = 'Plac';
    const Desc placeKind(typeType, &place, sizeof place);
    EXPECT_EQ(
        Send(kAECreateElement, {{keyAEObjectClass, placeKind}, {keyAEInsertHere, at(kAEEnd)}}),
        noErr);
    EXPECT_EQ(Count('Plac'), 3);
    // A place has no position to be moved to, so a single undo brings the count from 3 back to 2.
    queue.Undo();
    EXPECT_EQ(Count('Plac'), 2);
}

TEST_F(MerrowDocumentScriptingTest, SelectedTaskTakesOnlyATaskOfThisDocument) {
    DocumentPtr other = NewDocument();
    TestSupport::OutlineFixture otherOutline(*other, "X1");
    // Sets the document's selected task to the given value and returns the status, so each refusal
    // below can be compared by its code.
    const auto set = [&](Desc value) {
        return Send(kAESetData, {{keyDirectObject, Property('SelT', DocumentSpecifier())},
                                 {keyAEData, std::move(value)}});
    };
    // Nothing is selected yet, so the property leads to no object that could have a name.
    EXPECT_EQ(Get(NameOf(Property('SelT', DocumentSpecifier()))), "error -1728");
    EXPECT_EQ(set(ByName('Task', "Bone")), noErr);
    EXPECT_EQ(mDocument->GetSelectedWish(), mOutline["Bone"]);
    EXPECT_EQ(Get(NameOf(Property('SelT', DocumentSpecifier()))), "Bone");

    AEDesc otherSpecifier{typeNull, nullptr};
    other->CreateObjectSpecifier(&otherSpecifier);
    Desc otherKey(std::string("X"));
    const Desc otherTask('Task', &otherSpecifier, formName, &otherKey);
    AEDisposeDesc(&otherSpecifier);
    // A real task, but of another document: it is refused with a different code than a value that
    // is no task at all, such as the place and the plain text below.
    EXPECT_EQ(set(otherTask), paramErr);
    EXPECT_EQ(set(ByName('Plac', "Office")), errAECoercionFail);
    EXPECT_EQ(set(Desc(std::string("Bone"))), errAECoercionFail);
    // The three refusals must have left the earlier selection in place.
    EXPECT_EQ(mDocument->GetSelectedWish(), mOutline["Bone"]);

    // Without a main window there is no To Do list.
    EXPECT_EQ(Get(Property('ToDo', DocumentSpecifier())), "missing");
}

} // namespace
