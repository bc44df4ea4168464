// The To Do list panel over the sample document, driven with real input:
// a task ticked off, a name edited by typing, a long list scrolled with the
// wheel, the place changed in its popup, and the lock toggled.
#include "Mac/Interface/WishList/ToDoListPanel.h"

#include "Engine/Context.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SampleData.h"
#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "planner/Mac/Interface/RealInput/RealInputFixture.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/Menus.h>

#include <memory>
#include <string>

using Vantrell::Merrow::Interface::PlacesPopupButton;
using Vantrell::Merrow::Interface::ToDoListPanel;
using Vantrell::Merrow::Interface::WishList;

namespace {

using namespace RealInput;

class ToDoListRealInput : public RealInputFixture {
protected:
    // Shows the panel over the sample document, with more tasks after the
    // sample's when asked.
    void Show(int extraTasks = 0) {
        mDocument = new MerrowDocument(false);
        Vantrell::Merrow::CreateSampleData(mDocument->GetDataSet());
        std::string outline;
        for (int i = 0; i < extraTasks; ++i) {
            outline += std::string("Errand") + char('a' + i / 26) + char('a' + i % 26) + "1 ";
        }
        if (!outline.empty()) {
            TestSupport::OutlineFixture(mDocument->GetDataSet(), outline);
        }
        mWindow = new TestSupport::TestMainWindow(mDocument);
        mPanel = &mWindow->AddView<ToDoListPanel>(*mDocument, *mWindow);
        const Rect content{80, 60, 440, 520};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &content);
        mPanel->SetBounds(CGRectMake(0, 0, 460, 360));
        mPanel->SetHorizontalFrame(12, 448);
        mPanel->SetVerticalFrame(10, 350);
        mPanel->GetLockToggle().SetIsLocked(false);
        mPanel->Update();
        ShowWindow(mWindow->GetWindowRef());
        SelectWindow(mWindow->GetWindowRef());
    }
    void TearDown() override {
        if (mWindow != nullptr) {
            mWindow->Close();
        }
        RealInputFixture::TearDown();
    }

    WishList& List() { return mPanel->GetWishList(); }
    HIViewRef ListView() { return List().GetControlRef(); }

    // The listed task at the position, from 0.
    Wish Listed(int position) {
        const std::unique_ptr<WishCursor> cursor = List().GetCursor()->Clone();
        cursor->GotoFirst();
        for (int i = 0; i < position && cursor->IsCursorValid(); ++i) {
            cursor->Next();
        }
        return cursor->IsCursorValid() ? cursor->GetWish() : Wish();
    }

    // The middle of the task's widget, found along the middle of its row.
    std::optional<HIPoint> WidgetPoint(const Wish& wish, WishList::WidgetCode code) {
        const CGRect row = List().GetWishBounds(wish.GetWishID());
        for (CGFloat x = row.origin.x; x < CGRectGetMaxX(row); x += 2) {
            WishID id = 0;
            CGRect bounds;
            if (List().FindWidget(CGPointMake(x, MidY(row)), id, bounds) == code &&
                id == wish.GetWishID()) {
                return CGPointMake(MidX(bounds), MidY(bounds));
            }
        }
        return std::nullopt;
    }

    std::string FieldText() { return List().GetTextField().GetText().to_utf8(); }

    // The global point in the middle of the view.
    static HIPoint Centre(HIViewRef view) {
        HIRect frame;
        HIViewGetBounds(view, &frame);
        return CarbonDriver::ToGlobal(view, CGPointMake(MidX(frame), MidY(frame)));
    }

    // Whether the menu shows on the screen, drawn; where its item with the
    // text is (items 20 points high, separators 10, padded alike above and
    // below). The open menu's picture is kept.
    bool MenuShows(MenuRef menu, const std::string& text, HIPoint& item) {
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
            const CGFloat height = (attributes & kMenuItemAttrSeparator) ? 10 : 20;
            if (Carbon::GetMenuItemText(menu, i) == text) {
                top = items;
            }
            items += height;
        }
        if (top < 0) {
            return false;
        }
        const CGFloat padding = static_cast<CGFloat>(bounds.bottom - bounds.top - items) / 2;
        item = CGPointMake(static_cast<CGFloat>(bounds.left + bounds.right) / 2,
                           bounds.top + padding + top + 10);
        const std::filesystem::path grab = mFolder / "todo-place-menu.png";
        Carbon::GrabPresentedWindowPNG(open.back(), grab.c_str());
        return true;
    }

    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
    ToDoListPanel* mPanel = nullptr;
};

} // namespace

TEST_F(ToDoListRealInput, ATickedBoxMarksTheTaskDoneAndTypingRenamesATask) {
    Show();
    const Wish ticked = Listed(0);
    const Wish renamed = Listed(2);
    ASSERT_TRUE(ticked && renamed);
    EXPECT_EQ(Keep(mWindow->GetWindowRef(), "todo-before"), 0);

    const std::optional<HIPoint> box = WidgetPoint(ticked, WishList::kCheckBox);
    ASSERT_TRUE(box);
    EXPECT_TRUE(Drive({Step(ClickAt(CarbonDriver::ToGlobal(ListView(), *box)))},
                      [&] { return ticked->IsDone(); }));
    Keep(mWindow->GetWindowRef(), "todo-ticked");

    // A click on the name opens the field over it; typed keys go into it and
    // Return keeps the new name.
    const std::optional<HIPoint> name = WidgetPoint(renamed, WishList::kName);
    ASSERT_TRUE(name);
    const std::string before = renamed->GetName().to_utf8();
    EXPECT_TRUE(Drive({Step(ClickAt(CarbonDriver::ToGlobal(ListView(), *name)),
                            [&] { return List().GetEditingWish() == renamed; }),
                       Step({"key", "End"}), Step({"type", "--delay", "20", " soon"})},
                      [&] { return FieldText() == before + " soon"; }))
        << FieldText();
    // The rows around the field stay drawn on the screen while it changes:
    // the names of the rows above and below show in the grab.
    Keep(mWindow->GetWindowRef(), "todo-typing");
    for (const Wish& neighbour : {Listed(1), Listed(3)}) {
        CGRect row = List().GetWishBounds(neighbour.GetWishID());
        HIViewConvertRect(&row, ListView(), nullptr);
        EXPECT_GT(DarkPixels(mLastGrab, row), 20) << neighbour->GetName().to_utf8();
    }
    EXPECT_TRUE(Drive({Step({"key", "Return"})}, [&] {
        return renamed->GetName().to_utf8() == before + " soon";
    })) << renamed->GetName().to_utf8();
    Keep(mWindow->GetWindowRef(), "todo-renamed");
}

TEST_F(ToDoListRealInput, TheWheelScrollsALongListToItsEndAndBack) {
    Show(40);
    const std::int32_t end = List().GetMaximumScrollPosition();
    ASSERT_GT(end, 0);
    CGRect bounds;
    List().GetSelfRelativeBounds(bounds);
    const HIPoint middle =
        CarbonDriver::ToGlobal(ListView(), CGPointMake(MidX(bounds), MidY(bounds)));
    // Wheel turns down (button 5) until the list is at its end, bounded.
    std::vector<Step> steps{Step(MoveTo(middle))};
    for (int turn = 0; turn < 20; ++turn) {
        steps.emplace_back(
            std::vector<std::string>{"click", "--repeat", "5", "--delay", "10", "5"});
    }
    EXPECT_TRUE(Drive(steps, [&] { return List().GetScrollOffset() == end; }));
    EXPECT_EQ(List().GetScrollBar().GetValue(), end);
    Keep(mWindow->GetWindowRef(), "todo-scrolled-to-end");
    // And up (button 4) back to the top.
    for (Step& step : steps) {
        step = Step(std::vector<std::string>{"click", "--repeat", "5", "--delay", "10", "4"});
    }
    EXPECT_TRUE(Drive(steps, [&] { return List().GetScrollOffset() == 0; }));
    EXPECT_EQ(List().GetScrollBar().GetValue(), 0);
}

TEST_F(ToDoListRealInput, ThePlacesPopupChoosesAPlaceAndTheLockToggles) {
    Show();
    PlacesPopupButton& popup = mPanel->GetPlacePopup();
    const Place office = mDocument->GetDataSet().FindPlace(MacFramework::String::UTF8("Office"));
    ASSERT_TRUE(office);
    const HIPoint press = Centre(popup.GetControlRef());
    // The menu opens while the button is held; the release over the item
    // chooses it.
    HIPoint item{0, 0};
    EXPECT_TRUE(Drive(
        {Step({"mousemove", "--sync", Number(press.x), Number(press.y), "mousedown", "1"},
              [&] { return MenuShows(popup.GetMenu(), "Office", item); }),
         Step([&] { return MoveTo(item); }),
         // Waited for, so that a release the menu never heard lets go
         // of the button again instead of leaving it held.
         Step({"mouseup", "1"}, [&] { return mPanel->GetPlaceID() == office.GetPlaceID(); })}));
    EXPECT_EQ(Carbon::GetMenuItemText(popup.GetMenu(), popup.SelectedMenuItemIndex()), "Office");
    Keep(mWindow->GetWindowRef(), "todo-office");

    // The padlock: each click turns it over and redraws it. The second
    // click comes soon enough to be a double click: it must not leave the
    // button tracking a release that already came.
    ASSERT_FALSE(mPanel->IsLocked());
    EXPECT_TRUE(Drive({Step(ClickAt(Centre(mPanel->GetLockToggle().GetControlRef())),
                            [&] { return mPanel->IsLocked(); })}));
    Keep(mWindow->GetWindowRef(), "todo-locked");
    EXPECT_TRUE(Drive({Step(ClickAt(Centre(mPanel->GetLockToggle().GetControlRef())),
                            [&] { return !mPanel->IsLocked(); })}));
}
