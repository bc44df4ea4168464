// The open To Do list follows every change it depends on: a task, an
// event, a place's hours, what a place includes, a place's deletion and its
// return, each done, undone and redone through the menus, and the clock
// passing a time at which a place that matters opens or closes. After each
// step the list shows what a list worked out afresh from the data shows; a
// locked list keeps its rows.
#include "Engine/AppointmentEnumerator.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/Hours.h"
#include "Engine/ModifyAppointmentAction.h"
#include "Engine/NewPlaceAction.h"
#include "Engine/PlaceRecord.h"
#include "Engine/Prioritizer.h"
#include "Engine/PrioritizerBase.h"
#include "Engine/PriorityList.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/WishPriorityCursor.h"
#include "Engine/WishRecord.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/Details/DetailsPanel.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Interface/Outline/OutlinePanel.h"
#include "Mac/Interface/Places/PlaceDetails.h"
#include "Mac/Interface/Places/PlaceList.h"
#include "Mac/Interface/Places/PlacesPanel.h"
#include "Mac/Interface/WishList/ToDoListPanel.h"
#include "Mac/Interface/WishList/WishList.h"
#include "Mac/Sources/MerrowDocument.h"
#include "STL/AppointmentRecord.h"
#include "Support/CarbonDriver.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using MacFramework::String;
using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::MerrowWindow;
using Vantrell::Merrow::Interface::ToDoListPanel;
using Vantrell::Merrow::Interface::WishList;

namespace {

using Rows = std::vector<std::string>;

// A Wednesday morning: the office (Monday to Friday, 8:00 to 18:00) is
// open, and the weekly meeting of the day before is due.
const Time kWednesdayMorning = Date(2026, 12, 16, 9, 30);

class SilentProgress : public ProgressMonitor {
public:
    void Stage(unsigned short) override {}
    void Step() override {}
};

class ToDoListFollowsChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Carbon::EnsureGuiApplication();
        mApplication = std::make_unique<MerrowApplication>();
        ASSERT_TRUE(mApplication->Initialize());
    }
    void TearDown() override {
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        mDriver.Pump();
        mApplication.reset();
    }

    // A window of the sample data in front, its To Do list open on the
    // place (1: all open places), closed places left out.
    void OpenOn(const char* place) {
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        mDriver.Pump();
        mWindow = dynamic_cast<MerrowWindow*>(
            mApplication->GetDocumentOpener().MakeNewDocument(true)->GetWindow());
        ASSERT_NE(mWindow, nullptr);
        mDocument = &mWindow->GetMerrowDocument();
        mDriver.Pump();
        ToDoListPanel& panel = Panel();
        ASSERT_FALSE(panel.IsLocked()) << "a new document's list is open";
        panel.GetPlacePopup().SetPlaceID(place ? PlaceID(PlaceNamed(place).GetPlaceID())
                                               : kPlaceAnyOpen);
        Send(panel, 'PPch');
        panel.GetIncludeClosedCheckBox().SetValue(0);
        Send(panel, ToDoListPanel::kIncludeClosedCommand);
        CountUpdates();
        mDriver.Pump();
        mUpdates = 0;
    }

    ToDoListPanel& Panel() { return mWindow->GetToDoListPanel(); }
    Context& Data() { return mDocument->GetDataSet(); }
    Wish Task(const char* name) const { return mDocument->FindWishByName(name); }
    Place PlaceNamed(const char* name) const { return mDocument->FindPlace(String::UTF8(name)); }

    static void Send(MacFramework::Control& control, UInt32 command) {
        HICommand hiCommand{};
        hiCommand.commandID = command;
        control.ProcessCommand(hiCommand, 0);
    }

    // Counts the updates that reach the panel, ahead of it.
    void CountUpdates() {
        static const EventTypeSpec kProcess{kEventClassCommand, kEventCommandProcess};
        InstallEventHandler(
            GetControlEventTarget(Panel().GetControlRef()),
            [](EventHandlerCallRef, EventRef event, void* data) -> OSStatus {
                HICommand command{};
                GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr,
                                  sizeof command, nullptr, &command);
                if (command.commandID == ToDoListPanel::kUpdateCommand) {
                    ++*static_cast<int*>(data);
                }
                return eventNotHandledErr;
            },
            1, &kProcess, &mUpdates, nullptr);
    }

    void ShowLeftPage(int page) {
        mWindow->GetLeftTabs().ShowPage(page);
        mWindow->GetLeftTabs().Shown();
        mDriver.Pump();
    }

    void Command(UInt32 command) {
        ASSERT_TRUE(mDriver.ChooseMenuCommand(command)) << std::string(
            {char(command >> 24), char(command >> 16), char(command >> 8), char(command)});
        mDriver.Pump();
    }

    // The rows of the list from top to bottom, as it has laid them out.
    Rows Shown() {
        WishList& list = Panel().GetWishList();
        std::vector<std::pair<float, std::string>> rows;
        for (Wish wish = mDocument->FindFirstWish(); wish; wish = wish->Next()) {
            const CGRect row = list.GetWishBounds(wish.GetWishID());
            if (!CGRectIsEmpty(row)) {
                rows.emplace_back(row.origin.y, wish->GetName().to_utf8());
            }
        }
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        Rows names;
        for (auto& [top, name] : rows) {
            names.push_back(std::move(name));
        }
        return names;
    }

    // The list worked out now from the data for the panel's place and
    // choice of closed places.
    Rows Fresh() {
        const Time now = Time::Now();
        PriorityList priorities(Data());
        PrioritizerBase base(Data());
        SilentProgress progress;
        Prioritizer(Data(), base).UpdatePrioritiesNow(progress, now, false);
        base.StoreResults(priorities, now);
        WishPriorityCursor cursor(Data(), priorities, Panel().GetPlaceID(),
                                  Panel().IncludesClosedPlaces());
        Rows names;
        for (cursor.GotoFirst(); cursor.IsCursorValid(); cursor.Next()) {
            names.push_back(cursor.GetWish()->GetName().to_utf8());
        }
        return names;
    }

    // The list's rows, which must be those of a list worked out afresh.
    Rows ExpectTrueToTheData(const std::string& step) {
        SCOPED_TRACE(step);
        mDriver.Pump();
        const Rows shown = Shown();
        const Rows fresh = Fresh();
        EXPECT_EQ(shown, fresh) << "shown, then fresh";
        // Working the list out touches the tasks' due flags and times: what
        // that queues runs before the next step.
        mDriver.Pump();
        return shown;
    }

    // The clock of the data and the event loop move on together, to the
    // time.
    void AdvanceClockTo(Time time) {
        const Minutes step = time - mClock.Get();
        mClock.Set(time);
        mDriver.AdvanceClock(double(step.GetValue()) * 60.0);
        mDriver.Pump();
    }

    FixedClock mClock{kWednesdayMorning};
    CarbonDriver mDriver;
    std::unique_ptr<MerrowApplication> mApplication;
    MerrowWindow* mWindow = nullptr;
    MerrowDocument* mDocument = nullptr;
    int mUpdates = 0;
};

TEST_F(ToDoListFollowsChangesTest, EveryInputDoneUndoneAndRedoneShowsWhatTheDataHolds) {
    struct Case {
        const char* name;
        // The list's place; null for all open places.
        const char* place;
        // The change, as a person makes it.
        std::function<void()> perform;
    };
    auto closeOffice = [&] {
        ShowLeftPage(MerrowWindow::kPlacesPage);
        mDocument->Select(PlaceNamed("Office"));
        mDriver.Pump();
        mWindow->GetDetailsPanel().GetPlaceDetails().GetTabs().ShowPage(1);
        mDriver.Pump();
        HIViewRef button = CarbonDriver::FindViewByTitle(mWindow->GetWindowRef(), "Always closed");
        ASSERT_NE(button, nullptr);
        mDriver.Click(button, CGPointMake(10, 6));
        EXPECT_TRUE(PlaceNamed("Office")->GetHours().AlwaysClosed());
    };
    const Case cases[] = {
        {"a task ticked", "Office",
         [&] {
             ShowLeftPage(MerrowWindow::kOutlinePage);
             mDocument->Select(Task("Attend weekly project meetings"));
             mWindow->GetOutlinePanel().GetOutline().GrabKeyboardFocus();
             mDriver.Pump();
             Command(MerrowWindow::kCompleteCommand);
         }},
        {"the list's place always closed", "Office", closeOffice},
        {"a place always closed, all open places listed", nullptr, closeOffice},
        {"the list's place includes another", "Office",
         [&] {
             Data().Perform(String::Localized("Included Place", ""),
                            std::make_unique<SetIncludedPlaceAction>(PlaceNamed("Office"),
                                                                     PlaceNamed("Home"), true));
         }},
        {"the list's place deleted, its tasks moved", "Office",
         [&] {
             Data().Perform(String::Localized("Delete Place", ""),
                            std::make_unique<DeletePlaceAction>(Data(), PlaceNamed("Office"),
                                                                PlaceNamed("Home").GetPlaceID()));
             EXPECT_EQ(Panel().GetPlaceID(), PlaceNamed("Home").GetPlaceID());
         }},
        {"the list's place deleted, no task at it", "Spare time",
         [&] {
             Data().Perform(String::Localized("Delete Place", ""),
                            std::make_unique<DeletePlaceAction>(Data(), PlaceNamed("Spare time"),
                                                                PlaceNamed("Home").GetPlaceID()));
             EXPECT_EQ(Panel().GetPlaceID(), PlaceNamed("Home").GetPlaceID());
         }},
        {"an event moved a week on", "Office",
         [&] {
             const std::unique_ptr<AppointmentEnumerator> events =
                 Data().AppointmentsForWish(Task("Attend weekly project meetings").GetWishID());
             ASSERT_TRUE(events->IsValid());
             const Context::Appointment event(events->GetAppointment());
             const Time start = event->GetStartTime();
             Data().Perform(
                 String::Localized("Change Date", ""),
                 std::make_unique<SetAppointmentStartTimeAction>(
                     Data(), event, start, start + Minutes(7 * 1440), true, kModifyAllOccurrences));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenOn(c.place);
        const PlaceID place = Panel().GetPlaceID();
        const Rows before = ExpectTrueToTheData("before");
        c.perform();
        mDriver.Pump();
        const Rows done = ExpectTrueToTheData("done");
        EXPECT_NE(done, before) << "the change does not show in the list";
        const std::pair<UInt32, const char*> steps[] = {
            {'undo', "undone"}, {'redo', "redone"}, {'undo', "undone again"}};
        for (const auto& [command, step] : steps) {
            Command(command);
            const Rows rows = ExpectTrueToTheData(step);
            EXPECT_EQ(rows, command == 'undo' ? before : done) << step;
            if (command == 'undo') {
                EXPECT_EQ(Panel().GetPlaceID(), place) << step << ": the list's place is back";
            }
        }
        EXPECT_FALSE(Panel().IsLocked());
    }
}

// The list is worked out again when the clock reaches a time at which a
// place that matters opens or closes, and not in between: one timer for
// that time, no polling. A locked list waits for the user.
TEST_F(ToDoListFollowsChangesTest, TheClockPassingAnOpeningOrClosingTimeUpdatesTheList) {
    OpenOn("Office");
    const char* meeting = "Attend weekly project meetings";
    auto listed = [&](const char* name) {
        const Rows rows = Shown();
        return std::find(rows.begin(), rows.end(), name) != rows.end();
    };
    ASSERT_TRUE(listed(meeting));

    struct Step {
        const char* name;
        Time time;
        // Whether the office opens or closes on the way.
        bool passes;
        bool open;
    };
    const Step steps[] = {
        {"a minute before closing", Date(2026, 12, 16, 17, 59), false, true},
        {"closing time", Date(2026, 12, 16, 18, 0), true, false},
        {"a minute before opening", Date(2026, 12, 17, 7, 59), false, false},
        {"opening time", Date(2026, 12, 17, 8, 0), true, true},
        {"Thursday's closing", Date(2026, 12, 17, 18, 0), true, false},
        {"Friday's opening", Date(2026, 12, 18, 8, 0), true, true},
        {"Friday's closing", Date(2026, 12, 18, 18, 0), true, false},
        // The weekend passes in one wait.
        {"Monday's opening", Date(2026, 12, 21, 8, 0), true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        mUpdates = 0;
        AdvanceClockTo(step.time);
        if (step.passes) {
            // A routine task the update finds due again is marked undone,
            // which the list hears as one change more.
            EXPECT_GE(mUpdates, 1);
        } else {
            EXPECT_EQ(mUpdates, 0) << "updated between openings and closings";
        }
        EXPECT_EQ(listed(meeting), step.open);
        if (step.passes) {
            ExpectTrueToTheData(step.name);
        }
    }

    // Hours changed while the office is open: the next change is the new
    // closing time, and its undo brings the old one back.
    Hours hours = PlaceNamed("Office")->GetHours();
    hours.SetRange(1, 1, 9 * 60, 18 * 60, false); // Monday: closes at 9:00
    Data().Perform(String::Localized("Change Hours", ""),
                   std::make_unique<SetPlaceHoursAction>(PlaceNamed("Office"), hours));
    mDriver.Pump();
    mUpdates = 0;
    AdvanceClockTo(Date(2026, 12, 21, 9, 0));
    EXPECT_GE(mUpdates, 1);
    EXPECT_FALSE(listed(meeting));
    ExpectTrueToTheData("the new closing time");
    Command('undo');
    EXPECT_TRUE(listed(meeting));
    ExpectTrueToTheData("the old hours back");
    mUpdates = 0;
    AdvanceClockTo(Date(2026, 12, 21, 17, 59));
    EXPECT_EQ(mUpdates, 0);
    AdvanceClockTo(Date(2026, 12, 21, 18, 0));
    EXPECT_GE(mUpdates, 1);
    EXPECT_FALSE(listed(meeting));

    // Locked, the list keeps its rows through a change of hours and the
    // clock passing an opening time.
    Panel().ToggleLock();
    mDriver.Pump();
    ASSERT_TRUE(Panel().IsLocked());
    const Rows locked = Shown();
    mUpdates = 0;
    Hours always;
    Data().Perform(String::Localized("Change Hours", ""),
                   std::make_unique<SetPlaceHoursAction>(PlaceNamed("Office"), always));
    AdvanceClockTo(Date(2026, 12, 22, 8, 0));
    EXPECT_EQ(mUpdates, 0);
    EXPECT_EQ(Shown(), locked);
}

} // namespace
