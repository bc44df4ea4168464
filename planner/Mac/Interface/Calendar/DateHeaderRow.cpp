/*
 * Builds the header row's controls once, in the constructor, and hands each button the command it
 * was given, so the row itself holds no click handling.
 */
#include "Mac/Interface/Calendar/DateHeaderRow.h"

#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Interface/Calendar/LeftRightArrows.h"
#include "Platform/String.h"

namespace Vantrell::Merrow::Interface {

DateHeaderRow::DateHeaderRow(MacFramework::Control& panel, const MacFramework::String& todayTitle,
                             UInt32 previousCommand, UInt32 nextCommand, UInt32 todayCommand) {
    using namespace MacFramework;
    // The row comes first because the other controls take it as their parent. Declared as the
    // first member, it is also destroyed last, after them.
    mRow = std::make_unique<HorizontalLayout>(panel);
    mLabel = std::make_unique<VariableText>(
        *mRow, 1, TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0);
    mToday = std::make_unique<PushButton>(*mRow, todayTitle.Get(), todayCommand, false);
    mToday->UseSmallVersion();
    mPrevious = std::make_unique<LeftRightArrows>(*mRow, kThemeArrowLeft, kThemeArrow7pt);
    mPrevious->SetCommandID(previousCommand);
    mNext = std::make_unique<LeftRightArrows>(*mRow, kThemeArrowRight, kThemeArrow7pt);
    mNext->SetCommandID(nextCommand);
}

// Defined here because the header only forward declares the control types, and unique_ptr needs
// them complete to delete them.
DateHeaderRow::~DateHeaderRow() = default;

} // namespace Vantrell::Merrow::Interface
