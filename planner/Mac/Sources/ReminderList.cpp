/*
 * Shows the reminders as a two-column grid: a check box with the task's name on the left, its due
 * date, place and priority bar on the right, and a separator row between reminders. The
 * constructor and Refresh both size the grid with RowsFor and let CreateRows fill it; a change in
 * the reminder database leads to Refresh. A tick comes back through ProcessCommand, which finds
 * the task by the ID stored on the check box. After DocumentClosing the list has no document and
 * stops following it.
 */
#include "Mac/Sources/ReminderList.h"

#include "Engine/CheckBoxAction.h"
#include "Engine/PlaceRecord.h"
#include "Engine/ReminderDatabase.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/CheckBox.h"
#include "Interface/Controls/Separator.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Text/DateTimeFormat.h"
#include "Interface/Text/TextFit.h"
#include "Mac/Sources/PriorityBar.h"
#include "Mac/Sources/ReminderDocument.h"
#include "Platform/String.h"
#include "storage/DesktopContext.h"

#include <algorithm>

namespace Vantrell::Merrow {

using MacFramework::Control;
using MacFramework::String;

ReminderList::ReminderList(Control& parent, ReminderDocument& document)
    : GridLayout(parent, RowsFor(document.GetDataSet().GetReminderDB().Count()), 2)
    , ReminderMonitor(document.GetDataSet().GetReminderDB())
    , mDocument(&document)
    , mStyle(kThemeSmallSystemFont, kThemeTextColorBlack) {
    // Needs mDocument and mStyle, so it runs once the members are set.
    CreateRows();
}

ReminderList::~ReminderList() {
    // The rows' views go before the grid's own.
    while (!mControls.empty()) {
        // Add appends a parent before its children, so taking from the end removes the texts and
        // the bar before the layout that holds them.
        mControls.pop_back();
    }
}

short ReminderList::RowsFor(std::size_t reminders) {
    // The grid counts rows in 16 bits; a list that long shows its first
    // 16384 reminders.
    if (reminders == 0) {
        // Without this case 0 * 2 - 1 would wrap round in the unsigned type.
        return 0;
    }
    // One row for each reminder and one between neighbours: 3 reminders take 5 rows. The cap gives
    // 32767, the largest short.
    return static_cast<short>(std::min<std::size_t>(reminders * 2, 0x8000) - 1);
}

template <typename T, typename... Args>
T& ReminderList::Add(Args&&... args) {
    auto control = std::make_unique<T>(std::forward<Args>(args)...);
    // Taken before the move below empties the pointer; it stays good until mControls drops the
    // control.
    T& made = *control;
    mControls.push_back(std::move(control));
    return made;
}

void ReminderList::CreateRows() {
    DesktopContext& context = mDocument->GetDataSet();
    ReminderDatabase& reminders = context.GetReminderDB();
    const short rows = GetRowCount();
    short row = 0;
    for (auto it = reminders.BeginDueDatePriorityIterator();
         it != reminders.EndDueDatePriorityIterator() && row < rows; ++it) {
        ReminderRecord* reminder = *it;
        Wish wish = context.FindWish(reminder->GetWishID());
        if (!wish) {
            // A reminder whose task is gone takes no row, so the grid may end with unused ones.
            continue;
        }
        // RowsFor gives an odd count and row is odd here after the first reminder, so a separator
        // and its reminder always fit together: of 5 rows, the second pair takes 1 and 2, the
        // third 3 and 4.
        if (row > 0) {
            auto& separator = Add<MacFramework::Separator>(*this);
            PlaceSubControl(separator, row, 1, 0, 2);
            ++row;
        }

        // A name of any length stays a few lines beside its box.
        auto& check = Add<MacFramework::CheckBox>(
            *this, MacFramework::ShortenedText(wish->GetName()).Get(), 0, true);
        check.mAlignment = kAlignControlLeft | kAlignControlMiddle;
        const WishID id = wish->GetWishID();
        // The check box carries the ID and not the task, so ProcessCommand looks it up afresh and
        // copes with a task deleted meanwhile.
        check.SetProperty(kPropertyCreator, kWishPropertyTag, id);
        check.SetCommandID(kToggleCommand);
        check.SetMinimumMargins(0, 0, 16, 0);
        check.SetIdealWrappingWidth(200);
        PlaceSubControl(check, row, 0);

        auto& details = Add<MacFramework::VerticalLayout>(*this, 0);
        PlaceSubControl(details, row, 1);
        auto& due =
            Add<MacFramework::StaticText>(details, GetDueDate(reminder->GetDueDate()), mStyle, 0);
        due.SetMaximumMargins(100, 100, 100, 2);
        due.SetMinimumMargins(0, 12, 0, 0);
        auto& place =
            Add<MacFramework::StaticText>(details, GetPlaceName(wish->GetPlaceID()), mStyle, 0);
        place.SetMaximumMargins(100, 2, 100, 4);
        // A task without such an ancestor lends the bar its own hue.
        Wish section = wish->Ancestor(1);
        auto& bar = Add<PriorityBar>(details, reminder->GetPriority(),
                                     section ? section->GetHue() : wish->GetHue());
        bar.SetMaximumMargins(100, 4, 100, 100);
        ++row;
    }
    InvalidateGeometry();
}

void ReminderList::Refresh() {
    if (mDocument == nullptr) {
        return;
    }
    // CreateRows only appends, so the old controls must go first or the former rows would stay
    // beside the new ones.
    while (!mControls.empty()) {
        mControls.pop_back();
    }
    InvalidateGeometry();
    // Comes before CreateRows, which takes the grid's row count as its limit.
    ResizeGrid(RowsFor(mDocument->GetDataSet().GetReminderDB().Count()), 2);
    CreateRows();
    RepositionSubControls();
}

void ReminderList::DocumentClosing() {
    ReminderMonitor::MonitorChannel(nullptr);
    // From here on Refresh returns at once, ticks do nothing and GetPlaceName no longer looks
    // places up.
    mDocument = nullptr;
}

void ReminderList::RemindersChanged() {
    Refresh();
}

OSStatus ReminderList::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    // The extended command names a source control only when this attribute is set; the cast and
    // the property calls below rely on it.
    if (command.commandID != kToggleCommand || !(command.attributes & kHICommandFromControl)) {
        return GridLayout::ProcessCommand(command, modifiers);
    }
    const auto& extended = reinterpret_cast<const HICommandExtended&>(command);
    WishID id = 0;
    ByteCount size = 0;
    // The size must match exactly before the value is read, so id is never used half filled.
    if (mDocument != nullptr &&
        GetControlPropertySize(extended.source.control, kPropertyCreator, kWishPropertyTag,
                               &size) == noErr &&
        size == sizeof id &&
        GetControlProperty(extended.source.control, kPropertyCreator, kWishPropertyTag, sizeof id,
                           nullptr, &id) == noErr) {
        DesktopContext& context = mDocument->GetDataSet();
        // Null when the task no longer exists; the tick then changes nothing.
        if (Wish wish = context.FindWish(id)) {
            context.Perform(String::Localized("Check Box", "undo name of ticking a reminder"),
                            std::make_unique<ReminderCheckBoxAction>(context, wish));
        }
    }
    // The command counts as handled even when no task was found, so it is not passed on.
    return noErr;
}

String ReminderList::GetPlaceName(PlaceID place) {
    // The two special IDs stand for no single place record, so they are answered before any lookup
    // and need no document.
    if (place == kPlaceAnywhere) {
        return String::Localized("Anywhere", "place of a task that can be done anywhere");
    }
    if (place == kPlaceAnyOpen) {
        return String::Localized("All Places", "place of a task that can be done at every place");
    }
    if (mDocument == nullptr) {
        return String();
    }
    Place found = mDocument->GetDataSet().FindPlace(place);
    // An ID without a record gives an empty line, not an error.
    return found ? MacFramework::ShortenedText(found->GetName()) : String();
}

String ReminderList::GetDueDate(Time due) {
    return MacFramework::FormatDate(due, 1, 1);
}

} // namespace Vantrell::Merrow
