// The main window over the sample document on a desktop with a window
// manager (the test runs under tests/Support/with-window-manager), driven
// with real input: popups that open on a click, Escape that closes them, a
// help tag with its text, the wheel's step, a back window raised by a click
// on its title and by Alt-Tab, and an alert above its window. Each picture
// of the screen is kept for a person to look at.
#include "Mac/Interface/MainWindow/MerrowWindow.h"

#include "Engine/Context.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SampleData.h"
#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Mac/Interface/Places/PlacesPopupButton.h"
#include "Mac/Interface/WishList/LockToggle.h"
#include "Mac/Interface/WishList/ToDoListPanel.h"
#include "Mac/Interface/WishList/WishList.h"
#include "Mac/Sources/MerrowDocument.h"
#include "planner/Mac/Interface/RealInput/RealInputFixture.h"
#include "planner/support/OutlineFixture.h"

#include <Carbon/Dialogs.h>
#include <Carbon/MacHelp.h>
#include <Carbon/Menus.h>
#include <CoreFoundation/CFString.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

using Vantrell::Merrow::Interface::MerrowWindow;
using Vantrell::Merrow::Interface::PlacesPopupButton;
using Vantrell::Merrow::Interface::ToDoListPanel;
using Vantrell::Merrow::Interface::WishList;

namespace {

using namespace RealInput;

class DesktopRealInput : public RealInputFixture {
protected:
    void SetUp() override {
        RealInputFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        mWindow = Open(Rect{60, 40, 700, 900}, 120);
    }
    void TearDown() override {
        for (MerrowWindow* window : {mSecond, mWindow}) {
            if (window != nullptr) {
                window->Close();
            }
        }
        RealInputFixture::TearDown();
    }

    // A main window over a sample document with more tasks after the
    // sample's, at the content bounds, brought forward.
    MerrowWindow* Open(const Rect& content, int extraTasks) {
        auto* document = new MerrowDocument(false);
        Vantrell::Merrow::CreateSampleData(document->GetDataSet());
        std::string outline;
        for (int i = 0; i < extraTasks; ++i) {
            outline += std::string("Errand") + char('a' + i / 26) + char('a' + i % 26) + "1 ";
        }
        if (!outline.empty()) {
            TestSupport::OutlineFixture(document->GetDataSet(), outline);
        }
        auto* window = new MerrowWindow(document, false);
        window->InitialDisplay(0, true);
        SetWindowBounds(window->GetWindowRef(), kWindowContentRgn, &content);
        window->GetLeftTabs().ShowPage(MerrowWindow::kToDoListPage);
        window->GetToDoListPanel().GetLockToggle().SetIsLocked(false);
        window->GetToDoListPanel().Update();
        SelectWindow(window->GetWindowRef());
        return window;
    }

    static bool WithWindowManager() {
        const char* manager = std::getenv("MERROW_WINDOW_MANAGER");
        return manager != nullptr && *manager != '\0';
    }

    ToDoListPanel& Panel() { return mWindow->GetToDoListPanel(); }
    WishList& List() { return Panel().GetWishList(); }

    // The tasks the list shows.
    int CountListed() {
        const std::unique_ptr<WishCursor> cursor = List().GetCursor()->Clone();
        int count = 0;
        for (cursor->GotoFirst(); cursor->IsCursorValid(); cursor->Next()) {
            ++count;
        }
        return count;
    }

    static HIPoint Centre(HIViewRef view) {
        HIRect bounds;
        HIViewGetBounds(view, &bounds);
        return CarbonDriver::ToGlobal(view, CGPointMake(MidX(bounds), MidY(bounds)));
    }

    // Whether the menu is open and drawn on the screen; where its item with
    // the text is (items 20 points high, separators 10, padded alike above
    // and below).
    static bool MenuShows(MenuRef menu, const std::string& text, HIPoint& item) {
        const std::vector<WindowRef> open = Carbon::GetOpenMenuWindows();
        if (open.empty() || !Carbon::PresenterShowsLatest()) {
            return false;
        }
        Rect bounds{};
        GetWindowBounds(open.back(), kWindowContentRgn, &bounds);
        CGFloat items = 0;
        CGFloat top = -1;
        for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
            MenuItemAttributes attributes = 0;
            GetMenuItemAttributes(menu, i, &attributes);
            if (Carbon::GetMenuItemText(menu, i) == text) {
                top = items;
            }
            items += (attributes & kMenuItemAttrSeparator) ? 10 : 20;
        }
        if (top < 0) {
            return false;
        }
        const CGFloat padding = static_cast<CGFloat>(bounds.bottom - bounds.top - items) / 2;
        item = CGPointMake(static_cast<CGFloat>(bounds.left + bounds.right) / 2,
                           bounds.top + padding + top + 10);
        return true;
    }

    // From the loop (a probe): what the screen shows of the window, kept
    // under the name beside the compositor's snapshot; how many sampled
    // pixels differ (-1 when it cannot be grabbed yet).
    int GrabAndCompare(WindowRef window, const std::string& name) {
        const std::filesystem::path grab = mFolder / (name + ".png");
        const std::filesystem::path snapshot = mFolder / (name + "-snapshot.png");
        if (!Carbon::PresenterShowsLatest() ||
            !Carbon::GrabPresentedWindowPNG(window, grab.c_str()) ||
            !Carbon::WriteWindowPNG(window, snapshot.c_str())) {
            return -1;
        }
        mLastGrab = grab;
        return TestSupport::DifferingPixels(grab, snapshot);
    }

    // The global point in the middle of the window's title bar.
    static HIPoint TitleBar(WindowRef window) {
        Rect structure{}, content{};
        GetWindowBounds(window, kWindowStructureRgn, &structure);
        GetWindowBounds(window, kWindowContentRgn, &content);
        return CGPointMake((structure.left + structure.right) / 2.0,
                           (structure.top + content.top) / 2.0);
    }

    MerrowWindow* mWindow = nullptr;
    MerrowWindow* mSecond = nullptr;
};

} // namespace

TEST_F(DesktopRealInput, APopupOpensOnAClickAndTheNextClickChoosesOrEscapeClosesIt) {
    PlacesPopupButton& popup = Panel().GetPlacePopup();
    const Place office =
        mWindow->GetMerrowDocument().GetDataSet().FindPlace(MacFramework::String::UTF8("Office"));
    ASSERT_TRUE(office);
    const HIPoint button = Centre(popup.GetControlRef());
    HIPoint item{0, 0};
    // A plain click (press and release without moving) opens the menu and
    // leaves it open: its picture on the screen is kept while it is open
    // (the menu's loop runs until it closes). The second click chooses.
    int differing = -1;
    EXPECT_TRUE(Drive({Step(ClickAt(button),
                            [&] {
                                if (!MenuShows(popup.GetMenu(), "Office", item)) {
                                    return false;
                                }
                                differing = GrabAndCompare(Carbon::GetOpenMenuWindows().back(),
                                                           "desktop-popup-open-after-click");
                                return differing == 0;
                            }),
                       Step([&] { return ClickAt(item); },
                            [&] { return Panel().GetPlaceID() == office.GetPlaceID(); })}));
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(Carbon::GetOpenMenuWindows().empty());

    // With a task selected, Escape closes the open popup and goes no
    // further: the list keeps its tasks and the place stays.
    List().SelectNextWish();
    const int listed = CountListed();
    ASSERT_GT(listed, 0);
    EXPECT_TRUE(
        Drive({Step(ClickAt(button), [&] { return MenuShows(popup.GetMenu(), "Office", item); }),
               Step({"key", "Escape"}, [] { return Carbon::GetOpenMenuWindows().empty(); })}));
    EXPECT_EQ(CountListed(), listed);
    EXPECT_EQ(Panel().GetPlaceID(), office.GetPlaceID());
}

TEST_F(DesktopRealInput, AHelpTagShowsItsText) {
    const HIPoint padlock = Centre(Panel().GetLockToggle().GetControlRef());
    Carbon::ShownHelpTag tag;
    // The mouse rests over the padlock until its tag shows, drawn.
    ASSERT_TRUE(
        Drive({Step(MoveTo(CGPointMake(padlock.x - 2, padlock.y))), Step(MoveTo(padlock), [&] {
                   return Carbon::GetShownHelpTag(&tag) && Carbon::PresenterShowsLatest();
               })}));
    ASSERT_NE(tag.window, nullptr);
    ASSERT_FALSE(tag.text.empty());
    EXPECT_EQ(Keep(tag.window, "desktop-help-tag"), 0);
    // Its text is drawn: dark letters on the pale box.
    Rect bounds{};
    GetWindowBounds(tag.window, kWindowStructureRgn, &bounds);
    EXPECT_GT(DarkPixels(mLastGrab,
                         CGRectMake(0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top)),
              20);
}

TEST_F(DesktopRealInput, TenWheelNotchesScrollThirtyRows) {
    const std::int32_t row = List().GetRowHeight();
    ASSERT_GT(row, 0);
    ASSERT_GE(List().GetMaximumScrollPosition(), 30 * row);
    CGRect bounds;
    List().GetSelfRelativeBounds(bounds);
    const HIPoint middle =
        CarbonDriver::ToGlobal(List().GetControlRef(), CGPointMake(MidX(bounds), MidY(bounds)));
    // Three lines a notch, the desktop's step.
    EXPECT_TRUE(
        Drive({Step(MoveTo(middle)), Step({"click", "--repeat", "10", "--delay", "10", "5"},
                                          [&] { return List().GetScrollOffset() == 30 * row; })}))
        << List().GetScrollOffset() / row << " rows";
    EXPECT_EQ(Keep(mWindow->GetWindowRef(), "desktop-wheel-30-rows"), 0);
}

TEST_F(DesktopRealInput, AClickOnABackWindowsTitleOrAltTabRaisesIt) {
    if (!WithWindowManager()) {
        GTEST_SKIP() << "needs a window manager: run under with-window-manager";
    }
    mSecond = Open(Rect{120, 160, 700, 1000}, 0);
    WindowRef back = mWindow->GetWindowRef();
    WindowRef front = mSecond->GetWindowRef();
    ASSERT_TRUE(Drive({}, [&] { return FrontNonFloatingWindow() == front; }));
    // The back window's title bar shows left of the front window.
    EXPECT_TRUE(Drive({Step(ClickAt(CGPointMake(TitleBar(back).x - 200, TitleBar(back).y)),
                            [&] { return FrontNonFloatingWindow() == back; })}));
    // On top on the screen: what shows of it is its whole picture.
    EXPECT_EQ(Keep(back, "desktop-raised-back-window"), 0);
    // The window manager's Alt-Tab brings the other forward, in the toolbox
    // too.
    EXPECT_TRUE(
        Drive({Step({"key", "alt+Tab"}, [&] { return FrontNonFloatingWindow() == front; })}));
    EXPECT_EQ(Keep(front, "desktop-alt-tab"), 0);
}

TEST_F(DesktopRealInput, AnAlertOpensAboveItsWindowAndTakesAClick) {
    if (!WithWindowManager()) {
        GTEST_SKIP() << "needs a window manager: run under with-window-manager";
    }
    // An application-modal alert runs from the loop, as a failed auto-save
    // shows its alert.
    struct Run {
        DialogItemIndex answer = 0;
        bool done = false;
    } run;
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(
        GetMainEventLoop(), 0.05, 0,
        [](EventLoopTimerRef, void* data) {
            auto* run = static_cast<Run*>(data);
            DialogRef alert = nullptr;
            CreateStandardAlert(kAlertCautionAlert, CFSTR("The document could not be saved."),
                                CFSTR("Choose another place to save it."), nullptr, &alert);
            RunStandardAlert(alert, nullptr, &run->answer);
            run->done = true;
        },
        &run, &timer);
    // The alert's loop runs inside the event loop until it is answered: the
    // picture is taken while the alert shows, from the loop's idle time.
    WindowRef alert = nullptr;
    HIPoint ok{0, 0};
    int differing = -1;
    EXPECT_TRUE(Drive({Step(std::vector<std::string>{},
                            [&] {
                                WindowRef shown = FrontWindow();
                                WindowClass windowClass = 0;
                                GetWindowClass(shown, &windowClass);
                                ControlRef button = nullptr;
                                if (windowClass != kMovableAlertWindowClass ||
                                    GetWindowDefaultButton(shown, &button) != noErr ||
                                    button == nullptr) {
                                    return false;
                                }
                                alert = shown;
                                ok = Centre(button);
                                // Above its document window on the screen:
                                // what shows of it is its whole picture.
                                differing = GrabAndCompare(shown, "desktop-alert-above-window");
                                return differing == 0;
                            }),
                       // It takes the click on its button.
                       Step([&] { return ClickAt(ok); }, [&] { return run.done; })},
                      [&] { return run.done; }));
    EXPECT_NE(alert, nullptr);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(run.answer, kAlertStdAlertOKButton);
    RemoveEventLoopTimer(timer);
}

// The same main windows with or without a window manager (the program runs
// without one there).
using WindowOrderRealInput = DesktopRealInput;

TEST_F(WindowOrderRealInput, AFloatingWindowStaysAboveTheWindowThatTakesTheFocus) {
    mSecond = Open(Rect{120, 160, 700, 1000}, 0);
    WindowRef back = mWindow->GetWindowRef();
    WindowRef front = mSecond->GetWindowRef();
    // A floating window over both document windows.
    const Rect content{300, 300, 420, 560};
    WindowRef floating = nullptr;
    ASSERT_EQ(
        CreateNewWindow(kFloatingWindowClass, kWindowCompositingAttribute, &content, &floating),
        noErr);
    ShowWindow(floating);
    ASSERT_TRUE(Drive({}, [&] { return FrontNonFloatingWindow() == front; }));
    // The front window closes: the back one takes the focus without a
    // click, and comes forward under the floating window.
    mSecond->Close();
    mSecond = nullptr;
    EXPECT_TRUE(Drive({}, [&] { return FrontNonFloatingWindow() == back; }));
    EXPECT_EQ(Keep(floating, "floating-window-above-focused-window"), 0);
    DisposeWindow(floating);
}
