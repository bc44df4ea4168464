// The main window's commands as a person reaches them: through the menu
// bar, from the focused control up through its panels, the window, the
// document and the application. The keyboard focus where a window opens,
// which decides what the Task menu acts on.
#include "Engine/WishRecord.h"
#include "Interface/DocumentWindow.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/Balance/BalancePanel.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Interface/Outline/OutlinePanel.h"
#include "Mac/Interface/Places/PlaceList.h"
#include "Mac/Interface/Places/PlacesPanel.h"
#include "Mac/Interface/WishList/ToDoListPanel.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/FileSpecification.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"
#include "planner/support/ProcessFolders.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <CoreServices/Files.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr UInt32 kKeyK = 0x28;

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
        MerrowDocument* document = mApplication->MakeNewDocument(true);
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

    // Ctrl-K, a name typed and Return, as a person makes a task: true when
    // the document then has a task of that name.
    bool MakeTaskByKeys(MerrowDocument& document, const std::string& name) {
        mDriver.PressKey(kKeyK, 'k', cmdKey);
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
        mApplication->OpenFile(SaveSample(c.name, c.page), false, MacFramework::String());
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
        const int tasks = document.CountExistingWishes();
        const int places = document.CountExistingPlaces();
        mDriver.PressKey(kKeyK, 'k', cmdKey);
        EXPECT_EQ(document.CountExistingWishes() + document.CountExistingPlaces(),
                  tasks + places + 1);
        if (c.page == MerrowWindow::kOutlinePage) {
            EXPECT_TRUE(MakeTaskByKeys(document, "Oil the hinges"));
        }
    }
}

} // namespace
