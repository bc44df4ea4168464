/*
 * Joins the outline to its scroll bar, its two buttons and the document, and handles the state
 * saved with the panel. Button commands arrive in ProcessCommand and become calls on the outline.
 * Collapsed sections go out through WriteSlots as bare task IDs and come back through ReadSlot,
 * which fills a temporary visibility state and gives it to the outline. Tags other than the
 * visibility slot are left to PrintingPanel.
 */
#include "Mac/Interface/Outline/OutlinePanel.h"

#include "Engine/Context.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/VisibleWishCursor.h"
#include "Engine/WishRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"

#include <Carbon/CarbonEvents.h>

#include <memory>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {
constexpr UInt32 kNewTaskCommand = 'NewT';
constexpr UInt32 kNewSubtaskCommand = 'NewS';

// A visibility state filled from a stored slot, then handed to the outline.
class StoredVisibility : public WishVisibility {
public:
    using WishVisibility::ReadSlot;
    using WishVisibility::WishVisibility;
};
} // namespace

// The frame, scroll bar and outline are each passed to the next one's constructor, so their
// declaration order in the class must stay as it is.
OutlinePanel::OutlinePanel(MacFramework::Control& parent, MerrowDocument& document,
                           MainWindowServices& window)
    : PrintingPanel(parent, kPageFormatSlot)
    , mDocument(document)
    , mListFrame(*this, 1)
    , mScrollBar(mListFrame, nullptr)
    , mOutline(mListFrame, document, mScrollBar)
    , mButtonRow(*this)
    , mNewTaskButton(mButtonRow, String::Localized("New Task", "menu text for New Task").Get(),
                     kNewTaskCommand, false)
    , mNewSubtaskButton(mButtonRow, String::Localized("New Subtask", "").Get(), kNewSubtaskCommand,
                        false) {
    SetPrintable(mOutline);
    mOutline.SetMainWindowServices(&window);
    mOutline.DisplayDueDates(true);
    mNewTaskButton.UseSmallVersion();
    mNewSubtaskButton.UseSmallVersion();
}

OutlinePanel::~OutlinePanel() = default;

OSStatus OutlinePanel::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kNewTaskCommand:
        mOutline.NewTask();
        return noErr;
    case kNewSubtaskCommand:
        mOutline.NewSubtask();
        return noErr;
    // Reports other commands as unhandled, so that the caller can tell them from the two handled
    // here.
    default:
        (void)modifiers;
        return eventNotHandledErr;
    }
}

void OutlinePanel::UserSelectedThisTab() {
    VerticalLayout::UserSelectedThisTab();
    mOutline.GrabKeyboardFocus();
    // With no task selected the wish tests false, and the outline only takes the focus.
    if (const Wish selected = mDocument.GetDataSet().GetSelectedWish()) {
        mOutline.MakeWishVisible(selected);
    }
}

void OutlinePanel::MakeWishVisible(const Wish& wish) {
    mOutline.MakeWishVisible(wish);
}

void OutlinePanel::UpdatedContext() {
    // The cursor is built on the data set the document holds at this moment, so call this after
    // the replacement.
    mOutline.ReplaceCursor(std::make_unique<VisibleWishCursor>(
        mDocument.GetDataSet(), 8, mOutline.GetWishVisibility(), VisibleWishCursor::kHideArchived));
}

void OutlinePanel::SuspendAllTimers() {
    mOutline.SuspendAllTimers();
}

void OutlinePanel::ResumeAllTimers() {
    mOutline.ResumeAllTimers();
}

void OutlinePanel::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    switch (tag) {
    case kVisibilitySlot: {
        StoredVisibility stored(mDocument.GetDataSet());
        stored.ReadSlot(stream, tag, length);
        mOutline.SetWishVisibility(stored);
        return;
    }
    default:
        PrintingPanel::ReadSlot(stream, tag, length);
    }
}

void OutlinePanel::WriteSlots(DataOutputStream& stream) {
    {
        // Only the collapsed tasks that still exist: one deleted since is
        // not carried into the saved state again.
        const SlotWriter slot(stream, kVisibilitySlot);
        Context& context = mDocument.GetDataSet();
        for (const WishID id : mOutline.GetWishVisibility().GetCollapsed()) {
            const Wish wish = context.FindWish(id);
            // An ID may find no wish, or one that no longer exists; both are skipped. With 3, 7
            // and 9 collapsed and 7 deleted, only 3 and 9 are written.
            if (wish && wish->Exists()) {
                stream << id;
            }
        }
    }
    PrintingPanel::WriteSlots(stream);
}

} // namespace Vantrell::Merrow::Interface
