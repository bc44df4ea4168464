// The main window's commands as a person reaches them: through the menu
// bar, from the focused control up through its panels, the window, the
// document and the application. The keyboard focus where a window opens,
// which decides what the Task menu acts on.
#include "Engine/AppointmentEnumerator.h"
#include "Engine/Date.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/ClockControl.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Interface/Windows/SheetWindow.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/Balance/BalancePanel.h"
#include "Mac/Interface/Details/AppointmentDetails.h"
#include "Mac/Interface/Details/DetailsPanel.h"
#include "Mac/Interface/Details/TaskDetails.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Interface/Outline/OutlinePanel.h"
#include "Mac/Interface/Places/PlaceDetails.h"
#include "Mac/Interface/Places/PlaceList.h"
#include "Mac/Interface/Places/PlacesPanel.h"
#include "Mac/Interface/Places/PlacesPopupButton.h"
#include "Mac/Interface/WishList/ToDoListPanel.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Mac/Sources/ReminderWindow.h"
#include "Platform/ActionQueue.h"
#include "Platform/FileSpecification.h"
#include "STL/AppointmentRecord.h"
#include "STL/AppointmentRepeatRule.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/ProcessFolders.h"

#include <Carbon/AppleHelp.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <Carbon/Navigation.h>
#include <Carbon/Printing.h>
#include <CoreServices/Files.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::MerrowWindow;
using Vantrell::Merrow::Interface::PlacesPopupButton;
using Vantrell::Merrow::Interface::ToDoListPanel;
using Vantrell::Merrow::Interface::WishList;

namespace {

constexpr UInt32 kKeyK = 0x28;
constexpr UInt32 kKeyQ = 0x0C;
constexpr UInt32 kKeyA = 0x00;
constexpr UInt32 kKeyS = 0x01;
constexpr UInt32 kKeyW = 0x0D;

std::string CodeText(UInt32 code) {
    return {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
            static_cast<char>(code >> 8), static_cast<char>(code)};
}

// A command event of the kind from the item of the menu, sent as the menu
// sends it: to the menu, which hands it to the focus; from there it goes
// out through the views, the window and the document to the application.
OSStatus SendFromMenu(UInt32 kind, MenuRef menu, MenuItemIndex item) {
    HICommand command{};
    command.attributes = kHICommandFromMenu;
    GetMenuItemCommandID(menu, item, &command.commandID);
    command.menu.menuRef = menu;
    command.menu.menuItemIndex = item;
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassCommand, kind, GetCurrentEventTime(), kEventAttributeUserEvent,
                &event);
    SetEventParameter(event, kEventParamDirectObject, typeHICommand, sizeof command, &command);
    const OSStatus status = SendEventToEventTarget(event, GetMenuEventTarget(menu));
    ReleaseEvent(event);
    return status;
}

// Every item of the menu bar that carries a command, submenus included.
struct MenuItem {
    MenuRef menu;
    MenuItemIndex item;
    UInt32 command;
};
std::vector<MenuItem> MenuBarItems() {
    Carbon::PopulateAllMenus(kMenuContextMenuBar | kMenuContextPullDown);
    std::vector<MenuItem> items;
    std::vector<MenuRef> menus = GetMenuBarMenus();
    for (std::size_t m = 0; m < menus.size(); ++m) {
        for (MenuItemIndex i = 1; i <= CountMenuItems(menus[m]); ++i) {
            MenuRef submenu = nullptr;
            if (GetMenuItemHierarchicalMenu(menus[m], i, &submenu) == noErr && submenu) {
                menus.push_back(submenu);
                continue;
            }
            MenuCommand command = 0;
            GetMenuItemCommandID(menus[m], i, &command);
            if (command != 0) {
                items.push_back({menus[m], i, command});
            }
        }
    }
    return items;
}

class CommandChainTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::EnsureGuiApplication();
        mApplication = std::make_unique<MerrowApplication>();
        ASSERT_TRUE(mApplication->Initialize());
    }
    void TearDown() override {
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        mDriver.Pump();
        mApplication.reset();
        ScratchFolder::TearDown();
    }

    // The main window in front, or null.
    static MerrowWindow* FrontMainWindow() {
        return dynamic_cast<MerrowWindow*>(
            MacFramework::Window::GetWindowObject(FrontNonFloatingWindow()));
    }

    // A document of the sample data saved under the name with the left
    // tab on the page, its window closed again.
    std::filesystem::path SaveSample(const std::string& name, int leftPage) {
        MerrowDocument* document = mApplication->GetDocumentOpener().MakeNewDocument(true);
        auto* window = dynamic_cast<MerrowWindow*>(document->GetWindow());
        window->GetLeftTabs().ShowPage(leftPage);
        const std::filesystem::path path = Write(name, "");
        FSRef ref{};
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr),
                  noErr);
        document->SaveAs(ref, false);
        window->Close();
        mDriver.Pump();
        return path;
    }

    // Ctrl-K (unless the task is made already), a name typed and Return, as
    // a person makes a task: true when the document then has a task of that
    // name.
    bool MakeTaskByKeys(MerrowDocument& document, const std::string& name, bool newTask = true) {
        if (newTask) {
            mDriver.PressKey(kKeyK, 'k', cmdKey);
        }
        mDriver.Type(name);
        mDriver.PressKey(kVK_Return, '\r');
        return static_cast<bool>(document.FindWishByName(name.c_str()));
    }

    CarbonDriver mDriver;
    std::unique_ptr<MerrowApplication> mApplication;
};

// A new document, an opened one and a second window each take the keys in
// the list of their left page on view, so New Task works at once.
TEST_F(CommandChainTest, AnOpenedWindowTakesTheKeysInTheListOnView) {
    ASSERT_TRUE(mDriver.ChooseMenuCommand('new '));
    MerrowWindow* window = FrontMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetControlWithKeyboardFocus(), &window->GetOutlinePanel().GetOutline());
    EXPECT_TRUE(MakeTaskByKeys(window->GetMerrowDocument(), "Water the plants"));

    // In an empty outline a click below the rows keeps the keys there.
    ASSERT_TRUE(mDriver.ChooseMenuCommand('new '));
    window = FrontMainWindow();
    ASSERT_NE(window, nullptr);
    WishList& outline = window->GetOutlinePanel().GetOutline();
    HIRect frame{};
    HIViewGetFrame(outline.GetControlRef(), &frame);
    mDriver.Click(outline.GetControlRef(), CGPointMake(frame.size.width / 2, 100));
    EXPECT_TRUE(MakeTaskByKeys(window->GetMerrowDocument(), "Call the plumber"));

    struct Case {
        const char* name;
        int page;
    };
    for (const Case& c : {Case{"Outline.mwd", MerrowWindow::kOutlinePage},
                          Case{"ToDo.mwd", MerrowWindow::kToDoListPage},
                          Case{"Places.mwd", MerrowWindow::kPlacesPage},
                          Case{"Balance.mwd", MerrowWindow::kBalancePage}}) {
        SCOPED_TRACE(c.name);
        mApplication->GetDocumentOpener().OpenFile(SaveSample(c.name, c.page), false,
                                                   MacFramework::String());
        mDriver.Pump();
        window = FrontMainWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(MerrowWindow::GetShownPage(window->GetLeftTabs()), c.page);
        const MacFramework::Control* lists[] = {
            &window->GetOutlinePanel().GetOutline(),
            &window->GetToDoListPanel().GetWishList(),
            &window->GetPlacesPanel().GetPlaceList(),
            &window->GetBalancePanel().GetWishList(),
        };
        EXPECT_EQ(window->GetControlWithKeyboardFocus(), lists[c.page]);
        // Ctrl-K makes a task (a place in the places); the outline shows it
        // for its name at once.
        MerrowDocument& document = window->GetMerrowDocument();
        const std::uint32_t tasks = document.CountExistingWishes();
        const std::uint32_t places = document.CountExistingPlaces();
        mDriver.PressKey(kKeyK, 'k', cmdKey);
        EXPECT_EQ(document.CountExistingWishes() + document.CountExistingPlaces(),
                  tasks + places + 1);
        if (c.page == MerrowWindow::kOutlinePage) {
            EXPECT_TRUE(MakeTaskByKeys(document, "Oil the hinges"));
        }
    }
}

// Ctrl-K in the To Do list, locked or open, opens the new task's name on a
// row of its own after the selected task's, and every key typed after it
// lands there: the outline ends One, Two, Three and the list shows Three.
// An open list waits with its update until the name is typed.
TEST_F(CommandChainTest, TheNameTypedAfterNewTaskInTheToDoListIsKept) {
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "open");
        ASSERT_TRUE(mDriver.ChooseMenuCommand('new '));
        MerrowWindow* window = FrontMainWindow();
        ASSERT_NE(window, nullptr);
        MerrowDocument& document = window->GetMerrowDocument();
        const TestSupport::OutlineFixture tasks(document.GetDataSet(), "One1 Two1");
        window->GetLeftTabs().ShowPage(MerrowWindow::kToDoListPage);
        ToDoListPanel& panel = window->GetToDoListPanel();
        panel.GetLockToggle().SetIsLocked(locked);
        panel.Update();
        WishList& list = panel.GetWishList();
        // A click on Two's colour strip selects it and gives the list the
        // keys.
        const CGRect two = list.GetWishBounds(tasks["Two"].GetWishID());
        mDriver.Click(list.GetControlRef(),
                      CGPointMake(two.origin.x + 3, two.origin.y + two.size.height / 2));
        ASSERT_TRUE(document.GetSelectedWish() == tasks["Two"]);

        mDriver.PressKey(kKeyK, 'k', cmdKey);
        const Wish made = document.GetSelectedWish();
        ASSERT_TRUE(made && made != tasks["Two"]);
        EXPECT_TRUE(list.GetEditingWish() == made);
        EXPECT_TRUE(list.GetTextField().HasKeyboardFocus());
        const CGRect row = list.GetWishBounds(made.GetWishID());
        EXPECT_EQ(CGRectGetMinY(row), CGRectGetMaxY(list.GetWishBounds(tasks["Two"].GetWishID())));
        HIRect field{};
        HIViewGetFrame(list.GetTextField().GetControlRef(), &field);
        EXPECT_TRUE(CGRectContainsPoint(row, CGPointMake(field.origin.x + field.size.width / 2,
                                                         field.origin.y + field.size.height / 2)));
        mDriver.Pump();
        mDriver.Type("Three");
        EXPECT_EQ(list.GetTextField().GetText().to_utf8(), "Three");
        EXPECT_EQ(panel.IsUpdatePending(), !locked);
        mDriver.PressKey(kVK_Return, '\r');
        mDriver.Pump();
        EXPECT_EQ(TestSupport::DescribeExisting(document.GetDataSet()), "One Two Three");
        EXPECT_TRUE(list.GetCursor()->Contains(made));
        EXPECT_FALSE(panel.IsUpdatePending());
    }
}

// A list that cannot show a new task (the accomplishments, the To Do list
// at a place the task is not at): Ctrl-K there brings the outline forward
// with the new task's name open, and the name typed is kept.
// The Task menu names its items for the panel in front: New Place and its
// kin while the places list has the keys, and the items' own names again
// once the outline is in front, also where no view there answers for them
// (the keys on the calendar), as in a program that never showed the places.
TEST_F(CommandChainTest, TheTaskMenuNamesTheItemsForThePanelInFront) {
    ASSERT_TRUE(mDriver.ChooseMenuCommand('new '));
    MerrowWindow* window = FrontMainWindow();
    ASSERT_NE(window, nullptr);
    MenuRef taskMenu = nullptr;
    for (const MenuItem& item : MenuBarItems()) {
        if (item.command == 'NewT') {
            taskMenu = item.menu;
        }
    }
    ASSERT_NE(taskMenu, nullptr);
    const auto texts = [&] {
        Carbon::UpdateMenuItemsStatus(taskMenu);
        std::map<UInt32, std::string> named;
        for (MenuItemIndex i = 1; i <= CountMenuItems(taskMenu); ++i) {
            MenuCommand command = 0;
            GetMenuItemCommandID(taskMenu, i, &command);
            CFStringRef text = nullptr;
            CopyMenuItemTextAsCFString(taskMenu, i, &text);
            named[command] = MacFramework::String::AlreadyRetained(text).to_utf8();
        }
        return named;
    };
    // A click on the calendar takes the keys from the outline.
    const auto clickCalendar = [&] {
        HIRect month{};
        HIViewGetBounds(window->GetMonthPanel().GetControlRef(), &month);
        mDriver.Click(
            window->GetMonthPanel().GetControlRef(),
            CGPointMake(month.origin.x + month.size.width / 2, CGRectGetMaxY(month) - 20));
    };
    // The names a new program shows with the outline in front, and with the
    // keys away from it.
    const std::map<UInt32, std::string> own = texts();
    clickCalendar();
    const std::map<UInt32, std::string> ownWithoutKeys = texts();
    ASSERT_EQ(ownWithoutKeys.at('NewT'), "New Task");
    ASSERT_FALSE(window->GetOutlinePanel().GetOutline().HasKeyboardFocus());

    // A click on a tab of the left side, as a person switches pages.
    const auto clickTab = [&](int page) {
        HIViewRef tabs = window->GetLeftTabs().GetControlRef();
        HIRect bounds{};
        HIViewGetBounds(tabs, &bounds);
        for (float y = 0; y < 40; y += 2) {
            for (float x = 0; x < bounds.size.width; x += 4) {
                const HIPoint point = CGPointMake(x, y);
                ControlPartCode part = kControlNoPart;
                if (HIViewGetPartHit(tabs, &point, &part) == noErr && part == page + 1) {
                    mDriver.Click(tabs, point);
                    return;
                }
            }
        }
        ADD_FAILURE() << "no tab for page " << page;
    };
    clickTab(MerrowWindow::kPlacesPage);
    EXPECT_EQ(texts().at('NewT'), "New Place");

    // The outline in front, the keys on the calendar: no view answers.
    clickTab(MerrowWindow::kOutlinePage);
    clickCalendar();
    EXPECT_EQ(texts(), ownWithoutKeys);
    // The outline with the keys answers for itself.
    clickTab(MerrowWindow::kPlacesPage);
    EXPECT_EQ(texts().at('NewT'), "New Place");
    clickTab(MerrowWindow::kOutlinePage);
    EXPECT_EQ(texts(), own);
}

TEST_F(CommandChainTest, TheNameOfATaskAListCannotShowIsTypedInTheOutline) {
    ASSERT_TRUE(mDriver.ChooseMenuCommand('new '));
    MerrowWindow* window = FrontMainWindow();
    ASSERT_NE(window, nullptr);
    MerrowDocument& document = window->GetMerrowDocument();
    Context& data = document.GetDataSet();
    // Chore, done at the office, is part of a section kept at home: a task
    // made after it belongs at home too.
    const TestSupport::OutlineFixture tasks(data, "Home1 Chore2");
    tasks["Home"]->SetWishPlaceID(
        data.CreatePlace(MacFramework::String::UTF8("Home"), 0).GetPlaceID());
    const PlaceID office = data.CreatePlace(MacFramework::String::UTF8("Office"), 0).GetPlaceID();
    tasks["Chore"]->SetWishPlaceID(office);
    ToDoListPanel& panel = window->GetToDoListPanel();
    panel.GetPlacePopup().SetPlaceID(office);
    HICommand chosen{};
    chosen.commandID = PlacesPopupButton::kCommandID;
    panel.ProcessCommand(chosen, 0);
    panel.Update();

    struct Case {
        const char* name;
        int page;
        WishList* list;
        const char* outline;
    };
    const Case cases[] = {
        {"the accomplishments", MerrowWindow::kBalancePage,
         &window->GetBalancePanel().GetWishList(), "Home Chore Sweep"},
        {"the To Do list at the office", MerrowWindow::kToDoListPage, &panel.GetWishList(),
         "Home Chore Dust Sweep"},
    };
    const char* names[] = {"Sweep", "Dust"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        window->GetLeftTabs().ShowPage(c.page);
        data.Select(tasks["Chore"]);
        c.list->GrabKeyboardFocus();
        mDriver.PressKey(kKeyK, 'k', cmdKey);
        EXPECT_EQ(MerrowWindow::GetShownPage(window->GetLeftTabs()), MerrowWindow::kOutlinePage);
        WishList& outline = window->GetOutlinePanel().GetOutline();
        EXPECT_TRUE(outline.GetEditingWish() == document.GetSelectedWish());
        EXPECT_TRUE(outline.GetTextField().HasKeyboardFocus());
        EXPECT_TRUE(MakeTaskByKeys(document, names[i], false));
        EXPECT_EQ(TestSupport::DescribeExisting(data), c.outline);
    }
}

// Whether the sample's weekly meetings start in April (typed into the
// month, the date field's first part).
bool MeetingsInApril(MerrowDocument& document) {
    const Wish meetings = document.FindWishByName("Attend weekly project meetings");
    const std::unique_ptr<AppointmentEnumerator> events =
        document.AppointmentsForWish(meetings.GetWishID());
    return events->IsValid() && Date(events->GetAppointment()->GetStartTime()).mMonth == 4;
}

// Where the keys are while a command is chosen: a list of the left tabs
// with something selected in it, or a field of the details pane.
enum Focus {
    kOutline,
    kToDoList,
    kPlaces,
    kBalance,
    kTaskDetails,
    kPlaceDetails,
    kEventDetails,
    kFocusCount
};
constexpr const char* kFocusNames[] = {"outline",      "To Do list",    "places",       "balance",
                                       "task details", "place details", "event details"};

using Focuses = std::set<Focus>;
const Focuses kEverywhere{kOutline,     kToDoList,     kPlaces,      kBalance,
                          kTaskDetails, kPlaceDetails, kEventDetails};
const Focuses kWithTask{kOutline, kToDoList, kTaskDetails};
const Focuses kNowhere{};

class MenuCommandsTest : public CommandChainTest {
protected:
    void SetUp() override {
        CommandChainTest::SetUp();
        Carbon::SetHelpPageViewer(
            [](void* shown, const char*) {
                ++*static_cast<int*>(shown);
                return true;
            },
            &mHelpPagesShown);
    }
    void TearDown() override {
        Carbon::SetHelpPageViewer(nullptr, nullptr);
        CommandChainTest::TearDown();
    }

    // Whether the event loop was told to end: a loop run now returns at
    // once, without taking the event queued before it.
    bool LoopEnded() {
        struct Probe {
            bool ran = false;
            void Run() {
                if (!ran) {
                    ran = true;
                    QuitApplicationEventLoop();
                }
            }
        };
        static Probe sProbe;
        sProbe.ran = false;
        MacFramework::Application::CallDelegateInMainThread(
            fastdelegate::FastDelegate0<void>(&sProbe, &Probe::Run));
        RunApplicationEventLoop();
        const bool ended = !sProbe.ran;
        sProbe.ran = true; // the probe left in the queue does nothing
        mDriver.Pump();
        return ended;
    }

    // A window of the sample data in front, nothing else open.
    void OpenFreshWindow() {
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        mDriver.Pump();
        mWindow = dynamic_cast<MerrowWindow*>(
            mApplication->GetDocumentOpener().MakeNewDocument(true)->GetWindow());
        ASSERT_NE(mWindow, nullptr);
        mDocument = &mWindow->GetMerrowDocument();
        mDriver.Pump();
        mSerial = mDocument->GetActionQueue().GetCurrentSerialNumber();
    }

    // Selects what the focus works on and puts the keys there.
    void PutFocus(Focus focus) {
        const Wish task = mDocument->FindWishByName("Keep the house clean");
        ASSERT_TRUE(task);
        SelectWindow(mWindow->GetWindowRef());
        switch (focus) {
        case kOutline:
            ShowLeftPage(MerrowWindow::kOutlinePage);
            mDocument->Select(task);
            mWindow->GetOutlinePanel().GetOutline().GrabKeyboardFocus();
            break;
        case kToDoList: {
            ShowLeftPage(MerrowWindow::kToDoListPage);
            WishList& list = mWindow->GetToDoListPanel().GetWishList();
            CGRect row{};
            mDocument->Select(mDocument->FindWish(list.FindWish(CGPoint{4, 4}, row)));
            list.GrabKeyboardFocus();
            break;
        }
        case kPlaces:
            ShowLeftPage(MerrowWindow::kPlacesPage);
            mDocument->Select(mDocument->FindPlace(MacFramework::String::UTF8("Home")));
            mWindow->GetPlacesPanel().GetPlaceList().GrabKeyboardFocus();
            break;
        case kBalance:
            ShowLeftPage(MerrowWindow::kBalancePage);
            mDocument->Deselect();
            mWindow->GetBalancePanel().GetWishList().GrabKeyboardFocus();
            break;
        case kTaskDetails:
            ShowLeftPage(MerrowWindow::kOutlinePage);
            mDocument->Select(task);
            mDriver.Pump();
            mWindow->GetDetailsPanel().GetTaskDetails().GetNameView().GrabKeyboardFocus();
            break;
        case kPlaceDetails:
            ShowLeftPage(MerrowWindow::kPlacesPage);
            mDocument->Select(mDocument->FindPlace(MacFramework::String::UTF8("Home")));
            mDriver.Pump();
            mWindow->GetDetailsPanel().GetPlaceDetails().GetNameField().GrabKeyboardFocus();
            break;
        case kEventDetails: {
            ShowLeftPage(MerrowWindow::kOutlinePage);
            const Wish meetings = mDocument->FindWishByName("Attend weekly project meetings");
            ASSERT_TRUE(meetings);
            const std::unique_ptr<AppointmentEnumerator> events =
                mDocument->AppointmentsForWish(meetings.GetWishID());
            ASSERT_TRUE(events->IsValid());
            const Context::Appointment event(events->GetAppointment());
            mDocument->Select(event, event->GetStartTime(), false);
            mDriver.Pump();
            mWindow->GetDetailsPanel().GetAppointmentDetails().GetDateClock().GrabKeyboardFocus();
            break;
        }
        default:
            break;
        }
        mDriver.Pump();
    }

    // The event repeats: an edit of it first asks which occurrences it
    // changes, and what ended the edit waits for the answer. All of them.
    bool AnswerAllOccurrences() {
        WindowRef sheet = Carbon::GetWindowSheet(mWindow->GetWindowRef());
        if (sheet == nullptr) {
            return false;
        }
        HICommand ok{};
        ok.commandID = kHICommandOK;
        MacFramework::Window::GetWindowObject(sheet)->ProcessCommand(ok, 0);
        mDriver.Pump();
        return true;
    }

    void ShowLeftPage(int page) {
        mWindow->GetLeftTabs().ShowPage(page);
        mWindow->GetLeftTabs().Shown();
    }

    // Answers (cancels) what the command opened over the window and closes
    // the other windows it opened.
    void DismissWhatOpened() {
        mDriver.Pump();
        if (!WindowIsOpen()) {
            mWindow = nullptr; // closed by the command
        }
        for (int round = 0; mWindow != nullptr && round < 8; ++round) {
            mDriver.Pump();
            WindowRef main = mWindow->GetWindowRef();
            WindowRef sheet = Carbon::GetWindowSheet(main);
            if (sheet == nullptr || !IsWindowVisible(sheet)) {
                break;
            }
            if (Carbon::GetPrintDialogWindow(main) != nullptr) {
                Carbon::PrintDialogAnswer cancel;
                cancel.accept = false;
                mDriver.AnswerPrintDialog(main, cancel);
            } else if (Carbon::GetNavDialogOfWindow(sheet) != nullptr) {
                mDriver.AnswerNav(kNavUserActionCancel);
            } else if (!mDriver.AnswerSheet(main, kAlertStdAlertCancelButton) &&
                       !mDriver.AnswerSheet(main, kAlertStdAlertOKButton)) {
                if (auto* framework = dynamic_cast<MacFramework::SheetWindow*>(
                        MacFramework::Window::GetWindowObject(sheet))) {
                    framework->ParentClosing();
                }
            }
        }
        std::vector<MacFramework::Window*> others;
        for (WindowRef window = GetFrontWindowOfClass(kAllWindowClasses, true); window;
             window = GetNextWindowOfClass(window, kAllWindowClasses, true)) {
            MacFramework::Window* object = MacFramework::Window::GetWindowObject(window);
            WindowClass windowClass = 0;
            GetWindowClass(window, &windowClass);
            if (object != nullptr && object != mWindow && windowClass != kSheetWindowClass) {
                others.push_back(object);
            }
        }
        for (MacFramework::Window* other : others) {
            other->Close();
        }
        mDriver.Pump();
    }

    // Whether the window is gone or its document changed: the next command
    // then starts from a fresh window.
    bool WindowIsOpen() const {
        const auto& open = MacFramework::DocumentWindow::GetOpenDocumentWindows();
        return std::find(open.begin(), open.end(), mWindow) != open.end();
    }

    bool NeedsFreshWindow() {
        if (mWindow == nullptr || !WindowIsOpen()) {
            return true;
        }
        // What the command did is undone, which is quicker than a window.
        ActionQueue& queue = mDocument->GetActionQueue();
        queue.FinishPendingAction(nullptr);
        MacFramework::String undoName;
        while (queue.GetCurrentSerialNumber() != mSerial && queue.CurrentUndoActionName(undoName)) {
            queue.Undo();
        }
        mDriver.Pump();
        return mDocument->GetActionQueue().GetCurrentSerialNumber() != mSerial ||
               mDocument->IsModified();
    }

    MerrowWindow* mWindow = nullptr;
    MerrowDocument* mDocument = nullptr;
    std::uint32_t mSerial = 0;
    int mHelpPagesShown = 0;
};

// Every command of the menu bar, with the keys in each list and in the
// details pane: an item the chain enables is handled by some level of it,
// and one that the window can act on there is enabled.
TEST_F(MenuCommandsTest, EnabledItemsAreHandledAndWhatCanActIsEnabled) {
    // Where each command must be enabled with the sample data and the
    // selections PutFocus makes; kNowhere leaves it to the document's state
    // (an untitled, unchanged document, a find string, the clipboard...).
    const std::map<UInt32, Focuses> mustEnable{
        // Merrow
        {'abou', kEverywhere},
        {'pref', kEverywhere},
        {'BSet', kEverywhere},
        {'ASet', kEverywhere},
        {'ISet', kNowhere},
        {'iPss', kEverywhere},
        {'CkUp', kEverywhere},
        {'InsP', kEverywhere},
        {'quit', kEverywhere},
        // File
        {'new ', kEverywhere},
        {'NSmp', kEverywhere},
        {'NiCl', kNowhere},
        {'open', kEverywhere},
        {'ORFi', kNowhere},
        {'CRFi', kEverywhere},
        {'OpAu', kNowhere},
        {'clos', kEverywhere},
        {'save', kEverywhere},
        {'svas', kEverywhere},
        {'rvrt', kNowhere},
        {'ImEx', kEverywhere},
        {'ExEx', kEverywhere},
        {'ExSQ', kEverywhere},
        {'Sxml', kEverywhere},
        {'SyCh', kEverywhere},
        {'SyWD', kEverywhere},
        {'Sync', kNowhere},
        {'page', kEverywhere},
        {'prnt', kEverywhere},
        {'PrTD', kEverywhere},
        {'PrOl', kEverywhere},
        {'PrAc', kEverywhere},
        {'PrDa', kEverywhere},
        {'PrWe', kEverywhere},
        {'PrMo', kEverywhere},
        {'SuTD', kEverywhere},
        {'SuOl', kEverywhere},
        {'SuAc', kEverywhere},
        {'SuDa', kEverywhere},
        {'SuWe', kEverywhere},
        {'SuMo', kEverywhere},
        // Edit
        {'undo', kNowhere},
        {'redo', kNowhere},
        {'cut ', kNowhere},
        {'copy', kNowhere},
        {'past', kNowhere},
        {'clea', kNowhere},
        {'sall', {kTaskDetails, kPlaceDetails}},
        {'Find', kEverywhere},
        {'FndN', kNowhere},
        {'FntD', kEverywhere},
        {'aspc', kNowhere},
        // Task
        {'NewT', kEverywhere},
        {'NewS', {kOutline, kToDoList, kBalance}},
        {'Dupl', {kOutline}},
        {'Dele', {kOutline, kToDoList, kEventDetails}},
        {'Comp', kWithTask},
        {'Skip', kNowhere},
        {'CatU', kNowhere},
        {'Post', kNowhere},
        {'MvUp', {kOutline}},
        {'MvDn', {kOutline}},
        {'MvLf', {kOutline}},
        {'MvRt', {kOutline}},
        {'Expa', kNowhere},
        {'Coll', {kOutline}},
        {'ExAl', {kOutline}},
        {'ClAl', {kOutline}},
        {'SelP', {kOutline}},
        {'SelN', {kOutline, kToDoList}},
        {'Purg', kEverywhere},
        {'SRem', kEverywhere},
        // View
        {'LToo', kEverywhere},
        {'RsPi', {kBalance}},
        // HotSync
        {'HSed', kEverywhere},
        {'Husr', kNowhere},
        // Help
        {'ahlp', kEverywhere},
    };
    // Quit ends the run: the quit test below chooses it from every focus.
    const std::set<UInt32> notChosenHere{'quit'};
    // The application's commands that make a document act the same from
    // every focus, and each takes a new window: chosen with the first only.
    const std::set<UInt32> chosenOnce{'new ', 'NSmp', 'NiCl'};

    OpenFreshWindow();
    for (int f = 0; f < kFocusCount; ++f) {
        const auto focus = static_cast<Focus>(f);
        for (const MenuItem& item : MenuBarItems()) {
            const std::string name =
                CodeText(item.command) + " with the keys in the " + kFocusNames[focus];
            SCOPED_TRACE(name);
            const auto expected = mustEnable.find(item.command);
            ASSERT_NE(expected, mustEnable.end()) << "a menu item the table does not know";
            if (NeedsFreshWindow()) {
                OpenFreshWindow();
            }
            PutFocus(focus);
            // An item no level speaks for keeps the state it had: enabled.
            EnableMenuItem(item.menu, item.item);
            SendFromMenu(kEventCommandUpdateStatus, item.menu, item.item);
            const bool enabled = IsMenuItemEnabled(item.menu, item.item);
            if (expected->second.count(focus) != 0) {
                EXPECT_TRUE(enabled) << "disabled where it can act";
            }
            if (!enabled || notChosenHere.count(item.command) != 0 ||
                (focus != kOutline && chosenOnce.count(item.command) != 0)) {
                continue;
            }
            EXPECT_NE(SendFromMenu(kEventCommandProcess, item.menu, item.item), eventNotHandledErr)
                << "enabled, and nothing handles it";
            DismissWhatOpened();
        }
    }
}

// A field's edit reaches the document when the keys leave it by Tab, when
// a click lands elsewhere (also where nothing takes the keys), and when the
// document is saved or its window closed; the edit is one undo step.
TEST_F(MenuCommandsTest, AFieldsEditIsAppliedWhenTheFocusLeaves) {
    struct Case {
        Focus focus;
        const char* typed;
        std::function<bool(MerrowDocument&)> applied;
    };
    const Case cases[] = {
        {kTaskDetails, "Keep the house clean now",
         [](MerrowDocument& d) { return bool(d.FindWishByName("Keep the house clean now")); }},
        {kPlaceDetails, "Home office",
         [](MerrowDocument& d) {
             return bool(d.FindPlace(MacFramework::String::UTF8("Home office")));
         }},
        {kEventDetails, "4", MeetingsInApril},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kFocusNames[c.focus]);
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        const std::filesystem::path file =
            SaveSample(std::string(kFocusNames[c.focus]) + ".mwd", MerrowWindow::kOutlinePage);
        mApplication->GetDocumentOpener().OpenFile(file, false, MacFramework::String());
        mDriver.Pump();
        mWindow = FrontMainWindow();
        ASSERT_NE(mWindow, nullptr);
        mDocument = &mWindow->GetMerrowDocument();
        auto type = [&] {
            PutFocus(c.focus);
            if (c.focus != kEventDetails) {
                mDriver.PressKey(kKeyA, 'a', cmdKey); // Select All
            }
            mDriver.Type(c.typed);
            return mWindow->GetControlWithKeyboardFocus();
        };
        auto appliedOnceThenUndone = [&](const char* way) {
            SCOPED_TRACE(way);
            EXPECT_TRUE(c.applied(*mDocument));
            ASSERT_TRUE(mDriver.ChooseMenuCommand('undo'));
            EXPECT_FALSE(c.applied(*mDocument));
        };

        const bool asks = c.focus == kEventDetails;
        // A click on the month, which takes no keys: the keys stay.
        MacFramework::Control* field = type();
        mDriver.Click(mWindow->GetMonthPanel().GetControlRef(), CGPointMake(4, 4));
        EXPECT_EQ(AnswerAllOccurrences(), asks);
        EXPECT_EQ(mWindow->GetControlWithKeyboardFocus(), field);
        appliedOnceThenUndone("click");

        // Tab leaves a field at once, a date's too.
        field = type();
        mDriver.PressKey(kVK_Tab, '\t');
        EXPECT_NE(mWindow->GetControlWithKeyboardFocus(), field);
        EXPECT_EQ(AnswerAllOccurrences(), asks);
        appliedOnceThenUndone("Tab");

        for (const UInt32 key : {kKeyS, kKeyW}) {
            type();
            mDriver.PressKey(key, key == kKeyS ? 's' : 'w', cmdKey);
            // Ctrl-W that did not ask has closed the window.
            const bool open = FrontMainWindow() == mWindow;
            if (open && AnswerAllOccurrences()) {
                EXPECT_TRUE(asks);
                mDriver.PressKey(key, key == kKeyS ? 's' : 'w', cmdKey);
            }
            auto* reread = new MerrowDocument(false);
            reread->Open(VantPlatform::FileSpecification(file));
            EXPECT_TRUE(c.applied(*reread)) << (key == kKeyS ? "saved" : "closed");
            reread->Close();
            if (key == kKeyS) {
                ASSERT_TRUE(mDriver.ChooseMenuCommand('undo'));
            }
        }
    }
}

// New Task (Ctrl-K) makes a task wherever the keys are that no list
// answers for it, the Task menu naming it so: on the calendar with the places
// or the outline in front, in the details' fields (a task's name being typed
// is kept as that task's name, not lengthened by the new task's). The task is
// made in the outline, brought forward with its name open for typing.
TEST_F(MenuCommandsTest, NewTaskMakesATaskWhereverTheKeysAre) {
    MenuRef taskMenu = nullptr;
    MenuItemIndex newTask = 0;
    for (const MenuItem& item : MenuBarItems()) {
        if (item.command == 'NewT') {
            taskMenu = item.menu;
            newTask = item.item;
        }
    }
    ASSERT_NE(taskMenu, nullptr);
    auto onTheCalendar = [this](int leftPage) {
        ShowLeftPage(leftPage);
        HIRect month{};
        HIViewGetBounds(mWindow->GetMonthPanel().GetControlRef(), &month);
        mDriver.Click(
            mWindow->GetMonthPanel().GetControlRef(),
            CGPointMake(month.origin.x + month.size.width / 2, CGRectGetMaxY(month) - 20));
    };
    const struct {
        const char* name;
        std::function<void()> focus;
        const char* renamed; // what the selected task is named after, or null
    } cases[] = {
        {"the calendar, the places in front", [&] { onTheCalendar(MerrowWindow::kPlacesPage); },
         nullptr},
        {"the calendar, the outline in front", [&] { onTheCalendar(MerrowWindow::kOutlinePage); },
         nullptr},
        {"a task's name being typed in the details",
         [&] {
             PutFocus(kTaskDetails);
             mDriver.PressKey(kKeyA, 'a', cmdKey); // Select All
             mDriver.Type("Keep the house tidy");
         },
         "Keep the house tidy"},
        {"the event's date in the details", [&] { PutFocus(kEventDetails); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFreshWindow();
        c.focus();
        ASSERT_EQ(mWindow->GetOutlinePanel().GetOutline().ContainsKeyboardFocus(), false);
        EnableMenuItem(taskMenu, newTask);
        SendFromMenu(kEventCommandUpdateStatus, taskMenu, newTask);
        EXPECT_TRUE(IsMenuItemEnabled(taskMenu, newTask));
        CFStringRef text = nullptr;
        CopyMenuItemTextAsCFString(taskMenu, newTask, &text);
        EXPECT_EQ(MacFramework::String::AlreadyRetained(text).to_utf8(), "New Task");

        const std::uint32_t tasks = mDocument->CountExistingWishes();
        EXPECT_TRUE(MakeTaskByKeys(*mDocument, "Made by Ctrl-K"));
        EXPECT_EQ(mDocument->CountExistingWishes(), tasks + 1);
        EXPECT_EQ(MerrowWindow::GetShownPage(mWindow->GetLeftTabs()), MerrowWindow::kOutlinePage);
        if (c.renamed != nullptr) {
            EXPECT_TRUE(mDocument->FindWishByName(c.renamed));
        }
        EXPECT_FALSE(mDocument->FindWishByName("Keep the house cleanMade by Ctrl-K"));
        EXPECT_FALSE(mDocument->FindWishByName("Keep the house tidyMade by Ctrl-K"));
    }
}

// Tab while a task's name is edited in the outline ends the edit and keeps
// the keys in the outline: the Task menu goes on acting on it.
TEST_F(MenuCommandsTest, TabEndsANamesEditAndKeepsTheKeysInTheOutline) {
    OpenFreshWindow();
    PutFocus(kOutline);
    WishList& outline = mWindow->GetOutlinePanel().GetOutline();
    mDriver.PressKey(kVK_Return, '\r');
    ASSERT_EQ(mWindow->GetControlWithKeyboardFocus(), &outline.GetTextField());
    mDriver.PressKey(kKeyA, 'a', cmdKey); // Select All
    mDriver.Type("Keep the house tidy");
    mDriver.PressKey(kVK_Tab, '\t');
    EXPECT_TRUE(mDocument->FindWishByName("Keep the house tidy"));
    EXPECT_EQ(mWindow->GetControlWithKeyboardFocus(), &outline);
    EXPECT_TRUE(MakeTaskByKeys(*mDocument, "Sweep the porch"));
}

// Ctrl-Q from every focus ends the run; what is being typed in a field is
// kept with the document, which saves itself on quitting. A date that asks
// which occurrences it is for holds the run until answered, and the answer
// alone lets the quit go on.
TEST_F(MenuCommandsTest, QuitEndsTheRunFromEveryFocusKeepingTheFieldsEdit) {
    struct Case {
        Focus focus;
        const char* typed;
        std::function<bool(MerrowDocument&)> kept;
    };
    const Case cases[] = {
        {kOutline, "", nullptr},
        {kToDoList, "", nullptr},
        {kPlaces, "", nullptr},
        {kBalance, "", nullptr},
        {kTaskDetails, "Keep the house clean now",
         [](MerrowDocument& d) { return bool(d.FindWishByName("Keep the house clean now")); }},
        {kPlaceDetails, "Home office",
         [](MerrowDocument& d) {
             return bool(d.FindPlace(MacFramework::String::UTF8("Home office")));
         }},
        {kEventDetails, "4", MeetingsInApril},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kFocusNames[c.focus]);
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        const std::filesystem::path file =
            SaveSample(std::string(kFocusNames[c.focus]) + ".mwd", MerrowWindow::kOutlinePage);
        mApplication->GetDocumentOpener().OpenFile(file, false, MacFramework::String());
        mDriver.Pump();
        mWindow = FrontMainWindow();
        ASSERT_NE(mWindow, nullptr);
        mDocument = &mWindow->GetMerrowDocument();
        PutFocus(c.focus);
        if (c.focus != kEventDetails) {
            mDriver.PressKey(kKeyA, 'a', cmdKey); // Select All
        }
        mDriver.Type(c.typed);
        mDriver.PressKey(kKeyQ, 'q', cmdKey);
        if (Carbon::GetWindowSheet(mWindow->GetWindowRef()) != nullptr) {
            // The run waits for the answer, and goes on to end with it.
            EXPECT_FALSE(LoopEnded()) << "the run waits for the answer";
            AnswerAllOccurrences();
        }
        EXPECT_TRUE(LoopEnded());
        MacFramework::DocumentWindow::CancelReview(); // the run goes on here
        if (c.kept) {
            auto* reread = new MerrowDocument(false);
            reread->Open(VantPlatform::FileSpecification(file));
            EXPECT_TRUE(c.kept(*reread));
            reread->Close();
        }
    }
}

// With the reminders showing, and in front, quitting an untitled changed
// document asks on a sheet that nothing covers and that takes Escape and
// clicks: Cancel by key and by click keeps the run going, Don't Save ends
// it.
TEST_F(MenuCommandsTest, TheQuitSheetAnswersWhileTheRemindersShow) {
    OpenFreshWindow();
    PutFocus(kOutline);
    ASSERT_TRUE(MakeTaskByKeys(*mDocument, "Sweep the porch"));
    ASSERT_TRUE(mDriver.ChooseMenuCommand(MerrowWindow::kShowRemindersCommand));
    ASSERT_NE(mDocument->GetReminderWindow(), nullptr);
    WindowRef reminders = mDocument->GetReminderWindow()->GetWindowRef();
    // Over the top of the main window, where its sheets hang, and in front.
    Rect main{};
    GetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &main);
    const Rect over{static_cast<short>(main.top + 10), static_cast<short>(main.left + 100),
                    static_cast<short>(main.top + 260), static_cast<short>(main.right - 100)};
    ASSERT_EQ(SetWindowBounds(reminders, kWindowStructureRgn, &over), noErr);
    SelectWindow(reminders);
    mDriver.Pump();

    auto quit = [&] {
        mDriver.PressKey(kKeyQ, 'q', cmdKey);
        WindowRef sheet = Carbon::GetWindowSheet(mWindow->GetWindowRef());
        EXPECT_NE(sheet, nullptr);
        Rect sheetFrame{}, remindersFrame{}, overlap{};
        GetWindowBounds(sheet, kWindowStructureRgn, &sheetFrame);
        GetWindowBounds(reminders, kWindowStructureRgn, &remindersFrame);
        EXPECT_FALSE(SectRect(&sheetFrame, &remindersFrame, &overlap)) << "covered";
        return sheet;
    };
    auto click = [&](WindowRef sheet, const char* title) {
        HIViewRef button = CarbonDriver::FindViewByTitle(sheet, title);
        ASSERT_NE(button, nullptr) << title;
        HIRect frame{};
        HIViewGetFrame(button, &frame);
        mDriver.ClickAt(CarbonDriver::ToGlobal(
            button, CGPointMake(frame.size.width / 2, frame.size.height / 2)));
    };

    quit();
    mDriver.PressKey(kVK_Escape, 27);
    EXPECT_EQ(Carbon::GetWindowSheet(mWindow->GetWindowRef()), nullptr) << "Escape";
    ASSERT_TRUE(WindowIsOpen());
    click(quit(), "Cancel");
    EXPECT_EQ(Carbon::GetWindowSheet(mWindow->GetWindowRef()), nullptr) << "Cancel";
    ASSERT_TRUE(WindowIsOpen());
    click(quit(), "Don't Save");
    EXPECT_TRUE(LoopEnded());
    MacFramework::DocumentWindow::CancelReview(); // the run goes on here
}

// Print proposes a PDF named after the document and the list printed, so
// two lists do not take each other's file; Print acts on the panel in
// front. A file that exists is replaced only when the person says so.
TEST_F(MenuCommandsTest, PrintsProposeTheDocumentAndTheListAndAskBeforeReplacing) {
    // The Documents folder of a home of the test's own.
    const ScopedEnvironment home("HOME", mFolder.c_str());
    const std::filesystem::path documents = PathOf("Documents");
    mApplication->GetDocumentOpener().OpenFile(SaveSample("MyPlan.mwd", MerrowWindow::kOutlinePage),
                                               false, MacFramework::String());
    mDriver.Pump();
    mWindow = FrontMainWindow();
    ASSERT_NE(mWindow, nullptr);
    mDocument = &mWindow->GetMerrowDocument();
    auto print = [&](Focus focus, UInt32 command) {
        PutFocus(focus);
        EXPECT_TRUE(mDriver.ChooseMenuCommand(command));
        return mDriver.AnswerPrintDialog(mWindow->GetWindowRef(), Carbon::PrintDialogAnswer());
    };
    struct Case {
        Focus focus;
        UInt32 command;
        const char* file;
    };
    for (const Case& c : {Case{kOutline, 'PrTD', "MyPlan - To Do List.pdf"},
                          Case{kToDoList, 'PrOl', "MyPlan - Outline.pdf"},
                          Case{kBalance, 'prnt', "MyPlan - Balance.pdf"},
                          Case{kPlaces, 'prnt', "MyPlan - Month.pdf"},
                          Case{kEventDetails, 'prnt', "MyPlan - Outline.pdf"}}) {
        SCOPED_TRACE(CodeText(c.command) + " with the keys in the " + kFocusNames[c.focus]);
        std::filesystem::remove(documents / c.file);
        ASSERT_TRUE(print(c.focus, c.command));
        EXPECT_TRUE(std::filesystem::exists(documents / c.file)) << Listing(documents);
    }

    const std::filesystem::path toDo = documents / "MyPlan - To Do List.pdf";
    std::ofstream(toDo) << "kept";
    mDriver.AnswerNextAlert(kAlertStdAlertCancelButton);
    ASSERT_TRUE(print(kToDoList, 'prnt'));
    ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
    EXPECT_NE(mDriver.GetShownAlerts()[0].description.message.find("already exists"),
              std::string::npos);
    EXPECT_EQ(Read(toDo), "kept");
    ASSERT_NE(Carbon::GetPrintDialogWindow(mWindow->GetWindowRef()), nullptr) << "still asking";
    mDriver.AnswerNextAlert(kAlertStdAlertOKButton);
    ASSERT_TRUE(mDriver.AnswerPrintDialog(mWindow->GetWindowRef(), Carbon::PrintDialogAnswer()));
    EXPECT_NE(Read(toDo), "kept");
}

// The window's own commands act from any focus: Lock To Do List closes and
// opens the padlock with its check mark following, Show Reminders shows
// them, and Import with nothing selected puts the file's tasks at the top
// level.
TEST_F(MenuCommandsTest, LockRemindersAndImportActFromAnyFocus) {
    OpenFreshWindow();
    PutFocus(kPlaces);
    ToDoListPanel& toDo = mWindow->GetToDoListPanel();
    MenuRef menu = nullptr;
    MenuItemIndex item = 0;
    ASSERT_EQ(
        GetIndMenuItemWithCommandID(nullptr, MerrowWindow::kLockToDoListCommand, 1, &menu, &item),
        noErr);
    const bool locked = toDo.IsLocked();
    for (bool expected : {!locked, locked}) {
        ASSERT_TRUE(mDriver.ChooseMenuCommand(MerrowWindow::kLockToDoListCommand));
        EXPECT_EQ(toDo.IsLocked(), expected);
        Carbon::UpdateMenuItemsStatus(menu);
        CharParameter mark = 0;
        GetItemMark(menu, item, &mark);
        EXPECT_EQ(mark != 0, expected);
    }

    ASSERT_TRUE(mDriver.ChooseMenuCommand(MerrowWindow::kShowRemindersCommand));
    ASSERT_NE(mDocument->GetReminderWindow(), nullptr);
    EXPECT_TRUE(IsWindowVisible(mDocument->GetReminderWindow()->GetWindowRef()));
    DismissWhatOpened();

    const std::filesystem::path errands = Write(
        "Errands.mwe", "<?xml version=\"1.0\"?><merrow-exchange "
                       "xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\"><outline>"
                       "<task><name>Renew the passport</name></task></outline></merrow-exchange>");
    mDocument->Deselect();
    mDriver.Pump();
    mDriver.AnswerNextNav(kNavUserActionChoose, errands.string());
    ASSERT_TRUE(mDriver.ChooseMenuCommand(MerrowWindow::kImportExchangeCommand));
    const Wish imported = mDocument->FindWishByName("Renew the passport");
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->GetLevel(), 1);
}

} // namespace
