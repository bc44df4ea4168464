// DayPanel: the calendar tab that shows one day: the day's date (marked
// while it is today), a Today button and arrows for the day before and
// after over the day's appointment list. Its page format is kept in the
// document as the 'DAmp' slot of the main window's state.
#pragma once

#include "Engine/Time.h"
#include "Mac/Interface/Common/PrintingPanel.h"

#include <cstdint>
#include <memory>

class MerrowDocument;

namespace MacFramework {
class PushButton;
class VariableText;
} // namespace MacFramework

namespace Vantrell::Merrow::Interface {

class AppointmentList;
class DateHeaderRow;
class LeftRightArrows;
class MidnightTimer;

class DayPanel : public PrintingPanel {
public:
    static constexpr std::uint32_t kPageFormatSlot = 'DAmp';
    static constexpr UInt32 kPreviousDayCommand = 'PrvD';
    static constexpr UInt32 kNextDayCommand = 'NxtD';
    static constexpr UInt32 kTodayCommand = 'Toda';

    // Shows today; the main window makes it with its document.
    DayPanel(MacFramework::Control& parent, MerrowDocument& document);
    ~DayPanel() override;

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    void GoToDate(Time time);
    void UpdateLabel();
    // The midnight timer's callback: the label's highlight follows the
    // clock; the day shown stays.
    void Midnight();

    void SuspendAllTimers();
    void ResumeAllTimers();
    Time GetDay() const { return mDay; }
    AppointmentList& GetList() { return *mList; }
    MacFramework::VariableText& GetLabel();
    LeftRightArrows& GetPreviousArrows();
    LeftRightArrows& GetNextArrows();
    MacFramework::PushButton& GetTodayButton();
    // Whether the label carries today's highlight.
    bool IsLabelHighlighted() const { return mHighlighted; }

private:
    void ShowDay(Time day);

    MerrowDocument& mDocument;
    Time mDay;
    std::unique_ptr<DateHeaderRow> mHeader;
    std::unique_ptr<AppointmentList> mList;
    std::unique_ptr<MidnightTimer> mTimer;
    bool mHighlighted = false;
};

} // namespace Vantrell::Merrow::Interface
