/*
 * Edits a document's credit half-life and rebalance weight. The constructor only builds the
 * controls; ShowSheet loads the current values into them, so a sheet has to be shown through it
 * before its answers mean anything. On OK, Confirm has SavePreferences write straight to the
 * document, with no action on the document's queue, and then deals with that queue. A refused
 * half-life stops this chain at its first step and keeps the sheet open.
 */
#include "Mac/Interface/Sheets/PreferencesSheet.h"

#include "Interface/Controls/RootControl.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"

#include <Carbon/MacWindows.h>

#include <optional>

namespace Vantrell::Merrow::Interface {

namespace {

using MacFramework::String;
using MacFramework::TextFontStyle;

constexpr Rect kInitialBounds{0, 0, 200, 300};
constexpr float kLabelWidth = 360;

TextFontStyle SystemStyle() {
    return TextFontStyle(kThemeSystemFont, kThemeTextColorBlack);
}

} // namespace

// mHalfLife is handed mTypingQueue while the members are being built, so the queue must stay
// declared ahead of it.
PreferencesSheet::PreferencesSheet(MerrowDocument& document)
    : OKCancelSheet(kWindowStandardHandlerAttribute, &kInitialBounds)
    , mDocument(document)
    , mLayout(GetRootControl(), 0)
    , mTopSpace(mLayout, String::Constant(" "), SystemStyle(), 0)
    , mInner(mLayout, 0)
    , mHalfLifeLabel(mInner,
                     String::Localized("Reduce credit for completed tasks to 50% after...",
                                       "label of the credit half-life"),
                     SystemStyle(), 0)
    , mHalfLife(mInner, mTypingQueue)
    , mMiddleSpace(mInner, String::Constant(" "), SystemStyle(), 0)
    , mWeightLabel(mInner,
                   String::Localized("Encourage me to balance my effort...",
                                     "label of the rebalance weight"),
                   SystemStyle(), 0)
    , mWeight(mInner, 0, 0)
    , mBottomSpace(mLayout, String::Constant(" "), SystemStyle(), 0)
    , mButtons(mLayout)
    , mCancel(mButtons, String::Localized("Cancel", "Cancel button").Get(), kHICommandCancel, false)
    , mOK(mButtons, String::Localized("OK", "OK button").Get(), kHICommandOK, true) {
    // Undo and Redo in the fields act on their own typing.
    SetTypingQueue(&mTypingQueue);
    mLayout.SetMinimumMargins(20, 14, 20, 20);
    // Labels measured without a wrapping width ask too little room for
    // their text and wrap its end out of sight.
    mHalfLifeLabel.SetIdealWrappingWidth(kLabelWidth);
    mWeightLabel.SetIdealWrappingWidth(kLabelWidth);
    mHalfLife.mAlignment = MacFramework::Control::kAlignControlTopCenter;
    // The names are added in rising order of strength, from "not at all" to "a lot"; each is also
    // the key its translation is looked up by.
    for (const char* name : {"not at all", "a little", "some", "a lot"}) {
        mWeight.AddRangeName(String::Localized(name, "range of the rebalance weight"));
    }
    // Comes after the range names and wrapping widths, which have to be in place when the ideal
    // size is worked out.
    ResizeToIdealSize();
}

PreferencesSheet::~PreferencesSheet() = default;

void PreferencesSheet::ShowSheet(MacFramework::Window& parent) {
    mHalfLife.SetDuration(mDocument.GetCreditHalfLife());
    mWeight.SetFuzzyNumber(mDocument.GetRebalanceWeight());
    SheetWindow::ShowSheet(parent);
}

bool PreferencesSheet::SavePreferences() {
    // Read before anything is stored, so that a refusal leaves the weight unchanged as well as the
    // half-life.
    const std::optional<Minutes> halfLife = mHalfLife.ReadDuration();
    if (!halfLife) {
        return false;
    }
    // Taken once, so that both preferences carry the same modification stamp.
    const std::uint32_t stamp = mDocument.GetCurrentModificationStamp();
    mDocument.SetCreditHalfLife(*halfLife, stamp);
    if (mWeight.UserChanged()) {
        mDocument.SetRebalanceWeight(mWeight.GetFuzzyNumber(), stamp);
    }
    return true;
}

bool PreferencesSheet::Confirm() {
    // A failed save returns before the document's queue is touched, so a refused entry does not
    // cost the user the undo history.
    if (!SavePreferences()) {
        return false;
    }
    // The preferences have no undo: the document's history ends here and
    // the document counts as modified.
    mDocument.GetActionQueue().Unimplemented();
    return true;
}

} // namespace Vantrell::Merrow::Interface
