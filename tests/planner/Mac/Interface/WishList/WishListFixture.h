// A task list in a shown test main window over a new document, driven by the
// Carbon driver: the list (300 by 200 at the content's origin), its scroll
// bar, and a cursor over the document's existing tasks in outline order.
#pragma once

#include "Engine/Context.h"
#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/ScrollBar.h"
#include "Mac/Interface/WishList/WishList.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Support/CarbonDriver.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace TestSupport {

// Every existing task, in outline order; it tells its list when tasks come,
// go or move.
class ExistingWishCursor : public WishCursor {
public:
    explicit ExistingWishCursor(Context& context)
        : WishCursor(context.GetWishDataChannel())
        , mContext(context) {
        GotoFirst();
    }
    ExistingWishCursor(const ExistingWishCursor& other)
        : WishCursor(other)
        , mContext(other.mContext) {}

    std::unique_ptr<WishCursor> Clone() const override {
        return std::make_unique<ExistingWishCursor>(*this);
    }
    void Next() override {
        if (GetWish()) {
            SetCurrent(GetWish()->NextExisting());
        }
    }
    void Prev() override {
        if (GetWish()) {
            SetCurrent(GetWish()->PrevExisting());
        }
    }
    void Goto(WishID id) override { SetCurrent(mContext.FindWish(id)); }
    void GotoFirst() override { SetCurrent(mContext.FindFirstExistingWish()); }
    bool Contains(Wish wish) const override { return wish && wish->Exists(); }

private:
    void ChangedWishes() override { BroadcastCursorChanged(); }
    void MovedWishSection(Wish) override { BroadcastCursorChanged(); }
    void ChangedWishSectionExistence(Wish, RecordExistence, RecordExistence) override {
        BroadcastCursorChanged();
    }

    Context& mContext;
};

class WishListFixture {
public:
    static constexpr float kWidth = 300;
    static constexpr float kHeight = 200;

    // The outline in OutlineFixture's form, after the sample outline when
    // asked for.
    explicit WishListFixture(std::string_view outline, bool dueDates = false, bool sample = false)
        : mDocument((Carbon::EnsureGuiApplication(), new MerrowDocument(sample)))
        , mOutline(mDocument->GetDataSet(), outline)
        , mWindow(new TestMainWindow(mDocument, &mWindowGone)) {
        mBar = &mWindow->AddView<MacFramework::ScrollBar>(nullptr);
        mBar->SetBounds(CGRectMake(kWidth, 0, 15, kHeight));
        mList = &mWindow->AddView<Vantrell::Merrow::Interface::WishList>(
            *mDocument, std::make_unique<ExistingWishCursor>(mDocument->GetDataSet()), *mBar);
        mList->SetMainWindowServices(mWindow);
        if (dueDates) {
            mList->DisplayDueDates(true);
        }
        Frame(kWidth, kHeight);
        ShowWindow(mWindow->GetWindowRef());
        SelectWindow(mWindow->GetWindowRef());
        mDriver.Pump();
    }
    ~WishListFixture() {
        // The document goes with its window.
        if (!mWindowGone) {
            mWindow->Close();
        }
    }
    WishListFixture(const WishListFixture&) = delete;
    WishListFixture& operator=(const WishListFixture&) = delete;

    // Gives the list a new size, as a layout does.
    void Frame(float width, float height) {
        mList->SetBounds(CGRectMake(0, 0, width, height));
        mList->SetHorizontalFrame(0, width);
        mList->SetVerticalFrame(0, height);
    }

    Context& Data() { return mDocument->GetDataSet(); }
    Wish operator[](const std::string& name) const { return mOutline[name]; }
    // The middle of the row's widget, in the list's coordinates.
    CGPoint WidgetPoint(const Wish& wish, Vantrell::Merrow::Interface::WishList::WidgetCode code) {
        CGRect widget{};
        EXPECT_TRUE(
            mList->GetWidgetBounds(wish, mList->GetWishBounds(wish.GetWishID()), code, widget));
        return CGPointMake(widget.origin.x + widget.size.width / 2,
                           widget.origin.y + widget.size.height / 2);
    }
    // Paints what needs display, as the screen would, and tells whether the
    // list drew anything.
    bool Render() {
        const bool needed = Carbon::WindowNeedsDisplay(mWindow->GetWindowRef());
        CGContextRef context = Carbon::CreateRecordingContext(400, 300);
        Carbon::RenderWindow(mWindow->GetWindowRef(), context);
        CGContextRelease(context);
        return needed;
    }
    void Click(CGPoint where, UInt32 modifiers = 0) {
        mDriver.Click(mList->GetControlRef(), where, modifiers);
    }

    CarbonDriver mDriver;
    MerrowDocument* mDocument;
    OutlineFixture mOutline;
    bool mWindowGone = false;
    TestMainWindow* mWindow;
    MacFramework::ScrollBar* mBar = nullptr;
    Vantrell::Merrow::Interface::WishList* mList = nullptr;
};

} // namespace TestSupport
