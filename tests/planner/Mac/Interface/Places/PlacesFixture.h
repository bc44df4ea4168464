// A shown test main window on a document holding the sample data (seven
// places with hours and inclusions), driven through the Carbon driver, for
// the tests of the place views.
#pragma once

#include "Engine/Context.h"
#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SampleData.h"
#include "Interface/Controls/PopupButton.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// Opens the popup with the mouse and lets go over the item: the menu opens
// with the chosen item over the button, items 20 points high and
// separators 10; without a choice the first item is over the button.
inline void ChoosePopupItem(CarbonDriver& driver, MacFramework::PopupButton& popup,
                            MenuItemIndex item) {
    const MenuItemIndex current = std::max<MenuItemIndex>(popup.SelectedMenuItemIndex(), 1);
    CGFloat offset = 0;
    for (MenuItemIndex i = std::min(item, current); i < std::max(item, current); ++i) {
        MenuItemAttributes attributes = 0;
        GetMenuItemAttributes(popup.GetMenu(), i, &attributes);
        const CGFloat height = (attributes & kMenuItemAttrSeparator) ? 10 : 20;
        offset += item > current ? height : -height;
    }
    HIRect frame;
    HIViewGetBounds(popup.GetControlRef(), &frame);
    const HIPoint start = CGPointMake(frame.size.width / 2, frame.size.height / 2);
    // Through a point aside: a drag, also onto the item shown (a press and
    // release in place opens the menu and leaves it open).
    driver.Drag(popup.GetControlRef(), {start, CGPointMake(start.x + 10, start.y + offset / 2),
                                        CGPointMake(start.x, start.y + offset)});
}

class PlacesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Carbon::EnsureGuiApplication();
        mDocument = new MerrowDocument(false);
        CreateSampleData(*mDocument);
        mWindow = new TestSupport::TestMainWindow(mDocument, &mGone);
        Rect bounds{260, 100, 700, 600};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &bounds);
        ShowWindow(mWindow->GetWindowRef());
        SelectWindow(mWindow->GetWindowRef());
        mDriver.Pump();
    }
    void TearDown() override {
        if (!mGone) {
            mWindow->Close();
        }
        mDriver.Pump();
    }

    // Lays the window's views out again at the content size, as a resize
    // does once they are made.
    void LayOut(short width = 500, short height = 440) {
        Rect bounds{260, 100, static_cast<short>(260 + height), static_cast<short>(100 + width)};
        mWindow->GetRootControl().SetHorizontalFrame(0, width);
        mWindow->GetRootControl().SetVerticalFrame(0, height);
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &bounds);
        mDriver.Pump();
    }

    Context& DataSet() { return *mDocument; }
    Place PlaceNamed(const char* name) {
        return DataSet().FindPlace(MacFramework::String::UTF8(name));
    }
    PlaceID IDOf(const char* name) { return PlaceNamed(name).GetPlaceID(); }

    // The sample data's dates come from a pinned clock, so pictures repeat.
    FixedClock mClock{Time(221000000)};
    CarbonDriver mDriver;
    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
    bool mGone = false;
};
