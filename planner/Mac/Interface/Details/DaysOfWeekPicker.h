// DaysOfWeekPicker: seven toggle buttons, Sunday to Saturday whatever the
// locale's first weekday, that show and edit a weekly event's days as a
// mask (bit n = weekday n, 0 Sunday; bit 7 unused).
#pragma once

#include "Interface/Layouts/HorizontalLayout.h"

#include <memory>
#include <vector>

namespace MacFramework {
class BevelButton;
}

namespace Vantrell::Merrow::Interface {

class DaysOfWeekPicker : public MacFramework::HorizontalLayout {
public:
    explicit DaysOfWeekPicker(MacFramework::Control& parent);
    ~DaysOfWeekPicker() override;

    unsigned char GetDaysOfWeek() const;
    void SetDaysOfWeek(unsigned char days);
    // Every button sends the command: the owner reads the whole mask.
    void SetCommandID(UInt32 command) override;

    MacFramework::BevelButton& GetButton(int day) { return *mButtons[day]; }

private:
    std::vector<std::unique_ptr<MacFramework::BevelButton>> mButtons;
};

} // namespace Vantrell::Merrow::Interface
