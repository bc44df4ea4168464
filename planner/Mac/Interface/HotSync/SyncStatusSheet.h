// SyncStatusSheet: the HotSync history over the main window. It lists the
// partners the document has synchronised with and deletes, after asking,
// the records of those the user picks, with everything the document keeps
// for them, so that the next sync with such a partner starts from scratch.
#pragma once

#include "Interface/Windows/SheetWindow.h"
#include "Mac/Interface/HotSync/SyncStatusTable.h"

#include <memory>

class MerrowDocument;

namespace MacFramework {
class PushButton;
class PushButtonRowLayout;
class StaticText;
class VariableText;
class VerticalLayout;
} // namespace MacFramework

namespace Vantrell::Merrow::Interface {

class SyncStatusSheet : public MacFramework::SheetWindow, public SyncStatusTable::Client {
public:
    static constexpr UInt32 kDeleteCommand = 'clea';

    // Builds the sheet, Delete disabled; the caller shows it on the
    // document's main window (ShowSheet) and forgets it.
    explicit SyncStatusSheet(MerrowDocument& document);

    // 'clea' asks; the question's 'ok  ' deletes, its 'not!' comes back to
    // the list; the sheet's own 'not!' closes it.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    void SyncStatusTableSelectionChanged(bool anySelected) override;

    SyncStatusTable& GetTable() const { return *mTable; }
    bool IsConfirming() const { return mConfirming; }

protected:
    ~SyncStatusSheet() override;

private:
    void AskToDelete();
    void DeleteSelectedRecords();

    MerrowDocument* mDocument;
    bool mConfirming = false;
    std::unique_ptr<MacFramework::VerticalLayout> mLayout;
    std::unique_ptr<MacFramework::StaticText> mTitle;
    std::unique_ptr<MacFramework::VariableText> mMessage;
    std::unique_ptr<SyncStatusTable> mTable;
    std::unique_ptr<MacFramework::PushButtonRowLayout> mButtons;
    std::unique_ptr<MacFramework::PushButton> mCancelButton;
    std::unique_ptr<MacFramework::PushButton> mDeleteButton;
};

} // namespace Vantrell::Merrow::Interface
