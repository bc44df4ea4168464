// The document window's Find sheet: the user types a text and the document
// is searched for it from the selection on. One per main window, hidden
// rather than destroyed between uses.
#pragma once

#include "Interface/Controls/EditText.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Windows/SheetWindow.h"
#include "Platform/ActionQueue.h"

#include <cstdint>

class MerrowDocument;

namespace Vantrell::Merrow::Interface {

class FindString;

class FindSheet : public MacFramework::SheetWindow {
public:
    // Builds the sheet, hidden. The find string is the application's,
    // shared with Find Next and the find pasteboard; it outlives the sheet.
    FindSheet(MerrowDocument& document, FindString& findString);

    // Offers the find string, all of it selected, with the focus in the
    // field, and shows the sheet.
    void ShowSheet(MacFramework::Window& parent) override;
    // A search holds nothing of the document's: cancelling it loses no
    // work.
    bool HoldsWork() const override { return false; }
    // Keeps the field's text as the find string, hides the sheet and
    // selects the next match. When there is none, or the search fails, the
    // sheet stays with the text selected, beeps and says so.
    void FindNow();
    // 'ok  ' finds, 'not!' hides.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    // Return and Enter never reach the field: each one finds.
    bool FilterKey(MacFramework::Control& control, std::u16string& text,
                   UInt32& modifiers) override;

    MacFramework::EditText& GetField() { return mField; }
    // What the last search said; empty after one that found its text.
    const MacFramework::String& GetMessage() const { return mMessage.GetText(); }

protected:
    ~FindSheet() override;

private:
    // Shows the message under the field, in the room kept for it.
    void Say(const MacFramework::String& message);

    MerrowDocument& mDocument;
    FindString& mFindString;
    ActionQueue mTypingQueue{1};
    // How many times the sheet was shown: the field's record.
    std::uint64_t mShowings = 0;
    MacFramework::VerticalLayout mLayout;
    MacFramework::StaticText mLabel;
    MacFramework::EditText mField;
    MacFramework::VariableText mMessage;
    MacFramework::PushButtonRowLayout mButtons;
    MacFramework::PushButton mCancel;
    MacFramework::PushButton mFind;
};

} // namespace Vantrell::Merrow::Interface
