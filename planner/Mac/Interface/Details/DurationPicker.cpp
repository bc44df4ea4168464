#include "Mac/Interface/Details/DurationPicker.h"

#include "Interface/Controls/EditText.h"
#include "Interface/Controls/PopupButton.h"
#include "Interface/Menus/Menu.h"
#include "Interface/Menus/NibReference.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/NumericFormat.h"
#include "Platform/String.h"

#include <MacErrors.h>

#include <algorithm>
#include <cmath>
#include <limits>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {
constexpr std::int32_t kUnitMinutes[] = {1, 60, 1440, 10080, 43200, 525600};

// Largest units first: seven months of 30 days show as months, not weeks.
constexpr DurationPicker::Units kPreferredUnits[] = {
    DurationPicker::kYears, DurationPicker::kMonths, DurationPicker::kWeeks,
    DurationPicker::kDays,  DurationPicker::kHours,
};

// Counts of four digits at most, all of them shown with the caret after
// them.
constexpr short kLongestCount = 4;
constexpr short kFieldWidth = kLongestCount + 1;
constexpr std::int32_t kLargestCount = 9999;

[[noreturn]] void ThrowUnreadable() {
    ThrowErrorCodeException(ErrorCodeException::kOSStatus, paramErr);
}
} // namespace

DurationPicker::DurationPicker(MacFramework::Control& parent, ActionQueue& undoQueue)
    : HorizontalLayout(parent) {
    mNumber = std::make_unique<MacFramework::EditText>(
        *this, undoQueue, MacFramework::TextFontStyle(kThemeSystemFont, kThemeTextColorBlack),
        kFieldWidth);
    mNumber->UseNumericKeyFilter();
    mNumber->SetMaximumLength(kLongestCount);
    // A menu of its own: its items name the units in the form this
    // picker's count takes ("1 hour", "2 hours").
    MacFramework::NibReference nib(CFSTR("MWMenus"));
    const MenuRef menu = MacFramework::Menu::CreateMenu(nib, CFSTR("TimeUnits"));
    try {
        mUnits =
            std::make_unique<MacFramework::PopupButton>(*this, menu, true, nullptr, 0, 0, 0, false);
    } catch (...) {
        ReleaseMenu(menu);
        throw;
    }
    ReleaseMenu(menu); // the popup holds it
    // Its size request follows the item shown: with one of the longest
    // shown, every unit has room later.
    mUnits->SelectMenuItem(kMinutes);
}

DurationPicker::~DurationPicker() = default;

const MacFramework::NumericFormat& DurationPicker::Format() {
    static const MacFramework::NumericFormat format(CFSTR("#######0"));
    return format;
}

MenuRef DurationPicker::GetTimeUnitsMenu() {
    // Held for the life of the program, as every picker shares it.
    static MenuRef menu = [] {
        MacFramework::NibReference nib(CFSTR("MWMenus"));
        return MacFramework::Menu::CreateMenu(nib, CFSTR("TimeUnits"));
    }();
    return menu;
}

MacFramework::String DurationPicker::UnitName(MenuItemIndex units, std::int64_t count) {
    struct Names {
        const char* one;
        const char* other;
    };
    static constexpr Names kNames[] = {
        {"minute", "minutes"}, {"hour", "hours"},   {"day", "days"},
        {"week", "weeks"},     {"month", "months"}, {"year", "years"},
    };
    const Names& names = kNames[std::clamp<MenuItemIndex>(units, kMinutes, kYears) - kMinutes];
    return count == 1 ? String::Localized(names.one, "a time unit after the count 1")
                      : String::Localized(names.other, "a time unit after any other count");
}

void DurationPicker::NameUnitsFor(std::int64_t count) {
    const MenuRef menu = mUnits->GetMenu();
    for (MenuItemIndex units = kMinutes; units <= kYears; ++units) {
        SetMenuItemTextWithCFString(menu, units, UnitName(units, count).Get());
    }
    mUnits->Invalidate();
}

void DurationPicker::SetCommandID(UInt32 command) {
    mUnits->SetCommandID(command);
}

MenuItemIndex DurationPicker::BestUnits(std::int32_t minutes) {
    if (minutes == 0) {
        return kMinutes;
    }
    for (Units units : kPreferredUnits) {
        if (minutes % UnitsToMinutes(units) == 0) {
            return units;
        }
    }
    return kMinutes;
}

std::int32_t DurationPicker::UnitsToMinutes(MenuItemIndex item) {
    if (item < kMinutes || item > kYears) {
        return 1;
    }
    return kUnitMinutes[item - kMinutes];
}

Minutes DurationPicker::GetDuration() {
    double number = 0;
    try {
        number = std::trunc(mNumber->GetText().ToDouble(Format()));
    } catch (const ErrorCodeException&) {
        // The conversion's own error carries no type; callers (the event
        // loop's alert) read it as an OSStatus.
        ThrowUnreadable();
    }
    if (!(number >= std::numeric_limits<std::int32_t>::min() &&
          number <= std::numeric_limits<std::int32_t>::max())) {
        ThrowUnreadable();
    }
    const std::int64_t product =
        static_cast<std::int64_t>(number) * UnitsToMinutes(mUnits->SelectedMenuItemIndex());
    if (product < std::numeric_limits<std::int32_t>::min() ||
        product > std::numeric_limits<std::int32_t>::max()) {
        ThrowUnreadable();
    }
    return Minutes(static_cast<std::int32_t>(product));
}

std::int32_t DurationPicker::MaximumCount(MenuItemIndex units) {
    return std::min(kLargestCount,
                    std::numeric_limits<std::int32_t>::max() / UnitsToMinutes(units));
}

String DurationPicker::Refusal(MenuItemIndex units, std::int32_t smallest) {
    CFStringRef name = nullptr;
    String unitName;
    if (CopyMenuItemTextAsCFString(GetTimeUnitsMenu(), units, &name) == noErr && name != nullptr) {
        unitName = String::AlreadyRetained(name);
    }
    return String::Format(String::Localized("Enter a number of %@ from %d to %d.",
                                            "a duration refused: the unit, the smallest and the "
                                            "largest count"),
                          unitName, smallest, MaximumCount(units));
}

std::optional<Minutes> DurationPicker::ReadDuration(std::int32_t smallestCount) {
    const MenuItemIndex units = mUnits->SelectedMenuItemIndex();
    const std::optional<double> count = mNumber->ReadNumber(
        Format(), smallestCount, MaximumCount(units), Refusal(units, smallestCount));
    if (!count) {
        return std::nullopt;
    }
    return Minutes(static_cast<std::int32_t>(*count) * UnitsToMinutes(units));
}

std::optional<Minutes> DurationPicker::ReadEnteredDuration(std::int32_t smallestCount) {
    const MenuItemIndex units = mUnits->SelectedMenuItemIndex();
    const std::optional<double> count = mNumber->ReadCommittedNumber(
        Format(), smallestCount, MaximumCount(units), Refusal(units, smallestCount));
    if (!count) {
        return std::nullopt;
    }
    const Minutes duration(static_cast<std::int32_t>(*count) * UnitsToMinutes(units));
    mEntered = duration;
    mEnteredUnits = units;
    return duration;
}

void DurationPicker::SetDuration(Minutes minutes) {
    // The duration just entered keeps the unit it was entered in (three
    // days stay days, none of a lead time stays in the chosen unit); any
    // other shows in the largest unit that divides it.
    const bool entered =
        mEntered && *mEntered == minutes && minutes.GetValue() % UnitsToMinutes(mEnteredUnits) == 0;
    const MenuItemIndex units = entered ? mEnteredUnits : BestUnits(minutes);
    if (!entered) {
        mEntered.reset();
    }
    // Whole units: the picker chose the largest unit that divides evenly.
    const auto wholeUnits = minutes.GetValue() / UnitsToMinutes(units);
    const String text(static_cast<double>(wholeUnits), Format());
    if (text.to_utf8() == "overflow") {
        return;
    }
    mNumber->SetText(text);
    mUnits->SelectMenuItem(units);
    NameUnitsFor(wholeUnits);
}

void DurationPicker::FinishAction(ActionQueue& queue, MacFramework::Control& origin,
                                  const ActionFilter& filter) {
    if (&origin == mNumber.get()) {
        HorizontalLayout::FinishAction(queue, *this, filter);
    }
}

void DurationPicker::CommitFieldChanges(MacFramework::Control* field) {
    if (field == mNumber.get()) {
        // The units follow the count typed; one that cannot be read takes
        // the plural, as "0 hours" does.
        std::int64_t count = -1;
        try {
            const double number = std::trunc(mNumber->GetText().ToDouble(Format()));
            if (number == 1) {
                count = 1;
            }
        } catch (const ErrorCodeException&) {
        }
        NameUnitsFor(count);
        mUnits->SendCommand(mUnits->GetCommandID());
    }
    HorizontalLayout::CommitFieldChanges(field);
}

} // namespace Vantrell::Merrow::Interface
