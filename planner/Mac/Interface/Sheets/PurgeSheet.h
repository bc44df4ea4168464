// The sheet that asks how many days old completed tasks must be before they
// are purged, keeps that as the document's purge horizon and purges at
// once. Purging cannot be undone; Cancel is the default button.
#pragma once

#include "Engine/ProgressMonitor.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Mac/Interface/Sheets/OKCancelSheet.h"
#include "Platform/ActionQueue.h"

class MerrowDocument;

namespace MacFramework {
class NumericFormat;
}

namespace Vantrell::Merrow::Interface {

class PurgeSheet : public OKCancelSheet, public ProgressMonitor {
public:
    // The largest day count taken: ten years, in four digits.
    static constexpr double kMaximumDays = 3650;

    // Builds, fills and shows the sheet on the parent with the focus in the
    // day field. Made on the heap; the sheet deletes itself when answered.
    PurgeSheet(MacFramework::Window& parent, MerrowDocument& document);

    // The purge runs without progress display or cancellation.
    void Stage(unsigned short) override {}
    void Step() override {}

    // The "##0" format of the day field, shared by all purge sheets.
    static const MacFramework::NumericFormat& GetNumericFormat();

    MacFramework::EditText& GetDaysField() { return mDays; }

protected:
    ~PurgeSheet() override;
    // Purges. A day count that is unreadable, negative or too large is
    // refused in words before anything changes, and the sheet stays open
    // with the count selected.
    bool Confirm() override;

private:
    MerrowDocument& mDocument;
    // Declared ahead of the field, which records its typing here.
    ActionQueue mTypingQueue{1};
    MacFramework::VerticalLayout mLayout;
    MacFramework::VariableText mMessage;
    MacFramework::HorizontalLayout mDaysRow;
    MacFramework::EditText mDays;
    MacFramework::StaticText mDaysLabel;
    MacFramework::StaticText mWarning;
    MacFramework::PushButtonRowLayout mButtons;
    MacFramework::PushButton mCancel;
    MacFramework::PushButton mPurge;
};

} // namespace Vantrell::Merrow::Interface
