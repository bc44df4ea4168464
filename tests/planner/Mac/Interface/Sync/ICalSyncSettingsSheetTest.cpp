// The calendar sync settings sheet: what OK saves and when it asks first,
// the numbers switch, Reset, and the special sync that applies the user's
// answers, including one that fails.
#include "Mac/Interface/Sync/ICalSyncChoices.h"
#include "Mac/Interface/Sync/ICalSyncChoicesDialog.h"

#include "Engine/Time.h"
#include "Platform/ErrorCodeException.h"
#include "STL/AppointmentRecord.h"
#include "planner/Mac/Interface/Sync/ICalSyncFixture.h"

namespace {

using Vantrell::Merrow::Interface::ICalProjectListView;
using Vantrell::Merrow::Interface::ICalSyncChoices;
using Vantrell::Merrow::Interface::ICalSyncChoicesDialog;
using Vantrell::Merrow::Interface::ICalSyncGroupView;
using Vantrell::Merrow::Interface::ICalSyncSettingsSheet;

// Drives the sheet through simulated clicks and drags, then judges it by what reached the
// database, so a change that lives only in the views does not count as saved. A test that expects
// an alert or the choices dialog must queue its answer before the press or command that brings it
// up.
class ICalSyncSettingsSheetTest : public ICalSyncFixture {
protected:
    // Finds the control by its visible title. A missing title fails the test but returns only from
    // this helper, so the calling test runs on.
    void Press(ICalSyncSettingsSheet& sheet, const char* title) {
        HIViewRef view = CarbonDriver::FindViewByTitle(sheet.GetWindowRef(), title);
        ASSERT_NE(view, nullptr) << title;
        mDriver.Click(view, CGPointMake(6, 6));
        mDriver.Pump();
    }
    // Lists grouped calendars first, then grouped projects, each as name, colon, number and a
    // trailing space. Calendar "Work" and project "Work" stored in group 1 thus read "Work:1
    // Work:1 ". Every stored project must still have its task in the document, since the lookup is
    // dereferenced unchecked.
    std::string StoredGroups() {
        std::string text;
        for (auto it = Database().GroupedCalendarsBegin(); it != Database().GroupedCalendarsEnd();
             ++it) {
            text += it->second->GetName().to_utf8() + ":" +
                    std::to_string(it->second->GetGroupNumber()) + " ";
        }
        for (auto it = Database().GroupedProjectsBegin(); it != Database().GroupedProjectsEnd();
             ++it) {
            text += mDocument->FindWish(it->second->GetWishID())->GetName().to_utf8() + ":" +
                    std::to_string(it->second->GetGroupNumber()) + " ";
        }
        return text;
    }
    // Answers the dialog that the next modal loop runs: the page's answer
    // of that bit, then Sync.
    void AnswerDialog(ICalSyncChoices::Choices choice) {
        // Only registers the handler, which runs later inside the modal loop. The choice is
        // therefore captured by value: this method has returned by then.
        mDriver.OnNextModalLoop([this, choice](WindowRef window) {
            auto* dialog =
                dynamic_cast<ICalSyncChoicesDialog*>(MacFramework::Window::GetWindowObject(window));
            ASSERT_NE(dialog, nullptr);
            // If no answer on the page carries the choice, nothing is clicked here and the dialog
            // goes on with whatever was already selected.
            for (auto& answer : dialog->GetPage(0).GetAnswers()) {
                if (answer->GetChoice() == choice) {
                    mDriver.Click(answer->GetControlRef(), CGPointMake(10, 10));
                }
            }
            mDriver.Click(
                CarbonDriver::FindViewByCommand(window, ICalSyncChoicesDialog::kNextCommand),
                CGPointMake(6, 6));
        });
    }
};

TEST_F(ICalSyncSettingsSheetTest, WithSyncOffOKSavesAtOnce) {
    StoreGroup(1, {"cal-work"}, {"Work"});
    ICalSyncSettingsSheet* sheet = OpenSheet();
    ASSERT_TRUE(SheetShows());
    // The stored setting starts switched on, so this one click turns it off.
    Press(*sheet, "Sync with iCal");
    EXPECT_FALSE(sheet->GetGroupView().IsEnabled());
    EXPECT_FALSE(sheet->GetNumbersCheckBox().IsEnabled());
    // Ungrouping everything would ask, with sync on; off, nothing asks.
    DragBetween(sheet->GetGroupView(),
                Middle(sheet->GetGroupView().GetGroup(1).mCalendars.front().mText),
                sheet->GetCalendarList(), CGPointMake(10, 60));
    Press(*sheet, "OK");
    EXPECT_FALSE(SheetShows());
    EXPECT_TRUE(mDriver.GetShownAlerts().empty());
    EXPECT_FALSE(Database().GetSyncWithICal());
    // The first entry is the calendar and the second the project. Both keep group 1 because the
    // drag above began in a disabled view and moved nothing.
    EXPECT_EQ(StoredGroups(), "Work:1 Work:1 ") << "the views were disabled";
    EXPECT_FALSE(ICalSyncManager::TakeLastResult(*mDocument)) << "no sync ran";
}

TEST_F(ICalSyncSettingsSheetTest, IncompleteGroupsAskFirstAndCancelKeepsTheSheet) {
    struct Row {
        const char* name;
        std::vector<const char*> secondGroup;
        const char* message;
    };
    // An empty secondGroup leaves the sheet with a lone calendar and no complete group; a filled
    // one makes the loop build a complete group first.
    const Row rows[] = {
        {"no complete group", {}, "No calendar is paired with a project."},
        {"a calendar-only group", {"cal-home"}, "Some groups are incomplete."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ICalSyncSettingsSheet* sheet = OpenSheet();
        ICalSyncGroupView& view = sheet->GetGroupView();
        if (!row.secondGroup.empty()) {
            // One complete group first.
            DragBetween(sheet->GetProjectList(),
                        Middle(sheet->GetProjectList().GetProjects().front().mText), view,
                        Middle(view.GetGroup(1).mProjectPlaceholder));
            // The list is sorted ignoring case as errands, Home, Work, so index 2 is "Work". Once
            // it has left, index 0 below is still "errands".
            DragBetween(sheet->GetCalendarList(),
                        Middle(sheet->GetCalendarList().GetCalendars()[2].mRow), view,
                        Middle(view.GetGroup(1).mCalendarPlaceholder));
        }
        // The last group is the empty one kept at the end, so CountGroups() is its number: 1 in
        // the first row, 2 in the second, where group 1 is already filled.
        DragBetween(sheet->GetCalendarList(),
                    Middle(sheet->GetCalendarList().GetCalendars()[0].mRow), view,
                    Middle(view.GetGroup(view.CountGroups()).mCalendarPlaceholder));
        // Taken after the drags but before OK, so the comparison after Cancel shows that declining
        // the question writes nothing.
        const std::string before = StoredGroups();
        mDriver.AnswerNextAlert(kAlertStdAlertCancelButton);
        Press(*sheet, "OK");
        ASSERT_EQ(mDriver.GetShownAlerts().size(), 1U);
        EXPECT_EQ(mDriver.GetShownAlerts().back().description.message, row.message);
        EXPECT_TRUE(SheetShows());
        EXPECT_EQ(StoredGroups(), before);

        mDriver.AnswerNextAlert(kAlertStdAlertOKButton);
        Press(*sheet, "OK");
        EXPECT_FALSE(SheetShows());
        EXPECT_NE(StoredGroups(), before);
        mDriver.ForgetShownAlerts();
        // Both rows share one database. Without this cleanup the second row would open with the
        // first row's group loaded, and its indices and group numbers would no longer fit; the
        // alert count of one likewise needs the list emptied.
        Database().EraseAllProjectsForCurrentICalContext();
        for (const char* id : {"cal-work", "cal-home", "cal-errands"}) {
            Calendar(id)->SetGroupNumber(0);
        }
    }
}

TEST_F(ICalSyncSettingsSheetTest, TheNumbersSwitchResetsTheAnchorsOnlyWhenItChanges) {
    StoreGroup(1, {"cal-work"}, {"Work"});
    // Any nonzero anchor serves as a marker: it survives an OK that leaves the switch alone and
    // drops to 0 once the switch has changed.
    Database().SetRecordAnchor(77);
    Press(*OpenSheet(), "OK");
    EXPECT_EQ(Database().GetRecordAnchor(), 77U);
    EXPECT_FALSE(Database().GetAttachMWNumbers());

    ICalSyncSettingsSheet* sheet = OpenSheet();
    Press(*sheet, "Include MW numbers for Palm HotSync");
    Press(*sheet, "OK");
    EXPECT_TRUE(Database().GetAttachMWNumbers());
    EXPECT_EQ(Database().GetRecordAnchor(), 0U);
}

// The calendar fetch runs the event loop: a window closed meanwhile gets no
// sheet.
TEST_F(ICalSyncSettingsSheetTest, AWindowClosedDuringTheCalendarFetchGetsNoSheet) {
    EventLoopTimerRef timer = nullptr;
    // With zero delay and zero interval the timer fires once, as soon as an event loop runs, which
    // happens inside Open. The lambda captures nothing so that it can serve as a plain callback;
    // the window travels as the user data.
    InstallEventLoopTimer(
        GetMainEventLoop(), 0, 0,
        [](EventLoopTimerRef, void* window) {
            static_cast<TestSupport::TestMainWindow*>(window)->Close();
        },
        mWindow, &timer);
    // The null result alone could have another cause; mGone confirms that the window really closed
    // during the call.
    EXPECT_EQ(ICalSyncSettingsSheet::Open(*mDocument, *mWindow), nullptr);
    EXPECT_TRUE(mGone);
    RemoveEventLoopTimer(timer);
}

TEST_F(ICalSyncSettingsSheetTest, ResetClosesTheSheetAndAsksTheWindow) {
    Press(*OpenSheet(), "Reset...");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(mWindow->mResetAlerts, 1);
}

// The answers applied before the sync: deletions (a task with children
// loses only its appointments), a task answered for another project moved
// out of its moving section first, a descendant with the same target moved
// along, and every section moved once.
TEST_F(ICalSyncSettingsSheetTest, TheSpecialSyncDeletesAndMovesAsAnswered) {
    StoreGroup(1, {"cal-work"}, {"Work"});
    StoreGroup(2, {"cal-home"}, {"Home"});
    const auto garden =
        mDocument->CreateAppointment(Task("Garden").GetWishID(), Time::Now(), true, 0);
    ICalSyncSettingsSheet* sheet = OpenSheet();
    ICalSyncChoices choices(*mDocument, *sheet);
    // A reference into choices: the computed ambiguities are replaced by handmade ones, and
    // PerformSpecialSync then reads these without any dialog.
    auto& ambiguities = choices.GetAmbiguities();
    ambiguities.clear();
    const auto answered = [&](const std::vector<std::string>& names,
                              ICalSyncChoices::Choices chosen, const Wish& project) {
        std::vector<Wish> affected;
        for (const std::string& name : names) {
            affected.push_back(Task(name));
        }
        ambiguities.emplace_back(Calendar("cal-work"), Task("Work"), nullptr, project, affected,
                                 chosen);
        ambiguities.back().mChosen = chosen;
    };
    // Draft sits inside Report, which goes to Home, while Draft itself is answered for Work. It
    // has to leave Report before Report moves, or it would be carried along. Acme shares the
    // target of its parent Clients and stays below it.
    answered({"Report", "Clients", "Acme"}, ICalSyncChoices::kChangeProject, Task("Home"));
    answered({"Draft"}, ICalSyncChoices::kChangeProject, Task("Work"));
    answered({"Garden", "Chores"}, ICalSyncChoices::kDeleteFromProject, Wish());
    sheet->PerformSpecialSync(choices);
    // Chores has no children and is gone. Garden remains because Roses hangs below it.
    EXPECT_EQ(TestSupport::DescribeExisting(*mDocument),
              "Work Budget Draft Home Garden Roses Report Clients Acme");
    // Report lands directly under Home at level 2. Acme at level 3 shows that it moved with
    // Clients and was not moved a second time to level 2.
    EXPECT_EQ(Task("Report")->GetLevel(), 2);
    EXPECT_EQ(Task("Acme")->GetLevel(), 3);
    EXPECT_NE(garden->GetExistence(), kRecordExists);
    EXPECT_TRUE(TestSupport::OutlineProblems(*mDocument).empty());
}

// A special sync that fails (the calendar application holds the engine)
// puts the outline, the bookkeeping and the settings back and keeps the
// sheet open; the next ordinary sync finds nothing changed.
TEST_F(ICalSyncSettingsSheetTest, AFailedSpecialSyncLeavesEverythingAsItWas) {
    StoreGroup(1, {"cal-work"}, {"Work"});
    // Sets the baseline: the document and the calendar agree before anything is regrouped, so a
    // later difference can only come from the failed attempt.
    ICalSyncManager::SyncDocument(*mDocument, ICalSyncManager::kFullSync, ICalSyncManager::kBlock);
    mCalendar->Sync();
    // The leaf tasks travel.
    ASSERT_NE(mCalendar->Dump().find("Draft"), std::string::npos);
    const std::string outline = TestSupport::DescribeOutline(*mDocument);

    // Home takes the calendar's group in Work's place: Work's synced tasks
    // are answered to move under Home.
    ICalSyncSettingsSheet* sheet = OpenSheet();
    ICalSyncGroupView& view = sheet->GetGroupView();
    ICalProjectListView& projects = sheet->GetProjectList();
    // Home lands behind Work in the group, so the front project dragged out next is still Work.
    DragBetween(projects, Middle(projects.GetProjects().back().mText), view,
                Middle(view.GetGroup(1).mProjects.front().mRow));
    DragBetween(view, Middle(view.GetGroup(1).mProjects.front().mRow), projects,
                CGPointMake(20, 100));
    ASSERT_EQ(DescribeGroups(view), "Work|Home; |");
    // Shortens the wait for the held engine so the failure comes quickly. The setting is static
    // and outlives the sheet, hence it is raised again before the sync that has to succeed.
    Vantrell::SyncServices::SyncSession::SetBeginSessionTimeout(0.2);
    {
        // The hold lasts until the end of this block, so the engine is free again for the later
        // sync.
        const auto busy = mCalendar->Hold();
        ASSERT_TRUE(busy);
        AnswerDialog(ICalSyncChoices::kChangeProject);
        // The command is sent directly instead of clicking OK, so the exception reaches
        // EXPECT_THROW without passing through event dispatch.
        EXPECT_THROW(sheet->ProcessCommand(HICommand{0, kHICommandOK, {}}, 0), ErrorCodeException);
    }
    Vantrell::SyncServices::SyncSession::SetBeginSessionTimeout(5.0);
    EXPECT_TRUE(SheetShows());
    EXPECT_EQ(TestSupport::DescribeOutline(*mDocument), outline);
    // The project is Work again, although the view had Home in group 1 when OK was given.
    EXPECT_EQ(StoredGroups(), "Work:1 Work:1 ");
    EXPECT_TRUE(Database().GetSyncWithICal());

    // Bookkeeping left over from the failed attempt would surface here as a change, such as Draft
    // missing from the calendar or moved in the outline.
    ICalSyncManager::SyncDocument(*mDocument, ICalSyncManager::kFullSync, ICalSyncManager::kBlock);
    mCalendar->Sync();
    EXPECT_NE(mCalendar->Dump().find("Draft"), std::string::npos);
    EXPECT_EQ(TestSupport::DescribeOutline(*mDocument), outline);
}

} // namespace
