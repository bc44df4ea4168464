// Undo and redo of every change a person makes in the main window, through
// the menus and keys as a person reaches them: after the change, its undo,
// its redo and its undo again, every list, the calendar and the details show
// what the same views built afresh from the data show, and the data is what
// a saved and reopened copy holds. After an undo or a redo the keys are in
// the list on view, and changing the selection changes nothing more.
#include "Engine/AppointmentEnumerator.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/ClockControl.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/TextView.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/Balance/BalancePanel.h"
#include "Mac/Interface/Calendar/AppointmentList.h"
#include "Mac/Interface/Calendar/MonthView.h"
#include "Mac/Interface/Details/AppointmentDetails.h"
#include "Mac/Interface/Details/DetailsPanel.h"
#include "Mac/Interface/Details/TaskDetails.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Interface/Outline/OutlinePanel.h"
#include "Mac/Interface/Places/PlaceDetails.h"
#include "Mac/Interface/Places/PlaceList.h"
#include "Mac/Interface/Places/PlacesPanel.h"
#include "Mac/Interface/WishList/ToDoListPanel.h"
#include "Mac/Interface/WishList/WishList.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "Platform/FileSpecification.h"
#include "STL/AppointmentRecord.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"
#include "planner/support/DataSetDump.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <Carbon/Navigation.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::MerrowWindow;
using Vantrell::Merrow::Interface::WishList;

namespace {

// Runs a table of edits in a real application window and, after the edit, its undo, its redo and a
// second undo, compares the window with another one opened on a saved copy. Show turns the views
// into rows of text and Data does the same for the data set, so Differences can compare both in
// the same way. Every case starts from a new sample document, to which mWindow and mDocument point
// until the next OpenFreshWindow. Within a case the order is prepare, read the serial number,
// perform, finish the pending action, compare.
constexpr UInt32 kKeyA = 0x00;
constexpr UInt32 kKeyK = 0x28;

using Rows = std::vector<std::string>;
// What each view shows, by view.
using Views = std::map<std::string, Rows>;

// The rows of a task list from top to bottom, as it has laid them out: a
// list that missed a change keeps its old rows.
Rows TaskRows(WishList& list, MerrowDocument& document) {
    // The document supplies the tasks and the list only their bounds, so a task with an empty
    // rectangle counts as having no row.
    std::vector<std::pair<float, std::string>> rows;
    for (Wish wish = document.FindFirstWish(); wish; wish = wish->Next()) {
        const CGRect row = list.GetWishBounds(wish.GetWishID());
        if (!CGRectIsEmpty(row)) {
            // Two spaces per level go before the name, four at level 2, so an indent changes the
            // row even where the order stays the same.
            rows.emplace_back(row.origin.y,
                              std::string(2 * wish->GetLevel(), ' ') + wish->GetName().to_utf8());
        }
    }
    // Document order need not be the order on view, so the top edges decide; the stable sort keeps
    // document order for equal tops.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    Rows names;
    // Only the order of the rows is kept, not their positions, so two windows may lay them out at
    // different heights and still match.
    for (auto& [top, name] : rows) {
        names.push_back(std::move(name));
    }
    return names;
}

// Works as TaskRows does, with the document's places in place of its tasks and no indent, since
// only name and order are compared.
Rows PlaceRows(Vantrell::Merrow::Interface::PlaceList& list, MerrowDocument& document) {
    std::vector<std::pair<float, std::string>> rows;
    for (auto places = document.AllPlaces(); places->IsValid(); places->Next()) {
        const Place place(places->GetPlace());
        const CGRect row = list.GetPlaceBounds(place);
        if (!CGRectIsEmpty(row)) {
            rows.emplace_back(row.origin.y, place->GetName().to_utf8());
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

// The month's boxes, day by day, once the window is drawn.
Rows CalendarRows(MerrowWindow& window, MerrowDocument& document) {
    // The recorded drawing is thrown away; the window is rendered for its effect on the day lists,
    // whose boxes are read below.
    CGContextRef context = Carbon::CreateRecordingContext(1280, 800);
    Carbon::RenderWindow(window.GetWindowRef(), context);
    CGContextRelease(context);
    Vantrell::Merrow::Interface::MonthView& month = window.GetMonthPanel().GetMonthView();
    Rows rows;
    for (int day = 1; day <= month.DaysInMonth(); ++day) {
        for (const auto& box : month.GetDayList(day).GetLayoutInfos()) {
            // The name is looked up through the event's task ID. An event whose task is not found
            // still gives a row, with "?" as its name, so it cannot drop out of the comparison
            // unnoticed.
            const Wish wish = document.FindWish(box.mAppointment->GetWishID());
            std::ostringstream out;
            out << day << ' ' << (wish ? wish->GetName().to_utf8() : "?") << " at "
                << box.mOccurrence.GetValue();
            rows.push_back(out.str());
        }
    }
    return rows;
}

// The details page of the selection, field by field.
Rows DetailsRows(MerrowWindow& window, MerrowDocument& document) {
    // The text comes from the fields on the page, not from the records, so a field that missed a
    // change shows its old text. The first word tells the kind of page, which keeps a task and a
    // place of the same name apart. For an event only the name is compared here.
    auto& details = window.GetDetailsPanel();
    const Selection& selection = document.GetSelection();
    if (selection.GetWish()) {
        auto& task = details.GetTaskDetails();
        return {"task", task.GetNameView().GetText().to_utf8(),
                task.GetNotesView().GetText().to_utf8()};
    }
    if (selection.GetPlace()) {
        auto& place = details.GetPlaceDetails();
        return {"place", place.GetNameField().GetText().to_utf8(),
                place.GetNotesView().GetText().to_utf8()};
    }
    if (selection.GetAppointment()) {
        return {"event", details.GetAppointmentDetails().GetEventName().GetText().to_utf8()};
    }
    return {"nothing"};
}

// The entries of a braced list are evaluated in order, so the three lists are read before
// CalendarRows renders the window. Moving the calendar up would let that rendering refresh a stale
// list before it is read.
Views Show(MerrowWindow& window) {
    MerrowDocument& document = window.GetMerrowDocument();
    return {
        {"outline", TaskRows(window.GetOutlinePanel().GetOutline(), document)},
        {"to do", TaskRows(window.GetToDoListPanel().GetWishList(), document)},
        {"places", PlaceRows(window.GetPlacesPanel().GetPlaceList(), document)},
        {"calendar", CalendarRows(window, document)},
        {"details", DetailsRows(window, document)},
    };
}

// The data as a reopened copy can hold it: records a deletion left behind
// go when a file is opened, and nothing of them is shown.
std::string Data(MerrowDocument& document) {
    // Both the live document and the reopened one pass through this filter, so the lines dropped
    // here count on neither side.
    std::istringstream in(TestSupport::DumpDataSet(document.GetDataSet()));
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        if (line.find("[deleted]") == std::string::npos &&
            line.find("in a deleted part") == std::string::npos) {
            kept += line + '\n';
        }
    }
    return kept;
}

// The lines only one of the two texts has, each marked with its side; empty
// when they hold the same lines in the same order.
std::string Differences(const Rows& ours, const Rows& fresh) {
    // Prints everything from the first mismatch on, not a minimal difference. With a, b, c shown
    // and a, c fresh, the common start is 1 row, and the text lists b and c as shown and c as
    // fresh under "from row 1". Rows are counted from 0.
    if (ours == fresh) {
        return {};
    }
    std::string out;
    std::size_t same = 0;
    while (same < ours.size() && same < fresh.size() && ours[same] == fresh[same]) {
        ++same;
    }
    out += "from row " + std::to_string(same) + ":\n";
    for (std::size_t i = same; i < ours.size(); ++i) {
        out += "  shown: " + ours[i] + '\n';
    }
    for (std::size_t i = same; i < fresh.size(); ++i) {
        out += "  fresh: " + fresh[i] + '\n';
    }
    return out;
}

// A newline at the end of the text adds no empty last row, and an empty text gives no rows.
Rows Lines(const std::string& text) {
    std::istringstream in(text);
    Rows lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Owns the application for the length of one test. The window and document are plain pointers into
// it, usable only until that window closes.
class UndoRedoViewsTest : public ScratchFolder {
protected:
    // When Initialize fails, the assertion keeps the test body from running, but TearDown still
    // runs.
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::EnsureGuiApplication();
        mApplication = std::make_unique<MerrowApplication>();
        ASSERT_TRUE(mApplication->Initialize());
    }
    // The windows close while the application still exists, and the pump lets the work they leave
    // queued run before it is destroyed. The scratch folder with the saved copies goes last.
    void TearDown() override {
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        mDriver.Pump();
        mApplication.reset();
        ScratchFolder::TearDown();
    }

    // Gives null when the front window is of another kind or has no window object, so callers
    // check the result.
    static MerrowWindow* FrontMainWindow() {
        return dynamic_cast<MerrowWindow*>(
            MacFramework::Window::GetWindowObject(FrontNonFloatingWindow()));
    }

    // A window of the sample data in front, nothing else open.
    void OpenFreshWindow() {
        // Closing all windows ends the ones mWindow and mDocument pointed to; both are set anew
        // below, and nothing may use the old values in between.
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        mDriver.Pump();
        mWindow = dynamic_cast<MerrowWindow*>(
            mApplication->GetDocumentOpener().MakeNewDocument(true)->GetWindow());
        ASSERT_NE(mWindow, nullptr);
        mDocument = &mWindow->GetMerrowDocument();
        mDriver.Pump();
    }

    // Looks the task up in the current document at each call, so no record is carried over from an
    // earlier case. The result tests false when no task has the name.
    Wish Task(const char* name) const { return mDocument->FindWishByName(name); }
    Place PlaceNamed(const char* name) const {
        return mDocument->FindPlace(MacFramework::String::UTF8(name));
    }

    // ExpectViewsTrueToTheData makes the same pair of calls on the copy's tabs, so both windows
    // change page in the same way.
    void ShowLeftPage(int page) {
        mWindow->GetLeftTabs().ShowPage(page);
        mWindow->GetLeftTabs().Shown();
        mDriver.Pump();
    }

    // The task selected in the outline, the keys there.
    void InOutline(const char* name) {
        ShowLeftPage(MerrowWindow::kOutlinePage);
        const Wish task = Task(name);
        ASSERT_TRUE(task) << name;
        mDocument->Select(task);
        mWindow->GetOutlinePanel().GetOutline().GrabKeyboardFocus();
        mDriver.Pump();
    }

    // Besides the selection this sets the page, which later decides the list that
    // ExpectNothingLeftToCommit expects to have the keys.
    void InPlaces(const char* name) {
        ShowLeftPage(MerrowWindow::kPlacesPage);
        const Place place = PlaceNamed(name);
        ASSERT_TRUE(place) << name;
        mDocument->Select(place);
        mWindow->GetPlacesPanel().GetPlaceList().GrabKeyboardFocus();
        mDriver.Pump();
    }

    // The first occurrence of the task's event selected, the keys in the
    // event's date.
    void InEventDate(const char* name) {
        ShowLeftPage(MerrowWindow::kOutlinePage);
        const std::unique_ptr<AppointmentEnumerator> events =
            mDocument->AppointmentsForWish(Task(name).GetWishID());
        ASSERT_TRUE(events->IsValid());
        const Context::Appointment event(events->GetAppointment());
        mDocument->Select(event, event->GetStartTime(), false);
        // The details follow the selection, so the date field is given the keys only after the
        // events of the selection have run.
        mDriver.Pump();
        mWindow->GetDetailsPanel().GetAppointmentDetails().GetDateClock().GrabKeyboardFocus();
        mDriver.Pump();
    }

    // On failure the message spells the command as its four characters: 'MvDn' is split by shifts
    // of 24, 16, 8 and 0 bits into M, v, D and n.
    void Command(UInt32 command) {
        ASSERT_TRUE(mDriver.ChooseMenuCommand(command)) << std::string(
            {char(command >> 24), char(command >> 16), char(command >> 8), char(command)});
        mDriver.Pump();
    }

    // Answers the sheet over the window with OK, as often as one is shown
    // (a deletion's confirmation, the question which occurrences change).
    void AnswerSheetsWithOK() {
        // One answer can bring up another sheet, so the window is looked at again after each. The
        // limit of four rounds keeps a sheet that will not close from hanging the test; with no
        // sheet the first round returns.
        for (int round = 0; round < 4; ++round) {
            mDriver.Pump();
            WindowRef sheet = Carbon::GetWindowSheet(mWindow->GetWindowRef());
            if (sheet == nullptr || !IsWindowVisible(sheet)) {
                return;
            }
            // A sheet the driver cannot answer as an alert gets the OK command sent straight to
            // its window object.
            if (!mDriver.AnswerSheet(mWindow->GetWindowRef(), kAlertStdAlertOKButton)) {
                HICommand ok{};
                ok.commandID = kHICommandOK;
                MacFramework::Window::GetWindowObject(sheet)->ProcessCommand(ok, 0);
            }
        }
        mDriver.Pump();
    }

    // A click below the outline's last row: nothing selected, the keys
    // where they were.
    void ClickBelowOutlineRows() {
        // Only the size of the frame is used, so its origin does not matter: a list 200 wide and
        // 300 high is clicked at (100, 296). The point misses the rows only if the list has room
        // left at the bottom, which the caller must see to.
        WishList& outline = mWindow->GetOutlinePanel().GetOutline();
        HIRect frame{};
        HIViewGetFrame(outline.GetControlRef(), &frame);
        mDriver.Click(outline.GetControlRef(),
                      CGPointMake(frame.size.width / 2, frame.size.height - 4));
        mDriver.Pump();
    }

    // The views of the window against those of the data saved and opened
    // in a window of its own, showing the same page and selection.
    void ExpectViewsTrueToTheData(const std::string& step) {
        SCOPED_TRACE(step);
        mDriver.Pump();
        // Rows, data, selection and page are all taken before the save, so nothing that saving or
        // opening the copy does can change the side under test.
        const Views shown = Show(*mWindow);
        const std::string data = Data(*mDocument);
        const Selection selection = mDocument->GetSelection();
        const int page = MerrowWindow::GetShownPage(mWindow->GetLeftTabs());

        // The counter runs on through all steps and cases of the test, so each copy gets a file
        // name of its own.
        const std::filesystem::path file = PathOf("copy-" + std::to_string(++mCopies) + ".mwd");
        Write(file.filename().string(), "");
        mDocument->SaveInto(VantPlatform::FileSpecification(file));
        mApplication->GetDocumentOpener().OpenFile(file, false, MacFramework::String());
        mDriver.Pump();
        MerrowWindow* copy = FrontMainWindow();
        ASSERT_NE(copy, nullptr);
        // Without this check, a copy that failed to come to the front would let the window be
        // compared with itself and pass.
        ASSERT_NE(copy, mWindow);
        MerrowDocument& reopened = copy->GetMerrowDocument();
        copy->GetLeftTabs().ShowPage(page);
        copy->GetLeftTabs().Shown();
        // Records belong to their own document, so the selection is carried over by ID. An event
        // also needs its time, which tells which occurrence was selected.
        if (selection.GetWish()) {
            reopened.Select(reopened.FindWish(selection.GetWish().GetWishID()));
        } else if (selection.GetPlace()) {
            reopened.Select(reopened.FindPlace(selection.GetPlace()->GetPlaceID()));
        } else if (selection.GetAppointment()) {
            const Context::Appointment event =
                reopened.FindAppointment(selection.GetAppointment()->GetAppointmentID());
            ASSERT_TRUE(event);
            reopened.Select(event, selection.GetTime(), false);
        }
        mDriver.Pump();
        const Views fresh = Show(*copy);
        // Both maps come from Show and have the same keys, so the lookup always finds its view.
        // The expectation does not stop the loop, and one run reports every view that differs.
        for (const auto& [view, rows] : shown) {
            const std::string differences = Differences(rows, fresh.at(view));
            EXPECT_TRUE(differences.empty()) << view << ' ' << differences;
        }
        const std::string differences = Differences(Lines(data), Lines(Data(reopened)));
        EXPECT_TRUE(differences.empty()) << "data " << differences;
        copy->Close();
        mDriver.Pump();
        // Later keys and menu commands go to the window in front, so the window under test must be
        // brought back there once the copy is closed.
        SelectWindow(mWindow->GetWindowRef());
        mDriver.Pump();
    }

    // After an undo or a redo: the keys are in the list on view, and a
    // click on another task changes no data.
    void ExpectNothingLeftToCommit(const std::string& step) {
        SCOPED_TRACE(step);
        // Indexed by the number of the page shown, so the order must stay that of the left tabs.
        const MacFramework::Control* lists[] = {
            &mWindow->GetOutlinePanel().GetOutline(),
            &mWindow->GetToDoListPanel().GetWishList(),
            &mWindow->GetPlacesPanel().GetPlaceList(),
            &mWindow->GetBalancePanel().GetWishList(),
        };
        EXPECT_EQ(mWindow->GetControlWithKeyboardFocus(),
                  lists[MerrowWindow::GetShownPage(mWindow->GetLeftTabs())]);
        ActionQueue& queue = mDocument->GetActionQueue();
        const std::uint32_t serial = queue.GetCurrentSerialNumber();
        const std::string data = Data(*mDocument);
        // With two tasks at least one selection is a real change, even if the other was already
        // selected. An edit still open in a field would be committed by it and show up in the
        // serial number or the data.
        for (const char* other : {"Earn a living", "Organize household"}) {
            mDocument->Select(Task(other));
            mDriver.Pump();
        }
        EXPECT_EQ(queue.GetCurrentSerialNumber(), serial);
        EXPECT_EQ(Data(*mDocument), data);
    }

    CarbonDriver mDriver;
    std::unique_ptr<MerrowApplication> mApplication;
    // Borrowed, not owned; OpenFreshWindow sets both this and mDocument for each case.
    MerrowWindow* mWindow = nullptr;
    MerrowDocument* mDocument = nullptr;
    int mCopies = 0;
};

TEST_F(UndoRedoViewsTest, EveryChangeUndoneAndRedoneShowsWhatTheDataHolds) {
    // Written once for the import case, which reaches it through the file dialog; its single task
    // gives the import a row to show.
    const std::filesystem::path errands = Write(
        "Errands.mwe", "<?xml version=\"1.0\"?><merrow-exchange "
                       "xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\"><outline>"
                       "<task><name>Renew the passport</name></task></outline></merrow-exchange>");
    struct Case {
        const char* name;
        // Selects what the change acts on and puts the keys there.
        std::function<void()> prepare;
        // The change, as a person makes it.
        std::function<void()> perform;
        // A purge cannot be undone: it leaves nothing to undo.
        bool undoable = true;
    };
    // The functions capture by reference and read mWindow and mDocument when they run, so they act
    // on the window opened for their own case, although the table is built before any window
    // exists.
    const Case cases[] = {
        {"new task", [&] { InOutline("Relax and enjoy"); },
         [&] {
             mDriver.PressKey(kKeyK, 'k', cmdKey);
             mDriver.PressKey(kVK_Return, '\r');
         }},
        {"duplicate", [&] { InOutline("Relax and enjoy"); },
         [&] { Command(MerrowWindow::kDuplicateCommand); }},
        {"delete", [&] { InOutline("Relax and enjoy"); },
         [&] {
             Command(MerrowWindow::kDeleteCommand);
             AnswerSheetsWithOK();
         }},
        {"move down", [&] { InOutline("Organize household"); }, [&] { Command('MvDn'); }},
        {"indent", [&] { InOutline("Buy groceries"); }, [&] { Command('MvRt'); }},
        {"rename in the outline", [&] { InOutline("Relax and enjoy"); },
         [&] {
             // The first Return opens the name, Command-A makes the typing replace all of it, and
             // the second Return ends the edit.
             mDriver.PressKey(kVK_Return, '\r');
             mDriver.PressKey(kKeyA, 'a', cmdKey);
             mDriver.Type("Rest");
             mDriver.PressKey(kVK_Return, '\r');
         }},
        {"rename in the details",
         [&] {
             // Only the top-level tasks show, with room below them.
             InOutline("Relax and enjoy");
             Command('ClAl');
             // Selects again so that selection and keys are known, whatever the collapse did to
             // them.
             InOutline("Relax and enjoy");
             mWindow->GetDetailsPanel().GetTaskDetails().GetNameView().GrabKeyboardFocus();
             mDriver.Pump();
         },
         [&] {
             mDriver.PressKey(kKeyA, 'a', cmdKey);
             mDriver.Type("Rest well");
             // Neither Return nor Tab is pressed: the click alone has to commit the name. The
             // check after it proves that the click hit no row, so the comparison that follows is
             // made with nothing selected.
             ClickBelowOutlineRows();
             EXPECT_FALSE(mDocument->GetSelectedWish());
         }},
        {"tick", [&] { InOutline("Eat well"); }, [&] { Command(MerrowWindow::kCompleteCommand); }},
        {"postpone", [&] { InOutline("Meditate"); },
         [&] {
             Command(MerrowWindow::kPostponeCommand);
             AnswerSheetsWithOK();
         }},
        {"skip", [&] { InOutline("Exercise"); }, [&] { Command(MerrowWindow::kSkipCommand); }},
        {"new place", [&] { InPlaces("Home"); }, [&] { Command('NewT'); }},
        {"rename a place",
         [&] {
             InPlaces("Home");
             mWindow->GetDetailsPanel().GetPlaceDetails().GetNameField().GrabKeyboardFocus();
             mDriver.Pump();
         },
         [&] {
             mDriver.PressKey(kKeyA, 'a', cmdKey);
             mDriver.Type("Cottage");
             // Tab leaves the field, which ends the edit.
             mDriver.PressKey(kVK_Tab, '\t');
             mDriver.Pump();
         }},
        {"delete a place", [&] { InPlaces("Telephone"); },
         [&] {
             Command(MerrowWindow::kDeleteCommand);
             AnswerSheetsWithOK();
         }},
        {"add an event",
         [&] {
             InOutline("Have a dinner party once a month");
             mWindow->GetDetailsPanel().DisplayWishTimePanel();
             mDriver.Pump();
         },
         [&] {
             // The button is found by its command, not its position, and clicked in the middle: at
             // (40, 10) if it is 80 by 20.
             HIViewRef add = CarbonDriver::FindViewByCommand(mWindow->GetWindowRef(), 'AddA');
             ASSERT_NE(add, nullptr);
             HIRect frame{};
             HIViewGetFrame(add, &frame);
             mDriver.Click(add, CGPointMake(frame.size.width / 2, frame.size.height / 2));
             mDriver.Pump();
         }},
        {"move an event", [&] { InEventDate("Attend weekly project meetings"); },
         [&] {
             mDriver.Type("4");
             mDriver.PressKey(kVK_Tab, '\t');
             AnswerSheetsWithOK();
         }},
        {"delete an event", [&] { InEventDate("Attend weekly project meetings"); },
         [&] {
             Command(MerrowWindow::kDeleteCommand);
             AnswerSheetsWithOK();
         }},
        {"purge", [&] { InOutline("Relax and enjoy"); },
         [&] {
             Command(MerrowWindow::kPurgeCommand);
             AnswerSheetsWithOK();
         },
         false},
        {"import", [&] { InOutline("Relax and enjoy"); },
         [&] {
             // The answer has to be waiting before the command opens the file dialog.
             mDriver.AnswerNextNav(kNavUserActionChoose, errands.string());
             Command(MerrowWindow::kImportExchangeCommand);
             AnswerSheetsWithOK();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFreshWindow();
        c.prepare();
        ActionQueue& queue = mDocument->GetActionQueue();
        // Read after prepare, which may itself run commands, so that only the change proper can
        // account for a new number.
        const std::uint32_t before = queue.GetCurrentSerialNumber();
        c.perform();
        mDriver.Pump();
        // Closes an action the queue may still hold open, so that the checks and the undo below
        // deal with a completed step.
        queue.FinishPendingAction(nullptr);
        ExpectViewsTrueToTheData("done");
        if (!c.undoable) {
            MacFramework::String name;
            EXPECT_FALSE(queue.CurrentUndoActionName(name));
            EXPECT_FALSE(mDriver.ChooseMenuCommand('undo'));
            continue;
        }
        // A failure here ends the whole test, not just this case, since the undo below would then
        // have no change of this case to take back.
        ASSERT_NE(queue.GetCurrentSerialNumber(), before) << "the change made no undo step";
        // Each step starts from the state the one before it left, so their order is fixed; the
        // second undo shows that a redone change can be taken back again.
        const std::pair<UInt32, const char*> steps[] = {
            {'undo', "undone"}, {'redo', "redone"}, {'undo', "undone again"}};
        for (const auto& [command, step] : steps) {
            Command(command);
            // This leaves "Organize household" selected, so the comparison after it covers that
            // task's details, not those of the item changed.
            ExpectNothingLeftToCommit(step);
            ExpectViewsTrueToTheData(step);
        }
    }
}

} // namespace
