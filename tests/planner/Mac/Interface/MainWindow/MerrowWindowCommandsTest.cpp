// The main window's commands: their menu states, the sheets they open, the
// OK action of its alerts, and the exports and sync that write files.
#include "Mac/Interface/MainWindow/MerrowWindow.h"

#include "Conduit/Common/MWHotSyncSettings.h"
#include "Conduit/Settings/HotSyncSettingsSheet.h"
#include "Engine/AppointmentEnumerator.h"
#include "Engine/PostponeAction.h"
#include "Engine/WishRecord.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/HotSync/SyncStatusSheet.h"
#include "Mac/Interface/Sheets/AlarmSettingsSheet.h"
#include "Mac/Interface/Sheets/AppointmentModSheet.h"
#include "Mac/Interface/Sheets/FindSheet.h"
#include "Mac/Interface/Sheets/FindString.h"
#include "Mac/Interface/Sheets/FontDialog.h"
#include "Mac/Interface/Sheets/PostponeSheet.h"
#include "Mac/Interface/Sheets/PreferencesSheet.h"
#include "Mac/Interface/Sheets/PurgeSheet.h"
#include "Mac/Interface/Sync/ICalSyncSettingsSheet.h"
#include "Mac/Sources/MWFavoriteDocumentsList.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileSystemAlias.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "Support/ScratchFolder.h"
#include "Vantrell/SyncServices/SyncClient.h"
#include "planner/Mac/Interface/MainWindow/MerrowWindowFixture.h"

#include <Carbon/Menus.h>
#include <Carbon/Navigation.h>
#include <Carbon/Printing.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using Vantrell::Merrow::Interface::AlarmSettingsSheet;
using Vantrell::Merrow::Interface::AppointmentModSheet;
using Vantrell::Merrow::Interface::FindSheet;
using Vantrell::Merrow::Interface::FindString;
using Vantrell::Merrow::Interface::FontDialog;
using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::MerrowWindow;
using Vantrell::Merrow::Interface::PostponeSheet;
using Vantrell::Merrow::Interface::PreferencesSheet;
using Vantrell::Merrow::Interface::PurgeSheet;
using Vantrell::Merrow::Interface::SyncStatusSheet;

using MacFramework::String;

namespace {

// What a menu item looks like once the window has updated it. The text stays empty where a test
// reads the enabled flag and the mark alone.
struct MenuState {
    bool enabled;
    std::string text;
    CharParameter mark;
};

// Runs a command of the shell and gives what it printed, trimmed.
std::string Shell(const std::string& command) {
    std::string output;
    // If the pipe cannot be opened the result is an empty string, so the caller's comparison fails
    // instead of the test crashing.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 256> buffer{};
        // A read takes at most 255 characters, so a longer line arrives in pieces that are joined
        // here.
        while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
            output += buffer.data();
        }
        // The exit status is dropped. A caller that cares about success appends "&& echo made" or
        // the like to its command and compares the text.
        pclose(pipe);
    }
    // The tools end their answer with a newline: "3\n" becomes "3" and can be compared with
    // std::to_string.
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) {
        output.pop_back();
    }
    return output;
}

// Walks the document's tasks from the first until the iterator turns false, giving 0 for an empty
// document. The export tests compare this with the rows or elements they find in the written file.
int CountTasks(Context& context) {
    int count = 0;
    for (Wish wish = context.FindFirstWish(); wish; ++wish) {
        ++count;
    }
    return count;
}

} // namespace

// Adds a scratch folder to the fixture, along with helpers that put commands to the window
// directly, without a user at the menu bar. A test normally calls Open, then Show if sheets or
// dialogs are involved, then StateOf or Run.
class MerrowWindowCommandsTest : public MerrowWindowFixture {
protected:
    MerrowWindowCommandsTest() {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/merrow-window-XXXXXX";
        mFolder = mkdtemp(pattern);
    }
    ~MerrowWindowCommandsTest() override {
        // The base destructor also closes the window, but it runs after this one, when the folder
        // would already be gone. Closing here comes first, and the second call finds a null window
        // and does nothing.
        CloseWindow();
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the whole test run.
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    // Puts the command on a throwaway menu of one enabled, unmarked item, has the window update
    // it, and reads the item back. A text that is still "Item" therefore means the window left the
    // title alone, and a mark can only come from this one update.
    MenuState StateOf(UInt32 command) {
        MenuRef menu = nullptr;
        CreateNewMenu(1, 0, &menu);
        AppendMenuItemTextWithCFString(menu, String::UTF8("Item").Get(), 0, command, nullptr);
        HICommand hi{};
        hi.commandID = command;
        // This attribute tells the receiver that the menu fields below are filled in.
        hi.attributes = kHICommandFromMenu;
        hi.menu.menuRef = menu;
        // Menu items are numbered from 1, so this is the single item.
        hi.menu.menuItemIndex = 1;
        EXPECT_EQ(mWindow->UpdateMenuCommandStatus(hi), noErr);
        MenuState state{IsMenuItemEnabled(menu, 1) != 0, "", 0};
        CFStringRef text = nullptr;
        CopyMenuItemTextAsCFString(menu, 1, &text);
        // A Copy function of Core Foundation hands its caller a reference to release, and the
        // wrapper takes over that reference.
        state.text = String::AlreadyRetained(text).to_utf8();
        GetItemMark(menu, 1, &state.mark);
        ReleaseMenu(menu);
        return state;
    }

    // Sends the command without a menu, so whatever the item's state would be, the command itself
    // has to cope. The pump lets events that the command set off be handled before the caller
    // looks for a sheet or answers a dialog.
    OSStatus Run(UInt32 command) {
        HICommand hi{};
        hi.commandID = command;
        const OSStatus status = mWindow->ProcessCommand(hi, 0);
        mDriver.Pump();
        return status;
    }

    // The sheet shown over the window, or null.
    MacFramework::Window* Sheet() {
        // Goes through the visible sheets from front to back and skips those that belong to
        // another window.
        for (WindowRef sheet = GetFrontWindowOfClass(kSheetWindowClass, true); sheet != nullptr;
             sheet = GetNextWindowOfClass(sheet, kSheetWindowClass, true)) {
            WindowRef parent = nullptr;
            if (GetSheetWindowParent(sheet, &parent) == noErr &&
                parent == mWindow->GetWindowRef()) {
                // A null result needs no special care in the tests: dynamic_cast of a null pointer
                // is null too, so a missing sheet fails the check.
                return MacFramework::Window::GetWindowObject(sheet);
            }
        }
        return nullptr;
    }

    // The document saved under the name in the test's folder.
    std::filesystem::path SaveAs(const std::string& name) {
        const std::filesystem::path path = mFolder / name;
        // An FSRef can only refer to a file that exists, so an empty one is made before the
        // document is saved over it.
        std::ofstream(path).close();
        mDocument->SaveAs(VantPlatform::FileSpecification(path).GetFSRef(), false);
        return path;
    }

    std::filesystem::path mFolder;
};

TEST_F(MerrowWindowCommandsTest, MarkAsDoneFollowsTheSelectedTask) {
    Open();
    // Nothing has been selected yet.
    EXPECT_FALSE(StateOf(MerrowWindow::kCompleteCommand).enabled);

    const Wish task = mDocument->FindWishByName("Install Merrow");
    ASSERT_TRUE(task);
    mDocument->Select(task);
    // The expected titles are derived from the task's state in the sample, so the test holds
    // whichever way it starts. A task that is not done reads "Mark as Done" first and "Mark as Not
    // Done" after the command.
    const bool wasDone = task->IsDone();
    EXPECT_EQ(StateOf(MerrowWindow::kCompleteCommand).text,
              wasDone ? "Mark as Not Done" : "Mark as Done");
    Run(MerrowWindow::kCompleteCommand);
    EXPECT_NE(task->IsDone(), wasDone);
    const MenuState after = StateOf(MerrowWindow::kCompleteCommand);
    EXPECT_TRUE(after.enabled);
    EXPECT_EQ(after.text, wasDone ? "Mark as Done" : "Mark as Not Done");
}

TEST_F(MerrowWindowCommandsTest, StatesOfTheFixedItems) {
    Open();
    // "Item" as the expected text says that the window keeps the title it was given; the first two
    // rows expect it to set one, even with the item off.
    const struct {
        UInt32 command;
        bool enabled;
        const char* text;
    } rows[] = {
        {MerrowWindow::kDeleteCommand, false, "Delete"},
        {MerrowWindow::kDuplicateCommand, false, "Duplicate"},
        {MerrowWindow::kSyncLaunchBarCommand, true, "Item"},
        {MerrowWindow::kExportSQLiteCommand, true, "Item"},
        // Untitled: not a favourite, and cannot become one.
        {MerrowWindow::kOpenAutomaticallyCommand, false, "Item"},
    };
    for (const auto& row : rows) {
        const MenuState state = StateOf(row.command);
        EXPECT_EQ(state.enabled, row.enabled) << row.text;
        EXPECT_EQ(state.text, row.text);
    }
    // For this command the returned status is all that is checked.
    EXPECT_EQ(Run(MerrowWindow::kSyncLaunchBarCommand), noErr);
}

TEST_F(MerrowWindowCommandsTest, OpenAutomaticallyMarksAFavorite) {
    Open();
    // The item is off for an untitled document, so the document gets a file first.
    SaveAs("Plans.mwd");
    EXPECT_TRUE(StateOf(MerrowWindow::kOpenAutomaticallyCommand).enabled);
    EXPECT_EQ(StateOf(MerrowWindow::kOpenAutomaticallyCommand).mark, 0);
    Run(MerrowWindow::kOpenAutomaticallyCommand);
    EXPECT_NE(StateOf(MerrowWindow::kOpenAutomaticallyCommand).mark, 0);
    // The command is a toggle: running it again takes the mark away.
    Run(MerrowWindow::kOpenAutomaticallyCommand);
    EXPECT_EQ(StateOf(MerrowWindow::kOpenAutomaticallyCommand).mark, 0);
}

TEST_F(MerrowWindowCommandsTest, SheetCommandsOpenTheirSheets) {
    // The check goes by the sheet's class. Preferences and balance settings share one class, so
    // their rows do not tell which part of the sheet is in view.
    const struct {
        UInt32 command;
        const char* name;
        std::function<bool(MacFramework::Window*)> is;
    } rows[] = {
        {'pref', "preferences",
         [](MacFramework::Window* w) { return dynamic_cast<PreferencesSheet*>(w) != nullptr; }},
        {'BSet', "balance settings",
         [](MacFramework::Window* w) { return dynamic_cast<PreferencesSheet*>(w) != nullptr; }},
        {'ASet', "reminder settings",
         [](MacFramework::Window* w) { return dynamic_cast<AlarmSettingsSheet*>(w) != nullptr; }},
        {'Purg', "purge",
         [](MacFramework::Window* w) { return dynamic_cast<PurgeSheet*>(w) != nullptr; }},
        {'FntD', "font",
         [](MacFramework::Window* w) { return dynamic_cast<FontDialog*>(w) != nullptr; }},
        {'Find', "find",
         [](MacFramework::Window* w) { return dynamic_cast<FindSheet*>(w) != nullptr; }},
        {'HSed', "HotSync history",
         [](MacFramework::Window* w) { return dynamic_cast<SyncStatusSheet*>(w) != nullptr; }},
        {'Post', "postpone",
         [](MacFramework::Window* w) { return dynamic_cast<PostponeSheet*>(w) != nullptr; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Opening closes the window of the row before, so no selection or sheet carries over.
        Open();
        Show();
        // Postpone is the one row whose command needs a selected task.
        if (row.command == 'Post') {
            Wish task;
            // The loop ends at the first match, because its condition also asks that no task has
            // been found.
            for (Wish wish = mDocument->FindFirstWish(); wish && !task; ++wish) {
                if (PostponeAction::CanPostpone(wish)) {
                    task = wish;
                }
            }
            ASSERT_TRUE(task) << "the sample has a task to postpone";
            mDocument->Select(task);
        }
        EXPECT_TRUE(StateOf(row.command).enabled);
        Run(row.command);
        EXPECT_TRUE(row.is(Sheet()));
        CloseWindow();
    }
}

// Postpone needs a selected task that can still be postponed, and Find
// Next a find string; without them the items are off and the commands do
// nothing.
TEST_F(MerrowWindowCommandsTest, PostponeAndFindNextNeedWhatTheyWorkOn) {
    Open();
    Show();
    // First case: nothing is selected.
    EXPECT_FALSE(StateOf(MerrowWindow::kPostponeCommand).enabled);
    Wish done;
    // Second case: a selected task that is done and can no longer be postponed. Both are asked
    // for, so the refusal below is not owed to a task that still qualifies.
    for (Wish wish = mDocument->FindFirstWish(); wish && !done; ++wish) {
        if (wish->IsDone() && !PostponeAction::CanPostpone(wish)) {
            done = wish;
        }
    }
    ASSERT_TRUE(done) << "the sample has a done task";
    mDocument->Select(done);
    EXPECT_FALSE(StateOf(MerrowWindow::kPostponeCommand).enabled);
    // Run goes past the menu state, so this checks that the command refuses by itself as well.
    Run(MerrowWindow::kPostponeCommand);
    EXPECT_EQ(Sheet(), nullptr);

    FindString& findString = MerrowWindow::GetFindString();
    // The find string is reached through the class and not through this window, so it outlives the
    // window. It is saved here and put back at the end to keep it from reaching other tests.
    const String saved = findString.Get();
    findString.Set(String());
    EXPECT_FALSE(StateOf(MerrowWindow::kFindNextCommand).enabled);
    findString.Set(String::Constant("laundry"));
    EXPECT_TRUE(StateOf(MerrowWindow::kFindNextCommand).enabled);
    findString.Set(saved);
}

// The calendar pages print and set up their pages from the window's
// commands; the week prints on one page of a PDF.
TEST_F(MerrowWindowCommandsTest, CalendarPagesPrintFromTheWindow) {
    Open();
    Show();
    // Printing and page setup depend on no selection, so all six items are on right after opening.
    for (UInt32 command : {MerrowWindow::kPrintMonthCommand, MerrowWindow::kPrintWeekCommand,
                           MerrowWindow::kPrintDayCommand, MerrowWindow::kSetupMonthCommand,
                           MerrowWindow::kSetupWeekCommand, MerrowWindow::kSetupDayCommand}) {
        EXPECT_TRUE(StateOf(command).enabled) << command;
    }
    const std::filesystem::path pdf = mFolder / "week.pdf";
    // This brings up the print dialog over the window; the answer below gives it a path, so the
    // page goes to a file.
    Run(MerrowWindow::kPrintWeekCommand);
    Carbon::PrintDialogAnswer answer;
    answer.path = pdf.string();
    ASSERT_TRUE(mDriver.AnswerPrintDialog(mWindow->GetWindowRef(), answer));
    mDriver.Pump();
    std::string info;
    // Errors are sent into the same text, so if there is no PDF to read, the failure message shows
    // what pdfinfo said.
    if (FILE* pipe = popen(("pdfinfo '" + pdf.string() + "' 2>&1").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
            info += buffer;
        }
        pclose(pipe);
    }
    const std::size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    // "Pages:" has six characters, so the number starts after them, and stoi skips the blanks in
    // between: "Pages:   1" gives 1.
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 1) << info;
}

// The calendar sync settings open over the window when the system's sync
// service is there; without it the command stays off.
TEST_F(MerrowWindowCommandsTest, ICalSettingsFollowTheSyncService) {
    Open();
    Show();
    // The test adapts to the machine it runs on. Without the service it checks just that the item
    // is off.
    const bool service = Vantrell::SyncServices::SyncClient::IsEnabled();
    EXPECT_EQ(StateOf(MerrowWindow::kICalSettingsCommand).enabled, service);
    if (service) {
        Run(MerrowWindow::kICalSettingsCommand);
        EXPECT_NE(dynamic_cast<Vantrell::Merrow::Interface::ICalSyncSettingsSheet*>(Sheet()),
                  nullptr);
    }
}

// An OK action belongs to the alert that set it: Cancel drops it, and OK
// runs it once.
// Each HotSync user's item says whether the user syncs with this document,
// and its command opens the user's settings, warning first when the user
// syncs with another document.
TEST_F(MerrowWindowCommandsTest, HotSyncUserItemsFollowTheUsersSettings) {
    const std::filesystem::path root = mFolder / "hotsync";
    // These are the folders named in the third column of the Users file written below.
    for (const char* folder : {"ann", "bob", "cy", "dee"}) {
        std::filesystem::create_directories(root / folder);
    }
    std::ofstream(root / "Users") << "1\tAnn\tann\n2\tBob\tbob\n3\tCy\tcy\n4\tDee\tdee\n";
    ::setenv("MERROW_HOTSYNC_LIBRARY", MERROW_TEST_HOTSYNC_LIBRARY, 1);
    // Set before the application exists and its menu is filled, so that both find the test's
    // users.
    const ScopedEnvironment hotsync("MERROW_HOTSYNC_ROOT", root.c_str());
    // A local of the test body, so it is destroyed before the fixture's destructor could close the
    // window. That is why the test has to close the window itself at the end.
    MerrowApplication application;
    MenuRef menu = application.GetHotSyncMenu().GetMenuRef();
    // Fills the menu as pulling it down would.
    Carbon::PopulateMenu(menu, kMenuContextMenuBar | kMenuContextPullDown);
    // The four users are the last items, so the first of them is three before the end: in a menu
    // of 7 items Ann is 4, Bob 5, Cy 6 and Dee 7.
    const MenuItemIndex first = CountMenuItems(menu) - 3; // Ann's item
    // Does the work of StateOf on the application's own menu, since here the item's position says
    // which user is meant.
    auto state = [&](MenuItemIndex item) {
        HICommand hi{};
        hi.commandID = MerrowWindow::kHotSyncUserCommand;
        hi.attributes = kHICommandFromMenu;
        hi.menu.menuRef = menu;
        hi.menu.menuItemIndex = item;
        // A mark is planted first, so that reading 0 afterwards proves the window cleared it and
        // did not merely leave the item untouched.
        SetItemMark(menu, item, 'x');
        EXPECT_EQ(mWindow->UpdateMenuCommandStatus(hi), noErr);
        MenuState result{IsMenuItemEnabled(menu, item) != 0, "", 0};
        GetItemMark(menu, item, &result.mark);
        return result;
    };
    // Run would not do here, as it passes no menu and no item.
    auto choose = [&](MenuItemIndex item) {
        HICommand hi{};
        hi.commandID = MerrowWindow::kHotSyncUserCommand;
        hi.attributes = kHICommandFromMenu;
        hi.menu.menuRef = menu;
        hi.menu.menuItemIndex = item;
        mWindow->ProcessCommand(hi, 0);
        mDriver.Pump();
    };

    Open();
    Show();
    EXPECT_FALSE(state(first).enabled) << "untitled: nothing to pair with";
    EXPECT_EQ(state(first).mark, 0);

    const std::filesystem::path own = SaveAs("Plans.mwd");
    const std::filesystem::path other = mFolder / "Other.mwd";
    // The file must exist before an FSRef and an alias can be made for it.
    std::ofstream(other).close();
    // Stores settings for the user at the item. They have to be saved, because the window is
    // handed a menu item and not this object.
    auto pair = [&](MenuItemIndex item, const std::filesystem::path& file, std::uint16_t action) {
        MWHotSyncSettings settings(application.GetPalmUserFromHotSyncMenu(item));
        settings.mDesktopFile =
            VantPlatform::FileSystemAlias(VantPlatform::FileSpecification(file).GetFSRef());
        settings.mCurrentAction = action;
        settings.Save();
    };
    // Ann, Bob and Cy get settings in turn; Dee is left without.
    pair(first, own, MWHotSyncSettings::kSynchronize);
    pair(first + 1, own, MWHotSyncSettings::kDoNothing);
    pair(first + 2, other, MWHotSyncSettings::kSynchronize);
    const struct {
        const char* user;
        CharParameter mark;
    } rows[] = {
        {"Ann: syncs with this document", checkMark},
        {"Bob: this document, but does nothing next time", '-'},
        {"Cy: another document", 0},
        {"Dee: no settings", 0},
    };
    // The rows are in menu order, so row 2, Cy, is item first + 2.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const MenuState item = state(static_cast<MenuItemIndex>(first + i));
        EXPECT_TRUE(item.enabled) << rows[i].user;
        EXPECT_EQ(item.mark, rows[i].mark) << rows[i].user;
    }

    // No pairing yet: the settings open at once.
    choose(first + 3);
    auto* settings = dynamic_cast<HotSyncSettingsSheet*>(Sheet());
    ASSERT_NE(settings, nullptr);
    // No OK action means that no warning was put in front of the settings.
    EXPECT_FALSE(mWindow->HasOKAction());
    // The sheet is cancelled and gone before the next choice, or Sheet() could find this one
    // again.
    settings->ProcessCommand(HICommand{0, kHICommandCancel, {}}, 0);
    mDriver.Pump();
    ASSERT_EQ(Sheet(), nullptr);

    // Paired with another document: a warning, whose Cancel opens nothing
    // and whose OK opens the settings.
    choose(first + 2);
    EXPECT_TRUE(mWindow->HasOKAction());
    ASSERT_TRUE(mDriver.AnswerSheet(mWindow->GetWindowRef(), kAlertStdAlertCancelButton));
    mDriver.Pump();
    EXPECT_EQ(Sheet(), nullptr);
    // The cancelled warning changed nothing, so the same choice warns again.
    choose(first + 2);
    ASSERT_TRUE(mDriver.AnswerSheet(mWindow->GetWindowRef(), kAlertStdAlertOKButton));
    mDriver.Pump();
    settings = dynamic_cast<HotSyncSettingsSheet*>(Sheet());
    ASSERT_NE(settings, nullptr);
    settings->ProcessCommand(HICommand{0, kHICommandCancel, {}}, 0);
    mDriver.Pump();
    CloseWindow(); // before the application goes
}

TEST_F(MerrowWindowCommandsTest, ACancelledAlertLeavesNoOKAction) {
    Open();
    Show();
    mWindow->DisplayICalSyncResetAlert();
    EXPECT_TRUE(mWindow->HasOKAction());
    ASSERT_TRUE(mDriver.AnswerSheet(mWindow->GetWindowRef(), kAlertStdAlertCancelButton));
    mDriver.Pump();
    EXPECT_FALSE(mWindow->HasOKAction());

    // The second round ends with OK, after which the action must be gone just as it is after
    // Cancel.
    mWindow->DisplayICalSyncResetAlert();
    ASSERT_TRUE(mDriver.AnswerSheet(mWindow->GetWindowRef(), kAlertStdAlertOKButton));
    mDriver.Pump();
    EXPECT_FALSE(mWindow->HasOKAction());
}

// Exports write a new file and replace the target only when complete; the
// document and its file stay as they were.
TEST_F(MerrowWindowCommandsTest, SQLiteExportReplacesTheTargetWhole) {
    Open();
    Show();
    const std::filesystem::path own = SaveAs("Plans.mwd");
    // Taken after the save, so a later write to the document's own file would show as a changed
    // time.
    const auto ownTime = std::filesystem::last_write_time(own);
    const std::filesystem::path target = mFolder / "merrow.mwsql";
    // The target starts as a real database with three rows and a table of its own. An export that
    // wrote into it, instead of replacing it, would leave the stale table behind.
    ASSERT_EQ(Shell("sqlite3 '" + target.string() +
                    "' 'CREATE TABLE wishes (old); INSERT INTO wishes VALUES (1),(2),(3);"
                    " CREATE TABLE stale (x);' && echo made"),
              "made");

    Run(MerrowWindow::kExportSQLiteCommand);
    // Queued before the dialog is answered, because choosing the name of an existing file is what
    // raises the question.
    mDriver.AnswerNextAlert(kAlertStdAlertOKButton); // Replace
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveAs, target.string()));
    mDriver.Pump();

    // The SQL needs single quotes around the name, so the shell argument is in double quotes here.
    EXPECT_EQ(Shell("sqlite3 '" + target.string() +
                    "' \"SELECT count(*) FROM sqlite_master WHERE name='stale'\""),
              "0");
    EXPECT_EQ(Shell("sqlite3 '" + target.string() + "' 'SELECT count(*) FROM wishes'"),
              std::to_string(CountTasks(*mDocument)));
    EXPECT_FALSE(mDocument->IsModified());
    EXPECT_TRUE(mDocument->IsForFile(VantPlatform::FileSpecification(own).GetFSRef()));
    EXPECT_EQ(std::filesystem::last_write_time(own), ownTime);
    // Nothing of the copy is left beside the target: beside the two
    // documents only the lock of the one open.
    int entries = 0;
    // The iterator leaves out "." and ".." but gives other hidden files, so the three entries are
    // Plans.mwd, merrow.mwsql and the lock.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(mFolder)) {
        ++entries;
    }
    EXPECT_EQ(entries, 3);
    EXPECT_TRUE(std::filesystem::exists(mFolder / ".Plans.mwd.lock"));
}

// Save As with the format left on the document's, under a SQLite
// document's name, writes a SQLite document. Asked for by a close, that is
// a copy: the window stays open with its changes, and says so.
TEST_F(MerrowWindowCommandsTest, ASQLiteNameSavesASQLiteDocument) {
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "Save at a close" : "Save As");
        Open();
        Show();
        mDocument->GetActionQueue().CantUndo();
        const std::filesystem::path target = mFolder / (closing ? "Closing.mwsql" : "Plans.mwsql");
        // Clears what the pass before or the opening may have shown, so the check for no alerts
        // covers this save alone.
        mDriver.ForgetShownAlerts();
        if (closing) {
            mWindow->HandleCloseRequest('ask ', nullptr);
            // Agreeing to save an untitled document leads on to the save dialog, so from here both
            // passes answer the same one.
            ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveChanges));
            mDriver.Pump();
        } else {
            Run('svas');
        }
        ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveAs, target.string()));
        mDriver.Pump();

        EXPECT_EQ(Shell("sqlite3 '" + target.string() +
                        "' 'SELECT count(*) FROM wishes WHERE contextID = 0'"),
                  std::to_string(CountTasks(*mDocument)));
        // The document has not taken the SQLite file as its own, and its changes still count as
        // unsaved.
        EXPECT_FALSE(mDocument->HasFile());
        EXPECT_TRUE(mDocument->IsModified());
        EXPECT_TRUE(mDriver.GetShownAlerts().empty());
        if (closing) {
            // The notice comes as a sheet on the window, not as an alert, which is why the list of
            // alerts is empty in both passes.
            ASSERT_FALSE(mDriver.GetShownSheets().empty());
            const Carbon::AlertDescription& said = mDriver.GetShownSheets().back();
            EXPECT_EQ(said.message, "The document was copied, not saved");
            EXPECT_NE(said.explanation.find("\u201CClosing.mwsql\u201D holds a copy"),
                      std::string::npos)
                << said.explanation;
            // The notice has to be answered before the window is closed for the next pass.
            ASSERT_TRUE(mDriver.AnswerSheet(mWindow->GetWindowRef(), kAlertStdAlertOKButton));
            mDriver.Pump();
        }
        CloseWindow();
    }
}

TEST_F(MerrowWindowCommandsTest, ExchangeExportHoldsTheSelectedSection) {
    Open();
    Show();
    const Wish section = mDocument->FindFirstWish();
    int sectionTasks = 0;
    for (Wish wish = section; wish; ++wish) {
        // The section ends at the next task on its own level or above. With levels 1, 2, 3, 2, 1
        // the count is 4. The section itself is exempt, or the loop would stop at once with 0.
        if (wish != section && wish->GetLevel() <= section->GetLevel()) {
            break;
        }
        ++sectionTasks;
    }
    mDocument->Select(section);
    const std::filesystem::path exported = mFolder / "Section.mwe";
    Run(MerrowWindow::kExportExchangeCommand);
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveAs, exported.string()));
    mDriver.Pump();

    const std::filesystem::path whole = mFolder / "Whole.mwe";
    Run('svas');
    // The format is picked while the dialog is still open, since the answer that follows ends it.
    ASSERT_TRUE(mDriver.ChooseNavFormat(2));
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveAs, whole.string()));
    mDriver.Pump();

    // Matching by local name finds the elements whatever namespace the file declares. The text
    // ends inside an open quote, which the callers close after the path.
    const std::string count = "xmllint --noout --xpath \"count(//*[local-name()='task'])\" '";
    // xmllint prints nothing for a good file, so the echo supplies a text that appears only on
    // success.
    EXPECT_EQ(Shell("xmllint --noout '" + exported.string() + "' && echo well-formed"),
              "well-formed");
    EXPECT_EQ(Shell(count + exported.string() + "'"), std::to_string(sectionTasks));
    EXPECT_EQ(Shell(count + whole.string() + "'"), std::to_string(CountTasks(*mDocument)));
    // If the section were the whole document, the two counts could not show that the export left
    // anything out.
    EXPECT_LT(sectionTasks, CountTasks(*mDocument));
    // Save As in the exchange format is an export: the document stays
    // untitled.
    EXPECT_FALSE(mDocument->HasFile());
}

// Delete with an occurrence of a repeating event selected asks which
// occurrences go before anything is deleted.
TEST_F(MerrowWindowCommandsTest, DeletingARepeatingEventAsksFirst) {
    Open();
    Show();
    const Wish meetings = mDocument->FindWishByName("Attend weekly project meetings");
    ASSERT_TRUE(meetings);
    const std::unique_ptr<AppointmentEnumerator> events =
        mDocument->AppointmentsForWish(meetings.GetWishID());
    ASSERT_TRUE(events->IsValid());
    const Context::Appointment event(events->GetAppointment());
    // The selection names the event together with a start time, which picks out one occurrence of
    // the series.
    mDocument->Select(event, event->GetStartTime(), false);
    const MenuState state = StateOf(MerrowWindow::kDeleteCommand);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.text, "Delete Event");

    Run(MerrowWindow::kDeleteCommand);
    EXPECT_NE(dynamic_cast<AppointmentModSheet*>(Sheet()), nullptr);
    // The sheet is still waiting for its answer, so the record must not have been touched.
    EXPECT_EQ(event->GetExistence(), kRecordExists);
}

// The calendars go to the selected event's day: the day page shows it, and
// the week page's week holds it.
TEST_F(MerrowWindowCommandsTest, CalendarsGoToTheSelectedEvent) {
    Open();
    Show();
    const Wish meetings = mDocument->FindWishByName("Attend weekly project meetings");
    ASSERT_TRUE(meetings);
    const std::unique_ptr<AppointmentEnumerator> events =
        mDocument->AppointmentsForWish(meetings.GetWishID());
    ASSERT_TRUE(events->IsValid());
    const Context::Appointment event(events->GetAppointment());
    // An occurrence ten weeks on, far from the pages' first dates.
    const Time later = event->GetStartTime() + Minutes(70 * 24 * 60);
    mDocument->Select(event, later, false);
    Run(MerrowWindow::kCalendarLookCommand);
    // Only the dates are compared, since the event's time of day has no bearing on which day is
    // shown.
    EXPECT_EQ(mWindow->GetDayPanel().GetDay().DateOnly(), later.DateOnly());
    const Time weekStart = mWindow->GetWeekPanel().GetStartTime();
    EXPECT_LE(weekStart, later);
    // The end is exclusive: an event exactly 10080 minutes after the start belongs to the next
    // week.
    EXPECT_LT(later, weekStart + Minutes(7 * 24 * 60));
}
