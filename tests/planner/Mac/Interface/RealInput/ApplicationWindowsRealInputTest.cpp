// The application's windows on a desktop with a window manager (the test
// runs under tests/Support/with-window-manager), driven through the menu bar
// and the keys with real input. Every command of the menu bar that opens a
// window, sheet or dialog, chosen from its menu and by its key equivalent,
// leaves the document windows normal windows that a click on a title
// raises, in the program and on the screen; two alerts at once are answered
// one after the other; every sheet opened beside the reminder window takes a
// click on its Cancel button; and after a click outside the program, a click
// on its window or its menu bar gives it the keys back. Every sheet a
// document window shows, met by each way of closing the document (a quit
// with one and with two modified documents and each answer, Close, Revert,
// Open Recent of the same document), ends as the answer says, with no
// error and no document lost; so does every question the program and its
// documents ask, met by a quit, a close or an end request (SIGTERM). Every
// way out of each question a document asks (each answer, Return, Escape,
// the window manager's close key, the quit given twice) is one of its
// answers or leaves it up, with the other window brought in front and the
// asking one back meanwhile. A task's name edited in the details and undone
// stays undone, with the keys back in the outline. Every way of bringing a
// window forward (a click, Alt+Tab, an activation request, the window
// manager's window list), with and without a sheet, gives it the keys, also
// to keys typed at once while the program is busy; a program left without
// windows leaves the keys with the program the person turned to. Every way
// out of the Postpone sheet's date reads it as its button does.
#include "Engine/AppointmentEnumerator.h"
#include "Engine/Date.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/ModifyAppointmentAction.h"
#include "Engine/NewWishAction.h"
#include "Engine/Place.h"
#include "Engine/WishRecord.h"
#include "Interface/Application/Application.h"
#include "Interface/Controls/ClockControl.h"
#include "Interface/Controls/TextView.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/Common/ImportProgress.h"
#include "Mac/Interface/Details/AppointmentDetails.h"
#include "Mac/Interface/Details/DetailsPanel.h"
#include "Mac/Interface/Details/TaskDetails.h"
#include "Mac/Interface/HotSync/InstallPalmSoftwareWindow.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Interface/Outline/OutlinePanel.h"
#include "Mac/Interface/Places/PlaceList.h"
#include "Mac/Interface/Places/PlacesPanel.h"
#include "Mac/Interface/Sheets/FindSheet.h"
#include "Mac/Interface/Sheets/PostponeSheet.h"
#include "Mac/Interface/WishList/WishList.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "Platform/Time.h"
#include "STL/AppointmentRecord.h"
#include "STL/AppointmentRepeatRule.h"
#include "Support/ChildProgram.h"
#include "Support/ScratchFolder.h"
#include "Support/SpawnedProgram.h"
#include "planner/Mac/Interface/RealInput/RealInputFixture.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"
#include "storage/InsertExchangeFileAction.h"
#include "storage/MWUserPrefs.h"
#include "storage/OpenDocumentInfo.h"

#include <Carbon/Dialogs.h>
#include <Carbon/EndRequests.h>
#include <Carbon/EventLoopHooks.h>
#include <Carbon/Menus.h>
#include <Carbon/Sound.h>
#include <CoreFoundation/CFLocale.h>
#include <CoreServices/AETransport.h>
#include <CoreServices/Files.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::MerrowWindow;
using Vantrell::Merrow::Interface::PlaceList;

namespace {

using namespace RealInput;
namespace fs = std::filesystem;

// The desktop as the window manager keeps it: its stacking of the client
// windows, the active one, and each one's name and state.
class Desktop {
public:
    Desktop()
        : mConnection(xcb_connect(nullptr, nullptr)) {}
    ~Desktop() { xcb_disconnect(mConnection); }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The client windows, bottom to top.
    std::vector<xcb_window_t> Stacking() { return Windows(Root(), "_NET_CLIENT_LIST_STACKING"); }
    xcb_window_t Active() {
        const std::vector<xcb_window_t> active = Windows(Root(), "_NET_ACTIVE_WINDOW");
        return active.empty() ? 0 : active.front();
    }
    std::string Name(xcb_window_t window) {
        const std::string name = Bytes(window, "_NET_WM_NAME", Atom("UTF8_STRING"));
        return name.empty() ? Bytes(window, "WM_NAME", XCB_ATOM_STRING) : name;
    }
    // Whether the window manager keeps the window above the others.
    bool StaysAbove(xcb_window_t window) {
        const xcb_atom_t above = Atom("_NET_WM_STATE_ABOVE");
        for (xcb_window_t state : Windows(window, "_NET_WM_STATE", XCB_ATOM_ATOM)) {
            if (state == above) {
                return true;
            }
        }
        return false;
    }
    // Where the window's top left corner is on the screen.
    std::pair<int, int> Position(xcb_window_t window) {
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            mConnection, xcb_translate_coordinates(mConnection, window, Root(), 0, 0), nullptr);
        const std::pair<int, int> position =
            reply ? std::pair<int, int>(reply->dst_x, reply->dst_y) : std::pair<int, int>(-1, -1);
        std::free(reply);
        return position;
    }
    // The client window with the name, 0 when there is none.
    xcb_window_t Named(const std::string& name) {
        for (xcb_window_t window : Stacking()) {
            if (Name(window) == name) {
                return window;
            }
        }
        return 0;
    }
    // The client window whose top left corner is at the point, 0 when none.
    xcb_window_t At(int x, int y) {
        for (xcb_window_t window : Stacking()) {
            if (Position(window) == std::pair<int, int>(x, y)) {
                return window;
            }
        }
        return 0;
    }
    // Whether another client holds the keyboard (the window manager's menu
    // while it is open): a grab of the keyboard is refused.
    bool KeyboardHeldElsewhere() {
        xcb_grab_keyboard_reply_t* reply =
            xcb_grab_keyboard_reply(mConnection,
                                    xcb_grab_keyboard(mConnection, 0, Root(), XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr);
        const bool held = reply != nullptr && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
        if (reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS) {
            xcb_ungrab_keyboard(mConnection, XCB_CURRENT_TIME);
            xcb_flush(mConnection);
        }
        std::free(reply);
        return held;
    }
    // Asks the window manager to close the window, as a pager or a task
    // bar does (_NET_CLOSE_WINDOW): it sends the window WM_DELETE_WINDOW.
    void Close(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = Atom("_NET_CLOSE_WINDOW");
        message.data.data32[1] = 2; // from a pager
        xcb_send_event(mConnection, 0, Root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(mConnection);
    }

private:
    xcb_window_t Root() const {
        return xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data->root;
    }
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            mConnection,
            xcb_intern_atom(mConnection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return atom;
    }
    std::string Bytes(xcb_window_t window, const char* property, xcb_atom_t type) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            mConnection, xcb_get_property(mConnection, 0, window, Atom(property), type, 0, 1024),
            nullptr);
        std::string bytes;
        if (reply) {
            bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        }
        std::free(reply);
        return bytes;
    }
    std::vector<xcb_window_t> Windows(xcb_window_t window, const char* property,
                                      xcb_atom_t type = XCB_ATOM_WINDOW) {
        const std::string bytes = Bytes(window, property, type);
        std::vector<xcb_window_t> windows(bytes.size() / sizeof(xcb_window_t));
        if (!windows.empty()) {
            std::memcpy(windows.data(), bytes.data(), windows.size() * sizeof(xcb_window_t));
        }
        return windows;
    }

    xcb_connection_t* mConnection;
};

constexpr const char* kPlans = "Plans.mwd";
constexpr const char* kErrands = "Errands.mwd";
// What a question's tables add to a document before it asks; the first new
// document's title; a document with an event every day.
constexpr const char* kKept = "Kept through the question";
constexpr const char* kUntitled = "Untitled 1";
constexpr const char* kSeries = "Series.mwd";

// What a document file holds, read as the program reads it; null without
// one.
struct CloseDocument {
    void operator()(MerrowDocument* document) const { document->Close(); }
};
using DocumentPtr = std::unique_ptr<MerrowDocument, CloseDocument>;
DocumentPtr ReadDocument(const fs::path& path) {
    if (!fs::exists(path)) {
        return nullptr;
    }
    DocumentPtr document(new MerrowDocument(false));
    document->Open(VantPlatform::FileSpecification(path));
    return document;
}

class ApplicationWindows : public RealInputFixture {
protected:
    void SetUp() override {
        RealInputFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        const char* manager = std::getenv("MERROW_WINDOW_MANAGER");
        if (manager == nullptr || *manager == '\0') {
            GTEST_SKIP() << "needs a window manager: run under with-window-manager";
        }
        // A home of its own for each case, which no other run of these
        // tests shares (two runs of one build tree at once): preferences,
        // recent files and the programs' sockets start empty, and nothing
        // of it stays.
        std::string home =
            (fs::temp_directory_path() / "merrow-application-windows-XXXXXX").string();
        ASSERT_NE(::mkdtemp(home.data()), nullptr) << home;
        mHome = home;
        for (const char* folder : {"config", "data", "bin", "documents", "runtime"}) {
            fs::create_directories(mHome / folder);
        }
        fs::permissions(mHome / "runtime", fs::perms::owner_all);
        Remember("XDG_CONFIG_HOME", (mHome / "config").string());
        Remember("XDG_DATA_HOME", (mHome / "data").string());
        Remember("XDG_RUNTIME_DIR", (mHome / "runtime").string());
        // The help pages' launcher finds no browser, after a while, as on a
        // system without one.
        const fs::path launcher = mHome / "bin" / "xdg-open";
        std::ofstream(launcher) << "#!/bin/sh\nsleep 0.5\nexit 3\n";
        fs::permissions(launcher, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        Remember("PATH",
                 (mHome / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));

        Carbon::ShowMenuBar(true);
        mApplication = std::make_unique<MerrowApplication>();
        ASSERT_TRUE(mApplication->Initialize());
        // Two documents, both titles in reach of a click.
        Open(Save(kPlans), Rect{70, 20, 600, 640});
        Open(Save(kErrands), Rect{130, 560, 660, 1180});
        ASSERT_TRUE(Drive({}, [&] { return FrontNonFloatingWindow() == Document(kErrands); }));
    }
    void TearDown() override {
        KeepFailedRun(mHome);
        if (mApplication) {
            MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
            mApplication.reset();
        }
        Carbon::ShowMenuBar(false);
        for (const auto& [name, value] : mEnvironment) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        if (!mHome.empty()) {
            std::error_code ignored;
            fs::remove_all(mHome, ignored);
        }
        RealInputFixture::TearDown();
    }

    void Remember(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        mEnvironment.emplace_back(name,
                                  old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    // The sample saved under the name in the documents folder.
    fs::path Save(const std::string& name) {
        const fs::path path = mHome / "documents" / name;
        std::ofstream(path).flush();
        FSRef ref{};
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr),
                  noErr);
        auto* document = new MerrowDocument(true);
        document->SaveAs(ref, false);
        document->Close();
        return path;
    }
    // Opens the file as a person's Open does (it joins the recent files),
    // its window's content at the rectangle.
    void Open(const fs::path& path, const Rect& content) {
        mApplication->GetDocumentOpener().OpenFile(path, true, MacFramework::String());
        WindowRef window = Document(path.filename().string());
        ASSERT_NE(window, nullptr) << path;
        SetWindowBounds(window, kWindowContentRgn, &content);
    }

    // The document window with the title, or null.
    static WindowRef Document(const std::string& title) {
        for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window)) {
            WindowClass windowClass = 0;
            GetWindowClass(window, &windowClass);
            if (windowClass == kDocumentWindowClass && Carbon::GetWindowTitle(window) == title) {
                return window;
            }
        }
        return nullptr;
    }
    static int VisibleWindows() {
        int count = 0;
        for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window)) {
            count += IsWindowVisible(window) ? 1 : 0;
        }
        return count;
    }
    static HIPoint TitleBar(WindowRef window) {
        Rect structure{}, content{};
        GetWindowBounds(window, kWindowStructureRgn, &structure);
        GetWindowBounds(window, kWindowContentRgn, &content);
        return CGPointMake((structure.left + structure.right) / 2.0,
                           (structure.top + content.top) / 2.0);
    }
    static HIPoint Centre(HIViewRef view) {
        HIRect bounds;
        HIViewGetBounds(view, &bounds);
        return CarbonDriver::ToGlobal(view, CGPointMake(MidX(bounds), MidY(bounds)));
    }

    // Where the menu bar shows the title of the menu.
    static HIPoint TitleOf(MenuID id) {
        const std::vector<MenuRef> menus = GetMenuBarMenus();
        const std::vector<CGRect> titles = Carbon::GetMenuBarTitleBounds();
        for (std::size_t i = 0; i < menus.size() && i < titles.size(); ++i) {
            if (GetMenuID(menus[i]) == id) {
                return CGPointMake(MidX(titles[i]), MidY(titles[i]));
            }
        }
        ADD_FAILURE() << "no menu " << id << " in the menu bar";
        return CGPointMake(0, 0);
    }
    // Whether the deepest open menu, the menu's, shows on the screen; where
    // its item with the text is (items 20 points high, separators 10, under
    // a margin of 4).
    static bool ItemShows(MenuRef menu, const std::string& text, std::size_t depth, HIPoint& item) {
        const std::vector<WindowRef> open = Carbon::GetOpenMenuWindows();
        if (open.size() != depth || !Carbon::PresenterShowsLatest()) {
            return false;
        }
        Rect bounds{};
        GetWindowBounds(open.back(), kWindowContentRgn, &bounds);
        CGFloat top = 4;
        for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
            MenuItemAttributes attributes = 0;
            GetMenuItemAttributes(menu, i, &attributes);
            const CGFloat height = (attributes & kMenuItemAttrSeparator) ? 10 : 20;
            if (Carbon::GetMenuItemText(menu, i) == text) {
                item = CGPointMake(bounds.left + 40, bounds.top + top + height / 2);
                return true;
            }
            top += height;
        }
        return false;
    }
    // The steps of a choice in a menu of the bar with the mouse: a click on
    // the title opens it, a click on the item chooses it (through the
    // submenu of the item named first, when there is one).
    std::vector<Step> Choose(MenuID id, const std::string& item, const std::string& subitem = {}) {
        MenuRef menu = GetMenuHandle(id);
        std::vector<Step> steps{
            Step(ClickAt(TitleOf(id)), [=, this] { return ItemShows(menu, item, 1, mPoint); })};
        if (!subitem.empty()) {
            MenuRef submenu = nullptr;
            GetMenuItemHierarchicalMenu(menu, MenuItemIndexOf(menu, item), &submenu);
            steps.emplace_back([this] { return MoveTo(mPoint); },
                               [=, this] { return ItemShows(submenu, subitem, 2, mPoint); });
        }
        steps.emplace_back([this] { return MoveTo(mPoint); });
        steps.emplace_back(std::vector<std::string>{"click", "1"},
                           [] { return Carbon::GetOpenMenuWindows().empty(); });
        return steps;
    }
    static MenuItemIndex MenuItemIndexOf(MenuRef menu, const std::string& text) {
        for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
            if (Carbon::GetMenuItemText(menu, i) == text) {
                return i;
            }
        }
        return 0;
    }

    // Runs the loop until the condition holds (bounded, five seconds).
    bool Eventually(const std::function<bool()>& holds) {
        for (int turn = 0; turn < 100; ++turn) {
            if (holds()) {
                return true;
            }
            RunCurrentEventLoop(0.05);
        }
        return holds();
    }

    // Every document window is a normal window on the screen; a click on
    // the back one's title brings it forward in the program and on the
    // screen alike, where it is active.
    void ExpectNormalDocumentWindows(const std::string& what) {
        SCOPED_TRACE(what);
        for (const char* name : {kPlans, kErrands}) {
            const xcb_window_t window = mDesktop.Named(name);
            EXPECT_NE(window, 0u) << name;
            EXPECT_FALSE(mDesktop.StaysAbove(window)) << name << " stays above the others";
        }
        WindowRef front = FrontNonFloatingWindow();
        WindowRef back = front == Document(kPlans) ? Document(kErrands) : Document(kPlans);
        ASSERT_NE(back, nullptr);
        const std::string backName = Carbon::GetWindowTitle(back);
        // A part of the back window's title bar that the front one leaves.
        HIPoint title = TitleBar(back);
        title.x += back == Document(kPlans) ? -200 : 200;
        EXPECT_TRUE(
            Drive({Step(ClickAt(title), [&] { return FrontNonFloatingWindow() == back; })}));
        const xcb_window_t shown = mDesktop.Named(backName);
        EXPECT_TRUE(Eventually([&] {
            std::vector<xcb_window_t> documents;
            for (xcb_window_t window : mDesktop.Stacking()) {
                const std::string name = mDesktop.Name(window);
                if (name == kPlans || name == kErrands) {
                    documents.push_back(window);
                }
            }
            return !documents.empty() && documents.back() == shown && mDesktop.Active() == shown;
        })) << backName
            << " is not in front on the screen";
    }

    // The main window with the title, or null.
    static MerrowWindow* MainWindow(const char* title) {
        return dynamic_cast<MerrowWindow*>(MacFramework::Window::GetWindowObject(Document(title)));
    }
    // Adds a task of the name to the window's document, as New Task does.
    static void AddTask(const char* title, const char* task) {
        MerrowDocument& document = MainWindow(title)->GetMerrowDocument();
        document.Perform(
            MacFramework::String::UTF8("New task"),
            std::make_unique<NewWishAction>(document, Wish(), MacFramework::String::UTF8(task), 0));
    }
    // Whether the window's document has a task of the name.
    static bool Holds(const char* title, const char* task) {
        MerrowWindow* window = MainWindow(title);
        return window != nullptr && bool(window->GetMerrowDocument().FindWishByName(task));
    }
    // Whether the file has a task of the name; false when it cannot be read.
    static bool FileHolds(const fs::path& path, const char* task) {
        try {
            DocumentPtr document = ReadDocument(path);
            return document != nullptr && bool(document->FindWishByName(task));
        } catch (const std::exception&) {
            return false;
        }
    }
    // The windows that ask something: a document window's sheet, a visible
    // alert or dialog.
    static std::vector<WindowRef> Questions() {
        std::vector<WindowRef> found;
        for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window)) {
            WindowClass windowClass = 0;
            GetWindowClass(window, &windowClass);
            if (windowClass == kDocumentWindowClass) {
                if (WindowRef sheet = Carbon::GetWindowSheet(window)) {
                    found.push_back(sheet);
                }
            } else if (IsWindowVisible(window) && (windowClass == kMovableAlertWindowClass ||
                                                   windowClass == kAlertWindowClass ||
                                                   windowClass == kMovableModalWindowClass ||
                                                   windowClass == kModalWindowClass)) {
                found.push_back(window);
            }
        }
        return found;
    }
    // A probe: the question that shows the mark is on the screen. Where its
    // button with the title is goes to mButton, its window to mAsked.
    std::function<bool()> Shows(const char* mark, const char* title) {
        return [this, mark, title] {
            for (WindowRef window : Questions()) {
                HIViewRef found = CarbonDriver::FindViewByTitle(window, mark)
                                      ? CarbonDriver::FindViewByTitle(window, title)
                                      : nullptr;
                if (found != nullptr && Carbon::PresenterShowsLatest()) {
                    mButton = Centre(found);
                    mAsked = window;
                    return true;
                }
            }
            return false;
        };
    }
    std::vector<std::string> ClickButton() const { return ClickAt(mButton); }
    // The sample saved under the name, with a task "Stretch" whose event
    // comes every day from the start.
    fs::path SaveSeries(const std::string& name, Time start, bool specificTime) {
        const fs::path path = Save(name);
        DocumentPtr document = ReadDocument(path);
        document->Perform(MacFramework::String::UTF8("New task"),
                          std::make_unique<NewWishAction>(
                              *document, Wish(), MacFramework::String::UTF8("Stretch"), 0));
        const Wish stretch = document->FindWishByName("Stretch");
        document->Perform(
            std::make_unique<CreateAppointmentAction>(*document, stretch, start, specificTime));
        const std::unique_ptr<AppointmentEnumerator> found =
            document->AppointmentsForWish(stretch.GetWishID());
        EXPECT_TRUE(found->IsValid());
        if (found->IsValid()) {
            Context::Appointment(found->GetAppointment())->SetRepeatType(kRepeatDaily);
        }
        document->Save();
        return path;
    }
    // Selects the first occurrence of Stretch's event in the window, so that
    // the details show it.
    static void SelectFirstOccurrence(const char* title) {
        MerrowDocument& document = MainWindow(title)->GetMerrowDocument();
        const std::unique_ptr<AppointmentEnumerator> found =
            document.AppointmentsForWish(document.FindWishByName("Stretch").GetWishID());
        ASSERT_TRUE(found->IsValid());
        const Context::Appointment event(found->GetAppointment());
        document.Select(event, event->GetStartTime(), false);
    }
    // The global point in a clock's first field.
    static HIPoint FirstField(MacFramework::ClockControl& clock) {
        HIRect frame{};
        HIViewGetBounds(clock.GetControlRef(), &frame);
        return CarbonDriver::ToGlobal(clock.GetControlRef(), CGPointMake(8, frame.size.height / 2));
    }
    // The steps that select the Office in the window's places and press
    // Delete: selected, the place's details show and take the keys for its
    // name; a second click gives them to the list.
    std::vector<Step> DeleteOffice(const char* title) {
        MerrowWindow* window = MainWindow(title);
        window->GetLeftTabs().ShowPage(MerrowWindow::kPlacesPage);
        PlaceList& list = window->GetPlacesPanel().GetPlaceList();
        const Place office = window->GetMerrowDocument().GetDataSet().FindPlace(
            MacFramework::String::UTF8("Office"));
        EXPECT_TRUE(office);
        // Laid out and shown (the loop runs first: windows closed just now
        // are still to leave the screen).
        EXPECT_TRUE(Drive({}, [] { return Carbon::PresenterShowsLatest(); }));
        const CGRect bounds = list.GetPlaceBounds(office);
        const HIPoint row =
            CarbonDriver::ToGlobal(list.GetControlRef(), CGPointMake(MidX(bounds), MidY(bounds)));
        return {
            Step(
                ClickAt(row),
                [title, office] {
                    return MainWindow(title)->GetMerrowDocument().GetDataSet().GetSelectedPlace() ==
                           office;
                }),
            Step(ClickAt(row),
                 [title] {
                     return MainWindow(title)->GetControlWithKeyboardFocus() ==
                            &MainWindow(title)->GetPlacesPanel().GetPlaceList();
                 }),
            Step({"key", "Delete"})};
    }

    fs::path mHome;
    std::vector<std::pair<std::string, std::optional<std::string>>> mEnvironment;
    std::unique_ptr<MerrowApplication> mApplication;
    Desktop mDesktop;
    HIPoint mPoint{0, 0};
    HIPoint mButton{0, 0};
    WindowRef mAsked = nullptr;
};

// A command that opens something, how it is chosen, and the key that closes
// what it opened.
struct Command {
    const char* name;
    MenuID menu;
    const char* item;
    const char* key; // its key equivalent, or null
    const char* close;
};

TEST_F(ApplicationWindows, EveryWindowACommandOpensLeavesTheDocumentWindowsNormal) {
    const Command commands[] = {
        {"About", 128, "About Merrow", nullptr, "ctrl+w"},
        {"Preferences", 128, "Preferences…", "ctrl+comma", "Escape"},
        {"Balance Settings", 128, "Balance Settings…", nullptr, "Escape"},
        {"Reminder Settings", 128, "Reminder Settings…", nullptr, "Escape"},
        {"Phone Sync Settings", 128, "Phone Sync Settings…", nullptr, "ctrl+w"},
        {"Check for Updates", 128, "Check for Updates…", nullptr, "Return"},
        {"New", 131, "New", "ctrl+n", "ctrl+w"},
        {"New Sample Data", 131, "New Sample Data", nullptr, "ctrl+w"},
        {"Open", 131, "Open…", "ctrl+o", "Escape"},
        {"Save As", 131, "Save As…", "ctrl+shift+s", "Escape"},
        {"Import Exchange File", 131, "Import Exchange File…", nullptr, "Escape"},
        {"Export Exchange File", 131, "Export Exchange File…", nullptr, "Escape"},
        {"Export SQLite Document", 131, "Export SQLite Document…", nullptr, "Escape"},
        {"Synchronize with File", 131, "Synchronize with File…", nullptr, "Escape"},
        {"Synchronize with WebDAV", 131, "Synchronize with WebDAV…", nullptr, "Escape"},
        {"Page Setup", 131, "Page Setup…", "ctrl+shift+p", "Escape"},
        {"Print", 131, "Print…", "ctrl+p", "Escape"},
        {"Print To Do List", 131, "Print To Do List…", nullptr, "Escape"},
        {"Page Setup for Month", 131, "Page Setup for Month…", nullptr, "Escape"},
        {"Find", 133, "Find…", "ctrl+f", "Escape"},
        {"Purge", 134, "Purge…", nullptr, "Escape"},
    };
    for (const Command& command : commands) {
        for (bool byKey : {false, true}) {
            if (byKey && command.key == nullptr) {
                continue;
            }
            const std::string what =
                std::string(command.name) + (byKey ? " by its key" : " from its menu");
            SCOPED_TRACE(what);
            const int before = VisibleWindows();
            std::vector<Step> steps = byKey ? std::vector<Step>{Step({"key", command.key})}
                                            : Choose(command.menu, command.item);
            // While it shows, no window but the menu bar stays above the
            // others on the screen.
            std::vector<std::string> above;
            steps.emplace_back(std::vector<std::string>{}, [&] {
                if (VisibleWindows() <= before || !Carbon::PresenterShowsLatest()) {
                    return false;
                }
                for (xcb_window_t window : mDesktop.Stacking()) {
                    if (mDesktop.Position(window) != std::pair<int, int>(0, 0) &&
                        mDesktop.StaysAbove(window)) {
                        above.push_back(mDesktop.Name(window));
                    }
                }
                return true;
            });
            steps.emplace_back(std::vector<std::string>{"key", command.close},
                               [&] { return VisibleWindows() == before; });
            EXPECT_TRUE(Drive(steps));
            EXPECT_TRUE(above.empty()) << "stays above the others: " << above.front();
            ExpectNormalDocumentWindows(what);
        }
    }
}

TEST_F(ApplicationWindows, ADocumentOpenedAgainComesBackFromTheRecentFilesRestored) {
    // Closed, then opened from File > Open Recent: a normal window in front.
    WindowRef errands = Document(kErrands);
    ASSERT_TRUE(Drive({Step({"key", "ctrl+w"}, [] { return Document(kErrands) == nullptr; })}));
    std::vector<Step> steps = Choose(131, "Open Recent", kErrands);
    steps.emplace_back(std::vector<std::string>{}, [] { return Document(kErrands) != nullptr; });
    ASSERT_TRUE(Drive(steps));
    errands = Document(kErrands);
    EXPECT_EQ(FrontNonFloatingWindow(), errands);
    const Rect content{130, 560, 660, 1180};
    SetWindowBounds(errands, kWindowContentRgn, &content);
    ExpectNormalDocumentWindows("opened from Open Recent");

    // Minimised, it comes back when it is chosen there again.
    CollapseWindow(errands, true);
    ASSERT_TRUE(Drive({}, [&] { return IsWindowCollapsed(errands); }));
    steps = Choose(131, "Open Recent", kErrands);
    steps.emplace_back(std::vector<std::string>{}, [&] {
        return !IsWindowCollapsed(errands) && FrontNonFloatingWindow() == errands;
    });
    EXPECT_TRUE(Drive(steps));
    const xcb_window_t shown = mDesktop.Named(kErrands);
    EXPECT_TRUE(Eventually([&] { return mDesktop.Active() == shown; }));
}

TEST_F(ApplicationWindows, TwoAlertsAtOnceAreAnsweredOneAfterTheOther) {
    auto alerts = [] {
        std::vector<WindowRef> shown;
        for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window)) {
            WindowClass windowClass = 0;
            GetWindowClass(window, &windowClass);
            if (IsWindowVisible(window) && windowClass == kMovableAlertWindowClass) {
                shown.push_back(window);
            }
        }
        return shown;
    };
    // Should an alert refuse its answer, its loop would hold the test: after
    // a while, Return keys reach whatever alert is in front.
    EventLoopTimerRef rescue = nullptr;
    InstallEventLoopTimer(
        GetMainEventLoop(), 60, 1,
        [](EventLoopTimerRef, void*) {
            EventRef key = nullptr;
            CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyDown, GetCurrentEventTime(),
                        kEventAttributeUserEvent, &key);
            const UInt32 code = kVK_Return;
            const UniChar character = '\r';
            SetEventParameter(key, kEventParamKeyCode, typeUInt32, sizeof code, &code);
            SetEventParameter(key, kEventParamKeyUnicodes, typeUnicodeText, sizeof character,
                              &character);
            PostEventToQueue(GetMainEventQueue(), key, kEventPriorityStandard);
            ReleaseEvent(key);
        },
        nullptr, &rescue);
    // Help finds no browser (its alert comes when the launcher gives up),
    // and Check for Updates finds no feed, within a second.
    for (bool clickFirst : {true, false}) {
        SCOPED_TRACE(clickFirst ? "a click, then Return" : "Return, then a click");
        HIPoint ok{0, 0};
        auto answerFront = [&](bool click, std::size_t remaining) {
            return Step(
                [&, click] {
                    return click ? ClickAt(ok) : std::vector<std::string>{"key", "Return"};
                },
                [&, remaining] { return alerts().size() <= remaining; });
        };
        std::vector<Step> steps{Step({"key", "ctrl+question"})};
        for (Step& step : Choose(128, "Check for Updates…")) {
            steps.push_back(std::move(step));
        }
        // Both show; the front one's OK button is where the click goes.
        steps.emplace_back(std::vector<std::string>{}, [&] {
            const std::vector<WindowRef> shown = alerts();
            if (shown.size() != 2 || !Carbon::PresenterShowsLatest()) {
                return false;
            }
            HIViewRef button = CarbonDriver::FindViewByTitle(shown.front(), "OK");
            ok = button != nullptr ? Centre(button) : ok;
            return button != nullptr;
        });
        steps.push_back(answerFront(clickFirst, 1));
        steps.emplace_back(std::vector<std::string>{}, [&] {
            const std::vector<WindowRef> shown = alerts();
            if (shown.size() != 1 || !Carbon::PresenterShowsLatest()) {
                return false;
            }
            HIViewRef button = CarbonDriver::FindViewByTitle(shown.front(), "OK");
            ok = button != nullptr ? Centre(button) : ok;
            return button != nullptr;
        });
        steps.push_back(answerFront(!clickFirst, 0));
        steps.emplace_back(std::vector<std::string>{}, [&] { return alerts().empty(); });
        EXPECT_TRUE(Drive(steps));
    }
    RemoveEventLoopTimer(rescue);
    ExpectNormalDocumentWindows("after the alerts");
}

TEST_F(ApplicationWindows, EverySheetOpenedBesideTheRemindersTakesAClick) {
    std::vector<Step> show = Choose(134, "Show Reminders");
    show.emplace_back(std::vector<std::string>{},
                      [] { return Document("Merrow reminders") != nullptr; });
    ASSERT_TRUE(Drive(show));
    WindowRef reminders = Document("Merrow reminders");
    const Command sheets[] = {
        {"Preferences", 128, "Preferences…", "ctrl+comma", nullptr},
        {"Balance Settings", 128, "Balance Settings…", nullptr, nullptr},
        {"Reminder Settings", 128, "Reminder Settings…", nullptr, nullptr},
        {"Synchronize with WebDAV", 131, "Synchronize with WebDAV…", nullptr, nullptr},
        {"Page Setup", 131, "Page Setup…", nullptr, nullptr},
        {"Print", 131, "Print…", nullptr, nullptr},
        {"Find", 133, "Find…", "ctrl+f", nullptr},
        {"Purge", 134, "Purge…", nullptr, nullptr},
    };
    for (const Command& command : sheets) {
        SCOPED_TRACE(command.name);
        // The reminders are what was clicked last; the sheet hangs on the
        // document in front.
        WindowRef document = Document(kErrands);
        std::vector<Step> steps{
            Step(ClickAt(TitleBar(reminders)), [&] { return IsWindowActive(reminders); })};
        if (command.key != nullptr) {
            steps.emplace_back(std::vector<std::string>{"key", command.key});
        } else {
            for (Step& step : Choose(command.menu, command.item)) {
                steps.push_back(std::move(step));
            }
        }
        HIPoint cancel{0, 0};
        steps.emplace_back(std::vector<std::string>{}, [&] {
            WindowRef sheet = Carbon::GetWindowSheet(document);
            HIViewRef button = sheet ? CarbonDriver::FindViewByTitle(sheet, "Cancel") : nullptr;
            if (!button || !Carbon::PresenterShowsLatest()) {
                return false;
            }
            cancel = Centre(button);
            return true;
        });
        steps.emplace_back([&] { return ClickAt(cancel); },
                           [&] { return Carbon::GetWindowSheet(document) == nullptr; });
        EXPECT_TRUE(Drive(steps));
        EXPECT_TRUE(IsWindowVisible(reminders));
    }
}

TEST_F(ApplicationWindows, AfterAClickOutsideTheProgramAClickGivesItTheKeysBack) {
    auto* window = dynamic_cast<MacFramework::DocumentWindow*>(
        MacFramework::Window::GetWindowObject(Document(kErrands)));
    ASSERT_NE(window, nullptr);
    auto& errands = dynamic_cast<MerrowDocument&>(*window->GetDocument());
    const std::uint32_t tasks = errands.GetDataSet().CountExistingWishes();
    // Outside every window of the program: the desktop takes the focus.
    const HIPoint outside = CGPointMake(1240, 780);
    Rect content{};
    GetWindowBounds(Document(kErrands), kWindowContentRgn, &content);
    // An empty part of the window: the foot of the window beside its
    // buttons.
    const HIPoint empty = CGPointMake(content.right - 60, content.bottom - 12);
    auto ours = [&] {
        const xcb_window_t active = mDesktop.Active();
        return active != 0 &&
               (mDesktop.Name(active) == kPlans || mDesktop.Name(active) == kErrands);
    };
    EXPECT_TRUE(Drive({Step(ClickAt(outside), [&] { return !ours(); }), Step(ClickAt(empty), ours),
                       Step({"key", "ctrl+k"},
                            [&] { return errands.GetDataSet().CountExistingWishes() > tasks; }),
                       Step({"key", "Escape"})}));

    // With a menu opened right after a click outside, the keys reach the
    // menu: Down lights New Task and Return chooses it.
    const std::uint32_t more = errands.GetDataSet().CountExistingWishes();
    EXPECT_TRUE(Drive(
        {Step(ClickAt(outside), [&] { return !ours(); }),
         Step(ClickAt(TitleOf(134)), [] { return Carbon::GetOpenMenuWindows().size() == 1; }),
         Step({"key", "Down"}),
         Step({"key", "Return"}, [&] { return errands.GetDataSet().CountExistingWishes() > more; }),
         Step({"key", "Escape"})}));

    // Home goes to the start of the line of the name being typed.
    EXPECT_TRUE(Drive({Step({"key", "ctrl+k"}), Step({"type", "Water"}), Step({"key", "Home"}),
                       Step({"type", "Now "}), Step({"key", "Return"}, [&] {
                           return bool(errands.GetDataSet().FindWishByName("Now Water"));
                       })}));

    // With every document closed, the menus' key equivalents still work.
    MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    EXPECT_TRUE(Drive(
        {Step({"key", "ctrl+n"}, [] { return FrontNonFloatingWindow() != nullptr; }),
         Step({"key", "ctrl+o"}, [] { return CarbonDriver::GetFrontNavDialog() != nullptr; }),
         Step({"key", "Escape"}, [] { return CarbonDriver::GetFrontNavDialog() == nullptr; })}));
}

// A name typed into the details, applied by a click below the outline's
// rows and undone with Ctrl-Z: the keys are back in the outline, so Ctrl-K
// makes a task at once, and selecting another task leaves the name undone.
TEST_F(ApplicationWindows, ADetailsRenameUndoneStaysUndoneAndTheKeysGoToTheOutline) {
    using Vantrell::Merrow::Interface::MerrowWindow;
    auto* window =
        dynamic_cast<MerrowWindow*>(MacFramework::Window::GetWindowObject(Document(kErrands)));
    ASSERT_NE(window, nullptr);
    MerrowDocument& document = window->GetMerrowDocument();
    window->GetLeftTabs().ShowPage(MerrowWindow::kOutlinePage);
    auto& outline = window->GetOutlinePanel().GetOutline();
    // Only the top-level tasks show, with room below them.
    HICommand collapse{};
    collapse.commandID = 'ClAl';
    outline.ProcessCommand(collapse, 0);
    auto& name = window->GetDetailsPanel().GetTaskDetails().GetNameView();
    const Wish alpha = document.FindWishByName("Earn a living");
    const Wish beta = document.FindWishByName("Organize household");
    ASSERT_TRUE(alpha && beta);
    auto rowOf = [&](const Wish& wish) {
        return [&outline, wish] {
            const CGRect row = outline.GetWishBounds(wish.GetWishID());
            return ClickAt(
                CarbonDriver::ToGlobal(outline.GetControlRef(), CGPointMake(MidX(row), MidY(row))));
        };
    };
    auto named = [](const Wish& wish, const char* text) {
        return [wish, text] { return wish->GetName().to_utf8() == text; };
    };
    ActionQueue& queue = document.GetActionQueue();
    ASSERT_TRUE(Drive({
        Step(rowOf(beta), [&] { return document.GetSelectedWish() == beta; }),
        Step([&] { return ClickAt(Centre(name.GetControlRef())); },
             [&] { return window->GetControlWithKeyboardFocus() == &name; }),
        Step({"key", "End"}),
        Step({"type", " X"}, [&] { return name.GetText().to_utf8() == "Organize household X"; }),
        Step(
            [&] {
                HIRect frame{};
                HIViewGetBounds(outline.GetControlRef(), &frame);
                return ClickAt(CarbonDriver::ToGlobal(
                    outline.GetControlRef(), CGPointMake(MidX(frame), CGRectGetMaxY(frame) - 8)));
            },
            [&] { return !document.GetSelectedWish() && named(beta, "Organize household X")(); }),
        Step({"key", "ctrl+z"}, named(beta, "Organize household")),
    }));
    EXPECT_EQ(window->GetControlWithKeyboardFocus(), &outline);
    EXPECT_EQ(name.GetText().to_utf8(), "Organize household");

    // Ctrl-K makes a task (Return ends its name), and a click on another
    // task commits nothing more.
    ASSERT_TRUE(Drive({
        Step({"key", "ctrl+k"},
             [&] { return static_cast<bool>(document.FindWishByName("New task")); }),
        Step({"key", "Return"}),
        Step(rowOf(alpha), [&] { return document.GetSelectedWish() == alpha; }),
    }));
    EXPECT_EQ(beta->GetName().to_utf8(), "Organize household");
    MacFramework::String undo;
    ASSERT_TRUE(queue.CurrentUndoActionName(undo));
    EXPECT_NE(undo.to_utf8(), "Change Task Name");
}

// A sheet a document window shows: the command that opens it, and whether
// it holds work of the person's (a file dialog the person opened, settings),
// so that a close waits for the person to finish or cancel it; else the
// close cancels it.
struct DocumentSheet {
    const char* name;
    MenuID menu;
    const char* item;
    bool holdsWork;
};

// The ways a document is closed, and the answer given. A document with a
// file saves itself when its window closes or the program quits; an
// untitled one asks.
enum class Closing {
    kQuitOneSave,
    kQuitOneDontSave,
    kQuitOneCancel,
    kQuitTwoReview,
    kQuitTwoDiscard,
    kQuitTwoCancel,
    kCloseSave,
    kQuitSavingItself,
    kCloseSavingItself,
    kRevert,
    kOpenRecent,
};

TEST_F(ApplicationWindows, EverySheetMetByEveryWayOfClosingEndsAsItsAnswerSays) {
    const DocumentSheet sheets[] = {
        {"Save As", 131, "Save As\u2026", true},
        {"Export Exchange File", 131, "Export Exchange File\u2026", true},
        {"Export SQLite Document", 131, "Export SQLite Document\u2026", true},
        {"Synchronize with WebDAV", 131, "Synchronize with WebDAV\u2026", true},
        {"Page Setup", 131, "Page Setup\u2026", false},
        {"Print", 131, "Print\u2026", false},
        {"Print To Do List", 131, "Print To Do List\u2026", false},
        {"Page Setup for Month", 131, "Page Setup for Month\u2026", false},
        {"Find", 133, "Find\u2026", false},
        {"Purge", 134, "Purge\u2026", true},
        {"Preferences", 128, "Preferences\u2026", true},
        {"Balance Settings", 128, "Balance Settings\u2026", true},
        {"Reminder Settings", 128, "Reminder Settings\u2026", true},
    };
    const std::pair<Closing, const char*> closings[] = {
        {Closing::kQuitOneSave, "Ctrl-Q, one untitled, Save"},
        {Closing::kQuitOneDontSave, "Ctrl-Q, one untitled, Don't Save"},
        {Closing::kQuitOneCancel, "Ctrl-Q, one untitled, Cancel"},
        {Closing::kQuitTwoReview, "Ctrl-Q, two untitled, Review Changes, Save and Don't Save"},
        {Closing::kQuitTwoDiscard, "Ctrl-Q, two untitled, Discard Changes"},
        {Closing::kQuitTwoCancel, "Ctrl-Q, two untitled, Cancel"},
        {Closing::kCloseSave, "Ctrl-W, untitled, Save"},
        {Closing::kQuitSavingItself, "Ctrl-Q, a document with a file"},
        {Closing::kCloseSavingItself, "Ctrl-W, a document with a file"},
        {Closing::kRevert, "Revert"},
        {Closing::kOpenRecent, "Open Recent of the same document"},
    };
    constexpr const char* kept = "Kept through the closing";
    constexpr const char* kFirst = "Untitled 1";
    constexpr const char* kSecond = "Untitled 2";
    auto windowOf = [](const char* title) {
        return dynamic_cast<MacFramework::DocumentWindow*>(
            MacFramework::Window::GetWindowObject(Document(title)));
    };
    auto documentOf = [&](const char* title) -> MerrowDocument& {
        return dynamic_cast<MerrowDocument&>(*windowOf(title)->GetDocument());
    };
    auto modify = [&](const char* title) {
        MerrowDocument& document = documentOf(title);
        document.Perform(
            MacFramework::String::UTF8("New task"),
            std::make_unique<NewWishAction>(document, Wish(), MacFramework::String::UTF8(kept), 0));
    };
    auto hasKept = [&](const char* title) {
        return windowOf(title) != nullptr && bool(documentOf(title).FindWishByName(kept));
    };
    // What the file on the disk holds.
    auto savedWithKept = [&](const fs::path& path) {
        if (!fs::exists(path)) {
            return false;
        }
        auto* document = new MerrowDocument(false);
        document->Open(VantPlatform::FileSpecification(path));
        const bool found = bool(document->FindWishByName(kept));
        document->Close();
        return found;
    };
    // Every alert that shows is an error here, but for Revert's question.
    int alertsSeen = 0;
    auto noAlert = [&] {
        for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window)) {
            WindowClass windowClass = 0;
            GetWindowClass(window, &windowClass);
            if (IsWindowVisible(window) &&
                (windowClass == kMovableAlertWindowClass || windowClass == kAlertWindowClass) &&
                CarbonDriver::FindViewByTitle(window, "Revert") == nullptr) {
                ++alertsSeen;
                return false;
            }
        }
        return true;
    };
    // A sheet of the window with the button, and where the button is.
    HIPoint button{0, 0};
    auto sheetWith = [&](const char* title, const char* buttonTitle, const char* mark) {
        return [&, title, buttonTitle, mark] {
            WindowRef window = Document(title);
            WindowRef sheet = window ? Carbon::GetWindowSheet(window) : nullptr;
            HIViewRef found = sheet && CarbonDriver::FindViewByTitle(sheet, mark)
                                  ? CarbonDriver::FindViewByTitle(sheet, buttonTitle)
                                  : nullptr;
            if (!found || !Carbon::PresenterShowsLatest() || !noAlert()) {
                return false;
            }
            button = Centre(found);
            return true;
        };
    };
    auto asks = [&](const char* title, const char* buttonTitle) {
        return sheetWith(title, buttonTitle, "Don't Save");
    };
    auto reviewAsks = [&](const char* buttonTitle) {
        return [&, buttonTitle] {
            for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window)) {
                HIViewRef found = IsWindowVisible(window) &&
                                          CarbonDriver::FindViewByTitle(window, "Discard Changes")
                                      ? CarbonDriver::FindViewByTitle(window, buttonTitle)
                                      : nullptr;
                if (found && Carbon::PresenterShowsLatest()) {
                    button = Centre(found);
                    return true;
                }
            }
            return false;
        };
    };
    auto clickButton = [&] { return ClickAt(button); };
    int saved = 0;

    for (const DocumentSheet& shown : sheets) {
        for (const auto& [closing, how] : closings) {
            SCOPED_TRACE(std::string(shown.name) + " sheet, " + how);
            // What a quit left (the program would have ended) is undone.
            MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
            MacFramework::DocumentWindow::CancelReview();
            const bool withFile = closing == Closing::kQuitSavingItself ||
                                  closing == Closing::kCloseSavingItself ||
                                  closing == Closing::kRevert || closing == Closing::kOpenRecent;
            const bool two = closing == Closing::kQuitTwoReview ||
                             closing == Closing::kQuitTwoDiscard ||
                             closing == Closing::kQuitTwoCancel;
            // The document the sheet shows on, in front, modified.
            const fs::path errandsFile = mHome / "documents" / kErrands;
            const char* front = withFile ? kErrands : kFirst;
            if (withFile) {
                Open(Save(kErrands), Rect{130, 560, 660, 1180});
            } else {
                if (two) {
                    mApplication->GetDocumentOpener().MakeNewDocument(false);
                }
                mApplication->GetDocumentOpener().MakeNewDocument(false);
                front = two ? kSecond : kFirst;
            }
            ASSERT_TRUE(Drive({}, [&] {
                return Document(front) != nullptr && FrontNonFloatingWindow() == Document(front) &&
                       Carbon::PresenterShowsLatest();
            }));
            modify(front);
            const char* other = two ? kFirst : nullptr;
            if (other) {
                modify(other);
            }
            // The sheet, as its menu item gives it.
            MenuRef menu = GetMenuHandle(shown.menu);
            HICommand command{};
            command.attributes = kHICommandFromMenu;
            command.menu.menuRef = menu;
            command.menu.menuItemIndex = MenuItemIndexOf(menu, shown.item);
            ASSERT_NE(command.menu.menuItemIndex, 0) << shown.item;
            GetMenuItemCommandID(menu, command.menu.menuItemIndex, &command.commandID);
            ProcessHICommand(&command);
            WindowRef window = Document(front);
            ASSERT_TRUE(Drive({}, [&] {
                return Carbon::GetWindowSheet(window) != nullptr && Carbon::PresenterShowsLatest();
            })) << "no sheet";
            WindowRef sheet = Carbon::GetWindowSheet(window);
            alertsSeen = 0;

            // The person answers the sheet with its Cancel button, or OK
            // where that is its only one.
            auto sheetAnswerable = [&] {
                WindowRef shownSheet = Carbon::GetWindowSheet(window);
                HIViewRef found = nullptr;
                if (shownSheet != nullptr) {
                    found = CarbonDriver::FindViewByTitle(shownSheet, "Cancel");
                    found = found ? found : CarbonDriver::FindViewByTitle(shownSheet, "OK");
                }
                if (!found || !Carbon::PresenterShowsLatest()) {
                    return false;
                }
                button = Centre(found);
                return true;
            };
            // The quit or close; a sheet holding work is left for the person,
            // who cancels it, and the closing goes on.
            std::vector<Step> steps;
            auto key = [&](const char* name, std::function<bool()> until = {}) {
                steps.emplace_back(std::vector<std::string>{"key", name}, std::move(until));
            };
            auto thenTheSheet = [&](std::function<bool()> next) {
                if (shown.holdsWork) {
                    steps.back().mUntil = [&] {
                        return Carbon::GetWindowSheet(window) == sheet &&
                               FrontNonFloatingWindow() == window && noAlert() &&
                               MacFramework::DocumentWindow::IsReviewingBeforeQuit() &&
                               sheetAnswerable();
                    };
                    steps.emplace_back(clickButton, std::move(next));
                } else {
                    steps.back().mUntil = std::move(next);
                }
            };
            // Save, then a new file's name in the Save As sheet.
            fs::path saveAs;
            auto saveAsNew = [&](const char* title, std::function<bool()> until) {
                saveAs = mHome / "documents" / ("Saved " + std::to_string(++saved));
                steps.emplace_back(clickButton, sheetWith(title, "Save", "Cancel"));
                steps.emplace_back(
                    std::vector<std::string>{"type", "--delay", "2", saveAs.string()});
                key("Return", std::move(until));
                saveAs += ".mwd";
            };
            auto sheetGoneWindowKept = [&] {
                return Carbon::GetWindowSheet(window) == nullptr && Document(front) == window &&
                       hasKept(front) && noAlert();
            };
            auto gone = [&](const char* title) {
                return [&, title] { return Document(title) == nullptr && noAlert(); };
            };
            switch (closing) {
            case Closing::kQuitOneSave:
                key("ctrl+q");
                thenTheSheet(asks(front, "Save"));
                saveAsNew(front, gone(front));
                break;
            case Closing::kQuitOneDontSave:
                key("ctrl+q");
                thenTheSheet(asks(front, "Don't Save"));
                steps.emplace_back(clickButton, gone(front));
                break;
            case Closing::kQuitOneCancel:
                key("ctrl+q");
                thenTheSheet(asks(front, "Cancel"));
                steps.emplace_back(clickButton, [&] {
                    return Carbon::GetWindowSheet(window) == nullptr && noAlert();
                });
                break;
            case Closing::kQuitTwoReview:
                key("ctrl+q", reviewAsks("Review Changes\u2026"));
                steps.emplace_back(clickButton);
                thenTheSheet(asks(front, "Save"));
                saveAsNew(front, asks(other, "Don't Save"));
                steps.emplace_back(clickButton, gone(other));
                break;
            case Closing::kQuitTwoDiscard:
            case Closing::kQuitTwoCancel:
                key("ctrl+q",
                    reviewAsks(closing == Closing::kQuitTwoDiscard ? "Discard Changes" : "Cancel"));
                steps.emplace_back(clickButton, [&] { return !reviewAsks("Cancel")(); });
                break;
            case Closing::kCloseSave:
                // The sheet keeps the keys: Close waits until it is answered.
                key("ctrl+w");
                steps.back().mUntil = sheetAnswerable;
                steps.emplace_back(clickButton, sheetGoneWindowKept);
                key("ctrl+w", asks(front, "Save"));
                saveAsNew(front, gone(front));
                break;
            case Closing::kQuitSavingItself:
                // A sheet that holds the person's work is theirs to finish:
                // the quit waits for it, then saves and ends.
                if (shown.holdsWork) {
                    key("ctrl+q");
                    steps.back().mUntil = sheetAnswerable;
                    steps.emplace_back(clickButton, [&] {
                        return MacFramework::Application::IsQuitInProgress() && noAlert();
                    });
                } else {
                    key("ctrl+q",
                        [&] { return MacFramework::Application::IsQuitInProgress() && noAlert(); });
                }
                break;
            case Closing::kCloseSavingItself:
                key("ctrl+w");
                steps.back().mUntil = sheetAnswerable;
                steps.emplace_back(clickButton, sheetGoneWindowKept);
                key("ctrl+w", gone(front));
                break;
            case Closing::kRevert:
                // So does Revert; then it asks, and reverts.
                for (Step& step : Choose(131, "Revert")) {
                    steps.push_back(std::move(step));
                }
                steps.back().mUntil = [&] {
                    return Carbon::GetOpenMenuWindows().empty() && sheetAnswerable();
                };
                steps.emplace_back(clickButton, sheetGoneWindowKept);
                for (Step& step : Choose(131, "Revert")) {
                    steps.push_back(std::move(step));
                }
                steps.back().mUntil = [&] {
                    for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w)) {
                        if (IsWindowVisible(w) && CarbonDriver::FindViewByTitle(w, "Revert")) {
                            return Carbon::PresenterShowsLatest();
                        }
                    }
                    return false;
                };
                key("Return", [&] {
                    return Document(kErrands) != nullptr && !hasKept(kErrands) && noAlert();
                });
                break;
            case Closing::kOpenRecent:
                for (Step& step : Choose(131, "Open Recent", kErrands)) {
                    steps.push_back(std::move(step));
                }
                break;
            }
            EXPECT_TRUE(Drive(steps));
            EXPECT_TRUE(Eventually(noAlert));
            EXPECT_EQ(alertsSeen, 0) << "an alert showed";

            const bool quit = MacFramework::Application::IsQuitInProgress();
            const bool quits =
                closing == Closing::kQuitOneSave || closing == Closing::kQuitOneDontSave ||
                closing == Closing::kQuitTwoReview || closing == Closing::kQuitTwoDiscard ||
                closing == Closing::kQuitSavingItself;
            EXPECT_EQ(quit, quits);
            EXPECT_FALSE(MacFramework::DocumentWindow::IsReviewingBeforeQuit() && !quit);
            switch (closing) {
            case Closing::kQuitOneSave:
            case Closing::kQuitTwoReview:
            case Closing::kCloseSave:
                EXPECT_TRUE(savedWithKept(saveAs)) << saveAs;
                break;
            case Closing::kQuitOneCancel:
            case Closing::kQuitTwoCancel:
                EXPECT_TRUE(hasKept(front));
                EXPECT_TRUE(windowOf(front)->DocumentIsModified());
                break;
            case Closing::kCloseSavingItself:
                EXPECT_EQ(Document(kErrands), nullptr);
                EXPECT_TRUE(savedWithKept(errandsFile));
                break;
            case Closing::kQuitSavingItself:
                EXPECT_TRUE(savedWithKept(errandsFile));
                break;
            case Closing::kOpenRecent:
                EXPECT_EQ(FrontNonFloatingWindow(), Document(kErrands));
                EXPECT_TRUE(hasKept(kErrands));
                break;
            case Closing::kRevert:
                EXPECT_FALSE(savedWithKept(errandsFile));
                break;
            case Closing::kQuitOneDontSave:
            case Closing::kQuitTwoDiscard:
                break;
            }
            if (quit) {
                // The quit asked of the event loop is taken back here.
                EventLoopTimerRef guard = nullptr;
                InstallEventLoopTimer(
                    GetMainEventLoop(), 2, 0,
                    [](EventLoopTimerRef, void*) { QuitApplicationEventLoop(); }, nullptr, &guard);
                RunApplicationEventLoop();
                RemoveEventLoopTimer(guard);
            }
        }
    }
    MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    MacFramework::DocumentWindow::CancelReview();
}

// ---- The questions of the program and its documents, met by a quit, a
// close or an end request ----

// The end requests (SIGTERM) the program took. Its handler saves the
// changes aside and the preferences, then ends the process; here the same
// saving is done and the test's process goes on, so that what the next
// start would find can be read.
std::atomic<int> gEndRequests{0};
void SaveAsideOnEndRequest() {
    MerrowApplication::SaveForSession();
    ++gEndRequests;
}

// Whether the event loop was asked to end, as a quit that goes through does;
// the request is taken back, so that the next case starts without one.
bool TakeBackQuit() {
    bool looped = false;
    EventLoopTimerRef probe = nullptr;
    InstallEventLoopTimer(
        GetMainEventLoop(), 0, 0,
        [](EventLoopTimerRef, void* looped) {
            *static_cast<bool*>(looped) = true;
            QuitApplicationEventLoop();
        },
        &looped, &probe);
    RunApplicationEventLoop();
    RemoveEventLoopTimer(probe);
    return !looped;
}

// A number that stands for the file's bytes, "none" without a file.
std::string Checksum(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return "none";
    }
    std::uint64_t hash = 1469598103934665603ULL;
    for (char c = 0; in.get(c);) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return std::to_string(hash);
}

// The questions, and what comes while one is up.
enum class Question {
    kRevert,
    kSaveChanges,
    kDamagedData,
    kOccurrence,
    kDeletePlace,
    kReplaceFile,
    kInstallerOffer,
};
enum class Arrival { kQuit, kClose, kEndRequest };

// Every question a document or the program asks, up while a quit (Ctrl-Q)
// or a close (Ctrl-W) comes, then answered each way: what the person
// answered is what happens, the quit goes on after the answer (a close
// waits for the window's question or is refused), and a file changes only
// where an answer (or the quit that saves a document with a file) says so.
// An end request (SIGTERM) while it is up leaves every file as it was and
// the changes saved aside, where the next start offers them.
TEST_F(ApplicationWindows, EveryQuestionMetByAQuitACloseOrAnEndRequestEndsAsItsAnswerSays) {
    struct Row {
        Question question;
        const char* name;
        // A title that only the question shows, and its answers.
        const char* mark;
        std::vector<const char*> answers;
    };
    const Row rows[] = {
        {Question::kRevert, "revert", "Revert", {"Revert", "Cancel"}},
        {Question::kSaveChanges, "save changes", "Don't Save", {"Save", "Don't Save", "Cancel"}},
        {Question::kDamagedData, "damaged data", "Repair", {"Repair", "Cancel"}},
        {Question::kOccurrence, "occurrences", "OK", {"OK", "Cancel"}},
        {Question::kDeletePlace, "delete place", "Delete", {"Delete", "Cancel"}},
        {Question::kReplaceFile, "replace file", "Replace", {"Replace", "Cancel"}},
        {Question::kInstallerOffer, "installer offer", "Install", {"Install", "Cancel"}},
    };
    const std::pair<Arrival, const char*> arrivals[] = {
        {Arrival::kQuit, "Ctrl-Q"}, {Arrival::kClose, "Ctrl-W"}, {Arrival::kEndRequest, "SIGTERM"}};
    const fs::path documents = mHome / "documents";
    const fs::path plans = documents / kPlans;
    const fs::path errands = documents / kErrands;
    const fs::path series = documents / kSeries;
    // The signals go to the handler while the table runs, and back to their
    // default action after it, however it ends.
    const struct EndRequests {
        EndRequests() { Carbon::SetEndRequestHandler(&SaveAsideOnEndRequest); }
        ~EndRequests() { Carbon::SetEndRequestHandler(nullptr); }
    } endRequests;

    // The installer's files and the HotSync users it installs for.
    const fs::path install = mHome / "install";
    fs::create_directories(install / "app/share/merrow");
    fs::copy_file(fs::path(MERROW_TEST_HANDHELD_APPLICATION),
                  install / "app/share/merrow/Merrow.prc");
    for (const char* folder : {"MerrowConduitPalmDesktop", "MerrowConduitMissingSync"}) {
        fs::create_directories(install / "app/lib/merrow/Conduits" / folder);
        std::ofstream(install / "app/lib/merrow/Conduits" / folder / "Info.plist") << folder;
    }
    fs::create_directories(install / "root");
    std::ofstream(install / "root/Users") << "1001\tAnn\tann\n";
    ScopedEnvironment library("MERROW_HOTSYNC_LIBRARY", MERROW_TEST_HOTSYNC_LIBRARY);
    ScopedEnvironment root("MERROW_HOTSYNC_ROOT", (install / "root").c_str());
    ScopedEnvironment missingSync("MERROW_MISSING_SYNC_FOLDER", (install / "none").c_str());
    const fs::path handheld = install / "root/ann/Files to Install/Merrow.prc";
    const fs::path conduit = mHome / "data/Palm HotSync/Conduits";

    auto clickButton = [this] { return ClickButton(); };
    auto documentWindows = [] {
        int count = 0;
        for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window)) {
            WindowClass windowClass = 0;
            GetWindowClass(window, &windowClass);
            count += windowClass == kDocumentWindowClass && IsWindowVisible(window) ? 1 : 0;
        }
        return count;
    };
    // No alert, dialog or sheet is up.
    auto nothingAsks = [] {
        for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window)) {
            WindowClass windowClass = 0;
            GetWindowClass(window, &windowClass);
            if ((windowClass == kDocumentWindowClass && Carbon::GetWindowSheet(window)) ||
                (IsWindowVisible(window) &&
                 (windowClass == kMovableAlertWindowClass || windowClass == kAlertWindowClass ||
                  windowClass == kMovableModalWindowClass || windowClass == kModalWindowClass))) {
                return false;
            }
        }
        return true;
    };
    // Whether the changes were saved aside where the next start looks: its
    // previous run's record of the document (of an untitled one when the
    // path is empty) names a copy that holds them.
    // (Records of documents that are gone, an earlier test's, do not count.)
    auto savedAside = [&](const fs::path& path) {
        auto resolved = [](const VantPlatform::FileSystemAlias& alias) {
            try {
                return alias.HasAlias() ? VantPlatform::FileSpecification(
                                              alias.GetAlias(),
                                              VantPlatform::FileSpecification::kNoUserInterface)
                                              .AsPath()
                                        : fs::path();
            } catch (const std::exception&) {
                return fs::path("gone");
            }
        };
        MWUserPrefs next;
        for (std::uint32_t i = 0; i < next.CountPreviousOpenDocumentInfo(); ++i) {
            const OpenDocumentInfo* info = next.GetPreviousOpenDocumentInfo(i);
            const fs::path copy = resolved(info->GetAutoSaveAlias());
            if (resolved(info->GetDocumentAlias()) == path && !copy.empty() &&
                FileHolds(copy, kKept)) {
                return true;
            }
        }
        return false;
    };
    // Months of 31 days, neither of them this one: the occurrence's month
    // as typed.
    const int thisMonth = Date(Time::Now()).mMonth;
    const int typedMonth = thisMonth == 5 ? 7 : 5;
    auto eventMonth = [](MerrowDocument& document) {
        const std::unique_ptr<AppointmentEnumerator> found =
            document.AppointmentsForWish(document.FindWishByName("Stretch").GetWishID());
        return found->IsValid() ? Date(found->GetAppointment()->GetStartTime()).mMonth : 0;
    };
    int saved = 0;

    for (const Row& row : rows) {
        for (const auto& [arrival, arrivalName] : arrivals) {
            std::vector<const char*> answers = row.answers;
            // The end request ends the program: one case, the question then
            // cancelled here.
            if (arrival == Arrival::kEndRequest) {
                answers = {row.answers.back()};
            }
            for (const char* answer : answers) {
                const std::string what = std::string(row.name) + ", " + arrivalName + ", " + answer;
                SCOPED_TRACE(what);
                MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
                MacFramework::DocumentWindow::CancelReview();
                if (auto* offer = Vantrell::InstallPalmSoftwareWindow::GetCurrentWindow()) {
                    offer->Close();
                }
                TakeBackQuit();
                const bool quit = arrival == Arrival::kQuit;
                const std::string answerText = answer;

                // The document, modified, and the steps that ask the question.
                std::vector<Step> ask;
                switch (row.question) {
                case Question::kRevert:
                case Question::kReplaceFile:
                    Open(Save(kPlans), Rect{70, 20, 600, 640});
                    Save(kErrands);
                    AddTask(kPlans, kKept);
                    if (row.question == Question::kRevert) {
                        ask = Choose(131, "Revert");
                    } else {
                        // The name typed over the one proposed, its extension
                        // kept: the other document's file.
                        ask = {Step({"key", "ctrl+shift+s"}, Shows("Cancel", "Save")),
                               Step({"type", "--delay", "2", (documents / "Errands").string()}),
                               Step({"key", "Return"})};
                    }
                    break;
                case Question::kSaveChanges:
                    mApplication->GetDocumentOpener().MakeNewDocument(false);
                    AddTask(kUntitled, kKept);
                    ask = {Step({"key", "ctrl+w"})};
                    break;
                case Question::kDamagedData: {
                    // A document whose check after opening finds a task's
                    // importance out of range, opened from Open Recent over
                    // another one.
                    {
                        DesktopContext damaged(false);
                        TestSupport::OutlineFixture outline(damaged, "Home1 Garden2 Work1");
                        outline["Garden"]->StoreImportance(1.5);
                        damaged.WriteMWDFile(plans);
                    }
                    FSRef ref{};
                    ASSERT_EQ(
                        FSPathMakeRef(reinterpret_cast<const UInt8*>(plans.c_str()), &ref, nullptr),
                        noErr);
                    MWUserPrefs::Get().RecordRecentFile(ref);
                    Open(Save(kErrands), Rect{130, 560, 660, 1180});
                    ask = Choose(131, "Open Recent", kPlans);
                    break;
                }
                case Question::kOccurrence: {
                    // A task with an event every day from today, saved; its
                    // occurrence selected, so that the details show its date.
                    SaveSeries(kSeries, Time::Now(), false);
                    Open(series, Rect{70, 20, 760, 1000});
                    AddTask(kSeries, kKept);
                    SelectFirstOccurrence(kSeries);
                    // Laid out and shown (the loop runs first: windows closed just now
                    // are still to leave the screen).
                    ASSERT_TRUE(Drive({}, [] { return Carbon::PresenterShowsLatest(); }));
                    MacFramework::ClockControl& clock = MainWindow(kSeries)
                                                            ->GetDetailsPanel()
                                                            .GetAppointmentDetails()
                                                            .GetDateClock();
                    // The month typed, then Save: the question comes first.
                    ask = {Step(ClickAt(FirstField(clock)),
                                [&] {
                                    return MainWindow(kSeries)->GetControlWithKeyboardFocus() ==
                                           &clock;
                                }),
                           Step({"type", std::to_string(typedMonth)}), Step({"key", "ctrl+s"})};
                    break;
                }
                case Question::kDeletePlace:
                    Open(Save(kPlans), Rect{70, 20, 600, 640});
                    AddTask(kPlans, kKept);
                    ask = DeleteOffice(kPlans);
                    break;
                case Question::kInstallerOffer:
                    // The offer at a start, over a document; Ctrl-N while it
                    // is up opens nothing beside it.
                    Open(Save(kPlans), Rect{70, 20, 600, 640});
                    Vantrell::InstallPalmSoftwareWindow::Open(true, install / "app/lib/merrow");
                    ask = {Step({"key", "ctrl+n"}), Step({"key", "ctrl+k"}),
                           Step({"type", "Buy milk"})};
                    break;
                }
                // One run of the loop for the whole case: a question runs a
                // loop of its own until it is answered.
                const int windowsBefore = documentWindows();
                const std::string plansBefore = Checksum(plans);
                const std::string errandsBefore = Checksum(errands);
                const std::string seriesBefore = Checksum(series);
                int windowsAsked = -1;
                bool milkTyped = false;
                // The keys go to what the screen shows in front.
                std::vector<Step> steps{Step(std::vector<std::string>{}, [] {
                    return Carbon::PresenterShowsLatest() && FrontNonFloatingWindow() != nullptr;
                })};
                for (Step& step : ask) {
                    steps.push_back(std::move(step));
                }
                steps.back().mUntil = [&] {
                    if (!Shows(row.mark, answer)()) {
                        return false;
                    }
                    windowsAsked = documentWindows();
                    milkTyped = Holds(kPlans, "Buy milk");
                    return true;
                };
                auto then = [&](std::function<bool()> until, bool click = true) {
                    steps.back().mUntil = std::move(until);
                    if (click) {
                        steps.emplace_back(clickButton);
                    }
                };
                // What the next start would find after the end request, read
                // while the question is still up.
                const int endRequests = gEndRequests;
                struct {
                    bool filesKept = false;
                    bool aside = false;
                } ended;
                fs::path savedAs;
                const bool cancelsQuit =
                    row.question == Question::kSaveChanges && answerText == "Cancel";
                const bool quits = quit && !cancelsQuit;
                if (arrival == Arrival::kEndRequest) {
                    steps.emplace_back(
                        [] {
                            ::kill(::getpid(), SIGTERM);
                            return std::vector<std::string>{};
                        },
                        [&] {
                            if (gEndRequests == endRequests) {
                                return false;
                            }
                            ended.filesKept = Checksum(plans) == plansBefore &&
                                              Checksum(errands) == errandsBefore &&
                                              Checksum(series) == seriesBefore &&
                                              !fs::exists(handheld);
                            switch (row.question) {
                            case Question::kSaveChanges:
                                ended.aside = savedAside({});
                                break;
                            case Question::kOccurrence:
                                ended.aside = savedAside(series);
                                break;
                            case Question::kDamagedData:
                            case Question::kInstallerOffer:
                                // Nothing changed yet: nothing to save aside.
                                ended.aside = true;
                                break;
                            default:
                                ended.aside = savedAside(plans);
                                break;
                            }
                            return true;
                        });
                    // The test's process lives on: the question is cancelled.
                    steps.emplace_back(clickButton);
                    if (row.question == Question::kReplaceFile) {
                        then(Shows("Save", "Cancel"));
                    }
                } else {
                    // The quit or the close, then the answer; what follows it.
                    steps.emplace_back(std::vector<std::string>{"key", quit ? "ctrl+q" : "ctrl+w"});
                    steps.emplace_back(clickButton);
                    if (row.question == Question::kSaveChanges && answerText == "Save") {
                        savedAs = documents / ("Saved " + std::to_string(++saved));
                        then(Shows("Cancel", "Save"), false);
                        steps.emplace_back(
                            std::vector<std::string>{"type", "--delay", "2", savedAs.string()});
                        steps.emplace_back(std::vector<std::string>{"key", "Return"});
                        savedAs += ".mwd";
                    } else if (row.question == Question::kReplaceFile && answerText == "Cancel") {
                        // Back in the Save As sheet, which the person cancels.
                        then(Shows("Save", "Cancel"));
                    } else if (row.question == Question::kInstallerOffer &&
                               answerText == "Install") {
                        // The message that says it is installed (its words
                        // are the installer's own test's).
                        then(Shows("OK", "OK"));
                    }
                }
                // Settled: nothing asks any more, and a quit that goes on has
                // gone through (a moment after the answer).
                steps.back().mUntil = [&] {
                    return nothingAsks() &&
                           MacFramework::Application::IsQuitInProgress() == quits &&
                           !MacFramework::Application::AwaitsAnAnswer();
                };
                ASSERT_TRUE(Drive(steps));
                EXPECT_EQ(TakeBackQuit(), quits);
                if (row.question == Question::kInstallerOffer) {
                    EXPECT_EQ(windowsAsked, windowsBefore) << "Ctrl-N opened a window";
                    EXPECT_FALSE(milkTyped) << "a task was made behind the offer";
                }
                if (arrival == Arrival::kEndRequest) {
                    EXPECT_TRUE(ended.filesKept) << "a file changed";
                    EXPECT_TRUE(ended.aside) << "the changes were not saved aside";
                    continue;
                }

                const bool yes = answer == row.answers.front();
                switch (row.question) {
                case Question::kRevert:
                    if (yes) {
                        EXPECT_TRUE(Document(kPlans) != nullptr && !Holds(kPlans, kKept));
                        // A quit saves the window's layout with the document,
                        // nothing of what the person threw away.
                        if (quit) {
                            EXPECT_FALSE(FileHolds(plans, kKept));
                        } else {
                            EXPECT_EQ(Checksum(plans), plansBefore);
                        }
                    } else if (quit) {
                        EXPECT_TRUE(FileHolds(plans, kKept)) << "the quit saves the changes kept";
                    } else {
                        EXPECT_TRUE(Holds(kPlans, kKept));
                        EXPECT_EQ(Checksum(plans), plansBefore);
                    }
                    break;
                case Question::kSaveChanges:
                    if (answerText == "Cancel") {
                        EXPECT_TRUE(Holds(kUntitled, kKept));
                        EXPECT_TRUE(MainWindow(kUntitled)->DocumentIsModified());
                    } else {
                        EXPECT_EQ(Document(kUntitled), nullptr);
                    }
                    if (!savedAs.empty()) {
                        EXPECT_TRUE(FileHolds(savedAs, kKept)) << savedAs;
                    }
                    break;
                case Question::kDamagedData: {
                    ASSERT_NE(MainWindow(kPlans), nullptr);
                    const double importance = MainWindow(kPlans)
                                                  ->GetMerrowDocument()
                                                  .FindWishByName("Garden")
                                                  ->GetImportance();
                    EXPECT_EQ(importance, yes ? 1.0 : 1.5);
                    // A repair changes the document, not the file, until
                    // the document is saved: a quit that goes on saves the
                    // repaired document, as any changed one.
                    if (yes && quit) {
                        const DocumentPtr file = ReadDocument(plans);
                        ASSERT_TRUE(file->FindWishByName("Garden"));
                        EXPECT_EQ(file->FindWishByName("Garden")->GetImportance(), 1.0);
                    } else {
                        EXPECT_EQ(Checksum(plans), plansBefore);
                    }
                    break;
                }
                case Question::kOccurrence: {
                    const DocumentPtr file = ReadDocument(series);
                    EXPECT_EQ(eventMonth(*file), yes ? typedMonth : thisMonth);
                    EXPECT_EQ(bool(file->FindWishByName(kKept)), yes || quit);
                    if (!yes && !quit) {
                        EXPECT_EQ(Checksum(series), seriesBefore);
                    }
                    break;
                }
                case Question::kDeletePlace: {
                    const Place office =
                        MainWindow(kPlans)->GetMerrowDocument().GetDataSet().FindPlace(
                            MacFramework::String::UTF8("Office"));
                    EXPECT_EQ(bool(office), !yes);
                    if (quit) {
                        const DocumentPtr file = ReadDocument(plans);
                        EXPECT_TRUE(file->FindWishByName(kKept));
                        EXPECT_EQ(bool(file->GetDataSet().FindPlace(
                                      MacFramework::String::UTF8("Office"))),
                                  !yes);
                    } else {
                        EXPECT_EQ(Checksum(plans), plansBefore);
                    }
                    break;
                }
                case Question::kReplaceFile:
                    if (yes) {
                        EXPECT_NE(Document(kErrands), nullptr);
                        EXPECT_TRUE(FileHolds(errands, kKept));
                        EXPECT_EQ(Checksum(plans), plansBefore);
                    } else {
                        EXPECT_EQ(Checksum(errands), errandsBefore);
                        if (quit) {
                            EXPECT_TRUE(FileHolds(plans, kKept)) << "the quit saves the changes";
                        } else {
                            EXPECT_EQ(Checksum(plans), plansBefore);
                        }
                    }
                    break;
                case Question::kInstallerOffer:
                    EXPECT_EQ(fs::exists(handheld), yes);
                    EXPECT_EQ(fs::exists(conduit), yes);
                    // The keys typed for a task reached no document; a quit
                    // saves the window's layout with it.
                    if (quit) {
                        EXPECT_FALSE(FileHolds(plans, "Buy milk"));
                    } else {
                        EXPECT_EQ(Checksum(plans), plansBefore);
                    }
                    break;
                }
                if (row.question == Question::kInstallerOffer) {
                    fs::remove_all(install / "root/ann");
                    fs::remove_all(conduit);
                }
            }
        }
    }
    MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    MacFramework::DocumentWindow::CancelReview();
    TakeBackQuit();
}

// ---- Every way out of a question, with the other window in front meanwhile ----

// Writes what the whole screen shows as a PNG file, with the program that
// grabs it; false when it could not.
bool GrabScreen(const fs::path& png) {
    ChildProgram grab;
    if (!grab.Start(MERROW_SCREEN_GRAB_PROGRAM, {"0", png.string()})) {
        return false;
    }
    const int status = grab.Wait();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The date and time a clock shows, as it holds them.
LongDateRec Shown(MacFramework::ClockControl& clock) {
    LongDateRec date{};
    GetControlData(clock.GetControlRef(), kControlNoPart, kControlClockLongDateTag, sizeof(date),
                   &date, nullptr);
    return date;
}

// Whether the program's event loop has run every timer due before a timer
// of its own, started at the first look, fired: work that waits for an
// answer (it looks every 50 ms) has had its turn by then. Asked on the
// loop's thread.
class LoopTurns {
public:
    LoopTurns() = default;
    LoopTurns(const LoopTurns&) = delete;
    LoopTurns& operator=(const LoopTurns&) = delete;
    ~LoopTurns() { Stop(); }
    bool Passed() {
        if (mTimer == nullptr) {
            mFired = false;
            InstallEventLoopTimer(
                GetMainEventLoop(), 0.3, 0,
                [](EventLoopTimerRef, void* fired) { *static_cast<bool*>(fired) = true; }, &mFired,
                &mTimer);
        }
        return mFired;
    }
    void Stop() {
        if (mTimer != nullptr) {
            RemoveEventLoopTimer(mTimer);
            mTimer = nullptr;
        }
    }

private:
    EventLoopTimerRef mTimer = nullptr;
    bool mFired = false;
};

// Each question a document asks (save changes, revert, which occurrences,
// delete place, Postpone with a date it refuses, the quit's Review Changes)
// on one of two document windows, left by each of its answers, by Return
// (and Enter), Escape, the window manager's close key (Alt+F4 on the
// question, a pager's close of its window) and Ctrl-Q given twice: each way
// is one of the question's answers or leaves it up, and what the answer
// says is what the document and its file hold. While a sheet asks, the
// other window comes in front by a click on its title, and the asking
// window comes back with its sheet by a click on it, by a task bar's
// activation and by Alt+Tab, in the program and on the screen alike. A
// failed row keeps a grab of the screen in the pictures' folder.
TEST_F(ApplicationWindows, EveryWayOutOfAQuestionIsOneOfItsAnswers) {
    constexpr const char* kSecond = "Untitled 2";
    const fs::path documents = mHome / "documents";
    const fs::path plans = documents / kPlans;
    const fs::path series = documents / kSeries;
    const Rect left{70, 20, 600, 640};
    const Rect right{130, 560, 660, 1180};
    const Time tomorrow = static_cast<Time>(Date(2026, 12, 15, 14, 30));

    auto asks = [this](const char* mark, const char* title) { return Shows(mark, title); };
    auto nothingAsks = [] { return Questions().empty() && Carbon::PresenterShowsLatest(); };
    auto clickButton = [this] { return ClickButton(); };
    auto structure = [](WindowRef window) {
        Rect bounds{};
        GetWindowBounds(window, kWindowStructureRgn, &bounds);
        return bounds;
    };
    // The document is in front in the program and on the screen: active,
    // its sheet (if any) taking the keys, above the other document windows,
    // and the window manager's active window is its sheet or itself.
    auto shownInFront = [&](WindowRef document) {
        WindowRef sheet = Carbon::GetWindowSheet(document);
        if (FrontNonFloatingWindow() != document ||
            GetUserFocusWindow() != (sheet != nullptr ? sheet : document) ||
            !Carbon::PresenterShowsLatest()) {
            return false;
        }
        const xcb_window_t shown = mDesktop.Named(Carbon::GetWindowTitle(document));
        std::vector<xcb_window_t> others;
        for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w)) {
            WindowClass windowClass = 0;
            GetWindowClass(w, &windowClass);
            if (w != document && windowClass == kDocumentWindowClass && IsWindowVisible(w)) {
                others.push_back(mDesktop.Named(Carbon::GetWindowTitle(w)));
            }
        }
        const std::vector<xcb_window_t> stacking = mDesktop.Stacking();
        const auto place = [&](xcb_window_t window) {
            return std::find(stacking.begin(), stacking.end(), window) - stacking.begin();
        };
        for (xcb_window_t other : others) {
            if (other == 0 || place(other) > place(shown)) {
                return false;
            }
        }
        const xcb_window_t active = mDesktop.Active();
        if (sheet == nullptr) {
            return active == shown;
        }
        const Rect bounds = structure(sheet);
        return active != 0 && active == mDesktop.At(bounds.left, bounds.top) &&
               place(active) > place(shown);
    };
    // Brings the other window in front by a click on its title, then the
    // asking window back by a click on a part of it that the other leaves,
    // by the window manager's activation (a task bar's) and by Alt+Tab.
    auto frontAndBack = [&](std::vector<Step>& steps, const char* asking, const char* other) {
        const std::string askingTitle = asking;
        auto otherInFront = [&, other] { return shownInFront(Document(other)); };
        auto askingInFront = [&, asking] { return shownInFront(Document(asking)); };
        auto otherTitle = [&, asking, other] {
            const Rect mine = structure(Document(asking));
            const Rect theirs = structure(Document(other));
            HIPoint title = TitleBar(Document(other));
            title.x = (std::max(mine.right, theirs.left) + theirs.right) / 2.0;
            return ClickAt(title);
        };
        auto askingPart = [&, asking] {
            Rect content{};
            GetWindowBounds(Document(asking), kWindowContentRgn, &content);
            return ClickAt(CGPointMake(content.left + 40, content.bottom - 20));
        };
        auto activate = [&, askingTitle] {
            return std::vector<std::string>{"windowactivate",
                                            std::to_string(mDesktop.Named(askingTitle))};
        };
        steps.emplace_back(otherTitle, otherInFront);
        steps.emplace_back(askingPart, askingInFront);
        steps.emplace_back(otherTitle, otherInFront);
        steps.emplace_back(activate, askingInFront);
        steps.emplace_back(otherTitle, otherInFront);
        steps.emplace_back(std::vector<std::string>{"key", "alt+Tab"}, askingInFront);
    };
    auto pagerCloses = [&](const char* title) {
        return [&, title] {
            mDesktop.Close(mDesktop.Named(title));
            return std::vector<std::string>{};
        };
    };
    auto failedParts = [] {
        const testing::TestResult& result =
            *testing::UnitTest::GetInstance()->current_test_info()->result();
        int failed = 0;
        for (int i = 0; i < result.total_part_count(); ++i) {
            failed += result.GetTestPartResult(i).failed() ? 1 : 0;
        }
        return failed;
    };
    int grabs = 0;
    LoopTurns turns;
    // One row: the steps from a settled program to the settled outcome,
    // then its checks. A row that failed keeps the screen as it was.
    auto row = [&](const std::string& what, std::vector<Step> steps,
                   const std::function<void()>& check) {
        SCOPED_TRACE(what);
        std::printf("row: %s\n", what.c_str());
        const int before = failedParts();
        EXPECT_TRUE(Drive(std::move(steps)));
        check();
        if (failedParts() != before) {
            const fs::path grab = mFolder / ("questions-failure-" + std::to_string(::getpid()) +
                                             "-" + std::to_string(++grabs) + ".png");
            if (GrabScreen(grab)) {
                std::printf("the screen as the row \"%s\" failed: %s\n", what.c_str(),
                            grab.c_str());
            }
        }
    };
    // Back to the two document windows of the fixture, Plans on the left
    // and Errands in front on the right, or to the windows the row asks for.
    auto reset = [&] {
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        MacFramework::DocumentWindow::CancelReview();
        TakeBackQuit();
    };
    auto twoDocuments = [&](const char* front) {
        reset();
        Open(Save(kPlans), left);
        Open(Save(kErrands), right);
        SelectWindow(Document(front));
        ASSERT_TRUE(Drive({}, [&, front] { return shownInFront(Document(front)); }));
    };
    auto untitled = [&](int count) {
        reset();
        for (int i = 0; i < count; ++i) {
            mApplication->GetDocumentOpener().MakeNewDocument(false);
        }
        const char* titles[] = {kUntitled, kSecond};
        for (int i = 0; i < count; ++i) {
            SetWindowBounds(Document(titles[i]), kWindowContentRgn, i == 0 ? &left : &right);
            AddTask(titles[i], kKept);
        }
    };

    // A way out of a question: keys, or a click on its button.
    struct Way {
        const char* name;
        std::vector<std::string> input; // empty: the button
        const char* button;
        // Whether it is the question's first answer.
        bool yes() const {
            return std::string(name) == "Return" ||
                   (button != nullptr && std::string(button) != "Cancel");
        }
    };
    // Each answer of a question answered by the button or Cancel, then
    // Return, Escape and the close key.
    auto waysOf = [](const char* yes) {
        return std::vector<Way>{{yes, {}, yes},
                                {"Cancel", {}, "Cancel"},
                                {"Return", {"key", "Return"}, nullptr},
                                {"Escape", {"key", "Escape"}, nullptr},
                                {"the close key", {"key", "alt+F4"}, nullptr}};
    };
    // The step that leaves the question as the way says.
    auto leave = [&](const Way& way, std::function<bool()> until) {
        Step step(way.input, std::move(until));
        if (way.button != nullptr) {
            step.mXdotool = clickButton;
        }
        return step;
    };

    // ---- Save changes: the close of an untitled document asks.
    {
        const Way ways[] = {
            {"Don't Save", {}, "Don't Save"},
            {"Cancel", {}, "Cancel"},
            {"Return, then a name for Save As", {"key", "Return"}, nullptr},
            {"Escape", {"key", "Escape"}, nullptr},
            {"the close key", {"key", "alt+F4"}, nullptr},
            {"a pager's close of the window, then Escape", {}, nullptr},
        };
        int saved = 0;
        bool movedAround = false;
        for (const Way& way : ways) {
            untitled(1);
            Open(Save(kErrands), right);
            SelectWindow(Document(kUntitled));
            std::vector<Step> steps{
                Step(std::vector<std::string>{}, [&] { return shownInFront(Document(kUntitled)); }),
                Step({"key", "ctrl+w"}, asks("Don't Save", way.button ? way.button : "Cancel"))};
            if (!std::exchange(movedAround, true)) {
                frontAndBack(steps, kUntitled, kErrands);
                steps.back().mUntil =
                    [&, asksToo = asks("Don't Save", way.button ? way.button : "Cancel")] {
                        return shownInFront(Document(kUntitled)) && asksToo();
                    };
            }
            fs::path savedAs;
            const std::string name = way.name;
            if (way.button != nullptr) {
                steps.emplace_back(clickButton, nothingAsks);
            } else if (name.rfind("Return", 0) == 0) {
                savedAs = documents / ("Saved " + std::to_string(++saved));
                steps.emplace_back(way.input, asks("Cancel", "Save"));
                steps.emplace_back(
                    std::vector<std::string>{"type", "--delay", "2", savedAs.string()});
                steps.emplace_back(std::vector<std::string>{"key", "Return"},
                                   [&] { return Document(kUntitled) == nullptr && nothingAsks(); });
                savedAs += ".mwd";
            } else if (way.input.empty()) {
                // The window already asks: the close changes nothing.
                steps.emplace_back(pagerCloses(kUntitled), [&] {
                    turns.Stop();
                    return true;
                });
                steps.emplace_back(std::vector<std::string>{},
                                   [&, still = asks("Don't Save", "Cancel")] {
                                       return turns.Passed() && still() && Questions().size() == 1;
                                   });
                steps.emplace_back(std::vector<std::string>{"key", "Escape"}, nothingAsks);
            } else {
                steps.emplace_back(way.input, nothingAsks);
            }
            row(std::string("save changes, ") + way.name, std::move(steps), [&] {
                if (name == "Don't Save" || !savedAs.empty()) {
                    EXPECT_EQ(Document(kUntitled), nullptr);
                } else {
                    ASSERT_NE(Document(kUntitled), nullptr);
                    EXPECT_TRUE(Holds(kUntitled, kKept));
                    EXPECT_TRUE(MainWindow(kUntitled)->DocumentIsModified());
                }
                if (!savedAs.empty()) {
                    EXPECT_TRUE(FileHolds(savedAs, kKept)) << savedAs;
                }
            });
        }
    }

    // ---- Revert: an alert that the program waits for; a click on the
    // other window leaves it in front, with the keys.
    {
        const std::vector<Way> ways = waysOf("Revert");
        bool clickedAside = false;
        for (const Way& way : ways) {
            twoDocuments(kPlans);
            AddTask(kPlans, kKept);
            const std::string before = Checksum(plans);
            std::vector<Step> steps = Choose(131, "Revert");
            steps.back().mUntil = asks("Revert", way.button ? way.button : "Cancel");
            if (!std::exchange(clickedAside, true)) {
                steps.emplace_back(
                    [&] {
                        HIPoint title = TitleBar(Document(kErrands));
                        title.x += 200;
                        return ClickAt(title);
                    },
                    [&] {
                        const Rect bounds = structure(mAsked);
                        return GetUserFocusWindow() == mAsked && Carbon::PresenterShowsLatest() &&
                               mDesktop.Active() == mDesktop.At(bounds.left, bounds.top);
                    });
            }
            const bool reverts = way.yes();
            steps.push_back(leave(way, [&, reverts] {
                return nothingAsks() && Document(kPlans) != nullptr &&
                       Holds(kPlans, kKept) != reverts;
            }));
            row(std::string("revert, ") + way.name, std::move(steps), [&] {
                EXPECT_EQ(Holds(kPlans, kKept), !reverts);
                EXPECT_EQ(Checksum(plans), before);
            });
        }
    }

    // ---- Which occurrences: an event every day at 10:00, its time typed
    // as 11 and Return.
    {
        const std::vector<Way> ways = waysOf("OK");
        bool movedAround = false;
        for (const Way& way : ways) {
            reset();
            SaveSeries(kSeries, static_cast<Time>(Date(2026, 12, 14, 10, 0)), true);
            Open(Save(kErrands), right);
            Open(series, Rect{70, 20, 760, 1000});
            SelectFirstOccurrence(kSeries);
            MerrowDocument& document = MainWindow(kSeries)->GetMerrowDocument();
            const Wish stretch = document.FindWishByName("Stretch");
            auto startHour = [&document, stretch] {
                const std::unique_ptr<AppointmentEnumerator> found =
                    document.AppointmentsForWish(stretch.GetWishID());
                return found->IsValid() ? Date(found->GetAppointment()->GetStartTime()).mHour : -1;
            };
            SelectWindow(Document(kSeries));
            ASSERT_TRUE(Drive({}, [&] { return shownInFront(Document(kSeries)); }));
            MacFramework::ClockControl& clock =
                MainWindow(kSeries)->GetDetailsPanel().GetAppointmentDetails().GetTimeClock();
            const HIPoint hour = FirstField(clock);
            std::vector<Step> steps{
                Step(ClickAt(hour),
                     [&] { return MainWindow(kSeries)->GetControlWithKeyboardFocus() == &clock; }),
                Step({"type", "11"}),
                Step({"key", "Return"}, asks("All occurrences", way.button ? way.button : "OK"))};
            if (!std::exchange(movedAround, true)) {
                frontAndBack(steps, kSeries, kErrands);
                steps.back().mUntil =
                    [&, asksToo = asks("All occurrences", way.button ? way.button : "OK")] {
                        return shownInFront(Document(kSeries)) && asksToo();
                    };
            }
            steps.push_back(leave(way, nothingAsks));
            const bool applies = way.yes();
            row(std::string("occurrences, ") + way.name, std::move(steps), [&] {
                EXPECT_EQ(startHour(), applies ? 11 : 10);
                EXPECT_EQ(Shown(clock).hour, applies ? 11 : 10) << "the time shown";
            });
        }
    }

    // ---- Delete place: the Office, selected in the places' list, Delete.
    {
        const std::vector<Way> ways = waysOf("Delete");
        bool movedAround = false;
        for (const Way& way : ways) {
            twoDocuments(kPlans);
            auto officeKept = [] {
                return bool(MainWindow(kPlans)->GetMerrowDocument().GetDataSet().FindPlace(
                    MacFramework::String::UTF8("Office")));
            };
            std::vector<Step> steps = DeleteOffice(kPlans);
            steps.back().mUntil = asks("Delete", way.button ? way.button : "Cancel");
            if (!std::exchange(movedAround, true)) {
                frontAndBack(steps, kPlans, kErrands);
                steps.back().mUntil = [&, asksToo =
                                              asks("Delete", way.button ? way.button : "Cancel")] {
                    return shownInFront(Document(kPlans)) && asksToo();
                };
            }
            steps.push_back(leave(way, nothingAsks));
            const bool deletes = way.yes();
            row(std::string("delete place, ") + way.name, std::move(steps),
                [&] { EXPECT_EQ(officeKept(), !deletes); });
        }
    }

    // ---- Postpone: a task due tomorrow at 14:30, the date typed with a
    // year the date cannot hold. The first way confirms it, the second
    // leaves the sheet.
    {
        struct Confirm {
            const char* name;
            std::vector<std::string> first;  // empty: the Postpone button
            std::vector<std::string> second; // empty: the Cancel button
            bool postpones;
        };
        const Confirm ways[] = {
            {"the Postpone button, then Cancel", {}, {}, false},
            {"Return, then Return", {"key", "Return"}, {"key", "Return"}, true},
            {"Enter on the keypad, then Escape", {"key", "KP_Enter"}, {"key", "Escape"}, false},
            {"the close key", {"key", "alt+F4"}, {}, false},
        };
        CFLocaleSetCurrentIdentifier("en_US");
        bool movedAround = false;
        for (const Confirm& way : ways) {
            twoDocuments(kPlans);
            MerrowDocument& document = MainWindow(kPlans)->GetMerrowDocument();
            const Wish vacuum = document.FindWishByName("Vacuum");
            ASSERT_TRUE(vacuum);
            vacuum->SetWishScheduleType(kScheduleByDueDate);
            vacuum->SetWishScheduledTime(tomorrow);
            document.Select(vacuum);
            auto sheet = [&] {
                WindowRef shown = Carbon::GetWindowSheet(Document(kPlans));
                return shown != nullptr ? dynamic_cast<Vantrell::Merrow::Interface::PostponeSheet*>(
                                              MacFramework::Window::GetWindowObject(shown))
                                        : nullptr;
            };
            HIPoint month{0, 0};
            std::vector<Step> steps = Choose(134, "Postpone\u2026");
            steps.back().mUntil = [&] {
                auto* postpone = sheet();
                if (postpone == nullptr || !Carbon::PresenterShowsLatest()) {
                    return false;
                }
                month = FirstField(postpone->GetDateClock());
                return true;
            };
            if (!std::exchange(movedAround, true)) {
                frontAndBack(steps, kPlans, kErrands);
            }
            steps.emplace_back([&] { return ClickAt(month); },
                               [&] {
                                   auto* postpone = sheet();
                                   return postpone != nullptr &&
                                          postpone->GetControlWithKeyboardFocus() ==
                                              &postpone->GetDateClock();
                               });
            steps.emplace_back(std::vector<std::string>{"type", "12/20/207"});
            // Refused: the year alone comes back, the sheet stays and
            // nothing is postponed.
            auto refused = [&] {
                auto* postpone = sheet();
                if (postpone == nullptr) {
                    return false;
                }
                const LongDateRec shown = Shown(postpone->GetDateClock());
                return shown.year == 2026 && shown.month == 12 && shown.day == 20 &&
                       vacuum->GetScheduledTime() == tomorrow && Carbon::PresenterShowsLatest();
            };
            const std::string name = way.name;
            if (name == "the close key") {
                steps.emplace_back(way.first, nothingAsks);
            } else {
                steps.emplace_back(way.first);
                if (way.first.empty()) {
                    steps.back().mXdotool = [&] {
                        return ClickAt(Centre(
                            CarbonDriver::FindViewByTitle(sheet()->GetWindowRef(), "Postpone")));
                    };
                }
                steps.back().mUntil = refused;
                steps.emplace_back(way.second, nothingAsks);
                if (way.second.empty()) {
                    steps.back().mXdotool = [&] {
                        return ClickAt(Centre(
                            CarbonDriver::FindViewByTitle(sheet()->GetWindowRef(), "Cancel")));
                    };
                }
            }
            row(std::string("postpone, ") + way.name, std::move(steps), [&] {
                EXPECT_EQ(vacuum->GetScheduledTime(),
                          way.postpones ? static_cast<Time>(Date(2026, 12, 20, 14, 30)) : tomorrow);
            });
        }
        CFLocaleSetCurrentIdentifier(nullptr);
    }

    // ---- The quit's Review Changes, with Ctrl-Q given again while it asks.
    {
        struct Quit {
            const char* name;
            std::vector<std::string> leave; // empty: the Cancel button
            bool again;
            bool review; // the windows' own questions come first
        };
        const Quit ways[] = {
            {"Ctrl-Q twice, then Cancel", {}, true, false},
            {"Ctrl-Q twice, then Escape", {"key", "Escape"}, true, false},
            {"Ctrl-Q, then the close key", {"key", "alt+F4"}, false, false},
            {"Ctrl-Q, Review Changes, Ctrl-Q, then Escape", {"key", "Escape"}, true, true},
        };
        for (const Quit& way : ways) {
            untitled(2);
            std::vector<Step> steps{
                Step(std::vector<std::string>{}, [&] { return shownInFront(Document(kSecond)); }),
                Step({"key", "ctrl+q"}, asks("Discard Changes", "Cancel"))};
            const char* mark = "Discard Changes";
            if (way.review) {
                steps.back().mUntil = asks("Discard Changes", "Review Changes\u2026");
                steps.emplace_back(clickButton, asks("Don't Save", "Cancel"));
                mark = "Don't Save";
            }
            if (way.again) {
                // The same quit: nothing else asks, before or after the
                // program's own waits had their turn.
                steps.emplace_back(std::vector<std::string>{"key", "ctrl+q"},
                                   [&, still = asks(mark, "Cancel")] {
                                       turns.Stop();
                                       return still();
                                   });
                steps.emplace_back(std::vector<std::string>{}, [&, still = asks(mark, "Cancel")] {
                    return turns.Passed() && still() && Questions().size() == 1;
                });
            }
            steps.emplace_back(way.leave);
            if (way.leave.empty()) {
                steps.back().mXdotool = clickButton;
            }
            steps.back().mUntil = [&] {
                turns.Stop();
                return nothingAsks();
            };
            steps.emplace_back(std::vector<std::string>{},
                               [&] { return turns.Passed() && nothingAsks(); });
            row(std::string("review changes, ") + way.name, std::move(steps), [&] {
                EXPECT_FALSE(MacFramework::Application::IsQuitInProgress());
                EXPECT_FALSE(MacFramework::DocumentWindow::IsReviewingBeforeQuit());
                EXPECT_FALSE(TakeBackQuit());
                for (const char* title : {kUntitled, kSecond}) {
                    EXPECT_TRUE(Holds(title, kKept)) << title;
                }
            });
        }
    }
    reset();
}

// ---- Every way of bringing a window forward ----

// Each way a person brings the window behind forward (a click on it,
// Alt+Tab, an activation request as a task bar or a pager sends it, the
// window manager's window list), with and without a sheet on it, brings it
// forward in the program and on the screen with its sheet, and the keys typed
// next reach it (its sheet when it has one): also when they are typed at
// once while the program is busy, so that it reads the activation and the
// keys together. A failed row keeps a grab of the screen.
TEST_F(ApplicationWindows, EveryWayOfBringingAWindowForwardGivesItTheKeys) {
    using Vantrell::Merrow::Interface::FindSheet;
    enum class Way { kClick, kAltTab, kActivation, kWindowList };
    const struct {
        const char* name;
        Way way;
    } ways[] = {
        {"a click", Way::kClick},
        {"Alt+Tab", Way::kAltTab},
        {"an activation request", Way::kActivation},
        {"the window list", Way::kWindowList},
    };
    const Rect left{70, 20, 600, 640};
    const Rect right{130, 560, 660, 1180};
    // The desktop beside the windows: a middle click there opens the window
    // manager's list of windows, most recently active first.
    const HIPoint desktop = CGPointMake(1240, 760);

    auto structure = [](WindowRef window) {
        Rect bounds{};
        GetWindowBounds(window, kWindowStructureRgn, &bounds);
        return bounds;
    };
    // The window on the screen that shows the document's sheet, or 0.
    auto shownSheet = [&](WindowRef document) -> xcb_window_t {
        WindowRef sheet = Carbon::GetWindowSheet(document);
        if (sheet == nullptr) {
            return 0;
        }
        const Rect bounds = structure(sheet);
        return mDesktop.At(bounds.left, bounds.top);
    };
    // The document is in front in the program and on the screen, and the
    // window manager's active window is its sheet or itself.
    auto shownInFront = [&](WindowRef document) {
        WindowRef sheet = Carbon::GetWindowSheet(document);
        if (FrontNonFloatingWindow() != document ||
            GetUserFocusWindow() != (sheet != nullptr ? sheet : document) ||
            !Carbon::PresenterShowsLatest()) {
            return false;
        }
        const std::vector<xcb_window_t> stacking = mDesktop.Stacking();
        const auto place = [&](xcb_window_t window) {
            return std::find(stacking.begin(), stacking.end(), window) - stacking.begin();
        };
        const xcb_window_t shown = mDesktop.Named(Carbon::GetWindowTitle(document));
        for (const char* other : {kPlans, kErrands}) {
            const xcb_window_t window = mDesktop.Named(other);
            if (window == 0 || (window != shown && place(window) > place(shown))) {
                return false;
            }
        }
        const xcb_window_t active = mDesktop.Active();
        return active != 0 && active == (sheet != nullptr ? shownSheet(document) : shown);
    };
    auto findSheet = [](WindowRef document) -> FindSheet* {
        WindowRef sheet = Carbon::GetWindowSheet(document);
        return sheet != nullptr
                   ? dynamic_cast<FindSheet*>(MacFramework::Window::GetWindowObject(sheet))
                   : nullptr;
    };
    // From this thread, while the program does nothing: whether the window
    // manager came to hold the keyboard (its menu) or to show Plans or its
    // sheet active (bounded).
    auto waitOnTheDesktop = [](const std::function<bool()>& holds) {
        for (int turn = 0; turn < 400 && !holds(); ++turn) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return holds();
    };
    auto failedParts = [] {
        const testing::TestResult& result =
            *testing::UnitTest::GetInstance()->current_test_info()->result();
        int failed = 0;
        for (int i = 0; i < result.total_part_count(); ++i) {
            failed += result.GetTestPartResult(i).failed() ? 1 : 0;
        }
        return failed;
    };
    int number = 0;
    for (const bool withSheet : {false, true}) {
        for (const auto& way : ways) {
            for (const bool busy : {false, true}) {
                const std::string what = std::string(way.name) +
                                         (withSheet ? ", with a sheet" : ", without a sheet") +
                                         (busy ? ", keys typed at once while busy" : "");
                SCOPED_TRACE(what);
                std::printf("row: %s\n", what.c_str());
                const int failedBefore = failedParts();
                // Plans (with its sheet) was in front, then Errands came in
                // front of it: the window manager lists Errands first, then
                // Plans or its sheet.
                MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
                Open(Save(kPlans), left);
                Open(Save(kErrands), right);
                SelectWindow(Document(kPlans));
                if (withSheet) {
                    HICommand find{};
                    find.commandID = 'Find';
                    MainWindow(kPlans)->ProcessCommand(find, 0);
                    ASSERT_NE(findSheet(Document(kPlans)), nullptr);
                }
                ASSERT_TRUE(Drive({}, [&] { return shownInFront(Document(kPlans)); }));
                SelectWindow(Document(kErrands));
                ASSERT_TRUE(Drive({}, [&] { return shownInFront(Document(kErrands)); }));

                const std::string typed = "Typed after the way " + std::to_string(++number);
                std::vector<std::vector<std::string>> keys;
                if (!withSheet) {
                    keys.push_back({"key", "ctrl+k"});
                }
                keys.push_back({"type", typed});
                if (!withSheet) {
                    keys.push_back({"key", "Return"});
                }
                auto reached = [&] {
                    if (!shownInFront(Document(kPlans))) {
                        return false;
                    }
                    if (withSheet) {
                        FindSheet* sheet = findSheet(Document(kPlans));
                        return sheet != nullptr && sheet->GetField().GetText().to_utf8().find(
                                                       typed) != std::string::npos;
                    }
                    return Holds(kPlans, typed.c_str());
                };
                // The window manager shows Plans, or its sheet, active.
                auto plansActive = [&] {
                    const xcb_window_t active = mDesktop.Active();
                    return active != 0 && (active == mDesktop.Named(kPlans) ||
                                           active == shownSheet(Document(kPlans)));
                };
                const Rect plans = structure(Document(kPlans));
                const HIPoint title = CGPointMake(plans.left + 60, plans.top + 8);
                const std::string plansWindow = std::to_string(mDesktop.Named(kPlans));
                std::vector<std::vector<std::string>> bring;
                switch (way.way) {
                case Way::kClick:
                    bring.push_back(ClickAt(title));
                    break;
                case Way::kAltTab:
                    bring.push_back({"key", "alt+Tab"});
                    break;
                case Way::kActivation:
                    bring.push_back({"windowactivate", plansWindow});
                    break;
                case Way::kWindowList:
                    bring.push_back(ClickAt(desktop, 2));
                    bring.push_back({"key", "Down", "Down", "Return"});
                    break;
                }
                if (busy) {
                    // The program reads nothing until every key is typed.
                    for (const auto& command : bring) {
                        ASSERT_TRUE(RunXdotool(command));
                        if (way.way == Way::kWindowList && &command == &bring.front()) {
                            ASSERT_TRUE(
                                waitOnTheDesktop([&] { return mDesktop.KeyboardHeldElsewhere(); }));
                        }
                    }
                    ASSERT_TRUE(waitOnTheDesktop(plansActive));
                    for (const auto& command : keys) {
                        ASSERT_TRUE(RunXdotool(command));
                    }
                    EXPECT_TRUE(Drive({}, reached));
                } else {
                    std::vector<Step> steps;
                    for (const auto& command : bring) {
                        steps.emplace_back(command);
                    }
                    if (way.way == Way::kWindowList) {
                        steps.front().mUntil = [&] { return mDesktop.KeyboardHeldElsewhere(); };
                    }
                    steps.back().mUntil = [&] { return shownInFront(Document(kPlans)); };
                    for (const auto& command : keys) {
                        steps.emplace_back(command);
                    }
                    EXPECT_TRUE(Drive(std::move(steps), reached));
                }
                EXPECT_FALSE(Holds(kErrands, typed.c_str()));
                if (failedParts() != failedBefore) {
                    const fs::path grab =
                        mFolder / ("bring-forward-failure-" + std::to_string(::getpid()) + "-" +
                                   std::to_string(number) + ".png");
                    if (GrabScreen(grab)) {
                        std::printf("the screen as the row failed: %s\n", grab.c_str());
                    }
                }
            }
        }
    }
    MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
}

// Every way out of the Postpone sheet's date reads it as the Postpone
// button does, with real keys and clicks: a refused part (a year outside 1601
// to 5000, a day its month does not have) comes back alone with one beep and
// the rest typed stays; a two-digit year is read near today. Return, Enter and
// the button keep the sheet over a refused date, and the next Postpone
// postpones to the date shown; Tab, Shift-Tab and a click in the time leave
// the date showing the same, and Postpone then postpones to it.
TEST_F(ApplicationWindows, EveryWayOutOfThePostponeDateReadsItAsTheButtonDoes) {
    using Vantrell::Merrow::Interface::PostponeSheet;
    CFLocaleSetCurrentIdentifier("en_US");
    std::atomic<int> beeps = 0;
    Carbon::SetBeepRecorder([&beeps](short) { ++beeps; });
    const Time tomorrow = static_cast<Time>(Date(2026, 12, 15, 14, 30));
    enum class Way { kTab, kShiftTab, kClickInTime, kReturn, kEnter, kButton };
    const struct {
        const char* name;
        Way way;
    } ways[] = {
        {"Tab", Way::kTab},
        {"Shift-Tab", Way::kShiftTab},
        {"a click in the time", Way::kClickInTime},
        {"Return", Way::kReturn},
        {"Enter", Way::kEnter},
        {"the Postpone button", Way::kButton},
    };
    const struct {
        const char* typed;
        Date shown;
        bool refused;
    } inputs[] = {
        {"12/20/207", Date(2026, 12, 20, 0, 0), true},
        {"2/30/2027", Date(2027, 2, 15, 0, 0), true},
        {"12/20/27", Date(2027, 12, 20, 0, 0), false},
    };
    MerrowDocument& document = MainWindow(kErrands)->GetMerrowDocument();
    const Wish vacuum = document.FindWishByName("Vacuum");
    ASSERT_TRUE(vacuum);
    auto sheet = [&]() -> PostponeSheet* {
        WindowRef shown = Carbon::GetWindowSheet(Document(kErrands));
        return shown != nullptr
                   ? dynamic_cast<PostponeSheet*>(MacFramework::Window::GetWindowObject(shown))
                   : nullptr;
    };
    auto centre = [](MacFramework::Control& control) { return Centre(control.GetControlRef()); };
    for (const auto& way : ways) {
        for (const auto& input : inputs) {
            SCOPED_TRACE(std::string(way.name) + ", " + input.typed);
            vacuum->SetWishScheduleType(kScheduleByDueDate);
            vacuum->SetWishScheduledTime(tomorrow);
            document.Select(vacuum);
            new PostponeSheet(*MainWindow(kErrands), vacuum, document.GetActionQueue());
            ASSERT_NE(sheet(), nullptr);
            const int before = beeps;
            const bool confirms =
                way.way == Way::kReturn || way.way == Way::kEnter || way.way == Way::kButton;
            std::vector<Step> steps{
                Step([&] { return ClickAt(FirstField(sheet()->GetDateClock())); },
                     [&] { return sheet()->GetDateClock().HasKeyboardFocus(); }),
                Step({"type", input.typed})};
            switch (way.way) {
            case Way::kTab:
                steps.emplace_back(std::vector<std::string>{"key", "Tab"});
                break;
            case Way::kShiftTab:
                steps.emplace_back(std::vector<std::string>{"key", "shift+Tab"});
                break;
            case Way::kClickInTime:
                steps.emplace_back([&] { return ClickAt(centre(sheet()->GetTimeClock())); });
                break;
            case Way::kReturn:
                steps.emplace_back(std::vector<std::string>{"key", "Return"});
                break;
            case Way::kEnter:
                steps.emplace_back(std::vector<std::string>{"key", "KP_Enter"});
                break;
            case Way::kButton:
                steps.emplace_back([&] {
                    return ClickAt(
                        Centre(CarbonDriver::FindViewByTitle(sheet()->GetWindowRef(), "Postpone")));
                });
                break;
            }
            // What the date shows once the way is taken: the sheet stays
            // unless a date it takes was confirmed.
            const bool stays = !confirms || input.refused;
            steps.back().mUntil = [&, stays] {
                if (!stays) {
                    return sheet() == nullptr && Carbon::PresenterShowsLatest();
                }
                PostponeSheet* postpone = sheet();
                if (postpone == nullptr ||
                    postpone->GetDateClock().HasKeyboardFocus() != confirms) {
                    return false;
                }
                const LongDateRec shown = Shown(postpone->GetDateClock());
                return shown.year == input.shown.mYear && shown.month == input.shown.mMonth &&
                       shown.day == input.shown.mDay && vacuum->GetScheduledTime() == tomorrow &&
                       Carbon::PresenterShowsLatest();
            };
            if (stays) {
                steps.emplace_back(
                    [&] {
                        return ClickAt(Centre(
                            CarbonDriver::FindViewByTitle(sheet()->GetWindowRef(), "Postpone")));
                    },
                    [&] { return sheet() == nullptr; });
            }
            EXPECT_TRUE(Drive(std::move(steps)));
            EXPECT_EQ(beeps - before, input.refused ? 1 : 0);
            EXPECT_EQ(vacuum->GetScheduledTime(),
                      static_cast<Time>(input.shown) + Minutes(14 * 60 + 30));
            if (sheet() != nullptr) {
                HICommand cancel{};
                cancel.commandID = kHICommandCancel;
                sheet()->ProcessCommand(cancel, 0);
            }
        }
    }
    Carbon::SetBeepRecorder({});
    CFLocaleSetCurrentIdentifier(nullptr);
}

// A window of another program: a client of the X server of its own, which
// the window manager manages and activates as any other.
class AnotherProgramsWindow {
public:
    AnotherProgramsWindow()
        : mConnection(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data;
        mWindow = xcb_generate_id(mConnection);
        const std::uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_create_window(mConnection, XCB_COPY_FROM_PARENT, mWindow, screen->root, 700, 100, 300,
                          200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_EVENT_MASK, &events);
        const std::string name = "Another program";
        xcb_change_property(mConnection, XCB_PROP_MODE_REPLACE, mWindow, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(name.size()),
                            name.data());
        xcb_map_window(mConnection, mWindow);
        xcb_flush(mConnection);
    }
    ~AnotherProgramsWindow() {
        xcb_destroy_window(mConnection, mWindow);
        xcb_disconnect(mConnection);
    }
    AnotherProgramsWindow(const AnotherProgramsWindow&) = delete;
    AnotherProgramsWindow& operator=(const AnotherProgramsWindow&) = delete;
    xcb_window_t Id() const { return mWindow; }

private:
    xcb_connection_t* mConnection;
    xcb_window_t mWindow = 0;
};

// The person turned to another program while this one was busy closing its
// last document: once it comes to it, the program leaves the keys with that
// program, where the window manager shows them; Ctrl-N typed there makes no
// document here.
TEST_F(ApplicationWindows, AProgramLeftWithoutWindowsLeavesTheKeysWhereThePersonTurned) {
    AnotherProgramsWindow other;
    ASSERT_TRUE(Eventually([&] { return mDesktop.Named("Another program") == other.Id(); }));
    // Busy: the program reads nothing of this before the last window is
    // gone.
    ASSERT_TRUE(RunXdotool({"windowactivate", "--sync", std::to_string(other.Id())}));
    MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    LoopTurns turns;
    EXPECT_TRUE(Drive({Step(std::vector<std::string>{}, [&] { return turns.Passed(); })}));
    turns.Stop();
    EXPECT_TRUE(Drive({Step({"key", "ctrl+n"}),
                       Step(std::vector<std::string>{}, [&] { return turns.Passed(); })}));
    EXPECT_EQ(FrontNonFloatingWindow(), nullptr) << "Ctrl-N typed into another program";
    EXPECT_EQ(mDesktop.Active(), other.Id());
}

// A long import stopped while its window shows: the window leaves the
// screen at once, while the program is still busy stopping, and the
// document's window has the keys; what is typed meanwhile reaches the
// document once the program is done.
TEST_F(ApplicationWindows, AStoppedImportsWindowLeavesAtOnceAndTheKeysWaitForTheDocument) {
    using Vantrell::Merrow::Interface::ImportProgress;
    struct Quiet : InsertExchangeFileErrorHandler {
        void XCalError(const MacFramework::String&, const MacFramework::String&,
                       const MacFramework::String&, const MacFramework::String&) override {}
    } quiet;
    const std::string title = "Importing \u201Ctasks.mwe\u201D";
    constexpr const char* kTyped = "Typed while the import stops";
    // From the worker, on the desktop alone: whether the state comes
    // (bounded).
    auto comes = [](const std::function<bool()>& holds) {
        for (int turn = 0; turn < 400 && !holds(); ++turn) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return holds();
    };
    std::atomic<bool> shown = false, gone = false, typed = false, done = false;
    std::thread person([&] {
        xcb_window_t progress = 0;
        shown = comes([&] {
            progress = mDesktop.Named(title);
            return progress != 0 && mDesktop.Active() == progress;
        });
        if (shown && RunXdotool({"key", "Escape"})) {
            gone = comes([&] { return mDesktop.Named(title) == 0; }) &&
                   comes([&] { return mDesktop.Active() == mDesktop.Named(kErrands); });
            typed = gone && RunXdotool({"key", "ctrl+k"}) && RunXdotool({"type", kTyped}) &&
                    RunXdotool({"key", "Return"});
        }
        done = true;
    });
    {
        ImportProgress progress(quiet, MacFramework::String::UTF8(title));
        bool stopped = false;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::uint64_t bytes = 0;
        while (!stopped && !done && std::chrono::steady_clock::now() < limit) {
            try {
                progress.TaskRead(++bytes);
            } catch (const StopInsertingExchangeFile&) {
                stopped = true;
            }
        }
        EXPECT_TRUE(stopped);
        // What the stop leaves to do: the program reads nothing until the
        // person has looked and typed (bounded).
        for (int turn = 0; turn < 1200 && !done; ++turn) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    person.join();
    EXPECT_TRUE(shown) << "the import's window never showed";
    EXPECT_TRUE(gone) << "the import's window stayed on the screen while the program stopped";
    EXPECT_TRUE(typed);
    EXPECT_TRUE(Drive({}, [&] { return Holds(kErrands, kTyped); }));
}

} // namespace

namespace {

// While a long import into the front window shows how far it is, the
// person turns to the other window (an activation request, as a task bar
// or Alt+Tab sends) and makes a task there by its keys. That window stays
// active on the screen and in front in the program, the import raises
// neither its own window nor its document's again, and once the import is
// done the task typed is in the window turned to, not among the imports.
TEST_F(ApplicationWindows, TheWindowTurnedToDuringAnImportKeepsTheKeys) {
    using Vantrell::Merrow::Interface::ImportProgress;
    const std::string title = "Importing \u201Cdaily.mwe\u201D";
    constexpr const char* kTyped = "Typed into Plans meanwhile";
    std::string tasks;
    for (int i = 0; i < 400; ++i) {
        tasks += "<task><name>Imported " + std::to_string(i) + "</name></task>";
    }
    const fs::path file = mHome / "documents" / "daily.mwe";
    std::ofstream(file) << "<?xml version=\"1.0\"?><merrow-exchange "
                           "xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\"><outline>"
                        << tasks << "</outline></merrow-exchange>";
    // The reading goes slowly until the person is done, so that all of it
    // happens while the import's window shows. From the reading's own
    // thread it notes whether the program has Plans in front.
    struct Slow : InsertExchangeFileErrorHandler {
        std::atomic<bool>* done;
        std::atomic<bool>* plansInFront;
        void XCalError(const MacFramework::String&, const MacFramework::String&,
                       const MacFramework::String&, const MacFramework::String&) override {}
        void TaskRead(std::uint64_t) override {
            *plansInFront = GetUserFocusWindow() == Document(kPlans) &&
                            FrontNonFloatingWindow() == Document(kPlans);
            if (!*done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    };
    std::atomic<bool> done = false, plansInFront = false, shown = false, turned = false,
                      typed = false;
    Slow slow;
    slow.done = &done;
    slow.plansInFront = &plansInFront;
    auto comes = [](const std::function<bool()>& holds) {
        for (int turn = 0; turn < 400 && !holds(); ++turn) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return holds();
    };
    const xcb_window_t plans = mDesktop.Named(kPlans);
    ASSERT_NE(plans, 0u);
    std::thread person([&] {
        shown = comes([&] {
            const xcb_window_t progress = mDesktop.Named(title);
            return progress != 0 && mDesktop.Active() == progress;
        });
        if (shown && RunXdotool({"windowactivate", "--sync", std::to_string(plans)})) {
            // The program has taken the turn, and the desktop still shows
            // Plans active.
            turned = comes([&] { return plansInFront.load(); }) &&
                     comes([&] { return mDesktop.Active() == plans; });
            typed = turned && RunXdotool({"key", "ctrl+k"}) && RunXdotool({"type", kTyped}) &&
                    RunXdotool({"key", "Return"});
        }
        done = true;
    });
    MerrowDocument& errands = MainWindow(kErrands)->GetMerrowDocument();
    {
        ImportProgress progress(slow, MacFramework::String::UTF8(title));
        errands.Perform(MacFramework::String::UTF8("Insert File"),
                        std::make_unique<InsertExchangeFileAction>(errands, file, progress));
    }
    person.join();
    EXPECT_TRUE(shown) << "the import's window never showed";
    EXPECT_TRUE(turned) << "Plans did not stay in front while the import went on";
    EXPECT_TRUE(typed);
    EXPECT_TRUE(Drive({}, [&] { return Holds(kPlans, kTyped); }))
        << "the task typed into Plans did not reach it";
    EXPECT_FALSE(Holds(kErrands, kTyped));
    EXPECT_TRUE(Holds(kErrands, "Imported 399"));
    EXPECT_EQ(FrontNonFloatingWindow(), Document(kPlans));
    EXPECT_TRUE(Eventually([&] { return mDesktop.Active() == plans; }))
        << "the import's end raised its window again";
}

} // namespace

namespace {

// Hears the program's Apple events as its running copy does, in the name of
// the program: a second start of the program hands its documents to this
// test's application. Arrivals are handled on the main thread as the loop
// turns.
class HandOverListener {
public:
    HandOverListener() {
        static std::once_flag installed;
        std::call_once(installed, [] {
            const EventTypeSpec spec = {kArrivalClass, kArrivalKind};
            InstallEventHandler(GetApplicationEventTarget(), NewEventHandlerUPP(Arrived), 1, &spec,
                                nullptr, nullptr);
        });
        mListening = AEStartListening("com.vantrell.Merrow", Post) == noErr;
    }
    ~HandOverListener() {
        if (mListening) {
            AEStopListening();
        }
    }
    HandOverListener(const HandOverListener&) = delete;
    HandOverListener& operator=(const HandOverListener&) = delete;
    bool Listening() const { return mListening; }

private:
    static constexpr UInt32 kArrivalClass = 'tHnd';
    static constexpr UInt32 kArrivalKind = 1;
    static OSStatus Arrived(EventHandlerCallRef, EventRef, void*) {
        AEProcessNextReceivedEvent();
        return noErr;
    }
    static void Post() {
        EventRef event = nullptr;
        if (CreateEvent(nullptr, kArrivalClass, kArrivalKind, GetCurrentEventTime(),
                        kEventAttributeNone, &event) == noErr) {
            PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
            ReleaseEvent(event);
        }
    }
    bool mListening = false;
};

// An import's handler that says nothing of what it could not read.
struct Quiet : InsertExchangeFileErrorHandler {
    void XCalError(const MacFramework::String&, const MacFramework::String&,
                   const MacFramework::String&, const MacFramework::String&) override {}
};
// The reading goes slowly until the person is done, so that all they do
// happens while the import's window shows.
struct Slow : Quiet {
    std::atomic<bool>* done = nullptr;
    void TaskRead(std::uint64_t) override {
        if (!*done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};
// From any thread: whether the state comes within 30 seconds.
bool ComesWithin30Seconds(const std::function<bool()>& holds) {
    for (int turn = 0; turn < 600 && !holds(); ++turn) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return holds();
}

// An exchange file of the tasks, each with a daily event.
void WriteTasks(const fs::path& file, const std::string& prefix, int count) {
    std::ofstream out(file);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<merrow-exchange "
           "xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\" "
           "xmlns:xcal=\"urn:ietf:params:xml:ns:xcal\"><outline>\n";
    for (int i = 0; i < count; ++i) {
        out << "<task><name>" << prefix << " " << i
            << "</name><byCalendar><xcal:vevent><xcal:dtstart>20250106T090000</xcal:dtstart>"
               "<xcal:rrule>FREQ=DAILY</xcal:rrule></xcal:vevent></byCalendar></task>\n";
    }
    out << "</outline></merrow-exchange>\n";
}

// Every way a person brings a window forward (a click on its title, Alt+Tab,
// an activation request as a task bar sends it, a second start of the
// program naming its document as a file manager's double-click does, and a
// second start naming a document not open yet), while the program is idle,
// imports a file into the other window (its progress window in front), undoes
// a large import there or saves a large document: the window comes forward
// and the task typed next is in it whole, in no other window. Idle and
// importing, the keys are typed once the window is in front on the screen,
// and after a second start at once once it ended; busy with an undo or a
// save, the program reads nothing until every key is typed. A second start
// naming an exchange file during the import is told to wait, in words, and
// the file opens once the import is done.
TEST_F(ApplicationWindows, DuringLongWorkEveryWayOfBringingAWindowForwardKeepsTheKeys) {
    using Vantrell::Merrow::Interface::ImportProgress;
    const HandOverListener listener;
    ASSERT_TRUE(listener.Listening());
    enum class Way { kClick, kAltTab, kActivation, kSecondStartOpen, kSecondStartNew };
    enum class Work { kIdle, kImport, kUndo, kSave };
    const struct {
        const char* name;
        Way way;
    } ways[] = {
        {"a click", Way::kClick},
        {"Alt+Tab", Way::kAltTab},
        {"an activation request", Way::kActivation},
        {"a second start naming the open document", Way::kSecondStartOpen},
        {"a second start naming a document not open", Way::kSecondStartNew},
    };
    const struct {
        const char* name;
        Work work;
    } works[] = {
        {"idle", Work::kIdle},
        {"importing", Work::kImport},
        {"undoing an import", Work::kUndo},
        {"saving a large document", Work::kSave},
    };
    const Rect left{70, 20, 600, 640};
    const Rect right{130, 560, 660, 1180};
    const std::string progressTitle = "Importing \u201Cslow.mwe\u201D";
    const fs::path slowFile = mHome / "documents" / "slow.mwe";
    WriteTasks(slowFile, "Slowly", 3000);
    const fs::path bulkFile = mHome / "documents" / "bulk.mwe";
    WriteTasks(bulkFile, "Bulk", 2000);
    const auto comes = ComesWithin30Seconds;

    int number = 0;
    int reachedRows = 0;
    int rows = 0;
    for (const auto& work : works) {
        for (const auto& way : ways) {
            const std::string what = std::string(way.name) + ", " + work.name;
            SCOPED_TRACE(what);
            ++rows;
            const std::string typed = "Typed in row " + std::to_string(++number);
            MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
            Open(Save(kPlans), left);
            Open(Save(kErrands), right);
            const std::string inbox = "Inbox " + std::to_string(number) + ".mwd";
            const fs::path inboxPath = Save(inbox);
            MerrowDocument& errands = MainWindow(kErrands)->GetMerrowDocument();
            if (work.work == Work::kUndo || work.work == Work::kSave) {
                Quiet quiet;
                errands.Perform(
                    MacFramework::String::UTF8("Insert File"),
                    std::make_unique<InsertExchangeFileAction>(errands, bulkFile, quiet));
                ASSERT_TRUE(Holds(kErrands, "Bulk 1999"));
            }
            SelectWindow(Document(kErrands));
            ASSERT_TRUE(Drive({}, [&] {
                return FrontNonFloatingWindow() == Document(kErrands) &&
                       mDesktop.Active() == mDesktop.Named(kErrands);
            }));

            // The window meant, by its title; Alt+Tab's is the one the
            // window manager turns to.
            std::string target = way.way == Way::kSecondStartNew ? inbox : kPlans;
            Rect plansFrame{};
            GetWindowBounds(Document(kPlans), kWindowStructureRgn, &plansFrame);
            const HIPoint plansTitle = CGPointMake(plansFrame.left + 60, plansFrame.top + 8);
            // From any thread: the document window the desktop shows
            // active, by its title, or "".
            auto activeDocument = [&]() -> std::string {
                const xcb_window_t active = mDesktop.Active();
                const std::string name = active != 0 ? mDesktop.Name(active) : std::string();
                return name == kPlans || name == kErrands || name == inbox ? name : std::string();
            };
            std::unique_ptr<SpawnedProgram> second;
            auto startSecond = [&] {
                const fs::path named =
                    way.way == Way::kSecondStartNew ? inboxPath : mHome / "documents" / kPlans;
                second = std::make_unique<SpawnedProgram>(
                    std::vector<std::string>{MERROW_PROGRAM, named.string()},
                    mHome / ("second" + std::to_string(number) + ".out"),
                    mHome / ("second" + std::to_string(number) + ".err"));
                return second->Started();
            };
            auto secondEnded = [&] {
                return second && second->WaitForExit(std::chrono::seconds(0));
            };
            // The way, from the person's side: true once done.
            auto bring = [&]() -> bool {
                switch (way.way) {
                case Way::kClick:
                    return RunXdotool(ClickAt(plansTitle));
                case Way::kAltTab:
                    return RunXdotool({"key", "alt+Tab"});
                case Way::kActivation:
                    return RunXdotool({"windowactivate", std::to_string(mDesktop.Named(kPlans))});
                case Way::kSecondStartOpen:
                case Way::kSecondStartNew:
                    return startSecond();
                }
                return false;
            };
            auto typeKeys = [&] {
                return RunXdotool({"key", "ctrl+k"}) && RunXdotool({"type", typed}) &&
                       RunXdotool({"key", "Return"});
            };
            // Whether the window manager shows a document window active,
            // and which: the one meant, or Alt+Tab's.
            // Alt+Tab from the import's window turns to the window the
            // window manager had active before it, whichever that is.
            std::string turnedTo;
            auto targetActive = [&] {
                const std::string name = activeDocument();
                if (way.way == Way::kAltTab && work.work == Work::kImport) {
                    if (!name.empty()) {
                        turnedTo = name;
                    }
                    return !name.empty();
                }
                return name == target;
            };

            switch (work.work) {
            case Work::kIdle: {
                std::vector<Step> steps;
                steps.emplace_back([&] {
                    EXPECT_TRUE(bring());
                    return std::vector<std::string>{};
                });
                const bool secondStart =
                    way.way == Way::kSecondStartOpen || way.way == Way::kSecondStartNew;
                // A second start ends once its document is in front: the keys
                // come at once after it.
                steps.back().mUntil = secondStart ? std::function<bool()>(secondEnded)
                                                  : std::function<bool()>(targetActive);
                steps.emplace_back(std::vector<std::string>{"key", "ctrl+k"});
                steps.emplace_back(std::vector<std::string>{"type", typed});
                steps.emplace_back(std::vector<std::string>{"key", "Return"});
                EXPECT_TRUE(
                    Drive(std::move(steps), [&] { return Holds(target.c_str(), typed.c_str()); }));
                break;
            }
            case Work::kImport: {
                std::atomic<bool> done = false, shown = false, brought = false, typedAll = false;
                std::thread person([&] {
                    shown = comes([&] {
                        const xcb_window_t progress = mDesktop.Named(progressTitle);
                        return progress != 0 && mDesktop.Active() == progress;
                    });
                    if (shown && bring()) {
                        if (second) {
                            // Typed at once once it ended.
                            brought = comes([&] { return secondEnded(); });
                        } else {
                            brought = comes(targetActive);
                        }
                        typedAll = brought && typeKeys();
                    }
                    done = true;
                });
                {
                    Slow slow;
                    slow.done = &done;
                    ImportProgress progress(slow, MacFramework::String::UTF8(progressTitle));
                    errands.Perform(
                        MacFramework::String::UTF8("Insert File"),
                        std::make_unique<InsertExchangeFileAction>(errands, slowFile, progress));
                }
                person.join();
                if (way.way == Way::kAltTab) {
                    target = turnedTo;
                }
                EXPECT_TRUE(shown) << "the import's window never showed";
                EXPECT_TRUE(brought);
                EXPECT_TRUE(typedAll);
                EXPECT_TRUE(Holds(kErrands, "Slowly 2999"));
                if (second) {
                    // The window the second start brought is the one meant.
                    EXPECT_TRUE(targetActive());
                }
                EXPECT_TRUE(Drive({}, [&] { return Holds(target.c_str(), typed.c_str()); }));
                break;
            }
            case Work::kUndo:
            case Work::kSave: {
                // Busy: the program reads nothing of this before the work
                // is done.
                const UInt32 queued = GetNumEventsInQueue(GetMainEventQueue());
                ASSERT_TRUE(bring());
                if (second) {
                    // The document's request has arrived.
                    ASSERT_TRUE(
                        comes([&] { return GetNumEventsInQueue(GetMainEventQueue()) > queued; }));
                } else {
                    ASSERT_TRUE(comes(targetActive));
                }
                ASSERT_TRUE(typeKeys());
                // As the menu's command, to the window in front.
                HICommand command{};
                command.commandID = work.work == Work::kUndo ? 'undo' : 'save';
                ASSERT_EQ(FrontNonFloatingWindow(), Document(kErrands));
                ProcessHICommand(&command);
                EXPECT_TRUE(Drive({}, [&] { return Holds(target.c_str(), typed.c_str()); }));
                if (work.work == Work::kUndo) {
                    EXPECT_FALSE(Holds(kErrands, "Bulk 1999")) << "the undo was not done";
                } else {
                    EXPECT_TRUE(FileHolds(mHome / "documents" / kErrands, "Bulk 1999"))
                        << "the save was not done";
                }
                break;
            }
            }
            if (second) {
                EXPECT_EQ(second->WaitForExit(std::chrono::seconds(30)), 0);
            }
            const bool reached = Holds(target.c_str(), typed.c_str());
            int elsewhere = 0;
            for (const std::string& other : {std::string(kPlans), std::string(kErrands), inbox}) {
                if (other != target && Document(other) != nullptr &&
                    Holds(other.c_str(), typed.c_str())) {
                    ++elsewhere;
                }
            }
            EXPECT_TRUE(reached) << "the task typed did not reach " << target;
            EXPECT_EQ(elsewhere, 0) << "the task typed reached another window";
            reachedRows += reached && elsewhere == 0 ? 1 : 0;
            std::printf("row: %s: keys reach %s: %s, lost %d\n", what.c_str(), target.c_str(),
                        reached ? "yes" : "no", reached ? 0 : 1);
        }
    }
    std::printf("rows whose keys reached the window: %d of %d\n", reachedRows, rows);

    // During the import, a second start naming an exchange file, read with
    // long work of its own, is told to wait, and opens once the import is
    // done.
    {
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        Open(Save(kErrands), right);
        MerrowDocument& errands = MainWindow(kErrands)->GetMerrowDocument();
        const fs::path week = mHome / "documents" / "Week.mwe";
        WriteTasks(week, "Weekly", 3);
        std::atomic<bool> done = false, shown = false;
        std::atomic<bool> toldToWait = false;
        std::unique_ptr<SpawnedProgram> second;
        std::thread person([&] {
            shown = comes([&] { return mDesktop.Named(progressTitle) != 0; });
            if (shown) {
                second = std::make_unique<SpawnedProgram>(
                    std::vector<std::string>{MERROW_PROGRAM, week.string()}, mHome / "week.out",
                    mHome / "week.err");
                EXPECT_EQ(second->WaitForExit(std::chrono::seconds(30)), 0);
                toldToWait = comes([&] { return mDesktop.Named("Week.mwe") != 0; });
            }
            done = true;
        });
        {
            Slow slow;
            slow.done = &done;
            ImportProgress progress(slow, MacFramework::String::UTF8(progressTitle));
            errands.Perform(
                MacFramework::String::UTF8("Insert File"),
                std::make_unique<InsertExchangeFileAction>(errands, slowFile, progress));
        }
        person.join();
        EXPECT_TRUE(toldToWait) << "no notice said the file waits for the import";
        EXPECT_TRUE(Drive({}, [&] {
            WindowRef front = FrontNonFloatingWindow();
            MerrowWindow* window =
                front != nullptr
                    ? dynamic_cast<MerrowWindow*>(MacFramework::Window::GetWindowObject(front))
                    : nullptr;
            return window != nullptr &&
                   bool(window->GetMerrowDocument().FindWishByName("Weekly 2"));
        })) << "the exchange file did not open after the import";
        EXPECT_EQ(mDesktop.Named("Week.mwe"), 0u) << "the notice stayed";
    }
    MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
}

// New Task's key, then a name typed after a pause and Return, while the
// program is busy: the task is named in its row and the name committed
// (the document holds it, no "New task" stays), in no other window, for
// pauses from none to two seconds (one drawn at random, its seed printed;
// MERROW_TEST_SEED sets it). Busy: an import into the other window with its
// progress window in front, the window typed into brought forward by a
// second start naming it (keys typed once the second start ended, or as
// soon as the program has the window in front, while the desktop may still
// give the keys to the one before) or by an activation request; a second
// start the same way, the program idle; an exchange file opening as a
// document (another second start asked for it) while a second start names
// the window's document, which comes forward only once the opening is done;
// an exchange file opening while the person clicks another window, where
// the opened document then comes over the place clicked, and types into
// it (a second start's document waiting or not); an undo of a large
// import, and a save of a large document, in the window typed into.
TEST_F(ApplicationWindows, DuringLongWorkANameTypedAtAnyMomentEndsCommittedInItsRow) {
    using Vantrell::Merrow::Interface::ImportProgress;
    const HandOverListener listener;
    ASSERT_TRUE(listener.Listening());
    enum class Work {
        kImportSecondStart,
        kImportDuringSecondStart,
        kImportActivation,
        kDuringSecondStart,
        kOpeningSecondStart,
        kOpeningClicked,
        kOpeningClickedWhileWaiting,
        kUndo,
        kSave
    };
    const struct {
        const char* name;
        Work work;
    } works[] = {
        {"importing, brought by a second start", Work::kImportSecondStart},
        {"importing, typed as a second start brings the window", Work::kImportDuringSecondStart},
        {"importing, brought by an activation request", Work::kImportActivation},
        {"typed as a second start brings the window, idle", Work::kDuringSecondStart},
        // Opening a document waits for no other: the second start's window
        // comes forward only once the opening is done, its notice says so,
        // and the keys wait for it.
        {"opening an exchange file, a second start naming the window's document",
         Work::kOpeningSecondStart},
        // The person clicks another window during the opening and types
        // into it: the keys are that window's, not the document opened nor
        // the one a second start asked for meanwhile.
        {"opening an exchange file, typed into a window clicked meanwhile", Work::kOpeningClicked},
        {"opening an exchange file, a second start's document waiting, typed into a window "
         "clicked meanwhile",
         Work::kOpeningClickedWhileWaiting},
        {"undoing an import", Work::kUndo},
        {"saving a large document", Work::kSave},
    };
    unsigned seed = static_cast<unsigned>(std::random_device{}());
    if (const char* given = std::getenv("MERROW_TEST_SEED"); given != nullptr && *given != '\0') {
        seed = static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    }
    std::printf("seed: %u\n", seed);
    std::mt19937 draw(seed);
    const double pauses[] = {0.0, 0.4, std::uniform_real_distribution<double>(0.0, 2.0)(draw)};
    const Rect left{70, 20, 600, 640};
    const Rect right{130, 560, 660, 1180};
    const std::string progressTitle = "Importing \u201Cslow.mwe\u201D";
    const fs::path slowFile = mHome / "documents" / "slow.mwe";
    WriteTasks(slowFile, "Slowly", 3000);
    const fs::path bulkFile = mHome / "documents" / "bulk.mwe";
    WriteTasks(bulkFile, "Bulk", 2000);
    const fs::path openedFile = mHome / "documents" / "opened.mwe";
    WriteTasks(openedFile, "Opened", 20000);
    const std::string openingTitle = "Opening \u201Copened.mwe\u201D";
    const auto comes = ComesWithin30Seconds;
    // Whether the program has Plans in front, noted on the loop's thread
    // whenever the loop runs (the import's too).
    static std::atomic<bool> plansInFront = false;
    static WindowRef plansWindow = nullptr;
    // While set, an opening whose progress window shows reads nothing more
    // until the person is done (bounded), hearing them meanwhile as its
    // reading does: a file of a million tasks, whose opening outlasts all
    // the person does, in a few seconds' work.
    static std::atomic<bool> openingHeld = false;
    EventLoopTimerRef noting = nullptr;
    InstallEventLoopTimer(
        GetMainEventLoop(), 0, 0.01,
        [](EventLoopTimerRef, void*) {
            plansInFront = plansWindow != nullptr && FrontNonFloatingWindow() == plansWindow;
            static bool holding = false;
            Carbon::EventLoopHooks* hooks = Carbon::GetEventLoopHooks();
            for (int turn = 0; turn < 1200 && !holding && hooks != nullptr && openingHeld &&
                               Carbon::ProgressAloneHoldsInput();
                 ++turn) {
                holding = true;
                hooks->Idle();
                hooks->Wait(0.05);
                RunCurrentEventLoop(kEventDurationNoWait);
                holding = false;
            }
        },
        nullptr, &noting);
    int number = 0;
    int committed = 0;
    int rows = 0;
    for (const auto& work : works) {
        for (const double pause : pauses) {
            const std::string what =
                std::string(work.name) + ", a pause of " + std::to_string(pause) + " s";
            SCOPED_TRACE(what);
            ++rows;
            const std::string typed = "Named in row " + std::to_string(++number);
            MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
            Open(Save(kPlans), left);
            Open(Save(kErrands), right);
            MerrowDocument& errands = MainWindow(kErrands)->GetMerrowDocument();
            const bool clicked = work.work == Work::kOpeningClicked ||
                                 work.work == Work::kOpeningClickedWhileWaiting;
            const bool inErrands = work.work == Work::kUndo || work.work == Work::kSave || clicked;
            if (inErrands) {
                Quiet quiet;
                errands.Perform(
                    MacFramework::String::UTF8("Insert File"),
                    std::make_unique<InsertExchangeFileAction>(errands, bulkFile, quiet));
                ASSERT_TRUE(Holds(kErrands, "Bulk 1999"));
            }
            SelectWindow(Document(kErrands));
            ASSERT_TRUE(Drive({}, [&] {
                return FrontNonFloatingWindow() == Document(kErrands) &&
                       mDesktop.Active() == mDesktop.Named(kErrands);
            }));
            Rect errandsFrame{};
            GetWindowBounds(Document(kErrands), kWindowStructureRgn, &errandsFrame);
            // Where the document the opening makes comes over it, clear of
            // the notice of a document that waits.
            const HIPoint errandsTitle = CGPointMake(errandsFrame.left + 320, errandsFrame.top + 8);
            const char* target = inErrands ? kErrands : kPlans;
            const xcb_window_t plans = mDesktop.Named(kPlans);
            plansWindow = Document(kPlans);
            std::unique_ptr<SpawnedProgram> second;
            std::unique_ptr<SpawnedProgram> opener;
            // Typed once it ended, or as soon as the program has brought
            // the window forward, before the desktop shows it so.
            auto startSecond = [&](bool untilEnded) {
                plansInFront = false;
                second = std::make_unique<SpawnedProgram>(
                    std::vector<std::string>{MERROW_PROGRAM,
                                             (mHome / "documents" / kPlans).string()},
                    mHome / ("second" + std::to_string(number) + ".out"),
                    mHome / ("second" + std::to_string(number) + ".err"));
                return second->Started() &&
                       (untilEnded ? second->WaitForExit(std::chrono::seconds(60)) == 0
                                   : comes([&] { return plansInFront.load(); }));
            };
            // The person's keys: New Task's, the pause, the name and Return.
            auto typeKeys = [&] {
                if (!RunXdotool({"key", "ctrl+k"})) {
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::duration<double>(pause));
                return RunXdotool({"type", typed}) && RunXdotool({"key", "Return"});
            };
            openingHeld = clicked;
            std::atomic<bool> done = false, ready = false, typedAll = false;
            std::thread person([&] {
                switch (work.work) {
                case Work::kImportSecondStart:
                case Work::kImportDuringSecondStart:
                case Work::kImportActivation:
                    ready = comes([&] {
                                const xcb_window_t progress = mDesktop.Named(progressTitle);
                                return progress != 0 && mDesktop.Active() == progress;
                            }) &&
                            (work.work == Work::kImportActivation
                                 ? RunXdotool({"windowactivate", std::to_string(plans)}) &&
                                       comes([&] { return mDesktop.Active() == plans; })
                                 : startSecond(work.work == Work::kImportSecondStart));
                    break;
                case Work::kDuringSecondStart:
                    ready = startSecond(false);
                    break;
                case Work::kOpeningSecondStart:
                case Work::kOpeningClicked:
                case Work::kOpeningClickedWhileWaiting: {
                    opener = std::make_unique<SpawnedProgram>(
                        std::vector<std::string>{MERROW_PROGRAM, openedFile.string()},
                        mHome / ("opener" + std::to_string(number) + ".out"),
                        mHome / ("opener" + std::to_string(number) + ".err"));
                    ready = opener->Started() && comes([&] {
                                const xcb_window_t progress = mDesktop.Named(openingTitle);
                                return progress != 0 && mDesktop.Active() == progress;
                            }) &&
                            (work.work == Work::kOpeningClicked || startSecond(true));
                    if (ready && clicked) {
                        // Errands' title, clicked once the desktop shows
                        // the opening's window active; the click waits
                        // for the opening to end.
                        const xcb_window_t errandsOnScreen = mDesktop.Named(kErrands);
                        ready = RunXdotool(ClickAt(errandsTitle)) &&
                                comes([&] { return mDesktop.Active() == errandsOnScreen; });
                    }
                    break;
                }
                case Work::kUndo:
                case Work::kSave:
                    // Typed once the work has begun.
                    ready = comes([&] { return done.load(); });
                    done = false;
                    break;
                }
                typedAll = ready && typeKeys();
                openingHeld = false;
                done = true;
            });
            switch (work.work) {
            case Work::kImportSecondStart:
            case Work::kImportDuringSecondStart:
            case Work::kImportActivation: {
                Slow slow;
                slow.done = &done;
                ImportProgress progress(slow, MacFramework::String::UTF8(progressTitle));
                errands.Perform(
                    MacFramework::String::UTF8("Insert File"),
                    std::make_unique<InsertExchangeFileAction>(errands, slowFile, progress));
                break;
            }
            case Work::kDuringSecondStart:
            case Work::kOpeningSecondStart:
            case Work::kOpeningClicked:
            case Work::kOpeningClickedWhileWaiting:
                break;
            case Work::kUndo:
            case Work::kSave: {
                HICommand command{};
                command.commandID = work.work == Work::kUndo ? 'undo' : 'save';
                done = true;
                ProcessHICommand(&command);
                break;
            }
            }
            EXPECT_TRUE(Drive({}, [&] { return done && Holds(target, typed.c_str()); }));
            person.join();
            EXPECT_TRUE(ready);
            EXPECT_TRUE(typedAll);
            // A moment more: a Return still waiting would show here.
            for (int turn = 0; turn < 20; ++turn) {
                RunCurrentEventLoop(0.05);
            }
            const bool named = Holds(target, typed.c_str());
            // In every other document window: the other, and the one the
            // opening made.
            bool leftNew = false;
            bool elsewhere = false;
            for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window)) {
                auto* main =
                    dynamic_cast<MerrowWindow*>(MacFramework::Window::GetWindowObject(window));
                if (main == nullptr) {
                    continue;
                }
                MerrowDocument& document = main->GetMerrowDocument();
                leftNew = leftNew || bool(document.FindWishByName("New task"));
                elsewhere = elsewhere || (window != Document(target) &&
                                          bool(document.FindWishByName(typed.c_str())));
            }
            EXPECT_TRUE(named) << "the name typed did not reach its row in " << target;
            EXPECT_FALSE(leftNew) << "a task named \u201CNew task\u201D stayed";
            EXPECT_FALSE(elsewhere) << "the name reached another window too";
            for (SpawnedProgram* program : {second.get(), opener.get()}) {
                if (program != nullptr) {
                    EXPECT_EQ(program->WaitForExit(std::chrono::seconds(30)), 0);
                }
            }
            const bool ok = named && !leftNew && !elsewhere;
            committed += ok ? 1 : 0;
            std::printf("row: %s: %s\n", what.c_str(),
                        ok ? "committed" : (named ? "named, not committed" : "lost"));
        }
    }
    RemoveEventLoopTimer(noting);
    plansWindow = nullptr;
    std::printf("names committed in their rows: %d of %d, lost %d\n", committed, rows,
                rows - committed);
    MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
}

} // namespace
