// A table of the text fields a person types into, through the whole program
// and its command chain: each field opened on one record, a word or two
// typed, the typing undone and redone some number of times, and the edit
// ended in each way an edit ends (Return, Tab, a click elsewhere, another
// record shown, another window, a save, a command, the window closing).
// After each row, against a model of the edit: what the field shows, what
// the record holds, which record the next Redo and the next Undo change,
// and that no record changed that was not typed into. Undo past the typing
// (and past the step before it, a task's New Task among them), then Redo,
// gives back what was typed. The Find field's typing is its own and goes
// with the showing of the sheet it was typed into.
#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/TabsControl.h"
#include "Interface/Controls/TextView.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/MerrowApplication.h"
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
#include "Mac/Interface/Sheets/FindSheet.h"
#include "Mac/Interface/Sheets/FindString.h"
#include "Mac/Interface/WishList/WishList.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "STL/AppointmentRecord.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"
#include "Support/SweepSize.h"
#include "planner/Mac/Interface/Application/RecordTexts.h"
#include "planner/Mac/Interface/MainWindowTargets.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Navigation.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

using MacFramework::String;
using Vantrell::Merrow::Interface::FindSheet;
using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::MerrowWindow;
using Vantrell::Merrow::Interface::WishList;

namespace {

constexpr UInt32 kKeyS = 0x01;
constexpr UInt32 kKeyZ = 0x06;
constexpr UInt32 kKeyF = 0x03;
constexpr UInt32 kKeyK = 0x28;
constexpr UInt32 kKeyN = 0x2D;
constexpr UInt32 kKeyW = 0x0D;

enum class Field {
    kOutlineName,
    kNewTaskName,
    kTaskName,
    kTaskNotes,
    kPlaceName,
    kPlaceNotes,
    kEventNotes,
    kFindText
};
enum class End {
    kReturn,
    kTab,
    kClickElsewhere,
    kOtherRecord,
    kOtherWindow,
    kSave,
    kCommand,
    kClose,
    kEscape
};

const char* Name(Field field) {
    switch (field) {
    case Field::kOutlineName:
        return "the outline's name";
    case Field::kNewTaskName:
        return "a new task's name";
    case Field::kTaskName:
        return "the details' name";
    case Field::kTaskNotes:
        return "the details' notes";
    case Field::kPlaceName:
        return "a place's name";
    case Field::kPlaceNotes:
        return "a place's notes";
    case Field::kEventNotes:
        return "an event's notes";
    case Field::kFindText:
        return "the Find field";
    }
    return "?";
}

const char* Name(End end) {
    switch (end) {
    case End::kReturn:
        return "Return";
    case End::kTab:
        return "Tab";
    case End::kClickElsewhere:
        return "a click elsewhere";
    case End::kOtherRecord:
        return "another record shown";
    case End::kOtherWindow:
        return "another window";
    case End::kSave:
        return "a save";
    case End::kCommand:
        return "a command";
    case End::kClose:
        return "the window closing";
    case End::kEscape:
        return "Escape";
    }
    return "?";
}

// What a person types: one step, or two (a word begins a step).
struct Typing {
    const char* keys;
    // The field's text after each step, from the text before.
    std::vector<std::string> after;
};
const Typing kTypings[] = {{"Lime", {"Lime"}}, {"Lime Moss", {"Lime ", "Lime Moss"}}};

struct Row {
    Field field;
    const Typing* typing;
    int undos;
    int redos;
    End end;
    std::string Describe() const {
        return std::string(Name(field)) + ", \"" + typing->keys + "\" typed, " +
               std::to_string(undos) + " undo(s), " + std::to_string(redos) + " redo(s), " +
               Name(end);
    }
};

bool Applies(Field field, End end) {
    switch (end) {
    case End::kReturn:
        // A notes field, or a name of many lines, takes Return as a line.
        return field == Field::kOutlineName || field == Field::kNewTaskName ||
               field == Field::kPlaceName || field == Field::kFindText;
    case End::kEscape:
        return field == Field::kFindText;
    default:
        // The Find field is a sheet's: found or cancelled.
        return field != Field::kFindText;
    }
}

// Every row of the table: each field with each typing, each count of undos
// and redos up to the typing's steps, and each end that applies; then Undo
// past the typing and the step before it, with each count of redos.
std::vector<Row> AllRows() {
    std::vector<Row> rows;
    const Field fields[] = {Field::kOutlineName, Field::kNewTaskName, Field::kTaskName,
                            Field::kTaskNotes,   Field::kPlaceName,   Field::kPlaceNotes,
                            Field::kEventNotes,  Field::kFindText};
    const End ends[] = {End::kReturn,      End::kTab,         End::kClickElsewhere,
                        End::kOtherRecord, End::kOtherWindow, End::kSave,
                        End::kCommand,     End::kClose,       End::kEscape};
    for (const Field field : fields) {
        for (const Typing& typing : kTypings) {
            const int steps = static_cast<int>(typing.after.size());
            for (int undos = 0; undos <= steps; ++undos) {
                for (int redos = 0; redos <= undos && redos <= 1; ++redos) {
                    for (const End end : ends) {
                        if (Applies(field, end)) {
                            rows.push_back({field, &typing, undos, redos, end});
                        }
                    }
                }
            }
            if (field != Field::kFindText) {
                for (int redos = 0; redos <= 2; ++redos) {
                    rows.push_back({field, &typing, steps + 1, redos, End::kClickElsewhere});
                }
            }
        }
    }
    return rows;
}

using Records = TestSupport::RecordTexts;

Records RecordsOf(MerrowDocument& document) {
    return TestSupport::RecordTextsOf(document.GetDataSet());
}

class FieldEditTable : public ScratchFolder {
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
    }
    void TearDown() override {
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        mDriver.Pump();
        mApplication.reset();
        mRuntime.reset();
        ScratchFolder::TearDown();
    }

    static MerrowWindow* FrontMainWindow() {
        return dynamic_cast<MerrowWindow*>(
            MacFramework::Window::GetWindowObject(FrontNonFloatingWindow()));
    }
    // A click on the tab, as a person switches pages.
    void ClickTab(MacFramework::TabsControl& tabs, int page) {
        const std::optional<HIPoint> point = TestSupport::TabPoint(tabs, page);
        ASSERT_TRUE(point) << "no tab " << page;
        mDriver.Click(tabs.GetControlRef(), *point);
        mDriver.Pump();
    }
    void ClickInto(MacFramework::Control& field) {
        mDriver.Click(field.GetControlRef(), CGPointMake(6, 6));
        mDriver.Pump();
    }
    void ClickTaskName(MerrowWindow& window, const Wish& task) {
        WishList& outline = window.GetOutlinePanel().GetOutline();
        CGRect name = CGRectNull;
        const CGRect row = outline.GetWishBounds(task.GetWishID());
        ASSERT_TRUE(outline.GetWidgetBounds(task, row, WishList::kName, name));
        mDriver.Click(outline.GetControlRef(),
                      CGPointMake(name.origin.x + 4, name.origin.y + name.size.height / 2));
        mDriver.Pump();
    }
    void ClickPlace(MerrowWindow& window, const Place& place) {
        auto& list = window.GetPlacesPanel().GetPlaceList();
        const CGRect row = list.GetPlaceBounds(place);
        ASSERT_FALSE(CGRectIsEmpty(row));
        mDriver.Click(list.GetControlRef(),
                      CGPointMake(row.origin.x + 30, row.origin.y + row.size.height / 2));
        mDriver.Pump();
    }
    // A click on a box of the event in the month on view.
    void ClickEvent(MerrowWindow& window, AppointmentRecord* event) {
        const auto boxes = TestSupport::EventBoxes(window, event);
        ASSERT_FALSE(boxes.empty()) << "the event shows in no day of the month";
        const auto& [list, box] = boxes.front();
        mDriver.Click(list, CGPointMake(box.origin.x + box.size.width / 2,
                                        box.origin.y + box.size.height / 2));
        mDriver.Pump();
    }
    FindSheet* ShownFindSheet(MerrowWindow& window) {
        WindowRef sheet = Carbon::GetWindowSheet(window.GetWindowRef());
        if (sheet == nullptr || !IsWindowVisible(sheet)) {
            return nullptr;
        }
        return dynamic_cast<FindSheet*>(MacFramework::Window::GetWindowObject(sheet));
    }

    // One row, from a new sample document; what it found goes into the
    // findings. Counts what the figures read.
    void Run(const Row& row, std::vector<std::string>& findings) {
        mRowChangedWithoutTyping = false;
        RunRow(row, findings);
        mChangedWithoutTyping += mRowChangedWithoutTyping ? 1 : 0;
    }
    void RunRow(const Row& row, std::vector<std::string>& findings);

    CarbonDriver mDriver;
    std::optional<ScopedEnvironment> mRuntime;
    std::unique_ptr<MerrowApplication> mApplication;
    int mRows = 0;
    int mSavedAsShown = 0;
    int mChangedWithoutTyping = 0;
    bool mRowChangedWithoutTyping = false;
    int mSaves = 0;
};

void FieldEditTable::RunRow(const Row& row, std::vector<std::string>& findings) {
    const auto find = [&](const std::string& what) {
        findings.push_back(row.Describe() + ": " + what);
    };
    ASSERT_TRUE(mDriver.ChooseMenuCommand('NSmp'));
    mDriver.Pump();
    MerrowWindow* window = FrontMainWindow();
    ASSERT_NE(window, nullptr);
    MerrowDocument& document = window->GetMerrowDocument();
    Context& data = document.GetDataSet();
    auto& details = window->GetDetailsPanel();
    WishList& outline = window->GetOutlinePanel().GetOutline();

    // The step before the typing: Sleep's notes.
    const Wish meditate = data.FindWishByName("Meditate");
    const Wish exercise = data.FindWishByName("Exercise");
    const Wish sleep = data.FindWishByName("Sleep");
    ASSERT_TRUE(meditate && exercise && sleep);
    data.GetActionQueue().CantUndo();
    document.Perform(String::UTF8("Change Task Notes"),
                     std::make_unique<SetWishNotesAction>(sleep, String::UTF8("Early")));
    std::string prior = TestSupport::TaskKey(sleep.GetWishID());

    // The field, opened on its record; the record's and the other record's
    // texts; where the field's text is read.
    std::string record;
    std::function<std::string()> stored;
    std::function<std::string()> shown;
    std::function<void()> otherRecord;
    std::function<std::string()> otherStored;
    const Place home = data.FindPlace(String::UTF8("Home"));
    const Place office = data.FindPlace(String::UTF8("Office"));
    std::vector<RefcountedReference<AppointmentRecord>> events;
    for (auto all = data.AllAppointmentsByID(); all->IsValid(); all->Next()) {
        events.emplace_back(all->GetAppointment());
    }
    ASSERT_GE(events.size(), 2u);
    const auto event = events[0];
    const auto otherEvent = events[1];
    const auto taskText = [](const Wish& task, bool notes) {
        return [task, notes] {
            if (!task->Exists()) {
                return std::string();
            }
            return (notes ? task->GetNotes() : task->GetName()).to_utf8();
        };
    };
    const auto viewText = [](MacFramework::TextView& view) {
        return [&view] { return view.GetText().to_utf8(); };
    };
    Wish task = meditate;
    FindSheet* sheet = nullptr;
    // The field, where a click goes in and out of it again.
    MacFramework::Control* fieldControl = nullptr;
    switch (row.field) {
    case Field::kOutlineName:
    case Field::kNewTaskName:
        if (row.field == Field::kNewTaskName) {
            mDriver.PressKey(kKeyK, 'k', cmdKey);
            mDriver.Pump();
            task = document.GetSelectedWish();
            ASSERT_TRUE(task && task != meditate);
            // The step before the typing is the task's making.
            prior = TestSupport::TaskKey(task.GetWishID());
        } else {
            ClickTaskName(*window, meditate);
        }
        record = TestSupport::TaskKey(task.GetWishID());
        stored = taskText(task, false);
        fieldControl = &outline.GetTextField();
        shown = [&outline, task, stored] {
            const bool open =
                outline.GetEditingWish() == task && outline.GetTextField().HasKeyboardFocus();
            return open ? outline.GetTextField().GetText().to_utf8() : stored();
        };
        otherRecord = [&, exercise] { ClickTaskName(*window, exercise); };
        otherStored = [&outline] { return outline.GetTextField().GetText().to_utf8(); };
        break;
    case Field::kTaskName:
    case Field::kTaskNotes: {
        const bool notes = row.field == Field::kTaskNotes;
        document.Select(meditate);
        mDriver.Pump();
        auto& page = details.GetTaskDetails();
        MacFramework::TextView& view = notes ? page.GetNotesView() : page.GetNameView();
        if (notes) {
            ClickTab(page.GetTabs(), Vantrell::Merrow::Interface::TaskDetails::kNoteTab);
        }
        ClickInto(view);
        fieldControl = &view;
        record = TestSupport::TaskKey(meditate.GetWishID());
        stored = taskText(meditate, notes);
        shown = viewText(view);
        otherRecord = [&, exercise] { ClickTaskName(*window, exercise); };
        otherStored = [&view] { return view.GetText().to_utf8(); };
        break;
    }
    case Field::kPlaceName:
    case Field::kPlaceNotes: {
        const bool notes = row.field == Field::kPlaceNotes;
        ASSERT_TRUE(home && office);
        ClickTab(window->GetLeftTabs(), MerrowWindow::kPlacesPage);
        ClickPlace(*window, home);
        auto& page = details.GetPlaceDetails();
        MacFramework::Control* view = &page.GetNameField();
        if (notes) {
            ClickTab(page.GetTabs(), 2);
            view = &page.GetNotesView();
        }
        ClickInto(*view);
        fieldControl = view;
        record = TestSupport::PlaceKey(home.GetPlaceID());
        stored = [home, notes] { return (notes ? home->GetNotes() : home->GetName()).to_utf8(); };
        shown = [&page, notes] {
            return notes ? page.GetNotesView().GetText().to_utf8()
                         : page.GetNameField().GetText().to_utf8();
        };
        otherRecord = [&, office] { ClickPlace(*window, office); };
        otherStored = shown;
        break;
    }
    case Field::kEventNotes: {
        document.Select(event, event->GetStartTime(), false);
        mDriver.Pump();
        auto& page = details.GetAppointmentDetails();
        ClickTab(page.GetTabs(), Vantrell::Merrow::Interface::AppointmentDetails::kNoteTab);
        ClickInto(page.GetNotesView());
        fieldControl = &page.GetNotesView();
        record = TestSupport::EventKey(event->GetAppointmentID());
        stored = [event] { return event->GetNotes().to_utf8(); };
        shown = viewText(page.GetNotesView());
        otherRecord = [&, otherEvent] { ClickEvent(*window, otherEvent.Get()); };
        otherStored = shown;
        break;
    }
    case Field::kFindText: {
        MerrowWindow::GetFindString().Set(String::UTF8("Walk"));
        mDriver.PressKey(kKeyF, 'f', cmdKey);
        mDriver.Pump();
        sheet = ShownFindSheet(*window);
        ASSERT_NE(sheet, nullptr);
        record = "the find string";
        stored = [] { return MerrowWindow::GetFindString().Get().to_utf8(); };
        shown = [sheet] { return sheet->GetField().GetText().to_utf8(); };
        break;
    }
    }
    const std::string original = stored();
    // The typing replaces the whole text.
    ASSERT_TRUE(mDriver.ChooseMenuCommand('sall'));
    mDriver.Pump();
    const Records start = RecordsOf(document);

    mDriver.Type(row.typing->keys);
    mDriver.Pump();
    const int steps = static_cast<int>(row.typing->after.size());
    for (int i = 0; i < row.undos; ++i) {
        mDriver.PressKey(kKeyZ, 'z', cmdKey);
        mDriver.Pump();
    }
    for (int i = 0; i < row.redos; ++i) {
        mDriver.PressKey(kKeyZ, 'Z', cmdKey | shiftKey);
        mDriver.Pump();
    }

    // The model: the text the field shows before the end, and what the end
    // leaves.
    const bool past = row.undos > steps;
    std::vector<std::string> texts{original};
    texts.insert(texts.end(), row.typing->after.begin(), row.typing->after.end());
    std::string expectShown;
    std::string expectSaved;
    std::set<std::string> expectRedo;
    std::set<std::string> expectUndo;
    const std::string newRecord = "(new)";
    if (!past) {
        // The Find sheet keeps one step of its field's typing to undo.
        const int undos = row.field == Field::kFindText ? std::min(row.undos, 1) : row.undos;
        const int redos = std::min(row.redos, undos);
        const int shownStep = steps - undos + redos;
        const std::string text = texts[static_cast<std::size_t>(shownStep)];
        expectShown = text;
        expectSaved = text;
        if (row.end == End::kCommand) {
            expectUndo = {newRecord};
        } else if (text != original) {
            expectUndo = {record};
        } else {
            expectUndo = {prior};
        }
    } else {
        // Undo went past the typing and the step before it: Redo gives
        // back that step, then the typing, on the record.
        expectShown = row.redos == 2 ? texts.back() : original;
        expectSaved = expectShown;
        if (row.redos == 0) {
            expectRedo = {prior};
        } else if (row.redos == 1) {
            expectRedo = {record};
            expectUndo = {prior};
        } else {
            expectUndo = {record};
        }
    }
    if (row.field == Field::kNewTaskName && past && row.redos == 0) {
        // The task itself is undone: nothing shows its name, and the next
        // Undo takes Sleep's notes, before it.
        expectShown = expectSaved = "";
        expectUndo = {TestSupport::TaskKey(sleep.GetWishID())};
    }
    const std::string before = shown();
    if (before != expectShown) {
        find("the field shows \"" + before + "\", not \"" + expectShown + "\"");
    }

    // The end.
    bool closing = false;
    switch (row.end) {
    case End::kReturn:
        mDriver.PressKey(kVK_Return, '\r');
        break;
    case End::kEscape:
        mDriver.PressKey(kVK_Escape, 27);
        break;
    case End::kTab:
        mDriver.PressKey(kVK_Tab, '\t');
        break;
    case End::kClickElsewhere:
        // The month's title: a click that selects nothing.
        mDriver.Click(window->GetMonthPanel().GetLabel().GetControlRef(), CGPointMake(4, 4));
        break;
    case End::kOtherRecord:
        otherRecord();
        break;
    case End::kOtherWindow: {
        mDriver.PressKey(kKeyN, 'n', cmdKey);
        mDriver.Pump();
        const std::optional<HIPoint> point = TestSupport::TitleBarPoint(window->GetWindowRef());
        ASSERT_TRUE(point);
        mDriver.ClickAt(*point);
        break;
    }
    case End::kSave:
        mDriver.PressKey(kKeyS, 's', cmdKey);
        mDriver.Pump();
        ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveAs,
                                      PathOf("Row " + std::to_string(++mSaves) + ".mwd").string()));
        break;
    case End::kCommand:
        mDriver.PressKey(kKeyK, 'k', cmdKey);
        break;
    case End::kClose:
        // The window asks whether to save: the document still holds what
        // it would save.
        mDriver.PressKey(kKeyW, 'w', cmdKey);
        closing = true;
        break;
    }
    mDriver.Pump();

    const std::string saved = stored();
    const Records after = RecordsOf(document);
    ++mRows;
    if (row.field == Field::kFindText) {
        const std::string expect = row.end == End::kReturn ? expectSaved : original;
        if (saved != expect) {
            find("the find string is \"" + saved + "\", not \"" + expect + "\"");
        }
        mSavedAsShown += row.end == End::kReturn && saved == before ? 1 : 0;
        if (ShownFindSheet(*window) != nullptr) {
            mDriver.PressKey(kVK_Escape, 27); // the text was not found
            mDriver.Pump();
        }
        // Shown again, the field holds nothing of the earlier showing to
        // undo.
        mDriver.PressKey(kKeyF, 'f', cmdKey);
        mDriver.Pump();
        sheet = ShownFindSheet(*window);
        ASSERT_NE(sheet, nullptr);
        mDriver.PressKey(kKeyZ, 'z', cmdKey);
        mDriver.Pump();
        if (shown() != saved) {
            find("Undo in the Find field shown again gave \"" + shown() + "\"");
        }
        mDriver.PressKey(kVK_Escape, 27);
        mDriver.Pump();
    } else {
        if (saved != expectSaved) {
            find("the record holds \"" + saved + "\", not \"" + expectSaved + "\"");
        }
        mSavedAsShown += saved == before ? 1 : 0;
    }
    std::set<std::string> changed = TestSupport::ChangedRecords(start, after);
    changed.erase(record);
    if (past) {
        changed.erase(prior);
    }
    if (row.end == End::kCommand) {
        for (const auto& [key, text] : after) {
            if (start.count(key) == 0) {
                changed.erase(key);
            }
        }
    }
    if (!changed.empty()) {
        mRowChangedWithoutTyping = true;
        find("records changed that were not typed into: " + TestSupport::JoinRecords(changed));
    }
    if (closing) {
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        mDriver.Pump();
        return;
    }
    if (row.end != End::kOtherRecord && row.end != End::kCommand && row.field != Field::kFindText &&
        shown() != saved) {
        find("after the end the field shows \"" + shown() + "\", the record \"" + saved + "\"");
    }

    // Which records the next Redo, then the next Undo, change.
    const auto probe = [&](MenuCommand command) {
        const Records was = RecordsOf(document);
        mDriver.ChooseMenuCommand(command);
        mDriver.Pump();
        std::set<std::string> keys;
        for (const std::string& key : TestSupport::ChangedRecords(was, RecordsOf(document))) {
            keys.insert(start.count(key) == 0 && was.count(key) != 0 && key != record &&
                                key != prior
                            ? newRecord
                            : key);
        }
        return keys;
    };
    if (row.field != Field::kFindText) {
        const std::set<std::string> redone = probe('redo');
        if (redone != expectRedo) {
            find("the next Redo changes " + TestSupport::JoinRecords(redone) + ", not " +
                 TestSupport::JoinRecords(expectRedo));
        }
        if (!redone.empty()) {
            probe('undo');
        }
        const std::set<std::string> undone = probe('undo');
        if (undone != expectUndo) {
            find("the next Undo changes " + TestSupport::JoinRecords(undone) + ", not " +
                 TestSupport::JoinRecords(expectUndo));
        }
        // A click into the field, where it shows, and one elsewhere store
        // nothing: nothing was typed since.
        if (fieldControl != nullptr && IsControlVisible(fieldControl->GetControlRef())) {
            const Records was = RecordsOf(document);
            ClickInto(*fieldControl);
            mDriver.Click(window->GetMonthPanel().GetLabel().GetControlRef(), CGPointMake(4, 4));
            mDriver.Pump();
            const std::set<std::string> clicked =
                TestSupport::ChangedRecords(was, RecordsOf(document));
            if (!clicked.empty()) {
                mRowChangedWithoutTyping = true;
                find("a click into the field and out changed " + TestSupport::JoinRecords(clicked));
            }
        }
    }
    MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    mDriver.Pump();
}

TEST_F(FieldEditTable, ASliceOfTheTableKeepsWhatEachFieldShows) {
    const std::vector<Row> rows = AllRows();
    std::vector<std::string> findings;
    // Every seventh row: each field, typing, count and end comes in.
    for (std::size_t i = 0; i < rows.size(); i += 7) {
        Run(rows[i], findings);
    }

    for (const std::string& finding : findings) {
        ADD_FAILURE() << finding;
    }
    std::printf("%d rows of %zu, %d saved as shown, %d with records changed without typing\n",
                mRows, rows.size(), mSavedAsShown, mChangedWithoutTyping);
}

// The whole table, two fields in each entry of its own (label slow): each
// stays short on a busy machine.
class FieldEditTableSlow : public FieldEditTable {
protected:
    void RunFields(std::initializer_list<Field> fields) {
        std::vector<std::string> findings;
        for (const Row& row : AllRows()) {
            if (std::find(fields.begin(), fields.end(), row.field) != fields.end()) {
                Run(row, findings);
            }
        }
        for (const std::string& finding : findings) {
            ADD_FAILURE() << finding;
        }
        std::printf("%d rows, %d saved as shown, %d with records changed without typing\n", mRows,
                    mSavedAsShown, mChangedWithoutTyping);
    }
};

TEST_F(FieldEditTableSlow, TheOutlineNamesKeepWhatTheyShow) {
    RunFields({Field::kOutlineName, Field::kNewTaskName});
}

TEST_F(FieldEditTableSlow, TheDetailsFieldsKeepWhatTheyShow) {
    RunFields({Field::kTaskName, Field::kTaskNotes});
}

TEST_F(FieldEditTableSlow, ThePlaceFieldsKeepWhatTheyShow) {
    RunFields({Field::kPlaceName, Field::kPlaceNotes});
}

TEST_F(FieldEditTableSlow, TheEventNotesAndTheFindFieldKeepWhatTheyShow) {
    RunFields({Field::kEventNotes, Field::kFindText});
}

} // namespace
