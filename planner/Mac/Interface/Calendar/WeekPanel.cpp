#include "Mac/Interface/Calendar/WeekPanel.h"

#include "Interface/HorizontalLayout.h"
#include "Interface/PushButton.h"
#include "Interface/TextFontStyle.h"
#include "Interface/VariableText.h"
#include "Mac/Interface/Calendar/LeftRightArrows.h"
#include "Mac/Interface/Calendar/MidnightTimer.h"
#include "Mac/Interface/Calendar/WeekView.h"
#include "Platform/DateFormatter.h"

#include <CoreFoundation/CFDateFormatter.h>

using MacFramework::String;

namespace {
constexpr Minutes kWeek(10080);
} // namespace

WeekPanel::WeekPanel(MacFramework::Control& parent, MerrowDocument& document)
    : PrintingPanel(parent, kPageFormatSlot)
    , mStart(StartOfWeek(Time::Now())) {
    using namespace MacFramework;
    mHeader = std::make_unique<HorizontalLayout>(*this);
    mLabel = std::make_unique<VariableText>(
        *mHeader, 1, TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0);
    mToday = std::make_unique<PushButton>(
        *mHeader, String::Localized("Today", "Today button in Week panel"), kTodayCommand, false);
    mToday->UseSmallVersion();
    mPrevious = std::make_unique<LeftRightArrows>(*mHeader, kThemeArrowLeft, kThemeArrow7pt);
    mPrevious->SetCommandID(kPreviousWeekCommand);
    mNext = std::make_unique<LeftRightArrows>(*mHeader, kThemeArrowRight, kThemeArrow7pt);
    mNext->SetCommandID(kNextWeekCommand);
    mView = std::make_unique<WeekView>(*this, document, mStart);
    SetPrintable(*mView);
    UpdateLabel();
    mTimer = std::make_unique<MidnightTimer>(
        fastdelegate::FastDelegate0<void>(this, &WeekPanel::Midnight));
}

WeekPanel::~WeekPanel() = default;

Time WeekPanel::StartOfWeek(Time time) {
    const Time day = time.DateOnly();
    return day - Minutes(((day.DayOfWeek() + 6) % 7) * 1440);
}

String WeekPanel::ComputeDateString(Time time) {
    return Vantrell::CFLocale::FormatTime(time.AsAbsoluteTime(), kCFDateFormatterShortStyle,
                                          kCFDateFormatterNoStyle);
}

OSStatus WeekPanel::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kPreviousWeekCommand:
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
    mStart = start;
    mView->SetStartTime(mStart);
    UpdateLabel();
}

void WeekPanel::UpdateLabel() {
    mLabel->SetText(String::Format(String::Localized("%@ - %@", "format string for week range"),
                                   ComputeDateString(mStart),
                                   ComputeDateString(mStart + Minutes(8640))));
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
