// A seeded random walk of a person's actions through the whole program: the
// application with its menu bar and main windows, driven through the event
// queue, the standard handlers and the command chain that a person's keys,
// clicks and menu choices take. After every step each document is checked
// against what the walk knows of it:
// - its content follows its undo history: whenever the history is back at a
//   state it was in before (by Undo, Redo, or an edit given up), the
//   document holds what it held then;
// - a step that made a new state lost no task, unless it was a Delete or a
//   Cut, which took the selected task's section and no more;
// - after a window was brought forward, the keys typed reach it;
// - an Undo or Redo of an edit of a name acts in no other task's open name
//   than the one it was typed into;
// - no record's text changed that the walk never typed into (a task's
//   name or notes, a place's, an event's notes), whichever field it was
//   typed in;
// - nothing the walk does ends in an alert.
// Now and then, and at the end, Undo of everything goes back through every
// state the history holds to its oldest (the document's start while the
// history reaches that far), and Redo of everything comes back to the end,
// each state as it was.
#include "Engine/WishRecord.h"
#include "Interface/Controls/TabsControl.h"
#include "Interface/Controls/TextView.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/DocumentOpener.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/Balance/BalancePanel.h"
#include "Mac/Interface/Calendar/AppointmentList.h"
#include "Mac/Interface/Calendar/MonthPanel.h"
#include "Mac/Interface/Calendar/MonthView.h"
#include "Mac/Interface/Details/AppointmentDetails.h"
#include "Mac/Interface/Details/DetailsPanel.h"
#include "Mac/Interface/Details/TaskDetails.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Interface/Outline/OutlinePanel.h"
#include "Mac/Interface/Places/PlaceDetails.h"
#include "Mac/Interface/Places/PlacesPanel.h"
#include "Mac/Interface/WishList/ToDoListPanel.h"
#include "Mac/Interface/WishList/WishList.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/Action.h"
#include "Platform/ActionQueue.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"
#include "Support/SweepSize.h"
#include "planner/Mac/Interface/Application/RecordTexts.h"
#include "planner/Mac/Interface/MainWindowTargets.h"
#include "planner/support/DataSetDump.h"
#include "planner/support/OutlineFixture.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <Carbon/Navigation.h>
#include <Carbon/TextEditing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::MerrowWindow;
using Vantrell::Merrow::Interface::WishList;

namespace {

constexpr UInt32 kKeyS = 0x01;
constexpr UInt32 kKeyZ = 0x06;
constexpr UInt32 kKeyX = 0x07;
constexpr UInt32 kKeyV = 0x09;
constexpr UInt32 kKeyE = 0x0E;
constexpr UInt32 kKeyK = 0x28;
constexpr UInt32 kKeyN = 0x2D;
constexpr UInt32 kKeyBackspace = 0x33;

// What a person does, one step at a time.
enum class Act {
    kNewTask,         // Ctrl-K
    kNewTaskFromMenu, // Task > New Task
    kType,            // a word typed
    kEscape,
    kReturn,
    kTab,
    kUndo,         // Ctrl-Z
    kRedo,         // Ctrl-Shift-Z
    kMarkAsDone,   // Ctrl-E
    kPostpone,     // Task > Postpone…, then Postpone (Return) or Cancel (Escape)
    kDelete,       // Task > Delete Task
    kBackspace,    // the Backspace key
    kCut,          // Ctrl-X
    kPaste,        // Ctrl-V
    kSwitchPanel,  // a click on a tab of the left side
    kClickTask,    // a click on a task's name in the list on view
    kNewWindow,    // Ctrl-N
    kBringForward, // a click on another window's title bar, then a task typed
    kImport,       // File > Import Exchange File… of a small file
    kSave,         // Ctrl-S, a new document saved as a file of its own
    kEditMenu,     // Edit > Undo, Redo, Select All or Check Spelling While Typing
    kClickField,   // a click into a text field of the details pane
    kDetailsTab,   // a click on a tab of the details pane
    kClickPlace,   // a click on a place of the places list
    kClickEvent,   // a click on an event of the month
};

struct Weighted {
    Act act;
    int weight;
    const char* name;
};
constexpr Weighted kActs[] = {
    {Act::kNewTask, 8, "Ctrl-K"},
    {Act::kNewTaskFromMenu, 3, "Task > New Task"},
    {Act::kType, 12, "type"},
    {Act::kEscape, 8, "Escape"},
    {Act::kReturn, 8, "Return"},
    {Act::kTab, 4, "Tab"},
    {Act::kUndo, 9, "Ctrl-Z"},
    {Act::kRedo, 5, "Ctrl-Shift-Z"},
    {Act::kMarkAsDone, 5, "Ctrl-E"},
    {Act::kPostpone, 4, "Task > Postpone…"},
    {Act::kDelete, 3, "Task > Delete Task"},
    {Act::kBackspace, 2, "Backspace"},
    {Act::kCut, 3, "Ctrl-X"},
    {Act::kPaste, 3, "Ctrl-V"},
    {Act::kSwitchPanel, 4, "click a tab"},
    {Act::kClickTask, 9, "click a task's name"},
    {Act::kNewWindow, 1, "Ctrl-N"},
    {Act::kBringForward, 3, "bring a window forward"},
    {Act::kImport, 2, "File > Import Exchange File…"},
    {Act::kSave, 2, "Ctrl-S"},
    {Act::kEditMenu, 3, "Edit >"},
    {Act::kClickField, 7, "click into a field of the details"},
    {Act::kDetailsTab, 3, "click a tab of the details"},
    {Act::kClickPlace, 3, "click a place"},
    {Act::kClickEvent, 3, "click an event"},
};

const char* const kWords[] = {"Oat milk", "Call Ann", "Dentist", "Pay rent", "Walk", "Read"};

// What the walk knows of one document: its content at each state of its
// undo history, by the history's serial number, and the step that first
// reached that state. A watcher on the history records each state as it is
// reached, also the ones a step passes through (New Task, then the typing),
// which an Undo may come back to.
struct Known {
    struct Watcher : ActionQueueMonitor {
        std::function<void()> changed;
        std::function<void()> undidOrRedid;
        void ActionQueueSerialNumberChanged() override { changed(); }
        void ActionQueueUndidOrRedid() override { undidOrRedid(); }
    };
    std::map<std::uint32_t, std::string> states;
    std::map<std::uint32_t, int> firstStep;
    std::uint32_t first = 0;
    std::unique_ptr<Watcher> watcher;
};

// The first lines where two dumps differ, to read in a finding.
std::string Difference(const std::string& was, const std::string& now) {
    std::istringstream a(was);
    std::istringstream b(now);
    std::string lineA;
    std::string lineB;
    std::string text;
    int shown = 0;
    while (shown < 3) {
        const bool moreA = static_cast<bool>(std::getline(a, lineA));
        const bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB) {
            break;
        }
        if (!moreA || !moreB || lineA != lineB) {
            text += "\n    was: " + (moreA ? lineA : "(end)") +
                    "\n    now: " + (moreB ? lineB : "(end)");
            ++shown;
        }
    }
    return text;
}

// Credits as the dump writes them, amount@stamp, in a form that is the same
// for the same credits whenever they were stamped: they halve every
// half-life, so an amount stamped later is the same credits decayed. None
// are none.
std::string SameCredits(const std::string& written, double halfLife) {
    const std::size_t at = written.find('@');
    const double amount = std::strtod(written.c_str(), nullptr);
    if (at == std::string::npos || amount <= 0 || halfLife <= 0) {
        return written.substr(0, at);
    }
    const double stamp = std::strtod(written.c_str() + at + 1, nullptr);
    char text[32];
    std::snprintf(text, sizeof text, "~%.4f", std::log2(amount) + stamp / halfLife);
    return text;
}

// What the document holds for a person: a task undone after it was made
// stays in the store as a deleted record, which nothing shows; credits
// compare as credits, whenever they were stamped (an undo stamps a
// section's parent's anew); and the colours the program spreads over the
// sections by itself are left out (an undo does not always spread them
// again).
std::string Content(Context& data) {
    std::istringstream dump(TestSupport::DumpDataSet(data));
    std::string content;
    double halfLife = 0;
    for (std::string line; std::getline(dump, line);) {
        if (line.rfind("settings ", 0) == 0) {
            const std::size_t at = line.find("half-life=");
            halfLife = at == std::string::npos ? 0 : std::strtod(line.c_str() + at + 10, nullptr);
        }
        if (line.find(" in a deleted part") != std::string::npos) {
            continue;
        }
        if (const std::size_t hue = line.rfind(" hue=");
            hue != std::string::npos && line.back() != '!') {
            line.erase(hue);
        }
        for (std::size_t at = line.find("redits="); at != std::string::npos;
             at = line.find("redits=", at + 7)) {
            const std::size_t from = at + 7;
            const std::size_t to = std::min(line.find(' ', from), line.size());
            line.replace(from, to - from, SameCredits(line.substr(from, to - from), halfLife));
        }
        content += line + '\n';
    }
    return content;
}

std::set<WishID> ExistingTasks(Context& data) {
    std::set<WishID> ids;
    std::size_t guard = data.CountWishes() + 1;
    for (Wish w = data.FindFirstExistingWish(); w && guard-- > 0; w = w->NextExisting()) {
        ids.insert(w.GetWishID());
    }
    return ids;
}

// The selected task and the deeper tasks after it: what a Delete or a Cut
// takes.
std::set<WishID> SelectedSection(Context& data) {
    std::set<WishID> ids;
    const Wish selected = data.GetSelectedWish();
    if (!selected) {
        return ids;
    }
    ids.insert(selected.GetWishID());
    std::size_t guard = data.CountWishes() + 1;
    for (Wish w = selected->NextExisting();
         w && w->GetLevel() > selected->GetLevel() && guard-- > 0; w = w->NextExisting()) {
        ids.insert(w.GetWishID());
    }
    return ids;
}

class PersonWalk : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        // A session folder of its own: the find string and the clipboard
        // are this test's, not those of tests running beside it.
        std::filesystem::create_directory(PathOf("runtime"));
        std::filesystem::permissions(PathOf("runtime"), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        mRuntime.emplace("XDG_RUNTIME_DIR", PathOf("runtime").c_str());
        Carbon::EnsureGuiApplication();
        mApplication = std::make_unique<MerrowApplication>();
        ASSERT_TRUE(mApplication->Initialize());
        mImport =
            Write("Errands.mwe", "<?xml version=\"1.0\"?><merrow-exchange "
                                 "xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\"><outline>"
                                 "<task><name>Renew the passport</name></task>"
                                 "<task><name>Return the books</name></task>"
                                 "</outline></merrow-exchange>")
                .string();
    }
    void TearDown() override {
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        mDriver.Pump();
        mApplication.reset();
        mRuntime.reset();
        ScratchFolder::TearDown();
    }

    static std::vector<MerrowWindow*> MainWindows() {
        std::vector<MerrowWindow*> windows;
        for (MacFramework::DocumentWindow* window :
             MacFramework::DocumentWindow::GetOpenDocumentWindows()) {
            if (auto* main = dynamic_cast<MerrowWindow*>(window)) {
                windows.push_back(main);
            }
        }
        return windows;
    }
    static MerrowWindow* FrontMainWindow() {
        return dynamic_cast<MerrowWindow*>(
            MacFramework::Window::GetWindowObject(FrontNonFloatingWindow()));
    }

    // A point of the window's title bar that no other window covers, as
    // the screen shows it; false when there is none.
    static bool TitleBarPoint(MerrowWindow& window, HIPoint& point) {
        const std::optional<HIPoint> found = TestSupport::TitleBarPoint(window.GetWindowRef());
        point = found.value_or(point);
        return found.has_value();
    }

    // A click on a tab of the left side, as a person switches pages.
    void ClickTab(MerrowWindow& window, int page) { ClickTab(window.GetLeftTabs(), page); }
    void ClickTab(MacFramework::TabsControl& tabs, int page) {
        if (const std::optional<HIPoint> point = TestSupport::TabPoint(tabs, page)) {
            mDriver.Click(tabs.GetControlRef(), *point);
        }
    }

    // The details page on view, by the document's selection.
    static int DetailsPage(MerrowWindow& window) {
        MerrowDocument& document = window.GetMerrowDocument();
        if (document.GetSelectedWish()) {
            return Vantrell::Merrow::Interface::DetailsPanel::kTaskPage;
        }
        if (document.GetSelectedPlace()) {
            return Vantrell::Merrow::Interface::DetailsPanel::kPlacePage;
        }
        if (document.GetSelection().GetAppointment()) {
            return Vantrell::Merrow::Interface::DetailsPanel::kEventPage;
        }
        return Vantrell::Merrow::Interface::DetailsPanel::kBlankPage;
    }
    // A click into a text field of the details page on view, picked at
    // random; what was clicked, or empty.
    std::string ClickDetailsField(MerrowWindow& window, std::mt19937& random) {
        auto& details = window.GetDetailsPanel();
        std::vector<std::pair<MacFramework::Control*, const char*>> fields;
        switch (DetailsPage(window)) {
        case Vantrell::Merrow::Interface::DetailsPanel::kTaskPage:
            fields = {{&details.GetTaskDetails().GetNameView(), "the task's name"},
                      {&details.GetTaskDetails().GetNotesView(), "the task's notes"}};
            break;
        case Vantrell::Merrow::Interface::DetailsPanel::kPlacePage:
            fields = {{&details.GetPlaceDetails().GetNameField(), "the place's name"},
                      {&details.GetPlaceDetails().GetNotesView(), "the place's notes"}};
            break;
        case Vantrell::Merrow::Interface::DetailsPanel::kEventPage:
            fields = {{&details.GetAppointmentDetails().GetNotesView(), "the event's notes"}};
            break;
        default:
            return {};
        }
        const auto& [field, name] = fields[random() % fields.size()];
        if (!IsControlVisible(field->GetControlRef())) {
            return {};
        }
        // Somewhere in its first line.
        mDriver.Click(field->GetControlRef(),
                      CGPointMake(4 + static_cast<float>(random() % 60), 5));
        return name;
    }
    // A click on a tab of the details page on view.
    std::string ClickDetailsTab(MerrowWindow& window, std::mt19937& random) {
        auto& details = window.GetDetailsPanel();
        MacFramework::TabsControl* tabs = nullptr;
        int count = 0;
        switch (DetailsPage(window)) {
        case Vantrell::Merrow::Interface::DetailsPanel::kTaskPage:
            tabs = &details.GetTaskDetails().GetTabs();
            count = 4;
            break;
        case Vantrell::Merrow::Interface::DetailsPanel::kPlacePage:
            tabs = &details.GetPlaceDetails().GetTabs();
            count = 3;
            break;
        case Vantrell::Merrow::Interface::DetailsPanel::kEventPage:
            tabs = &details.GetAppointmentDetails().GetTabs();
            count = 3;
            break;
        default:
            return {};
        }
        const int page = static_cast<int>(random() % static_cast<unsigned>(count));
        ClickTab(*tabs, page);
        return " " + std::to_string(page);
    }
    // A click on a place of the list, when the places are on view.
    void ClickPlace(MerrowWindow& window, std::mt19937& random) {
        if (MerrowWindow::GetShownPage(window.GetLeftTabs()) != MerrowWindow::kPlacesPage) {
            return;
        }
        auto& list = window.GetPlacesPanel().GetPlaceList();
        Context& data = window.GetMerrowDocument().GetDataSet();
        std::vector<CGRect> rows;
        for (auto places = data.AllPlaces(); places->IsValid(); places->Next()) {
            const CGRect row = list.GetPlaceBounds(places->GetPlace()->GetPlaceID());
            if (!CGRectIsEmpty(row)) {
                rows.push_back(row);
            }
        }
        if (rows.empty()) {
            return;
        }
        const CGRect row = rows[random() % rows.size()];
        mDriver.Click(list.GetControlRef(),
                      CGPointMake(row.origin.x + 30, row.origin.y + row.size.height / 2));
    }
    // A click on the box of an event in the month on view.
    void ClickEvent(MerrowWindow& window, std::mt19937& random) {
        const std::vector<std::pair<HIViewRef, CGRect>> boxes = TestSupport::EventBoxes(window);
        if (boxes.empty()) {
            return;
        }
        const auto& [list, box] = boxes[random() % boxes.size()];
        mDriver.Click(list, CGPointMake(box.origin.x + box.size.width / 2,
                                        box.origin.y + box.size.height / 2));
    }
    // The record whose text the keys typed now change: the one the focused
    // field of the front window is open on; empty when the keys are in no
    // text field.
    static std::string TypedRecord() {
        MerrowWindow* window = FrontMainWindow();
        if (window == nullptr || GetUserFocusWindow() != window->GetWindowRef()) {
            return {};
        }
        MacFramework::Control* focused = window->GetControlWithKeyboardFocus();
        MerrowDocument& document = window->GetMerrowDocument();
        auto& details = window->GetDetailsPanel();
        for (WishList* list : {static_cast<WishList*>(&window->GetOutlinePanel().GetOutline()),
                               &window->GetToDoListPanel().GetWishList(),
                               &window->GetBalancePanel().GetWishList()}) {
            if (focused == &list->GetTextField() && list->GetEditingWish()) {
                return TestSupport::TaskKey(list->GetEditingWish().GetWishID());
            }
        }
        if (focused == &details.GetTaskDetails().GetNameView() ||
            focused == &details.GetTaskDetails().GetNotesView()) {
            const Wish wish = document.GetSelectedWish();
            return wish ? TestSupport::TaskKey(wish.GetWishID()) : std::string();
        }
        if (focused == &details.GetPlaceDetails().GetNameField() ||
            focused == &details.GetPlaceDetails().GetNotesView()) {
            const ::Place place = document.GetSelectedPlace();
            return place ? TestSupport::PlaceKey(place.GetPlaceID()) : std::string();
        }
        if (focused == &details.GetAppointmentDetails().GetNotesView()) {
            const auto event = document.GetSelection().GetAppointment();
            return event ? TestSupport::EventKey(event->GetAppointmentID()) : std::string();
        }
        return {};
    }
    // Notes the record the keys are typed into.
    void NoteTypedInto() {
        if (MerrowWindow* window = FrontMainWindow()) {
            const std::string record = TypedRecord();
            if (!record.empty()) {
                mTypedInto[&window->GetMerrowDocument()].insert(record);
            }
        }
    }

    // The task list on view in the window's left side, or null (the places).
    static WishList* ListOnView(MerrowWindow& window) {
        switch (MerrowWindow::GetShownPage(window.GetLeftTabs())) {
        case MerrowWindow::kOutlinePage:
            return &window.GetOutlinePanel().GetOutline();
        case MerrowWindow::kToDoListPage:
            return &window.GetToDoListPanel().GetWishList();
        case MerrowWindow::kBalancePage:
            return &window.GetBalancePanel().GetWishList();
        default:
            return nullptr;
        }
    }

    // A click on the name of a task the list shows, picked at random.
    void ClickTaskName(MerrowWindow& window, std::mt19937& random) {
        WishList* list = ListOnView(window);
        if (list == nullptr || list->GetCursor() == nullptr) {
            return;
        }
        HIRect view{};
        HIViewGetBounds(list->GetControlRef(), &view);
        std::vector<std::pair<Wish, CGRect>> shown;
        Context& data = window.GetMerrowDocument().GetDataSet();
        std::size_t guard = data.CountWishes() + 1;
        for (Wish w = data.FindFirstExistingWish(); w && guard-- > 0; w = w->NextExisting()) {
            const CGRect row = list->GetWishBounds(w.GetWishID());
            CGRect name = CGRectNull;
            if (!CGRectIsEmpty(row) && CGRectContainsRect(view, row) &&
                list->GetWidgetBounds(w, row, WishList::kName, name) && !CGRectIsEmpty(name)) {
                shown.emplace_back(w, name);
            }
        }
        if (shown.empty()) {
            return;
        }
        const CGRect name = shown[random() % shown.size()].second;
        mDriver.Click(list->GetControlRef(),
                      CGPointMake(name.origin.x + 4, name.origin.y + name.size.height / 2));
    }

    // Answers a sheet a step left open (a place's deletion asks): Escape,
    // then Return. Whether one was left.
    bool CloseLeftSheets() {
        bool left = false;
        for (MerrowWindow* window : MainWindows()) {
            for (int attempt = 0; attempt < 2 && GetSheet(*window) != nullptr; ++attempt) {
                left = true;
                SelectWindow(window->GetWindowRef());
                mDriver.PressKey(attempt == 0 ? kVK_Escape : kVK_Return, attempt == 0 ? 27 : '\r');
                mDriver.Pump();
            }
        }
        return left;
    }
    static WindowRef GetSheet(MerrowWindow& window) {
        WindowRef sheet = Carbon::GetWindowSheet(window.GetWindowRef());
        return sheet != nullptr && IsWindowVisible(sheet) ? sheet : nullptr;
    }

    // Checks each document after a step; what is wrong goes into the
    // findings.
    struct Before {
        std::set<WishID> tasks;
        std::set<WishID> section;
        TestSupport::RecordTexts texts;
    };
    std::map<MerrowDocument*, Before> Look() {
        std::map<MerrowDocument*, Before> before;
        for (MerrowWindow* window : MainWindows()) {
            Context& data = window->GetMerrowDocument().GetDataSet();
            before[&window->GetMerrowDocument()] = {ExistingTasks(data), SelectedSection(data),
                                                    TestSupport::RecordTextsOf(data)};
        }
        return before;
    }
    // Records the document's state, or compares it with what it held when
    // its history was last at that state.
    void Record(MerrowDocument& document, std::vector<std::string>& findings) {
        Context& data = document.GetDataSet();
        const std::uint32_t serial = data.GetActionQueue().GetCurrentSerialNumber();
        const std::string now = Content(data);
        Known& known = mKnown[&document];
        if (!known.watcher) {
            known.first = serial;
            known.watcher = std::make_unique<Known::Watcher>();
            known.watcher->changed = [this, &document] { Record(document, mMidStep); };
            known.watcher->undidOrRedid = [this, &document] {
                // Noted now: the action may go before the step ends.
                auto* text = dynamic_cast<MacFramework::TextView::TextViewAction*>(
                    document.GetDataSet().GetActionQueue().GetUndoneOrRedoneAction());
                const auto made = mTextPlaces.find(text);
                if (text != nullptr && text->GetView() != nullptr && made != mTextPlaces.end() &&
                    made->second.field != nullptr) {
                    mActed.push_back({&document, made->second});
                }
            };
            data.GetActionQueue().AddMonitor(known.watcher.get());
        }
        if (mTrace) {
            MacFramework::String undo;
            data.GetActionQueue().CurrentUndoActionName(undo);
            std::printf("  state %u of %p (Undo %s): %s\n", serial, static_cast<void*>(&document),
                        undo.to_utf8().c_str(), TestSupport::DescribeOutline(data).c_str());
        }
        if (const std::string problems = TestSupport::OutlineProblems(data); !problems.empty()) {
            findings.push_back("the outline's links are broken: " + problems);
        }
        const auto state = known.states.find(serial);
        if (state == known.states.end()) {
            // A new state: an edit of a name made in it belongs to the field
            // and task where it was typed.
            auto* text = dynamic_cast<MacFramework::TextView::TextViewAction*>(
                data.GetActionQueue().GetPendingAction());
            if (text != nullptr && text->GetView() != nullptr) {
                mTextPlaces[text] = PlaceOf(text->GetView());
            }
            known.states[serial] = now;
            known.firstStep[serial] = mStep;
        } else if (state->second != now) {
            findings.push_back("the document differs from what it held at the same state of "
                               "its undo history" +
                               Difference(state->second, now));
        }
    }
    // Where a name field is: the task it is open on, or 0 while closed.
    struct Place {
        const MacFramework::TextView* field = nullptr;
        WishID task = 0;
        bool operator==(const Place& other) const {
            return field == other.field && task == other.task;
        }
    };
    // Compares the field's address only: it may be gone.
    static Place PlaceOf(const MacFramework::TextView* view) {
        for (MerrowWindow* window : MainWindows()) {
            for (WishList* list : {static_cast<WishList*>(&window->GetOutlinePanel().GetOutline()),
                                   &window->GetToDoListPanel().GetWishList(),
                                   &window->GetBalancePanel().GetWishList()}) {
                if (&list->GetTextField() == view) {
                    const Wish& editing = list->GetEditingWish();
                    const bool open = editing && list->GetTextField().HasKeyboardFocus();
                    return {view, open ? editing.GetWishID() : 0};
                }
            }
        }
        return {};
    }
    static std::string Describe(const Place& place, Context& data) {
        if (place.task == 0) {
            return "a closed name field";
        }
        const Wish task = data.FindWish(place.task);
        return "the open name of \"" + (task ? task->GetName().to_utf8() : std::string("?")) + "\"";
    }
    // An Undo or Redo of the step that acted on an edit of a name acted in
    // the field, open on the task, where the edit was typed.
    void CheckTextEditsActedOn(std::vector<std::string>& findings) {
        for (const Acted& acted : mActed) {
            mTextEditsChecked += 1;
            // Closed, the field shows nothing the edit could change.
            const Place now = PlaceOf(acted.made.field);
            if (now.task != 0 && !(now == acted.made)) {
                findings.push_back("an Undo or Redo put what was typed into " +
                                   Describe(acted.made, acted.document->GetDataSet()) + " into " +
                                   Describe(now, acted.document->GetDataSet()));
            }
        }
        mActed.clear();
    }

    void Check(Act act, const std::map<MerrowDocument*, Before>& before,
               std::vector<std::string>& findings) {
        for (const std::string& finding : mMidStep) {
            findings.push_back(finding + " (during the step)");
        }
        mMidStep.clear();
        CheckTextEditsActedOn(findings);
        for (MerrowWindow* window : MainWindows()) {
            MerrowDocument* document = &window->GetMerrowDocument();
            Record(*document, findings);
            Context& data = document->GetDataSet();
            // No record's text changed that the walk never typed into.
            if (const auto was = before.find(document); was != before.end()) {
                const TestSupport::RecordTexts now = TestSupport::RecordTextsOf(data);
                std::set<std::string> changed =
                    TestSupport::ChangedRecords(was->second.texts, now, false);
                for (const std::string& typed : mTypedInto[document]) {
                    changed.erase(typed);
                }
                mRecordsChecked += 1;
                for (const std::string& record : changed) {
                    findings.push_back("a record changed that was never typed into: " + record +
                                       " was \"" + was->second.texts.at(record) + "\", is \"" +
                                       now.at(record) + "\"");
                }
            }
            const std::uint32_t serial = data.GetActionQueue().GetCurrentSerialNumber();
            // A state reached before: compared. A new one (the step changed
            // the document) lost no task but to a delete or a cut.
            const auto was = before.find(document);
            if (mKnown[document].firstStep[serial] != mStep || was == before.end()) {
                continue;
            }
            const std::set<WishID> tasks = ExistingTasks(data);
            std::vector<WishID> lost;
            std::set_difference(was->second.tasks.begin(), was->second.tasks.end(), tasks.begin(),
                                tasks.end(), std::back_inserter(lost));
            if (lost.empty()) {
                continue;
            }
            const bool deletes = act == Act::kDelete || act == Act::kBackspace || act == Act::kCut;
            const bool inSection = std::all_of(lost.begin(), lost.end(), [&](WishID id) {
                return was->second.section.count(id) != 0;
            });
            if (!deletes || !inSection) {
                findings.push_back(std::to_string(lost.size()) +
                                   " task(s) went without a delete or a cut");
            }
        }
    }

    // Undo of everything in the window's document, then Redo of everything,
    // each state compared with what it held before.
    void UndoAndRedoEverything(MerrowWindow& window, std::vector<std::string>& findings) {
        SelectWindow(window.GetWindowRef());
        mDriver.Pump();
        // A click on the calendar ends the edit under way, as a person's
        // click elsewhere does: the end is what the document then holds, not
        // a name half typed.
        HIRect month{};
        HIViewGetBounds(window.GetMonthPanel().GetControlRef(), &month);
        mDriver.Click(window.GetMonthPanel().GetControlRef(),
                      CGPointMake(month.origin.x + month.size.width / 2,
                                  month.origin.y + month.size.height - 20));
        mDriver.Pump();
        Record(window.GetMerrowDocument(), findings);
        Context& data = window.GetMerrowDocument().GetDataSet();
        Known& known = mKnown[&window.GetMerrowDocument()];
        const std::uint32_t end = data.GetActionQueue().GetCurrentSerialNumber();
        const std::string endState = Content(data);
        const auto compare = [&](const char* what) {
            const std::uint32_t serial = data.GetActionQueue().GetCurrentSerialNumber();
            const auto state = known.states.find(serial);
            if (state != known.states.end() && state->second != Content(data)) {
                findings.push_back(std::string(what) + " gave a state other than it was" +
                                   Difference(state->second, Content(data)));
            }
        };
        int undone = 0;
        for (; undone < 100 && mDriver.ChooseMenuCommand('undo'); ++undone) {
            mDriver.Pump();
            compare("Undo of everything");
        }
        if (data.GetActionQueue().GetCurrentSerialNumber() == known.first &&
            Content(data) != known.states[known.first]) {
            findings.push_back("Undo of everything did not give back the starting document");
        }
        mUndoneToStart += data.GetActionQueue().GetCurrentSerialNumber() == known.first ? 1 : 0;
        for (int redone = 0; redone < undone && mDriver.ChooseMenuCommand('redo'); ++redone) {
            mDriver.Pump();
            compare("Redo of everything");
        }
        // The document as it was at the end. (The history may stop a step
        // short of it: a field's typing that changed nothing, once its
        // field is gone, is not redone.)
        if (Content(data) != endState) {
            findings.push_back("Redo of everything did not give back the end (history at " +
                               std::to_string(data.GetActionQueue().GetCurrentSerialNumber()) +
                               ", not " + std::to_string(end) + ")" +
                               Difference(endState, Content(data)));
        }
        findings.insert(findings.end(), mMidStep.begin(), mMidStep.end());
        mMidStep.clear();
        CheckTextEditsActedOn(findings);
    }

    // One walk; its findings, each with the steps that led to it.
    std::vector<std::string> Walk(unsigned seed, int steps) {
        std::mt19937 random(seed);
        std::vector<int> weights;
        for (const Weighted& w : kActs) {
            weights.push_back(w.weight);
        }
        std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
        std::vector<std::string> findings;
        std::deque<std::string> trail;
        mKnown.clear();
        mMidStep.clear();
        mStep = -1;
        // Each walk starts with an empty clipboard, so that a seed walks the
        // same alone or after others.
        ClearCurrentScrap();

        EXPECT_TRUE(mDriver.ChooseMenuCommand('NSmp'));
        mDriver.Pump();
        Check(Act::kNewWindow, {}, findings);
        for (int step = 0; step < steps; ++step) {
            mStep = step;
            const Weighted& chosen = kActs[pick(random)];
            MerrowWindow* front = FrontMainWindow();
            if (front == nullptr) {
                findings.push_back("no window in front");
                break;
            }
            std::string said = chosen.name;
            const std::map<MerrowDocument*, Before> before = Look();
            mDriver.ForgetShownAlerts();
            std::vector<std::string> stepFindings;
            switch (chosen.act) {
            case Act::kNewTask:
                mDriver.PressKey(kKeyK, 'k', cmdKey);
                break;
            case Act::kNewTaskFromMenu:
                mDriver.ChooseMenuCommand('NewT');
                break;
            case Act::kType: {
                const char* word = kWords[random() % std::size(kWords)];
                said += std::string(" \"") + word + "\"";
                NoteTypedInto();
                mDriver.Type(word);
                // A key may have opened a field on its way (a space on the
                // New Task button): the rest is typed there.
                NoteTypedInto();
                break;
            }
            case Act::kEscape:
                mDriver.PressKey(kVK_Escape, 27);
                break;
            case Act::kReturn:
                // A line in a note, or in a name.
                NoteTypedInto();
                mDriver.PressKey(kVK_Return, '\r');
                break;
            case Act::kTab:
                mDriver.PressKey(kVK_Tab, '\t');
                break;
            case Act::kUndo:
                mDriver.PressKey(kKeyZ, 'z', cmdKey);
                break;
            case Act::kRedo:
                mDriver.PressKey(kKeyZ, 'Z', cmdKey | shiftKey);
                break;
            case Act::kMarkAsDone:
                mDriver.PressKey(kKeyE, 'e', cmdKey);
                break;
            case Act::kPostpone:
                if (mDriver.ChooseMenuCommand('Post')) {
                    mDriver.Pump();
                    const bool postpone = random() % 2 == 0;
                    said += postpone ? ", Postpone" : ", Cancel";
                    if (GetSheet(*front) == nullptr) {
                        stepFindings.push_back("Postpone showed no sheet");
                    }
                    mDriver.PressKey(postpone ? kVK_Return : kVK_Escape, postpone ? '\r' : 27);
                    if (GetSheet(*front) != nullptr) {
                        stepFindings.push_back("the Postpone sheet stayed");
                    }
                }
                break;
            case Act::kDelete:
                mDriver.ChooseMenuCommand('Dele');
                break;
            case Act::kBackspace:
                NoteTypedInto();
                mDriver.PressKey(kKeyBackspace, 8);
                break;
            case Act::kCut:
                NoteTypedInto();
                mDriver.PressKey(kKeyX, 'x', cmdKey);
                break;
            case Act::kPaste:
                NoteTypedInto();
                mDriver.PressKey(kKeyV, 'v', cmdKey);
                break;
            case Act::kClickField: {
                const std::string field = ClickDetailsField(*front, random);
                said += field.empty() ? "" : " (" + field + ")";
                break;
            }
            case Act::kDetailsTab:
                said += ClickDetailsTab(*front, random);
                break;
            case Act::kClickPlace:
                ClickPlace(*front, random);
                break;
            case Act::kClickEvent:
                ClickEvent(*front, random);
                break;
            case Act::kSwitchPanel: {
                const int page = static_cast<int>(random() % 4);
                said += " " + std::to_string(page);
                ClickTab(*front, page);
                break;
            }
            case Act::kClickTask:
                ClickTaskName(*front, random);
                break;
            case Act::kNewWindow:
                if (MainWindows().size() < 3) {
                    mDriver.PressKey(kKeyN, 'n', cmdKey);
                }
                break;
            case Act::kBringForward: {
                std::vector<MerrowWindow*> others;
                for (MerrowWindow* window : MainWindows()) {
                    if (window != front) {
                        others.push_back(window);
                    }
                }
                if (others.empty()) {
                    break;
                }
                MerrowWindow* target = others[random() % others.size()];
                HIPoint point{};
                if (!TitleBarPoint(*target, point)) {
                    break;
                }
                mDriver.ClickAt(point);
                mDriver.Pump();
                if (FrontMainWindow() != target || GetUserFocusWindow() != target->GetWindowRef()) {
                    stepFindings.push_back("the window clicked did not come forward");
                    break;
                }
                // The keys typed now reach it.
                std::map<MerrowDocument*, std::uint32_t> serials;
                for (MerrowWindow* window : MainWindows()) {
                    serials[&window->GetMerrowDocument()] =
                        window->GetMerrowDocument().GetActionQueue().GetCurrentSerialNumber();
                }
                mDriver.PressKey(kKeyK, 'k', cmdKey);
                NoteTypedInto();
                mDriver.Type("Brought forward");
                mDriver.PressKey(kVK_Return, '\r');
                mDriver.Pump();
                for (MerrowWindow* window : MainWindows()) {
                    MerrowDocument& document = window->GetMerrowDocument();
                    const bool changed =
                        serials[&document] != document.GetActionQueue().GetCurrentSerialNumber();
                    if (changed != (window == target)) {
                        stepFindings.push_back(changed ? "the keys reached a window behind"
                                                       : "the keys did not reach the window "
                                                         "brought forward");
                    }
                }
                break;
            }
            case Act::kImport:
                mDriver.AnswerNextNav(kNavUserActionChoose, mImport);
                mDriver.ChooseMenuCommand(MerrowWindow::kImportExchangeCommand);
                break;
            case Act::kSave:
                mDriver.PressKey(kKeyS, 's', cmdKey);
                mDriver.Pump();
                // A new document's first save asks where.
                if (mDriver.AnswerNav(
                        kNavUserActionSaveAs,
                        PathOf("Walk " + std::to_string(seed) + "-" + std::to_string(step) + ".mwd")
                            .string())) {
                    said += ", saved as a new file";
                }
                break;
            case Act::kEditMenu: {
                const MenuCommand commands[] = {'undo', 'redo', 'sall', 'aspc'};
                const char* const names[] = {" Undo", " Redo", " Select All",
                                             " Check Spelling While Typing"};
                const std::size_t which = random() % std::size(commands);
                said += names[which];
                mDriver.ChooseMenuCommand(commands[which]);
                break;
            }
            }
            mDriver.Pump();
            mDriver.AdvanceClock(0.5);
            // A question the step asked (a place's deletion) is answered.
            if (CloseLeftSheets()) {
                said += ", its question answered";
            }
            for (const CarbonDriver::ShownAlert& alert : mDriver.GetShownAlerts()) {
                stepFindings.push_back("an alert: " + alert.description.message + " " +
                                       alert.description.explanation);
            }
            Check(chosen.act, before, stepFindings);
            trail.push_back(std::to_string(step) + ": " + said);
            if (mTrace) {
                std::printf("step %s\n", trail.back().c_str());
            }
            if (trail.size() > 12) {
                trail.pop_front();
            }
            if ((step + 1) % 40 == 0 || step + 1 == steps) {
                for (MerrowWindow* window : MainWindows()) {
                    UndoAndRedoEverything(*window, stepFindings);
                }
                trail.push_back("(Undo and Redo of everything)");
            }
            for (const std::string& finding : stepFindings) {
                std::ostringstream text;
                text << "seed " << seed << ", step " << step << ": " << finding << "\n  after:";
                for (const std::string& line : trail) {
                    text << "\n    " << line;
                }
                findings.push_back(text.str());
            }
            mSteps += 1;
            // A walk gone wrong goes on wrong: the first finding is the one
            // to read.
            if (!findings.empty()) {
                break;
            }
        }
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        mDriver.Pump();
        mKnown.clear();
        mTextPlaces.clear();
        mActed.clear();
        mTypedInto.clear();
        return findings;
    }

    // MERROW_WALK="first count steps" walks other seeds (to follow one up).
    void WalkSeeds(unsigned first, unsigned count, int steps) {
        if (const char* chosen = std::getenv("MERROW_WALK")) {
            std::istringstream(chosen) >> first >> count >> steps;
        }
        int failed = 0;
        for (unsigned seed = first; seed < first + count; ++seed) {
            const std::vector<std::string> findings = Walk(seed, steps);
            failed += findings.empty() ? 0 : 1;
            for (const std::string& finding : findings) {
                ADD_FAILURE() << finding;
            }
        }
        std::printf("walked %u seeds from %u, %d steps in all, %d undone to the start, %d "
                    "undos and redos of a name's edit checked, %d documents' records checked "
                    "after a step, %d with findings\n",
                    count, first, mSteps, mUndoneToStart, mTextEditsChecked, mRecordsChecked,
                    failed);
    }

    CarbonDriver mDriver;
    std::optional<ScopedEnvironment> mRuntime;
    std::unique_ptr<MerrowApplication> mApplication;
    std::string mImport;
    std::map<MerrowDocument*, Known> mKnown;
    // Where each edit of a name was typed.
    std::map<const Action*, Place> mTextPlaces;
    // The edits of names an Undo or Redo acted on during the step, by where
    // they were typed.
    struct Acted {
        MerrowDocument* document;
        Place made;
    };
    std::vector<Acted> mActed;
    int mTextEditsChecked = 0;
    int mRecordsChecked = 0;
    // The records whose texts the walk typed into, by document.
    std::map<MerrowDocument*, std::set<std::string>> mTypedInto;
    // What the watchers found while a step ran, and the step.
    std::vector<std::string> mMidStep;
    int mStep = -1;
    int mSteps = 0;
    int mUndoneToStart = 0;
    // MERROW_WALK_TRACE=1 prints each step and each state it reaches.
    const bool mTrace = std::getenv("MERROW_WALK_TRACE") != nullptr;
};

// Escape gives up the edit under way. It takes a task only while the
// edit that made it lasts; after any other way out of that edit, or on a
// task that was there before, it takes nothing. Each row runs on the
// sample with "Meditate" clicked first (its name opens) or on a task made
// by Ctrl-K, and says whether the task is there at the end.
TEST_F(PersonWalk, EscapeTakesOnlyATaskMadeForTheEditItGivesUp) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        bool kept;
    };
    const Case cases[] = {
        {"Meditate done, undone", {"click", "Ctrl-E", "Ctrl-Z", "Escape"}, true},
        {"Meditate postponed, undone", {"click", "postpone", "Ctrl-Z", "Escape"}, true},
        {"Meditate clicked", {"click", "Escape"}, true},
        {"Meditate renamed, given up", {"click", "type", "Escape"}, true},
        {"made, given up", {"Ctrl-K", "Escape"}, false},
        {"made and named, given up", {"Ctrl-K", "type", "Escape"}, false},
        {"made in the To Do list, given up", {"To Do", "Ctrl-K", "type", "Escape"}, false},
        {"made, Return", {"Ctrl-K", "type", "Return", "Escape"}, true},
        {"made, Return, edited again", {"Ctrl-K", "Return", "Return", "Escape"}, true},
        {"made, Tab", {"Ctrl-K", "Tab", "Escape"}, true},
        {"made, another task clicked", {"Ctrl-K", "click", "Escape"}, true},
        {"made, marked done", {"Ctrl-K", "Ctrl-E", "Escape"}, true},
        {"made, undone, redone", {"Ctrl-K", "Ctrl-Z", "Ctrl-Shift-Z", "Escape"}, true},
        {"made, the To Do list shown", {"Ctrl-K", "To Do", "Escape"}, true},
        // Any command ends the claim: an export already holds the task.
        {"made, exported", {"Ctrl-K", "export", "Escape"}, true},
        {"made and named, exported", {"Ctrl-K", "type", "export", "Escape"}, true},
        {"made, export cancelled", {"Ctrl-K", "export cancelled", "Escape"}, true},
        {"made, the To Do list locked from the menu", {"Ctrl-K", "lock", "Escape"}, true},
        // The field's own commands end it too.
        {"made and named, Edit > Undo", {"Ctrl-K", "type", "menu undo", "Escape"}, true},
        {"made and named, Edit > Undo, Edit > Redo",
         {"Ctrl-K", "type", "menu undo", "menu redo", "Escape"},
         true},
        {"made, Edit > Select All", {"Ctrl-K", "select all", "Escape"}, true},
        {"made, Edit > Copy", {"Ctrl-K", "copy", "Escape"}, true},
        {"made, Check Spelling While Typing twice",
         {"Ctrl-K", "spelling", "spelling", "Escape"},
         true},
        {"made and named, undone and redone by keys",
         {"Ctrl-K", "type", "Ctrl-Z", "Ctrl-Z", "Ctrl-Shift-Z", "Ctrl-Shift-Z", "Escape"},
         true},
        {"made and named, its typing undone and redone by keys",
         {"Ctrl-K", "type", "Ctrl-Z", "Ctrl-Shift-Z", "Escape"},
         true},
        // A window keeps its edit open while another is in front.
        {"made, another window in front and back",
         {"Ctrl-N", "back", "Ctrl-K", "other", "back", "Escape"},
         false},
        // New Document is a command: the task outlived its making.
        {"made, a new window made and back", {"Ctrl-K", "Ctrl-N", "back", "Escape"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mDriver.ChooseMenuCommand('NSmp'));
        mDriver.Pump();
        MerrowWindow* window = FrontMainWindow();
        ASSERT_NE(window, nullptr);
        MerrowDocument& document = window->GetMerrowDocument();
        WishList& outline = window->GetOutlinePanel().GetOutline();
        const std::uint32_t before = document.CountExistingWishes();
        Wish task;
        MerrowWindow* other = nullptr;
        for (const std::string& key : c.keys) {
            if (key == "click") {
                const Wish meditate = document.FindWishByName("Meditate");
                ASSERT_TRUE(meditate);
                CGRect name = CGRectNull;
                const CGRect row = outline.GetWishBounds(meditate.GetWishID());
                ASSERT_TRUE(outline.GetWidgetBounds(meditate, row, WishList::kName, name));
                mDriver.Click(outline.GetControlRef(),
                              CGPointMake(name.origin.x + 4, name.origin.y + name.size.height / 2));
                if (!task) {
                    task = meditate;
                }
            } else if (key == "Ctrl-K") {
                mDriver.PressKey(kKeyK, 'k', cmdKey);
                task = document.GetSelectedWish();
            } else if (key == "Ctrl-E") {
                mDriver.PressKey(kKeyE, 'e', cmdKey);
            } else if (key == "Ctrl-Z") {
                mDriver.PressKey(kKeyZ, 'z', cmdKey);
            } else if (key == "Ctrl-Shift-Z") {
                mDriver.PressKey(kKeyZ, 'Z', cmdKey | shiftKey);
            } else if (key == "Ctrl-N") {
                mDriver.PressKey(kKeyN, 'n', cmdKey);
                mDriver.Pump();
                other = FrontMainWindow();
                ASSERT_NE(other, window);
            } else if (key == "back" || key == "other") {
                HIPoint point{};
                ASSERT_TRUE(TitleBarPoint(key == "back" ? *window : *other, point));
                mDriver.ClickAt(point);
                mDriver.Pump();
                ASSERT_EQ(FrontMainWindow(), key == "back" ? window : other);
            } else if (key == "postpone") {
                ASSERT_TRUE(mDriver.ChooseMenuCommand('Post'));
                mDriver.Pump();
                mDriver.PressKey(kVK_Return, '\r');
            } else if (key == "To Do") {
                ClickTab(*window, MerrowWindow::kToDoListPage);
            } else if (key == "export" || key == "export cancelled") {
                ASSERT_TRUE(mDriver.ChooseMenuCommand(MerrowWindow::kExportSQLiteCommand));
                mDriver.Pump();
                const bool save = key == "export";
                ASSERT_TRUE(mDriver.AnswerNav(save ? kNavUserActionSaveAs : kNavUserActionCancel,
                                              save ? PathOf("Export.mwsql").string() : ""));
                mDriver.Pump();
                if (save) {
                    EXPECT_TRUE(std::filesystem::exists(PathOf("Export.mwsql")));
                    std::filesystem::remove(PathOf("Export.mwsql"));
                }
            } else if (key == "lock") {
                ASSERT_TRUE(mDriver.ChooseMenuCommand(MerrowWindow::kLockToDoListCommand));
            } else if (key == "menu undo" || key == "menu redo" || key == "select all" ||
                       key == "copy" || key == "spelling") {
                const MenuCommand command = key == "menu undo"    ? 'undo'
                                            : key == "menu redo"  ? 'redo'
                                            : key == "select all" ? 'sall'
                                            : key == "copy"       ? 'copy'
                                                                  : 'aspc';
                ASSERT_TRUE(mDriver.ChooseMenuCommand(command)) << key;
            } else if (key == "type") {
                mDriver.Type("Walk the dog");
            } else if (key == "Escape") {
                mDriver.PressKey(kVK_Escape, 27);
            } else if (key == "Return") {
                mDriver.PressKey(kVK_Return, '\r');
            } else if (key == "Tab") {
                mDriver.PressKey(kVK_Tab, '\t');
            }
            mDriver.Pump();
        }
        ASSERT_TRUE(task);
        EXPECT_EQ(task->Exists(), c.kept);
        EXPECT_EQ(document.CountExistingWishes(),
                  before + (c.kept && c.keys[0] == "Ctrl-K" ? 1 : 0));
        if (document.FindWishByName("Meditate")) {
            EXPECT_NE(document.FindWishByName("Meditate")->GetName().to_utf8(), "Walk the dog");
        } else {
            ADD_FAILURE() << "Meditate went";
        }
        MacFramework::String undo;
        document.GetActionQueue().CurrentUndoActionName(undo);
        EXPECT_NE(undo.to_utf8(), "Delete Task");
        EXPECT_TRUE(mDriver.GetShownAlerts().empty());
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        mDriver.Pump();
    }
}

// Escape after each command of the Edit and Task menus, chosen while the
// name of a task just made by Ctrl-K is open with a name typed: the command
// ended the edit's claim on the task, so Escape takes no task; a command
// the menu does not offer leaves the claim. A question
// the command asks is answered with Escape first; a window it opens is left
// for the document's again.
TEST_F(PersonWalk, EscapeAfterEveryEditAndTaskCommandTakesNoTask) {
    const MenuCommand commands[] = {'undo', 'redo', 'cut ', 'copy', 'past', 'clea', 'sall', 'Find',
                                    'FndN', 'aspc', 'FntD', 'NewT', 'NewS', 'Dupl', 'Dele', 'Comp',
                                    'Skip', 'CatU', 'Post', 'MvUp', 'MvDn', 'MvLf', 'MvRt', 'Expa',
                                    'Coll', 'ExAl', 'ClAl', 'SelP', 'SelN', 'Purg', 'SRem'};
    int chosen = 0;
    for (const MenuCommand command : commands) {
        const std::string name{static_cast<char>(command >> 24), static_cast<char>(command >> 16),
                               static_cast<char>(command >> 8), static_cast<char>(command)};
        SCOPED_TRACE(name);
        ASSERT_TRUE(mDriver.ChooseMenuCommand('NSmp'));
        mDriver.Pump();
        MerrowWindow* window = FrontMainWindow();
        ASSERT_NE(window, nullptr);
        MerrowDocument& document = window->GetMerrowDocument();
        mDriver.PressKey(kKeyK, 'k', cmdKey);
        mDriver.Pump();
        const Wish task = document.GetSelectedWish();
        ASSERT_TRUE(task);
        mDriver.Type("Walk the dog");
        mDriver.Pump();
        const bool enabled = mDriver.ChooseMenuCommand(command);
        mDriver.Pump();
        CloseLeftSheets();
        if (FrontMainWindow() != window) {
            SelectWindow(window->GetWindowRef());
            mDriver.Pump();
        }
        const bool there = task->Exists();
        mDriver.PressKey(kVK_Escape, 27);
        mDriver.Pump();
        // A command not offered did nothing: Escape then gives the edit up
        // and takes the task made for it. (A task New Task or New Subtask
        // made is its own edit's: Escape may take that one.)
        EXPECT_EQ(task->Exists(), enabled && there)
            << (enabled ? "Escape took the task made before the command"
                        : "Escape kept the task made for the edit it gave up");
        EXPECT_TRUE(mDriver.GetShownAlerts().empty());
        std::printf("Escape after %s (%s): the task %s, %s after Escape\n", name.c_str(),
                    enabled ? "chosen" : "disabled", there ? "there" : "gone",
                    task->Exists() == there ? "the same" : "changed");
        chosen += enabled ? 1 : 0;
        mDriver.ForgetShownAlerts();
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        mDriver.Pump();
    }
    std::printf("Escape after %d commands chosen of %zu\n", chosen, std::size(commands));
}

using TestSupport::MenuText;

// Undo and Redo at every step of a name's edit, left open as committed: the
// name on view and what the Edit menu offers. Redo gives back the typing
// Undo took from an open name, on a task made for it and on one there
// before, also after another window came in front and went back; the edit
// then commits what Redo gave back.
TEST_F(PersonWalk, UndoAndRedoOfANamesTypingOpenOrCommitted) {
    struct Step {
        const char* key;
        const char* name; // on view: the open field's text, else the task's name
        const char* undo;
        const char* redo;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* saved; // the task's name at the end
    };
    const Case cases[] = {
        {"a new task's open name",
         {{"Ctrl-K", "New task", "Undo New task", "Can't Redo"},
          {"type", "Lime", "Undo Typing", "Can't Redo"},
          {"Ctrl-Z", "New task", "Undo New task", "Redo Typing"},
          {"Ctrl-Shift-Z", "Lime", "Undo Typing", "Can't Redo"},
          {"Ctrl-Z", "New task", "Undo New task", "Redo Typing"},
          {"Ctrl-Shift-Z", "Lime", "Undo Typing", "Can't Redo"},
          {"Return", "Lime", "Undo Change Name", "Can't Redo"}},
         "Lime"},
        {"a new task's committed name",
         {{"Ctrl-K", "New task", "Undo New task", "Can't Redo"},
          {"type", "Lime", "Undo Typing", "Can't Redo"},
          {"Return", "Lime", "Undo Change Name", "Can't Redo"},
          {"Ctrl-Z", "New task", "Undo New task", "Redo Change Name"},
          {"Ctrl-Shift-Z", "Lime", "Undo Change Name", "Can't Redo"}},
         "Lime"},
        {"a task's open name",
         {{"click", "Meditate", "Can't Undo", "Can't Redo"},
          {"type", "LimeMeditate", "Undo Typing", "Can't Redo"},
          {"Ctrl-Z", "Meditate", "Can't Undo", "Redo Typing"},
          {"Ctrl-Shift-Z", "LimeMeditate", "Undo Typing", "Can't Redo"},
          {"Return", "LimeMeditate", "Undo Change Name", "Can't Redo"},
          {"Ctrl-Z", "Meditate", "Can't Undo", "Redo Change Name"},
          {"Ctrl-Shift-Z", "LimeMeditate", "Undo Change Name", "Can't Redo"}},
         "LimeMeditate"},
        // Another window in front ends the edit: what the name shows is
        // kept, and its typing, undone or not, is no longer there to undo
        // or redo; the name stays open.
        {"an open name, another window in front and back",
         {{"Ctrl-K", "New task", "Undo New task", "Can't Redo"},
          {"type", "Lime", "Undo Typing", "Can't Redo"},
          {"Ctrl-N", nullptr, nullptr, nullptr},
          {"back", "Lime", "Undo Change Name", "Can't Redo"},
          {"Return", "Lime", "Undo Change Name", "Can't Redo"}},
         "Lime"},
        {"an open name undone, another window in front and back",
         {{"Ctrl-K", "New task", "Undo New task", "Can't Redo"},
          {"type", "Lime", "Undo Typing", "Can't Redo"},
          {"Ctrl-Z", "New task", "Undo New task", "Redo Typing"},
          {"Ctrl-N", nullptr, nullptr, nullptr},
          {"back", "New task", "Undo New task", "Can't Redo"},
          {"Ctrl-Shift-Z", "New task", "Undo New task", "Can't Redo"},
          {"Return", "New task", "Undo New task", "Can't Redo"}},
         "New task"},
        {"an open name undone, then given up",
         {{"click", "Meditate", "Can't Undo", "Can't Redo"},
          {"type", "LimeMeditate", "Undo Typing", "Can't Redo"},
          {"Ctrl-Z", "Meditate", "Can't Undo", "Redo Typing"},
          {"Return", "Meditate", "Can't Undo", "Can't Redo"}},
         "Meditate"},
        // Undo past a name's typing, all undone, ends the edit: the typing
        // stays as the renaming of its task, which Redo gives back after
        // the task itself, also while another task's name is open (whose
        // field it leaves alone).
        {"a new task's typing and the task undone, the task redone, another name opened",
         {{"Ctrl-K", "New task", "Undo New task", "Can't Redo"},
          {"type", "Lime", "Undo Typing", "Can't Redo"},
          {"Ctrl-Z", "New task", "Undo New task", "Redo Typing"},
          {"Ctrl-Z", "", "Can't Undo", "Redo New task"},
          {"Ctrl-Shift-Z", "New task", "Undo New task", "Redo Change Name"},
          {"Ctrl-Shift-Z", "Lime", "Undo Change Name", "Can't Redo"},
          {"click", "Meditate", "Undo Change Name", "Can't Redo"},
          {"Return", "Meditate", "Undo Change Name", "Can't Redo"}},
         "Meditate"},
        {"a new task's typing and the task undone, the task redone, another name opened "
         "before the typing is redone",
         {{"Ctrl-K", "New task", "Undo New task", "Can't Redo"},
          {"type", "Lime", "Undo Typing", "Can't Redo"},
          {"Ctrl-Z", "New task", "Undo New task", "Redo Typing"},
          {"Ctrl-Z", "", "Can't Undo", "Redo New task"},
          {"Ctrl-Shift-Z", "New task", "Undo New task", "Redo Change Name"},
          {"click", "Meditate", "Undo New task", "Redo Change Name"},
          {"Ctrl-Shift-Z", "Meditate", "Undo Change Name", "Can't Redo"},
          {"Return", "Meditate", "Undo Change Name", "Can't Redo"}},
         "Meditate"},
        {"a task's open name undone, another task's name opened",
         {{"click", "Meditate", "Can't Undo", "Can't Redo"},
          {"type", "LimeMeditate", "Undo Typing", "Can't Redo"},
          {"Ctrl-Z", "Meditate", "Can't Undo", "Redo Typing"},
          {"click Exercise", "Exercise", "Can't Undo", "Can't Redo"},
          {"Ctrl-Shift-Z", "Exercise", "Can't Undo", "Can't Redo"},
          {"Return", "Exercise", "Can't Undo", "Can't Redo"}},
         "Exercise"},
        // Escape gives up the typing Redo gave back: no step of it stays,
        // to be undone or redone while the name is closed.
        {"a new task's typing undone, redone, given up",
         {{"Ctrl-K", "New task", "Undo New task", "Can't Redo"},
          {"type", "Lime", "Undo Typing", "Can't Redo"},
          {"Ctrl-Z", "New task", "Undo New task", "Redo Typing"},
          {"Ctrl-Shift-Z", "Lime", "Undo Typing", "Can't Redo"},
          {"Escape", "New task", "Undo New task", "Can't Redo"}},
         "New task"},

        {"a task's open name undone, given up",
         {{"click", "Meditate", "Can't Undo", "Can't Redo"},
          {"type", "LimeMeditate", "Undo Typing", "Can't Redo"},
          {"Ctrl-Z", "Meditate", "Can't Undo", "Redo Typing"},
          {"Escape", "Meditate", "Can't Undo", "Can't Redo"}},
         "Meditate"},
        // A save while the name is open commits it as a renaming: no step
        // of the field's own is left to be undone into another task's name.
        {"a new task's open name saved, undone, another name opened",
         {{"Ctrl-S", nullptr, nullptr, nullptr},
          {"Ctrl-K", "New task", "Undo New task", "Can't Redo"},
          {"type", "Lime", "Undo Typing", "Can't Redo"},
          {"Ctrl-S", "Lime", "Undo Change Name", "Can't Redo"},
          {"Ctrl-Z", "New task", "Undo New task", "Redo Change Name"},
          {"click", "Meditate", "Undo New task", "Redo Change Name"},
          {"Ctrl-Z", "Meditate", "Can't Undo", "Redo New task"},
          {"Return", "Meditate", "Can't Undo", "Redo New task"}},
         "Meditate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mDriver.ChooseMenuCommand('NSmp'));
        mDriver.Pump();
        MerrowWindow* window = FrontMainWindow();
        ASSERT_NE(window, nullptr);
        MerrowDocument& document = window->GetMerrowDocument();
        WishList& outline = window->GetOutlinePanel().GetOutline();
        // The sample's history starts empty.
        document.GetActionQueue().CantUndo();
        Wish task;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.key);
            const std::string key = step.key;
            if (key.rfind("click", 0) == 0) {
                task = document.FindWishByName(key == "click" ? "Meditate" : key.substr(6).c_str());
                ASSERT_TRUE(task);
                CGRect name = CGRectNull;
                const CGRect row = outline.GetWishBounds(task.GetWishID());
                ASSERT_TRUE(outline.GetWidgetBounds(task, row, WishList::kName, name));
                mDriver.Click(outline.GetControlRef(),
                              CGPointMake(name.origin.x + 4, name.origin.y + name.size.height / 2));
            } else if (key == "Ctrl-K") {
                mDriver.PressKey(kKeyK, 'k', cmdKey);
                task = document.GetSelectedWish();
            } else if (key == "type") {
                mDriver.Type("Lime");
            } else if (key == "Ctrl-Z") {
                mDriver.PressKey(kKeyZ, 'z', cmdKey);
            } else if (key == "Ctrl-Shift-Z") {
                mDriver.PressKey(kKeyZ, 'Z', cmdKey | shiftKey);
            } else if (key == "Return") {
                mDriver.PressKey(kVK_Return, '\r');
            } else if (key == "Escape") {
                mDriver.PressKey(kVK_Escape, 27);
            } else if (key == "Ctrl-N") {
                mDriver.PressKey(kKeyN, 'n', cmdKey);
                ASSERT_NE(FrontMainWindow(), window);
            } else if (key == "back") {
                HIPoint point{};
                ASSERT_TRUE(TitleBarPoint(*window, point));
                mDriver.ClickAt(point);
                ASSERT_EQ(FrontMainWindow(), window);
            } else if (key == "Ctrl-S") {
                mDriver.PressKey(kKeyS, 's', cmdKey);
                mDriver.Pump();
                // The sample is untitled: its first save asks where.
                if (mDriver.AnswerNav(kNavUserActionSaveAs, PathOf("Saved.mwd").string())) {
                    ASSERT_EQ(FrontMainWindow(), window);
                }
                mDriver.Pump();
                EXPECT_TRUE(std::filesystem::exists(PathOf("Saved.mwd")));
            }
            mDriver.Pump();
            if (step.name == nullptr) {
                continue;
            }
            ASSERT_TRUE(task);
            const bool open =
                outline.GetEditingWish() == task && outline.GetTextField().HasKeyboardFocus();
            // A task undone shows no name at all.
            EXPECT_EQ(open             ? outline.GetTextField().GetText().to_utf8()
                      : task->Exists() ? task->GetName().to_utf8()
                                       : std::string(),
                      step.name);
            EXPECT_EQ(MenuText('undo'), step.undo);
            EXPECT_EQ(MenuText('redo'), step.redo);
        }
        EXPECT_EQ(task->GetName().to_utf8(), c.saved);
        EXPECT_TRUE(mDriver.GetShownAlerts().empty());
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        mDriver.Pump();
    }
}

TEST_F(PersonWalk, AShortWalkOfEachSeedKeepsEveryTaskAndItsUndoHistory) {
    WalkSeeds(1, 6, 120);
}

// Longer walks, in an entry of their own (label slow): the first two seeds
// in every run, thirty in the whole sweep (MERROW_WHOLE_SWEEPS=1).
class PersonWalkSlow : public PersonWalk {};

TEST_F(PersonWalkSlow, LongWalksOfManySeedsKeepEveryTaskAndItsUndoHistory) {
    WalkSeeds(101, TestSupport::SweepSize(2u, 30u), 300);
}

} // namespace
