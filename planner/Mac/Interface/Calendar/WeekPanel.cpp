/*
 * Shows one week and keeps its Monday in mStart, from which the view's range and the label are
 * both derived. The arrows, the Today button and date jumps end in ShowWeek, which stores the
 * start, passes it to the view and rewrites the label. At midnight the timer is aimed again and
 * the view redrawn, with the week left as it is.
 */
#include "Mac/Interface/Calendar/WeekPanel.h"

#include "Interface/Controls/VariableText.h"
#include "Mac/Interface/Calendar/DateHeaderRow.h"
#include "Mac/Interface/Calendar/MidnightTimer.h"
#include "Mac/Interface/Calendar/WeekView.h"
#include "Platform/DateFormatter.h"

#include <CoreFoundation/CFDateFormatter.h>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {
constexpr Minutes kWeek(10080);
} // namespace

WeekPanel::WeekPanel(MacFramework::Control& parent, MerrowDocument& document)
    : PrintingPanel(parent, kPageFormatSlot)
    , mStart(StartOfWeek(Time::Now())) {
    mHeader = std::make_unique<DateHeaderRow>(
        *this, String::Localized("Today", "Today button in Week panel"), kPreviousWeekCommand,
        kNextWeekCommand, kTodayCommand);
    mView = std::make_unique<WeekView>(*this, document, mStart);
    SetPrintable(*mView);
    UpdateLabel();
    mTimer = std::make_unique<MidnightTimer>(
        fastdelegate::FastDelegate0<void>(this, &WeekPanel::Midnight));
}

WeekPanel::~WeekPanel() = default;

MacFramework::VariableText& WeekPanel::GetLabel() {
    return mHeader->GetLabel();
}

Time WeekPanel::StartOfWeek(Time time) {
    const Time day = time.DateOnly();
    // Counts the days since Monday: Monday (1) gives 7 % 7 = 0, Wednesday (3) gives 2 and Sunday
    // (0) gives 6.
    return day - Minutes(((day.DayOfWeek() + 6) % 7) * 1440);
}

String WeekPanel::ComputeDateString(Time time) {
    return Vantrell::CFLocale::FormatTime(time.AsAbsoluteTime(), kCFDateFormatterShortStyle,
                                          kCFDateFormatterNoStyle);
}

OSStatus WeekPanel::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kPreviousWeekCommand:
        // mStart is a Monday already, so a step of a whole week lands on a Monday without
        // StartOfWeek.
        ShowWeek(mStart - kWeek);
        return noErr;
    case kNextWeekCommand:
        ShowWeek(mStart + kWeek);
        return noErr;
    case kTodayCommand:
        ShowWeek(StartOfWeek(Time::Now()));
        return noErr;
    default:
        return VerticalLayout::ProcessCommand(command, modifiers);
    }
}

void WeekPanel::GoToDate(Time time) {
    ShowWeek(StartOfWeek(time));
}

void WeekPanel::ShowWeek(Time start) {
    // Stored first, because UpdateLabel reads mStart.
    mStart = start;
    mView->SetStartTime(mStart);
    UpdateLabel();
}

void WeekPanel::UpdateLabel() {
    // The end shown is the week's Sunday: 8640 minutes are six days, not seven.
    mHeader->GetLabel().SetText(
        String::Format(String::Localized("%@ - %@", "format string for week range"),
                       ComputeDateString(mStart), ComputeDateString(mStart + Minutes(8640))));
}

void WeekPanel::Midnight() {
    mTimer->Reset();
    mView->UpdateNow();
}

void WeekPanel::SuspendAllTimers() {
    mTimer->Suspend();
}

void WeekPanel::ResumeAllTimers() {
    mTimer->Resume();
}

} // namespace Vantrell::Merrow::Interface
