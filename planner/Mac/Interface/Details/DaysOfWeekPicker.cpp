/*
 * Keeps a weekday mask in the values of seven toggle buttons, with no separate copy. The
 * constructor makes the buttons in day order, so a button's index is also its bit number, and the
 * getter and setter both rely on that.
 */
#include "Mac/Interface/Details/DaysOfWeekPicker.h"

#include "Interface/Controls/BevelButton.h"
#include "Platform/DateFormatter.h"
#include "Platform/String.h"

namespace Vantrell::Merrow::Interface {

namespace {
constexpr int kDays = 7;
constexpr UInt16 kSmallBevel = 0;
constexpr UInt16 kToggles = 256;
} // namespace

DaysOfWeekPicker::DaysOfWeekPicker(MacFramework::Control& parent)
    : HorizontalLayout(parent) {
    mButtons.reserve(kDays);
    for (int day = 0; day < kDays; ++day) {
        const MacFramework::String name = Vantrell::CFLocale::GetAbbreviatedDayName(day);
        auto button =
            std::make_unique<MacFramework::BevelButton>(*this, name.Get(), kSmallBevel, kToggles);
        button->UseSmallVersion();
        mButtons.push_back(std::move(button));
    }
}

DaysOfWeekPicker::~DaysOfWeekPicker() = default;

unsigned char DaysOfWeekPicker::GetDaysOfWeek() const {
    unsigned char days = 0;
    for (int day = 0; day < kDays; ++day) {
        if (mButtons[day]->GetValue() != 0) {
            // With only buttons 1 and 3 down, the mask is 0x02 | 0x08 = 0x0A.
            days |= static_cast<unsigned char>(1U << day);
        }
    }
    return days;
}

void DaysOfWeekPicker::SetDaysOfWeek(unsigned char days) {
    for (int day = 0; day < kDays; ++day) {
        // Sets each button up or down, so no earlier state survives; bit 7 has no button, so 0x8A
        // reads back as 0x0A.
        mButtons[day]->SetValue((days >> day) & 1);
    }
}

void DaysOfWeekPicker::SetCommandID(UInt32 command) {
    for (auto& button : mButtons) {
        button->SetCommandID(command);
    }
}

} // namespace Vantrell::Merrow::Interface
