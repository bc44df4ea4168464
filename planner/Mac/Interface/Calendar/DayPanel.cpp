/*
 * Shows the events of one day under a header row and moves from day to day. The header's commands
 * arrive in ProcessCommand and, like GoToDate, end in ShowDay, which keeps the day, the list's
 * range and the label in step. The timer's callback refreshes only the label, so the day on show
 * stays when the date changes.
 */
#include "Mac/Interface/Calendar/DayPanel.h"

#include "Interface/Controls/VariableText.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Text/DateTimeFormat.h"
#include "Mac/Interface/Calendar/AppointmentList.h"
#include "Mac/Interface/Calendar/DateHeaderRow.h"
#include "Mac/Interface/Calendar/MidnightTimer.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {
// Both the step between days and the length of the list's range, so one day's range ends where the
// next begins.
constexpr Minutes kDay(1440);
} // namespace

DayPanel::DayPanel(MacFramework::Control& parent, MerrowDocument& document)
    : PrintingPanel(parent, kPageFormatSlot)
    , mDocument(document)
    , mDay(Time::Now().DateOnly()) {
    mHeader = std::make_unique<DateHeaderRow>(
        *this, String::Localized("Today", "Today button in Day panel"), kPreviousDayCommand,
        kNextDayCommand, kTodayCommand);
    mList = std::make_unique<AppointmentList>(*this, document, mDay, mDay + kDay);
    SetPrintable(*mList);
    // Needs mHeader, which owns the label, and mDay, so it runs after both are set.
    UpdateLabel();
    mTimer = std::make_unique<MidnightTimer>(
        fastdelegate::FastDelegate0<void>(this, &DayPanel::Midnight));
}

DayPanel::~DayPanel() = default;

MacFramework::VariableText& DayPanel::GetLabel() {
    return mHeader->GetLabel();
}

LeftRightArrows& DayPanel::GetPreviousArrows() {
    return mHeader->GetPreviousArrows();
}

LeftRightArrows& DayPanel::GetNextArrows() {
    return mHeader->GetNextArrows();
}

MacFramework::PushButton& DayPanel::GetTodayButton() {
    return mHeader->GetTodayButton();
}

OSStatus DayPanel::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kPreviousDayCommand:
        ShowDay(mDay - kDay);
        return noErr;
    case kNextDayCommand:
        ShowDay(mDay + kDay);
        return noErr;
    case kTodayCommand:
        ShowDay(Time::Now().DateOnly());
        return noErr;
    default:
        return VerticalLayout::ProcessCommand(command, modifiers);
    }
}

void DayPanel::GoToDate(Time time) {
    // The time of day is dropped because ShowDay takes its argument as the start of the range:
    // 14:30 would otherwise show 14:30 to 14:30 of the next day.
    ShowDay(time.DateOnly());
}

void DayPanel::ShowDay(Time day) {
    mDay = day;
    mList->SetTimeRange(mDay, mDay + kDay);
    UpdateLabel();
}

void DayPanel::UpdateLabel() {
    MacFramework::VariableText& label = mHeader->GetLabel();
    label.SetText(MacFramework::FormatDate(mDay, 4, 0));
    // Both sides are dates without a time, so they are equal exactly when the day shown is today.
    // The else branch below is needed because the same label is reused and may still have the
    // colour of an earlier call.
    mHighlighted = mDay == Time::Now().DateOnly();
    if (mHighlighted) {
        label.SetBackgroundColor(Vantrell::Graphics::Color(192, 224, 224));
    } else {
        label.ResetFontStyle();
    }
}

// The day shown can stop being today, or become it, without any command: with 5 May on show, the
// highlight goes when 6 May begins.
void DayPanel::Midnight() {
    mTimer->Reset();
    UpdateLabel();
}

void DayPanel::SuspendAllTimers() {
    mTimer->Suspend();
}

void DayPanel::ResumeAllTimers() {
    mTimer->Resume();
}

} // namespace Vantrell::Merrow::Interface
