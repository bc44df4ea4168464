#include "Mac/Interface/Sheets/PurgeSheet.h"

#include "Interface/Controls/RootControl.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/NumericFormat.h"
#include "Platform/String.h"

#include <Carbon/MacWindows.h>

#include <algorithm>
#include <optional>

namespace Vantrell::Merrow::Interface {

namespace {

using MacFramework::String;
using MacFramework::TextFontStyle;

constexpr Rect kInitialBounds{0, 0, 200, 300};
constexpr short kLayoutGap = 8;
constexpr float kMaximumWidth = 420;
constexpr std::int32_t kMinutesPerDay = 1440;
constexpr short kDayDigits = 4;
constexpr short kDayFieldWidth = kDayDigits + 1; // the caret after the digits

TextFontStyle SystemStyle() {
    return TextFontStyle(kThemeSystemFont, kThemeTextColorBlack);
}

} // namespace

PurgeSheet::PurgeSheet(MacFramework::Window& parent, MerrowDocument& document)
    : OKCancelSheet(kWindowStandardHandlerAttribute, &kInitialBounds)
    , mDocument(document)
    , mLayout(GetRootControl(), kLayoutGap)
    , mMessage(mLayout, 1, SystemStyle(), 0)
    , mDaysRow(mLayout)
    , mDays(mDaysRow, mTypingQueue, TextFontStyle(kThemeApplicationFont, kThemeTextColorBlack),
            kDayFieldWidth)
    , mDaysLabel(mDaysRow, String::Localized("days.", "after the day count of the purge sheet"),
                 SystemStyle(), 0)
    , mWarning(mLayout,
               String::Localized("This command is not undoable.", "warning of the purge sheet"),
               SystemStyle(), 0)
    , mButtons(mLayout)
    , mCancel(mButtons, String::Localized("Cancel", "Cancel button").Get(), kHICommandCancel, true)
    , mPurge(mButtons, String::Localized("Purge", "Purge button").Get(), kHICommandOK, false) {
    // Undo and Redo in the fields act on their own typing.
    SetTypingQueue(&mTypingQueue);
    mLayout.SetMinimumMargins(20, 14, 20, 20);
    // The message has room for one line: the sheet is made as wide as its
    // text (a point more for rounding), within reason, so that it does not
    // wrap its end out of sight.
    const String message = String::Localized("Purge completed non-repeating tasks older than",
                                             "message of the purge sheet");
    mMessage.SetIdealWrappingWidth(std::min<float>(
        static_cast<float>(SystemStyle().TextWidth(message.Get()) + 1), kMaximumWidth));
    mWarning.SetIdealWrappingWidth(kMaximumWidth);
    mDaysRow.mAlignment = MacFramework::Control::kAlignControlCenter;
    mMessage.SetText(message);
    const std::int32_t days = mDocument.GetPurgeHorizon().GetValue() / kMinutesPerDay;
    mDays.SetText(String(static_cast<double>(days), GetNumericFormat()));
    // No letters, as many digits as ten years of days take, all of them
    // shown; Return still answers the sheet.
    mDays.RefuseLetters();
    mDays.SetMaximumLength(kDayDigits);
    ResizeToIdealSize();
    ShowSheet(parent);
    mDays.GrabKeyboardFocus();
    mDays.SelectAll();
}

PurgeSheet::~PurgeSheet() = default;

const MacFramework::NumericFormat& PurgeSheet::GetNumericFormat() {
    static const MacFramework::NumericFormat format(CFSTR("##0"));
    return format;
}

bool PurgeSheet::Confirm() {
    // A negative count would purge tasks completed in the future: it is
    // refused as letters are, before anything changes.
    const std::optional<double> days =
        mDays.ReadNumber(GetNumericFormat(), 0, kMaximumDays,
                         String::Format(String::Localized("Enter a number of days from 0 to %d.",
                                                          "a purge day count refused: the largest"),
                                        static_cast<std::int32_t>(kMaximumDays)));
    if (!days) {
        return false;
    }
    mDocument.SetPurgeHorizon(Minutes(static_cast<std::int32_t>(*days) * kMinutesPerDay));
    mDocument.PurgeCompletedTasks(*this, kRecordArchived);
    mDocument.GetActionQueue().CantUndo();
    return true;
}

} // namespace Vantrell::Merrow::Interface
