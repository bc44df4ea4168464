// MonthPanel: the calendar tab that shows one month: the month's name and
// year, a Today button and arrows for the month before and after over the
// month view. Its page format is kept in the document as the 'MOmp' slot of
// the main window's state.
#pragma once

#include "Mac/Interface/Common/PrintingPanel.h"

#include <cstdint>
#include <memory>

class MerrowDocument;
class Time;

namespace MacFramework {
class VariableText;
} // namespace MacFramework

namespace Vantrell::Merrow::Interface {

class DateHeaderRow;
class MidnightTimer;
class MonthView;

class MonthPanel : public PrintingPanel {
public:
    static constexpr std::uint32_t kPageFormatSlot = 'MOmp';
    static constexpr UInt32 kPreviousMonthCommand = 'PrvM';
    static constexpr UInt32 kNextMonthCommand = 'NxtM';
    static constexpr UInt32 kTodayCommand = 'Toda';

    // Shows the current month; the main window makes it with its document.
    MonthPanel(MacFramework::Control& parent, MerrowDocument& document);
    ~MonthPanel() override;

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    void GoToDate(Time time);
    void UpdateLabel();
    // The midnight timer's callback: today's strip moves; the month stays.
    void Midnight();

    void SuspendAllTimers();
    void ResumeAllTimers();
    MonthView& GetMonthView() { return *mView; }
    MacFramework::VariableText& GetLabel();

private:
    std::unique_ptr<DateHeaderRow> mHeader;
    std::unique_ptr<MonthView> mView;
    std::unique_ptr<MidnightTimer> mTimer;
};

} // namespace Vantrell::Merrow::Interface
