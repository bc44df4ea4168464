#include "Mac/Interface/Calendar/MonthPanel.h"

#include "Engine/Time.h"
#include "Interface/HorizontalLayout.h"
#include "Interface/PushButton.h"
#include "Interface/TextFontStyle.h"
#include "Interface/VariableText.h"
#include "Mac/Interface/Calendar/LeftRightArrows.h"
#include "Mac/Interface/Calendar/MidnightTimer.h"
#include "Mac/Interface/Calendar/MonthView.h"
#include "Platform/String.h"

using MacFramework::String;

MonthPanel::MonthPanel(MacFramework::Control& parent, MerrowDocument& document)
    : PrintingPanel(parent, kPageFormatSlot) {
    using namespace MacFramework;
    mHeader = std::make_unique<HorizontalLayout>(*this);
    mLabel = std::make_unique<VariableText>(
        *mHeader, 1, TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0);
    mToday = std::make_unique<PushButton>(
        *mHeader, String::Localized("Today", "Today button in Month panel"), kTodayCommand, false);
    mToday->UseSmallVersion();
    mPrevious = std::make_unique<LeftRightArrows>(*mHeader, kThemeArrowLeft, kThemeArrow7pt);
    mPrevious->SetCommandID(kPreviousMonthCommand);
    mNext = std::make_unique<LeftRightArrows>(*mHeader, kThemeArrowRight, kThemeArrow7pt);
    mNext->SetCommandID(kNextMonthCommand);
    mView = std::make_unique<MonthView>(*this, document);
    SetPrintable(*mView);
    UpdateLabel();
    mTimer = std::make_unique<MidnightTimer>(
        fastdelegate::FastDelegate0<void>(this, &MonthPanel::Midnight));
}

MonthPanel::~MonthPanel() = default;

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
    UpdateLabel();
    return noErr;
}

void MonthPanel::GoToDate(Time time) {
    mView->GoToDate(time);
    UpdateLabel();
}

void MonthPanel::UpdateLabel() {
    mLabel->SetText(mView->GetTitle());
}

void MonthPanel::Midnight() {
    mTimer->Reset();
    mView->UpdateNow();
}

void MonthPanel::SuspendAllTimers() {
    mTimer->Suspend();
}

void MonthPanel::ResumeAllTimers() {
    mTimer->Resume();
}
