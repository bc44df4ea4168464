// DurationPicker: the control every duration of the interface is entered
// with, a number field followed by a popup of time units. It reads and
// writes whole minutes; the field's text and the popup's choice are its only
// state.
#pragma once

#include "Interface/Layouts/HorizontalLayout.h"
#include "Platform/Minutes.h"
#include "Platform/String.h"

#include <Carbon/Menus.h>

#include <cstdint>
#include <memory>
#include <optional>

class ActionQueue;

namespace MacFramework {
class EditText;
class NumericFormat;
class PopupButton;
class String;
} // namespace MacFramework

namespace Vantrell::Merrow::Interface {

class DurationPicker : public MacFramework::HorizontalLayout {
public:
    // The units popup's items, from 1.
    enum Units : MenuItemIndex {
        kMinutes = 1,
        kHours,
        kDays,
        kWeeks,
        kMonths,
        kYears,
    };

    // The number field records its typing on the undo queue.
    DurationPicker(MacFramework::Control& parent, ActionQueue& undoQueue);
    ~DurationPicker() override;

    // The command goes to the units popup: the owner receives it whenever a
    // unit is picked (also the one already shown) or the number committed.
    void SetCommandID(UInt32 command) override;
    // The field's number, truncated toward zero, times the unit's minutes.
    // An empty or unreadable field, or a product beyond 32 bits, throws
    // ErrorCodeException (OSStatus -50).
    Minutes GetDuration();
    // The duration a sheet takes when OK is pressed: a count from the
    // smallest given to MaximumCount of the chosen unit. Anything else is
    // refused in words (the field's EditText::ReadNumber), and the answer is
    // empty.
    std::optional<Minutes> ReadDuration(std::int32_t smallestCount = 0);
    // The duration a pane takes when the number's edit ends or a unit is
    // picked: a count from the smallest given to MaximumCount of the chosen
    // unit. Anything else is refused in words once the event being handled
    // is over (EditText::ReadCommittedNumber), and the answer is empty: the
    // owner shows its stored duration again. The unit of a duration taken
    // stays when that duration is shown next.
    std::optional<Minutes> ReadEnteredDuration(std::int32_t smallestCount);
    // The largest count of the unit a duration may hold: four digits, as
    // many years as fit 32 bits of minutes.
    static std::int32_t MaximumCount(MenuItemIndex units);
    // Shows the duration in the largest unit that divides it exactly, or in
    // the unit the user chose for it when it is the duration last entered.
    void SetDuration(Minutes minutes);

    static MenuItemIndex BestUnits(std::int32_t minutes);
    static std::int32_t UnitsToMinutes(MenuItemIndex item);
    // The shared "TimeUnits" menu, loaded on first use and kept.
    static MenuRef GetTimeUnitsMenu();
    // The unit's name in the form a count takes: "hour" after 1, "hours"
    // after any other count.
    static MacFramework::String UnitName(MenuItemIndex units, std::int64_t count);

    // Typing in the number field finishes as the picker's own: the owner
    // sees one control per duration.
    void FinishAction(ActionQueue& queue, MacFramework::Control& origin,
                      const ActionFilter& filter) override;
    void CommitFieldChanges(MacFramework::Control* field) override;

    MacFramework::EditText& GetNumberField() { return *mNumber; }
    MacFramework::PopupButton& GetUnitsPopup() { return *mUnits; }

private:
    static const MacFramework::NumericFormat& Format();
    // The refusal of a count of the unit: what to enter, in words.
    static MacFramework::String Refusal(MenuItemIndex units, std::int32_t smallest);
    // Names the popup's units in the form the count takes.
    void NameUnitsFor(std::int64_t count);

    std::unique_ptr<MacFramework::EditText> mNumber;
    std::unique_ptr<MacFramework::PopupButton> mUnits;
    // The duration last entered and the unit it was entered in.
    std::optional<Minutes> mEntered;
    MenuItemIndex mEnteredUnits = kMinutes;
};

} // namespace Vantrell::Merrow::Interface
