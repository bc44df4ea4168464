// WeekPanel: the calendar tab that shows one week, Monday to Sunday: its
// first and last day, a Today button and arrows for the week before and
// after over the week view. Its page format is kept in the document as the
// 'WEmp' slot of the main window's state.
#pragma once

#include "Engine/Time.h"
#include "Mac/Interface/Common/PrintingPanel.h"
#include "Platform/String.h"

#include <cstdint>
#include <memory>

class MerrowDocument;

namespace MacFramework {
class VariableText;
} // namespace MacFramework

namespace Vantrell::Merrow::Interface {

class DateHeaderRow;
class MidnightTimer;
class WeekView;

class WeekPanel : public PrintingPanel {
public:
    static constexpr std::uint32_t kPageFormatSlot = 'WEmp';
    static constexpr UInt32 kPreviousWeekCommand = 'PrvW';
    static constexpr UInt32 kNextWeekCommand = 'NxtW';
    static constexpr UInt32 kTodayCommand = 'Toda';

    // Shows the current week; the main window makes it with its document.
    WeekPanel(MacFramework::Control& parent, MerrowDocument& document);
    ~WeekPanel() override;

    // The Monday at 00:00 on or before the time.
    static Time StartOfWeek(Time time);
    // The date in the locale's short style, without a time.
    static MacFramework::String ComputeDateString(Time time);

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    void GoToDate(Time time);
    void UpdateLabel();
    // The midnight timer's callback: today's band moves; the week stays.
    void Midnight();

    void SuspendAllTimers();
    void ResumeAllTimers();
    Time GetStartTime() const { return mStart; }
    WeekView& GetWeekView() { return *mView; }
    MacFramework::VariableText& GetLabel();

private:
    void ShowWeek(Time start);

    Time mStart;
    std::unique_ptr<DateHeaderRow> mHeader;
    std::unique_ptr<WeekView> mView;
    std::unique_ptr<MidnightTimer> mTimer;
};

} // namespace Vantrell::Merrow::Interface
