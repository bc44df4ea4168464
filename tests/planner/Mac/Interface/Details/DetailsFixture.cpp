/*
 * Puts a sample document in a shown window and drives it as a user would, with mouse drags and
 * menu picks, beside direct calls that make tasks and events. The constructor readies the
 * application before it makes the window, and the destructor takes it all down through one close
 * request. The helpers share the document, the driver and the Edit menu.
 */
#include "DetailsFixture.h"

#include "Engine/WishRecord.h"
#include "Interface/Controls/RootControl.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "Platform/String.h"
#include "STL/AppointmentRepeatRule.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <Carbon/TextEditing.h>

namespace DetailsTest {

DetailsFixture::DetailsFixture() {
    Carbon::EnsureGuiApplication();
    Carbon::InstallQtTextEditing();
    mDocument = new MerrowDocument(true);
    mWindow = new TestSupport::TestMainWindow(mDocument);
    // A Rect runs top, left, bottom, right, so the content is 360 high and 420 wide, the size
    // Layout gives a view.
    const Rect bounds{60, 60, 60 + 360, 60 + 420};
    SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &bounds);
    ShowWindow(mWindow->GetWindowRef());
    SelectWindow(mWindow->GetWindowRef());
    mDriver.Pump();
    CreateNewMenu(300, 0, &mEditMenu);
    Carbon::AppendMenuItemText(mEditMenu, "Undo", 0, 'undo', nullptr);
    Carbon::AppendMenuItemText(mEditMenu, "Redo", 0, 'redo', nullptr);
}

DetailsFixture::~DetailsFixture() {
    // Closing without saving takes the window, its views and the document
    // (unless the test closed it).
    if (mWindow) {
        // A test that closes the window itself has to set mWindow to null, as this check relies on
        // it.
        mWindow->HandleCloseRequest('no  ', nullptr);
    }
    ReleaseMenu(mEditMenu);
}

bool DetailsFixture::ChooseMenuCommand(MenuCommand command) {
    MenuRef menu = nullptr;
    MenuItemIndex item = 0;
    // Looks the item up by the command ID the constructor gave it, so tests need no item
    // positions.
    GetIndMenuItemWithCommandID(mEditMenu, command, 1, &menu, &item);
    return mDriver.ChooseMenuItem(mEditMenu, item);
}

Wish DetailsFixture::NewCalendarTask(const char* name, Time lastDone) {
    Wish wish = mDocument->CreateWish(MacFramework::String::UTF8(name), Wish(), 0);
    wish->SetWishScheduleType(kScheduleByCalendar);
    wish->SetWishLastDone(lastDone);
    return wish;
}

DetailsFixture::Appointment DetailsFixture::NewEvent(const Wish& wish, Time start,
                                                     bool specificTime, bool daily) {
    Appointment event = mDocument->CreateAppointment(wish->GetWishID(), start, specificTime, 0);
    if (daily) {
        event->SetRepeatType(kRepeatDaily);
    }
    return event;
}

std::string DetailsFixture::UndoName() {
    MacFramework::String name;
    return mDocument->GetActionQueue().CurrentUndoActionName(name) ? name.to_utf8() : "(none)";
}

void DetailsFixture::ChoosePopupItem(HIViewRef popup, MenuItemIndex item) {
    const auto shown = static_cast<int>(GetControl32BitValue(popup));
    // With item 1 shown, picking item 3 gives y = 10 + 20 * 2 = 50; with 3 shown, picking 1 gives
    // -30, above the button.
    const float y = 10.0f + 20.0f * (static_cast<int>(item) - shown);
    // Through a point aside, so that the press is a drag even onto the item
    // shown (a press and release in place opens the menu and leaves it open).
    mDriver.Drag(popup, {{10, 10}, {20, (10 + y) / 2}, {10, y}});
}

void DetailsFixture::Layout(MacFramework::Control& view) {
    view.SetBounds(CGRectMake(0, 0, 420, 360));
    mDriver.Pump();
}

} // namespace DetailsTest
