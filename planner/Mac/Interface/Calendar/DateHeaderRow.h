// DateHeaderRow: the row over the day, week and month panels: the date (or
// range) shown, a small Today button and arrows for the period before and
// after, each button sending its panel's command.
#pragma once

#include <MacTypes.h>

#include <memory>

namespace MacFramework {
class Control;
class HorizontalLayout;
class PushButton;
class String;
class VariableText;
} // namespace MacFramework

namespace Vantrell::Merrow::Interface {

class LeftRightArrows;

class DateHeaderRow {
public:
    // Lays the row out as the first child of the panel; the label starts
    // empty.
    DateHeaderRow(MacFramework::Control& panel, const MacFramework::String& todayTitle,
                  UInt32 previousCommand, UInt32 nextCommand, UInt32 todayCommand);
    DateHeaderRow(const DateHeaderRow&) = delete;
    DateHeaderRow& operator=(const DateHeaderRow&) = delete;
    ~DateHeaderRow();

    MacFramework::VariableText& GetLabel() { return *mLabel; }
    MacFramework::PushButton& GetTodayButton() { return *mToday; }
    LeftRightArrows& GetPreviousArrows() { return *mPrevious; }
    LeftRightArrows& GetNextArrows() { return *mNext; }

private:
    std::unique_ptr<MacFramework::HorizontalLayout> mRow;
    std::unique_ptr<MacFramework::VariableText> mLabel;
    std::unique_ptr<MacFramework::PushButton> mToday;
    std::unique_ptr<LeftRightArrows> mPrevious;
    std::unique_ptr<LeftRightArrows> mNext;
};

} // namespace Vantrell::Merrow::Interface
