/*
 * Ties a header row and a month view together: commands and date jumps change the month in the
 * view, and the label is then refreshed from the view's title. The panel keeps no month of its
 * own. A timer redraws the view at midnight and has to be aimed again each time it fires.
 */
#include "Mac/Interface/Calendar/MonthPanel.h"

#include "Engine/Time.h"
#include "Interface/Controls/VariableText.h"
#include "Mac/Interface/Calendar/DateHeaderRow.h"
#include "Mac/Interface/Calendar/MidnightTimer.h"
#include "Mac/Interface/Calendar/MonthView.h"
#include "Platform/String.h"

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

MonthPanel::MonthPanel(MacFramework::Control& parent, MerrowDocument& document)
    : PrintingPanel(parent, kPageFormatSlot) {
    mHeader = std::make_unique<DateHeaderRow>(
        *this, String::Localized("Today", "Today button in Month panel"), kPreviousMonthCommand,
        kNextMonthCommand, kTodayCommand);
    mView = std::make_unique<MonthView>(*this, document);
    SetPrintable(*mView);
    UpdateLabel();
    // Made last, since its callback uses the view and the timer itself.
    mTimer = std::make_unique<MidnightTimer>(
        fastdelegate::FastDelegate0<void>(this, &MonthPanel::Midnight));
}

MonthPanel::~MonthPanel() = default;

MacFramework::VariableText& MonthPanel::GetLabel() {
    return mHeader->GetLabel();
}

OSStatus MonthPanel::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kPreviousMonthCommand:
        mView->PreviousMonth();
        break;
    case kTodayCommand:
        mView->GoToToday();
        break;
    case kNextMonthCommand:
        mView->NextMonth();
        break;
    default:
        return VerticalLayout::ProcessCommand(command, modifiers);
    }
    // Reached only after one of the three commands; others have returned above.
    UpdateLabel();
    return noErr;
}

void MonthPanel::GoToDate(Time time) {
    mView->GoToDate(time);
    UpdateLabel();
}

void MonthPanel::UpdateLabel() {
    mHeader->GetLabel().SetText(mView->GetTitle());
}

void MonthPanel::Midnight() {
    mTimer->Reset();
    // A redraw is enough: the view reads the clock while drawing.
    mView->UpdateNow();
}

void MonthPanel::SuspendAllTimers() {
    mTimer->Suspend();
}

void MonthPanel::ResumeAllTimers() {
    mTimer->Resume();
}

} // namespace Vantrell::Merrow::Interface
