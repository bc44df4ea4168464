// The help pages name the program's menus, commands, buttons, tabs and
// check boxes in bold. Each such name must be one the program shows where
// the page says: a menu or item of the menu bar (as the nib makes it, and
// as each part of the main window renames its items) or a tab of the main
// window, on any page; on a page about one part of the program, also a
// control of that part: its panels and details in the main window, the
// windows and sheets its menu commands open, the print dialog, the alerts
// the page describes (the recovery of auto-saved changes, the question
// before a PDF file is replaced).
#include "Mac/Interface/Application/MerrowApplication.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/TabsControl.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Interface/Windows/SheetWindow.h"
#include "Mac/Interface/Details/AppointmentDetails.h"
#include "Mac/Interface/Details/DetailsPanel.h"
#include "Mac/Interface/Details/TaskDetails.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Interface/Outline/OutlinePanel.h"
#include "Mac/Interface/Places/PlaceDetails.h"
#include "Mac/Interface/Places/PlaceList.h"
#include "Mac/Interface/Places/PlacesPanel.h"
#include "Mac/Interface/Sync/PhoneSyncWindow.h"
#include "Mac/Interface/WishList/ToDoListPanel.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileSystemAlias.h"
#include "STL/AppointmentRecord.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"
#include "storage/OpenDocumentInfo.h"

#include <Carbon/ButtonControls.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <Carbon/Printing.h>
#include <Carbon/StaticControls.h>
#include <Carbon/TabsControl.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>
#include <CoreServices/Files.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <list>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::MerrowWindow;

namespace {

namespace fs = std::filesystem;

// A name as the help and the screen are compared: blanks run together, and
// without the ellipsis or colon that menu items and labels end with.
std::string Normal(const std::string& text) {
    std::string normal = std::regex_replace(text, std::regex("[ \t\r\n]+"), " ");
    for (const std::string& tail : {std::string("\u2026"), std::string("..."), std::string(":")}) {
        if (normal.size() >= tail.size() &&
            normal.compare(normal.size() - tail.size(), tail.size(), tail) == 0) {
            normal.erase(normal.size() - tail.size());
        }
    }
    const std::size_t first = normal.find_first_not_of(' ');
    const std::size_t last = normal.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : normal.substr(first, last - first + 1);
}

std::string UTF8(CFStringRef text) {
    if (text == nullptr) {
        return {};
    }
    char buffer[2048] = {};
    const bool converted = CFStringGetCString(text, buffer, sizeof buffer, kCFStringEncodingUTF8);
    CFRelease(text);
    return converted ? buffer : std::string();
}

// Every name the program shows that the help may give, by the help page
// that may give it ("" for every page).
class ShownNames {
public:
    void Add(const std::string& page, const std::string& text) {
        if (!Normal(text).empty()) {
            mNames[page].insert(Normal(text));
        }
    }
    bool Has(const std::string& page, const std::string& name) const {
        for (const std::string& where : {std::string(), page}) {
            const auto found = mNames.find(where);
            if (found != mNames.end() && found->second.count(Normal(name)) != 0) {
                return true;
            }
        }
        return false;
    }

    // The menus of the menu bar with their items and submenus, for every
    // page: as the nib made them, or with their status updated by whatever
    // has the keyboard focus now.
    void AddMenuBar(bool updated) {
        if (updated) {
            Carbon::PopulateAllMenus(kMenuContextMenuBar | kMenuContextPullDown);
        }
        for (MenuRef menu : GetMenuBarMenus()) {
            AddMenu({}, menu, 0, updated);
        }
    }

    // The window's title and the texts of every view in it, shown or not.
    void AddWindow(const std::string& page, WindowRef window) {
        CFStringRef title = nullptr;
        if (CopyWindowTitleAsCFString(window, &title) == noErr) {
            Add(page, UTF8(title));
        }
        AddView(page, HIViewGetRoot(window));
    }

    void AddView(const std::string& page, HIViewRef view) {
        if (view == nullptr) {
            return;
        }
        CFStringRef title = nullptr;
        if (CopyControlTitleAsCFString(view, &title) == noErr) {
            Add(page, UTF8(title));
        }
        Add(page, UTF8(HIViewCopyText(view)));
        // A tab control's tabs are its parts.
        for (SInt32 tab = 1; tab <= GetControl32BitMaximum(view) && tab < 32; ++tab) {
            ControlTabInfoRecV1 info{};
            info.version = kControlTabInfoVersionOne;
            if (GetControlData(view, static_cast<ControlPartCode>(tab), kControlTabInfoTag,
                               sizeof info, &info, nullptr) == noErr &&
                info.name != nullptr) {
                Add(page, UTF8(info.name));
            }
        }
        if (MenuRef popup = GetControlPopupMenuHandle(view)) {
            AddMenu(page, popup, 1, false);
        }
        for (HIViewRef child = HIViewGetFirstSubview(view); child != nullptr;
             child = HIViewGetNextView(child)) {
            AddView(page, child);
        }
    }

    // What each alert shown so far said on its buttons.
    void AddAlerts(const std::string& page, const CarbonDriver& driver) {
        for (const CarbonDriver::ShownAlert& shown : driver.GetShownAlerts()) {
            for (const std::string& text : {shown.description.okText, shown.description.cancelText,
                                            shown.description.otherText}) {
                Add(page, text);
            }
        }
    }

private:
    void AddMenu(const std::string& page, MenuRef menu, int depth, bool updated) {
        if (menu == nullptr || depth > 4) {
            return;
        }
        if (updated) {
            Carbon::UpdateMenuItemsStatus(menu);
        }
        Add(page, Carbon::GetMenuTitle(menu));
        for (MenuItemIndex item = 1; item <= CountMenuItems(menu); ++item) {
            Add(page, Carbon::GetMenuItemText(menu, item));
            MenuRef submenu = nullptr;
            if (GetMenuItemHierarchicalMenu(menu, item, &submenu) == noErr) {
                AddMenu(page, submenu, depth + 1, updated);
            }
        }
    }

    std::map<std::string, std::set<std::string>> mNames;
};

// The folder of the help pages, in the program's resources.
fs::path HelpBook() {
    CFURLRef resources = CFBundleCopyBundleURL(CFBundleGetMainBundle());
    UInt8 path[4096] = {};
    CFURLGetFileSystemRepresentation(resources, true, path, sizeof path);
    CFRelease(resources);
    return fs::path(reinterpret_cast<const char*>(path)) / "Help";
}

// The bold names of each help page, with the page's file name.
std::vector<std::pair<std::string, std::string>> HelpNames(const fs::path& book) {
    std::vector<std::pair<std::string, std::string>> names;
    const std::regex bold("<b>([^<]*)</b>");
    for (const auto& entry : fs::directory_iterator(book)) {
        if (entry.path().extension() != ".html") {
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string page = text.str();
        for (std::sregex_iterator match(page.begin(), page.end(), bold), end; match != end;
             ++match) {
            std::string name = (*match)[1].str();
            name = std::regex_replace(name, std::regex("&amp;"), "&");
            names.emplace_back(entry.path().filename().string(), name);
        }
    }
    return names;
}

// The application as it starts, with nothing of what it starts and stops
// outside the process, and the handheld software's menu in its menu bar.
class QuietApplication : public MerrowApplication {
protected:
    void QuitReminderMonitor() override {}
    void LaunchReminderMonitor() override {}
    void CheckConduitVersion() override {}
    void RestartSyncServer() override {}
    void StopSyncServer() override {}
    void SavePreferences() override {}
    bool IsHotSyncLibraryAvailable() override { return true; }
};

class HelpNamesTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        for (const char* folder : {"config", "data", "Documents", "hotsync"}) {
            fs::create_directories(PathOf(folder));
        }
        mEnvironment.emplace_back("XDG_CONFIG_HOME", PathOf("config").c_str());
        mEnvironment.emplace_back("XDG_DATA_HOME", PathOf("data").c_str());
        mEnvironment.emplace_back("MERROW_HOTSYNC_ROOT", PathOf("hotsync").c_str());
        Carbon::EnsureGuiApplication();
    }
    void TearDown() override {
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        mEnvironment.clear();
        ScratchFolder::TearDown();
    }

    // Collects every window and sheet shown now but the main window for
    // the page, then closes them: sheets by their Cancel button, windows by
    // Close.
    void CollectAndDismiss(ShownNames& names, const std::string& page, MerrowWindow& main) {
        mDriver.Pump();
        for (WindowRef window = GetFrontWindowOfClass(kAllWindowClasses, true); window;
             window = GetNextWindowOfClass(window, kAllWindowClasses, true)) {
            if (window != main.GetWindowRef()) {
                names.AddWindow(page, window);
            }
        }
        for (int round = 0; round < 4; ++round) {
            WindowRef sheet = Carbon::GetWindowSheet(main.GetWindowRef());
            if (sheet == nullptr || !IsWindowVisible(sheet)) {
                break;
            }
            if (HIViewRef cancel = CarbonDriver::FindViewByCommand(sheet, kHICommandCancel)) {
                mDriver.Click(cancel, CGPointMake(3, 3));
            } else if (auto* framework = dynamic_cast<MacFramework::SheetWindow*>(
                           MacFramework::Window::GetWindowObject(sheet))) {
                framework->ParentClosing();
            }
            mDriver.Pump();
        }
        std::vector<MacFramework::Window*> others;
        for (WindowRef window = GetFrontWindowOfClass(kAllWindowClasses, true); window;
             window = GetNextWindowOfClass(window, kAllWindowClasses, true)) {
            MacFramework::Window* object = MacFramework::Window::GetWindowObject(window);
            WindowClass windowClass = 0;
            GetWindowClass(window, &windowClass);
            if (object != nullptr && object != &main && windowClass != kSheetWindowClass) {
                others.push_back(object);
            }
        }
        for (MacFramework::Window* other : others) {
            other->Close();
        }
        mDriver.Pump();
    }

    fs::path SaveSample(const std::string& name) {
        const fs::path path = Write(name, "");
        auto* document = new MerrowDocument(true);
        document->SaveAs(VantPlatform::FileSpecification(path).GetFSRef(), false);
        document->Close();
        return path;
    }

    CarbonDriver mDriver;
    std::list<ScopedEnvironment> mEnvironment;
};

TEST_F(HelpNamesTest, EveryNameTheHelpGivesIsOneTheProgramShows) {
    QuietApplication application;
    ASSERT_TRUE(application.Initialize());
    ShownNames names;
    names.AddMenuBar(false);

    // The main window over the sample document: its tabs for every page,
    // each part for the page about it; and the menu bar as each part sees
    // the menus.
    MerrowDocument* document = application.GetDocumentOpener().MakeNewDocument(true);
    ASSERT_NE(document, nullptr);
    auto* window = dynamic_cast<MerrowWindow*>(document->GetWindow());
    ASSERT_NE(window, nullptr);
    mDriver.Pump();
    const Wish task = document->FindWishByName("Keep the house clean");
    ASSERT_TRUE(task);
    for (MacFramework::TabsControl* tabs : {&window->GetLeftTabs(), &window->GetCalendarTabs()}) {
        for (SInt32 tab = 1; tab <= GetControl32BitMaximum(tabs->GetControlRef()); ++tab) {
            ControlTabInfoRecV1 info{};
            info.version = kControlTabInfoVersionOne;
            ASSERT_EQ(GetControlData(tabs->GetControlRef(), static_cast<ControlPartCode>(tab),
                                     kControlTabInfoTag, sizeof info, &info, nullptr),
                      noErr);
            names.Add({}, UTF8(info.name));
        }
    }
    for (int page : {MerrowWindow::kOutlinePage, MerrowWindow::kToDoListPage,
                     MerrowWindow::kPlacesPage, MerrowWindow::kBalancePage}) {
        window->GetLeftTabs().ShowPage(page);
        window->GetLeftTabs().Shown();
        if (page == MerrowWindow::kPlacesPage) {
            document->Select(document->FindPlace(MacFramework::String::UTF8("Home")));
            window->GetPlacesPanel().GetPlaceList().GrabKeyboardFocus();
        } else {
            document->Select(task);
            if (page == MerrowWindow::kOutlinePage) {
                window->GetOutlinePanel().GetOutline().GrabKeyboardFocus();
            }
        }
        mDriver.Pump();
        names.AddMenuBar(true);
    }
    names.AddView("outline.html", window->GetOutlinePanel().GetControlRef());
    names.AddView("outline.html", window->GetDetailsPanel().GetTaskDetails().GetControlRef());
    names.AddView("todo-and-places.html", window->GetToDoListPanel().GetControlRef());
    names.AddView("todo-and-places.html", window->GetPlacesPanel().GetControlRef());
    names.AddView("todo-and-places.html",
                  window->GetDetailsPanel().GetPlaceDetails().GetControlRef());
    names.AddView("balance.html", window->GetBalancePanel().GetControlRef());
    for (MacFramework::Control* calendar : std::initializer_list<MacFramework::Control*>{
             &window->GetMonthPanel(), &window->GetWeekPanel(), &window->GetDayPanel(),
             &window->GetDetailsPanel().GetAppointmentDetails()}) {
        names.AddView("calendars.html", calendar->GetControlRef());
    }
    // An event selected: the menus as the event's details see them.
    const Wish meetings = document->FindWishByName("Attend weekly project meetings");
    ASSERT_TRUE(meetings);
    const std::unique_ptr<AppointmentEnumerator> events =
        document->AppointmentsForWish(meetings.GetWishID());
    ASSERT_TRUE(events->IsValid());
    const Context::Appointment event(events->GetAppointment());
    document->Select(event, event->GetStartTime(), false);
    mDriver.Pump();
    names.AddMenuBar(true);

    // The windows and sheets of the menu commands, with a task selected,
    // for the page about each.
    window->GetLeftTabs().ShowPage(MerrowWindow::kOutlinePage);
    window->GetLeftTabs().Shown();
    document->Select(task);
    window->GetOutlinePanel().GetOutline().GrabKeyboardFocus();
    const std::pair<MenuCommand, const char*> commands[] = {
        {'pref', "balance.html"}, {'BSet', "balance.html"}, {'ASet', "calendars.html"},
        {'Purg', "outline.html"}, {'Post', "outline.html"}, {'Find', "outline.html"},
        {'FntD', "index.html"},   {'SyWD', "sync.html"},    {'iPss', "sync.html"},
        {'abou', "index.html"}};
    for (const auto& [command, page] : commands) {
        SCOPED_TRACE(std::string(reinterpret_cast<const char*>(&command), 4));
        SelectWindow(window->GetWindowRef());
        EXPECT_TRUE(mDriver.ChooseMenuCommand(command));
        if (command == 'iPss') {
            // The port is set under Advanced.
            Vantrell::PhoneSyncWindow* phone = Vantrell::PhoneSyncWindow::GetCurrentWindow();
            ASSERT_NE(phone, nullptr);
            HIViewRef advanced = CarbonDriver::FindViewByTitle(phone->GetWindowRef(), "Advanced");
            ASSERT_NE(advanced, nullptr);
            mDriver.Click(advanced, CGPointMake(4, 4));
            mDriver.Pump();
        }
        CollectAndDismiss(names, page, *window);
    }

    // The print dialog, and the question before it writes over a file:
    // Cancel there leaves the dialog up for another name.
    const fs::path existing = Write("Documents/To Do.pdf", "%PDF-");
    ASSERT_TRUE(mDriver.ChooseMenuCommand('PrTD'));
    WindowRef print = Carbon::GetPrintDialogWindow(window->GetWindowRef());
    ASSERT_NE(print, nullptr);
    names.AddWindow("files.html", print);
    Carbon::PrintDialogAnswer answer;
    answer.path = existing.string();
    mDriver.AnswerNextAlert(kAlertStdAlertCancelButton);
    EXPECT_TRUE(mDriver.AnswerPrintDialog(window->GetWindowRef(), answer));
    mDriver.Pump();
    ASSERT_EQ(Carbon::GetPrintDialogWindow(window->GetWindowRef()), print);
    answer.accept = false;
    EXPECT_TRUE(mDriver.AnswerPrintDialog(window->GetWindowRef(), answer));
    mDriver.Pump();
    EXPECT_EQ(Carbon::GetPrintDialogWindow(window->GetWindowRef()), nullptr);

    // The recovery of auto-saved changes, of an untitled and of a saved
    // document; neither is taken.
    for (bool saved : {false, true}) {
        OpenDocumentInfo info;
        if (saved) {
            info.SetDocumentAlias(VantPlatform::FileSystemAlias(
                VantPlatform::FileSpecification(SaveSample("Plans.mwd")).GetFSRef()));
        }
        info.SetAutoSaveAlias(VantPlatform::FileSystemAlias(
            VantPlatform::FileSpecification(SaveSample(saved ? "Plans-1.mwd" : "Untitled-1.mwd"))
                .GetFSRef()));
        mDriver.AnswerNextAlert(saved ? kAlertStdAlertOtherButton : kAlertStdAlertCancelButton);
        application.GetDocumentOpener().RecoverAutoSaveFile(info);
        mDriver.Pump();
    }
    names.AddAlerts("files.html", mDriver);

    const fs::path book = HelpBook();
    const auto help = HelpNames(book);
    ASSERT_GT(help.size(), 50u) << "the help names too little: " << book;
    for (const auto& [page, name] : help) {
        EXPECT_TRUE(names.Has(page, name))
            << page << " names \u201C" << Normal(name) << "\u201D, which the program does not show";
    }
}

// What the help says of the To Do list's lock when a document is new is
// what a new document and the sample show.
TEST_F(HelpNamesTest, TheHelpSaysHowTheToDoListOfANewDocumentStarts) {
    std::ifstream in(HelpBook() / "todo-and-places.html");
    std::stringstream text;
    text << in.rdbuf();
    const std::string page = std::regex_replace(text.str(), std::regex("\\s+"), " ");
    std::smatch said;
    ASSERT_TRUE(
        std::regex_search(page, said, std::regex("list of a new document starts (un)?locked")))
        << "the help tells how the list starts";
    const bool helpSaysLocked = !said[1].matched;

    QuietApplication application;
    ASSERT_TRUE(application.Initialize());
    for (bool sample : {false, true}) {
        SCOPED_TRACE(sample ? "the sample" : "a new document");
        MerrowDocument* document = application.GetDocumentOpener().MakeNewDocument(sample);
        ASSERT_NE(document, nullptr);
        auto* window = dynamic_cast<MerrowWindow*>(document->GetWindow());
        ASSERT_NE(window, nullptr);
        mDriver.Pump();
        EXPECT_EQ(window->GetToDoListPanel().IsLocked(), helpSaysLocked);
    }
}

} // namespace
