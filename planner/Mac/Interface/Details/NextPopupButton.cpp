/*
 * Builds the menu of occurrences from the Context's calendar queries and turns a pick back into a
 * new last-done time. RebuildMenu fills a window of slots around kFirstUpcoming, with mFirst and
 * mEnd marking the part in use; ProcessCommand finds the picked occurrence by the same slots, so
 * slots and menu have to be rebuilt together. A pick performs an action and leaves the menu alone;
 * the monitors' notifications lead to Refresh. Until SetWish has taken a task, picks and
 * notifications do nothing.
 */
#include "Mac/Interface/Details/NextPopupButton.h"

#include "Engine/Context.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishRecord.h"
#include "Interface/Menus/Menu.h"
#include "Platform/DateFormatter.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"

#include <Carbon/ButtonControls.h>
#include <CoreFoundation/CFDateFormatter.h>

#include <memory>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {
void Check(OSStatus status) {
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, status);
    }
}

void DeleteAllItems(MenuRef menu) {
    // Counting down keeps the numbers of the items still to be deleted unchanged; counting up
    // would skip every second one.
    for (UInt16 count = CountMenuItems(menu); count > 0; --count) {
        Check(DeleteMenuItem(menu, count));
    }
}
} // namespace

NextPopupButton::NextPopupButton(MacFramework::Control& parent, Context& context, CFStringRef title)
    : PopupButton(parent, kControlPopupButtonNoMenuID, false, title, 0, 0, 0, false)
    , WishMonitor(context.GetWishUIChannel())
    , AppointmentMonitor(context.GetAppointmentUIChannel())
    , mContext(context) {
    SetCommandID(kCommand);
    mMenu = MacFramework::Menu::CreateMenu(MacFramework::Menu::GetUniqueMenuID(), 0);
}

NextPopupButton::~NextPopupButton() {
    // The control lets go of the menu first, since the base class's destructor still runs after
    // this body and must not find a released menu.
    SetControlPopupMenuHandle(GetControlRef(), nullptr);
    ReleaseMenu(mMenu);
}

void NextPopupButton::SetWish(Wish wish) {
    // The task already held is not read again here: a caller that wants its menu brought up to
    // date calls RebuildMenu.
    if (wish == mWish || !wish || wish->GetScheduleType() != kScheduleByCalendar) {
        return;
    }
    mWish = std::move(wish);
    mOccurrences.fill(Time());
    mSpecificTime.fill(false);
    mFirst = mEnd = 0;
    RebuildMenu();
}

String NextPopupButton::ConstructDateTimeStr(Time time, bool withTime) {
    return Vantrell::CFLocale::FormatTime(time.AsAbsoluteTime(), kCFDateFormatterMediumStyle,
                                          withTime ? kCFDateFormatterShortStyle
                                                   : kCFDateFormatterNoStyle);
}

void NextPopupButton::RebuildMenu() {
    if (!mWish) {
        return;
    }
    const WishID id = mWish->GetWishID();
    // Both ends start at slot 5: the first loop moves mEnd up to 11 at most, the second moves
    // mFirst down to 0 at least.
    mFirst = mEnd = kFirstUpcoming;
    mOccurrences[kFirstUpcoming] = mWish->GetLastDone();

    Time t = mWish->GetLastDone();
    for (;;) {
        Appointment appointment;
        t = mContext.NextOccurrence(id, t, appointment);
        // Slots 5 to 10 take up to six upcoming occurrences, which leaves slot 11 for the 0
        // written after them.
        if (!t.IsSet() || mEnd > 10) {
            break;
        }
        mOccurrences[mEnd] = t;
        mSpecificTime[mEnd] = appointment && appointment->IsSpecificTime();
        ++mEnd;
    }
    mOccurrences[mEnd] = Time();

    // Without an upcoming occurrence the walk back starts from 0, which
    // counts from the last occurrence of all.
    t = mOccurrences[mFirst];
    for (;;) {
        Appointment appointment;
        t = mContext.PrevOccurrence(id, t, appointment);
        if (!t.IsSet() || mFirst < 1) {
            break;
        }
        mOccurrences[mFirst - 1] = t;
        mSpecificTime[mFirst - 1] = appointment && appointment->IsSpecificTime();
        --mFirst;
    }

    DeleteAllItems(mMenu);
    // With two earlier occurrences and none upcoming, mFirst is 3 and mEnd is 5: slots 3 and 4
    // give dates, slot 5 "None pending". With six upcoming ones mEnd is 11, and the limit leaves
    // that last item out.
    for (int i = mFirst; i <= mEnd && i < kSlots - 1; ++i) {
        String text;
        if (mFirst == mEnd) {
            text = String::Localized("Not in Calendar", "next occurrence popup: no occurrence");
        } else if (!mOccurrences[i].IsSet()) {
            text = String::Localized("None pending", "next occurrence popup: none upcoming");
        } else {
            text = ConstructDateTimeStr(mOccurrences[i], mSpecificTime[i]);
        }
        // The texts are taken as they are: the stand-in reads no meta
        // characters in them.
        Check(AppendMenuItemTextWithCFString(mMenu, text.Get(), 0, 0, nullptr));
    }
    SetMenu(mMenu);
    // Menu items count from 1: slot 5 is item 3 when mFirst is 3, and item 1 when there is no
    // earlier occurrence.
    SelectMenuItem(static_cast<MenuItemIndex>(kFirstUpcoming + 1 - mFirst));
    if (mFirst == mEnd) {
        Deactivate();
    } else {
        Activate();
    }
    InvalidateGeometry();
}

OSStatus NextPopupButton::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    if (command.commandID != kCommand) {
        return PopupButton::ProcessCommand(command, modifiers);
    }
    if (!mWish || mFirst == mEnd) {
        return noErr;
    }
    // The reverse of the numbering in RebuildMenu: with mFirst at 3, item 1 is slot 3.
    const int slot = mFirst + SelectedMenuItemIndex() - 1;
    if (slot < mFirst || slot > mEnd) {
        return noErr;
    }
    // The occurrence before the chosen one becomes the last done, so that
    // the chosen one is next; for "None pending" (0) that is the last
    // occurrence of all.
    Appointment appointment;
    const Time lastDone =
        mContext.PrevOccurrence(mWish->GetWishID(), mOccurrences[slot], appointment);
    mContext.Perform(String::Localized("Change Next Occurrence", "Change Next Occurrence action"),
                     std::make_unique<SetWishLastDoneAction>(mWish, lastDone));
    return noErr;
}

void NextPopupButton::ComputeGeometry() {
    PopupButton::ComputeGeometry();
    mGeometry.mMinWidth = mGeometry.mIdealWidth = 100.0f;
    mGeometry.MakeVariableWidth();
}

void NextPopupButton::Refresh() {
    RebuildMenu();
    Invalidate();
}

void NextPopupButton::RefreshFor(const Appointment& appointment) {
    if (mWish && appointment && appointment->GetWishID() == mWish->GetWishID()) {
        Refresh();
    }
}

void NextPopupButton::ChangedWishLastDone(Wish wish) {
    if (mWish && wish == mWish) {
        Refresh();
    }
}

void NextPopupButton::ChangedWishSchedule(Wish wish) {
    if (mWish && wish == mWish) {
        Refresh();
    }
}

void NextPopupButton::CreatedAppointment(Appointment appointment) {
    RefreshFor(appointment);
}

void NextPopupButton::DeletedAppointment(Appointment appointment) {
    RefreshFor(appointment);
}

void NextPopupButton::AppointmentScheduleChanged(Appointment appointment) {
    RefreshFor(appointment);
}

void NextPopupButton::AppointmentsChanged() {
    DropWishIfGone();
}

void NextPopupButton::ChangedWishes() {
    DropWishIfGone();
}

void NextPopupButton::DropWishIfGone() {
    if (!mWish) {
        return;
    }
    // The notifications that lead here name no task, so the record itself is asked. Once mWish is
    // emptied, SetWish accepts the same task again should it come back.
    if (mWish->GetGoverningExistence() != kRecordExists) {
        // Its dates would show a task that is no longer there.
        mWish = Wish();
        DeleteAllItems(mMenu);
        SetMenu(mMenu);
        Deactivate();
        return;
    }
    Refresh();
}

} // namespace Vantrell::Merrow::Interface
