// The sheet of a document's two balancing preferences: after how long the
// credit for a completed task falls to half, and how strongly the To Do
// list pushes toward the desired balance of effort.
#pragma once

#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/RangeSlider.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Mac/Interface/Details/DurationPicker.h"
#include "Mac/Interface/Sheets/OKCancelSheet.h"
#include "Platform/ActionQueue.h"

class MerrowDocument;

namespace Vantrell::Merrow::Interface {

class PreferencesSheet : public OKCancelSheet {
public:
    // Builds the sheet, not yet shown. Made on the heap; the sheet deletes
    // itself when answered.
    explicit PreferencesSheet(MerrowDocument& document);

    // Loads the document's values into the controls, then shows the sheet.
    void ShowSheet(MacFramework::Window& parent) override;
    // Always rewrites the half-life; the weight only when the user moved
    // the slider, so an untouched slider keeps the stored weight exactly.
    // A half-life the picker refuses (in words, ReadDuration) stores
    // nothing and answers false.
    bool SavePreferences();

    DurationPicker& GetHalfLifePicker() { return mHalfLife; }
    MacFramework::RangeSlider& GetWeightSlider() { return mWeight; }

protected:
    ~PreferencesSheet() override;
    // Saves and ends the document's undo history.
    bool Confirm() override;

private:
    MerrowDocument& mDocument;
    // Typing in the sheet is undone inside the sheet, not in the document.
    ActionQueue mTypingQueue{10};
    MacFramework::VerticalLayout mLayout;
    MacFramework::StaticText mTopSpace;
    MacFramework::VerticalLayout mInner;
    MacFramework::StaticText mHalfLifeLabel;
    DurationPicker mHalfLife;
    MacFramework::StaticText mMiddleSpace;
    MacFramework::StaticText mWeightLabel;
    MacFramework::RangeSlider mWeight;
    MacFramework::StaticText mBottomSpace;
    MacFramework::PushButtonRowLayout mButtons;
    MacFramework::PushButton mCancel;
    MacFramework::PushButton mOK;
};

} // namespace Vantrell::Merrow::Interface
