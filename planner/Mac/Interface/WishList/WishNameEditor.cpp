#include "Mac/Interface/WishList/WishNameEditor.h"

#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishRecord.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Events/CarbonEvent.h"
#include "Mac/Interface/Common/TextForCopy.h"
#include "Mac/Interface/WishList/WishList.h"
#include "Mac/Sources/HideControlHandler.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "storage/DesktopContext.h"
#include "storage/MWUserPrefs.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/HITheme.h>
#include <Carbon/TextEditing.h>

#include <memory>
#include <optional>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

// Tab moves the focus out of the name field. The field has no fixed number
// of lines (0): a name may hold line breaks, and the list sizes the field.
constexpr UInt32 kFieldOptions = 8;

constexpr UInt32 kAnyShift = shiftKey | rightShiftKey;
constexpr UInt32 kLineBreakModifiers = optionKey | controlKey | rightOptionKey | rightControlKey;

} // namespace

WishNameEditor::Field::Field(WishNameEditor& editor, WishList& list, MerrowDocument& document)
    : TextView(list, document.GetDataSet().GetActionQueue(),
               MacFramework::TextFontStyle(kThemeApplicationFont, kThemeTextColorBlack),
               MWUserPrefs::Get(), kFieldOptions, 0, 0)
    , mEditor(editor) {}

OSStatus WishNameEditor::Field::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    mEditor.EndNewTaskClaim();
    return TextView::ProcessCommand(command, modifiers);
}

WishNameEditor::WishNameEditor(WishList& list, MerrowDocument& document)
    : mList(list)
    , mField(*this, list, document) {}

bool WishNameEditor::HasFocus() const {
    return mField.HasKeyboardFocus();
}

String WishNameEditor::GetWishName(const Wish& wish) {
    if (HasFocus() && wish == mList.GetContext().GetSelectedWish()) {
        return mField.GetText();
    }
    return wish->GetName();
}

void WishNameEditor::Show(const Wish& wish, bool made) {
    MacFramework::FieldEdit& edit = mField.GetEdit();
    // Open on this very task with a name being typed (a click into it), the
    // field keeps what was typed; an edit open on another task ends, its
    // text going to that task.
    const bool typing = edit.IsOpen() && edit.GetRecordID() == wish.GetWishID();
    edit.Show(NameRecord(wish));
    mEditingWish = wish;
    mMadeAt = made ? mList.GetContext().GetActionQueue().GetCurrentSerialNumber() : 0;
    mTextHeight = 0;
    mField.Hide();
    mField.SetBackgroundColor(Vantrell::Graphics::Color(255, 255, 255));
    mList.PositionTextField();
    if (!typing) {
        mField.SelectAll();
    }
    mField.Show();
    if (mList.HasKeyboardFocus()) {
        mField.GrabKeyboardFocus();
    }
    mList.InvalidateRow(wish);
    mList.UpdateNow();
    if (!typing) {
        mField.RecordInitialStateForUndo();
    }
}

void WishNameEditor::SelectAndShow(const Wish& wish) {
    mField.GrabKeyboardFocus();
    mList.GetContext().Select(wish);
    Show(wish);
}

MacFramework::FieldEdit::Record WishNameEditor::NameRecord(const Wish& wish) {
    return {wish.GetWishID(),
            [wish]() -> std::optional<String> {
                if (!wish->Exists()) {
                    return std::nullopt;
                }
                return wish->GetName();
            },
            [wish](const String& text) -> std::unique_ptr<Action> {
                return std::make_unique<SetWishNameAction>(wish, text);
            },
            String::Localized("Change Name", "undo name of a task's name typed in a list")};
}

void WishNameEditor::Hide() {
    if (!mEditingWish) {
        return;
    }
    CommitTyping();
    if (HasFocus()) {
        TakeFocus();
    }
    mField.Hide();
    mList.InvalidateRow(mEditingWish);
    EndEdit();
}

void WishNameEditor::EndEdit() {
    mEditingWish = Wish();
    mMadeAt = 0;
}

void WishNameEditor::CancelEdit() {
    if (!mEditingWish || !HasFocus()) {
        return;
    }
    ActionQueue& queue = mList.GetContext().GetActionQueue();
    // The typing goes, done or undone: the name was never changed, and the
    // field shows it again, so that the keys leaving the field change
    // nothing either.
    mField.GetEdit().GiveUp();
    const Wish editing = mEditingWish;
    const bool made = mMadeAt != 0 && queue.GetCurrentSerialNumber() == mMadeAt &&
                      editing == mList.GetContext().GetSelectedWish();
    TakeFocus();
    mField.Hide();
    mList.InvalidateRow(editing);
    EndEdit();
    if (made) {
        queue.Undo();
    }
}

void WishNameEditor::SelectAndHide(const Wish& wish) {
    mList.GrabKeyboardFocus();
    mList.GetContext().Select(wish);
    Hide();
}

void WishNameEditor::TakeFocus() {
    if (!HasFocus()) {
        return;
    }
    mChangingFocus = true;
    mList.GrabKeyboardFocus();
    mChangingFocus = false;
}

void WishNameEditor::CommitTyping() {
    mField.GetEdit().End();
}

std::function<void()> WishNameEditor::StoreFieldEditForCopy(MacFramework::Control* control) {
    const Wish selected = mList.GetContext().GetSelectedWish();
    if (control != &mField || !selected || !IsControlVisible(mField.GetControlRef())) {
        return {};
    }
    return StoreTextForCopy<&WishRecord::GetName, &WishRecord::StoreName>(
        selected, mField.GetText(), mList.GetContext().GetCurrentModificationStamp());
}

void WishNameEditor::LostFocus(MacFramework::Control* control) {
    if (control != &mField || mChangingFocus) {
        return;
    }
    // The edit ends with the focus: what the field shows becomes the name.
    CommitTyping();
    // The field is hidden once the focus change has finished: the main
    // window answers the event by hiding it.
    WindowRef window = mList.GetControlWindowRef();
    if (window == nullptr) {
        return;
    }
    MacFramework::CarbonEvent hide(HideControlHandler::kEventClass, HideControlHandler::kEventKind);
    hide.AddParameter(kEventParamDirectObject, mField.GetControlRef());
    hide.Post(GetWindowEventTarget(window), kEventPriorityHigh);
}

void WishNameEditor::FilterKeys(std::u16string& keys, UInt32& modifiers) {
    std::u16string left;
    for (char16_t key : keys) {
        if (key == kEscapeCharCode) {
            CancelEdit();
        } else if (key == kTabCharCode) {
            // Tab means nothing in the list: it ends the edit as Return does
            // and the keys stay in the list, so that the Task menu goes on
            // acting on it.
            if (HasFocus()) {
                Hide();
            }
        } else if (key != kReturnCharCode && key != kEnterCharCode) {
            left.push_back(key);
        } else if ((modifiers & kAnyShift) != 0) {
            mList.NewTask();
        } else if ((modifiers & kLineBreakModifiers) != 0) {
            // A line break in the name.
            modifiers &= ~kLineBreakModifiers;
            left.push_back(kReturnCharCode);
        } else if (HasFocus()) {
            Hide();
        }
    }
    keys = left;
}

} // namespace Vantrell::Merrow::Interface
