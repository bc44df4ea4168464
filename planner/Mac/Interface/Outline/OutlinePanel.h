// OutlinePanel: the content of the main window's Outline tab: the framed,
// scrolling outline above "New Task" and "New Subtask". It keeps the
// outline's collapsed sections and page setup in the window's saved state.
#pragma once

#include "Engine/Wish.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/ScrollBar.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Interface/Layouts/ListBoxFrame.h"
#include "Mac/Interface/Common/PrintingPanel.h"
#include "Mac/Interface/Outline/Outline.h"

#include <cstdint>

class MerrowDocument;

namespace Vantrell::Merrow::Interface {

class MainWindowServices;

class OutlinePanel : public PrintingPanel {
public:
    static constexpr std::uint32_t kVisibilitySlot = 'OLwv';
    static constexpr std::uint32_t kPageFormatSlot = 'OLmp';

    // The outline asks the window to show a task's schedule or notes.
    OutlinePanel(MacFramework::Control& parent, MerrowDocument& document,
                 MainWindowServices& window);
    ~OutlinePanel() override;

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    // Focuses the outline and shows the selected task, opening the sections
    // that hide it.
    void UserSelectedThisTab() override;
    void InitialDisplay() {}

    void MakeWishVisible(const Wish& wish);
    // The document's data set was replaced: the outline gets a new cursor.
    void UpdatedContext();
    void SuspendAllTimers();
    void ResumeAllTimers();

    Outline& GetOutline() { return mOutline; }
    MacFramework::PushButton& GetNewTaskButton() { return mNewTaskButton; }
    MacFramework::PushButton& GetNewSubtaskButton() { return mNewSubtaskButton; }

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

private:
    MerrowDocument& mDocument;
    MacFramework::ListBoxFrame mListFrame;
    MacFramework::ScrollBar mScrollBar;
    Outline mOutline;
    MacFramework::HorizontalLayout mButtonRow;
    MacFramework::PushButton mNewTaskButton;
    MacFramework::PushButton mNewSubtaskButton;
};

} // namespace Vantrell::Merrow::Interface
