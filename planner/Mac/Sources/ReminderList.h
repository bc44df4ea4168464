// Vantrell::Merrow::ReminderList: the reminder window's list, a grid with
// one row per due task (a check box titled with the task's name, then the
// due date, the place and a priority bar) and a separator between rows. It
// follows the document's reminder database and rebuilds itself whenever the
// reminders change; ticking a row's check box marks the task done. Once its
// document has gone it follows nothing and its rows do nothing.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/ReminderMonitor.h"
#include "Interface/Layouts/GridLayout.h"
#include "Interface/Text/TextFontStyle.h"

#include <memory>
#include <vector>

class Time;

namespace MacFramework {
class String;
}

namespace Vantrell::Merrow {

class ReminderDocument;

class ReminderList : public MacFramework::GridLayout, public ReminderMonitor {
public:
    // The check boxes' command; the control carries the task's WishID as
    // its ('Dara', 'Wish') property.
    static constexpr UInt32 kToggleCommand = 'Togl';
    static constexpr OSType kWishPropertyTag = 'Wish';

    ReminderList(MacFramework::Control& parent, ReminderDocument& document);
    ~ReminderList() override;

    // Builds the rows again from the reminders as they are now.
    void Refresh();
    // The document is going: the list stops following its reminders and
    // lets go of it.
    void DocumentClosing();
    void RemindersChanged() override;
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;

    // 0 "Anywhere", 1 "All Places", else the place's name; a place the data
    // set does not know, or any place once the document has gone, gives "".
    MacFramework::String GetPlaceName(PlaceID place);
    static MacFramework::String GetDueDate(Time due);

private:
    // Grid rows for that many reminders: one each, a separator between.
    static short RowsFor(std::size_t reminders);
    void CreateRows();
    template <typename T, typename... Args>
    T& Add(Args&&... args);

    ReminderDocument* mDocument; // null once the document has gone
    MacFramework::TextFontStyle mStyle;
    std::vector<std::unique_ptr<MacFramework::Control>> mControls;
};

} // namespace Vantrell::Merrow
