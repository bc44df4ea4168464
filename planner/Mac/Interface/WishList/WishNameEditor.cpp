#include "Mac/Interface/WishList/WishNameEditor.h"

#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishRecord.h"
#include "Interface/Drawing/Graphics.h"
#include "Interface/Events/CarbonEvent.h"
#include "Mac/Interface/Common/TextForCopy.h"
#include "Mac/Interface/WishList/WishList.h"
#include "Mac/Sources/HideControlHandler.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionFilter.h"
#include "Platform/ActionQueue.h"
#include "storage/DesktopContext.h"
#include "storage/MWUserPrefs.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/HITheme.h>
#include <Carbon/TextEditing.h>

#include <memory>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

// Tab moves the focus out of the name field. The field has no fixed number
// of lines (0): a name may hold line breaks, and the list sizes the field.
constexpr UInt32 kFieldOptions = 8;

constexpr UInt32 kAnyShift = shiftKey | rightShiftKey;
constexpr UInt32 kLineBreakModifiers = optionKey | controlKey | rightOptionKey | rightControlKey;

} // namespace

// The pending actions of the name field: its typing, cut, paste and clear.
class WishNameEditor::EditFilter : public ActionFilter {
public:
    explicit EditFilter(MacFramework::TextView& field)
        : mField(field) {}
    bool operator()(Action* action) const override {
        auto* edit = dynamic_cast<MacFramework::TextView::TextViewAction*>(action);
        return edit != nullptr && edit->GetView() == &mField;
    }

private:
    MacFramework::TextView& mField;
};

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
    mEditingWish = wish;
    mMadeAt = made ? mList.GetContext().GetActionQueue().GetCurrentSerialNumber() : 0;
    mTextHeight = 0;
    mField.Hide();
    // The typing undone in this field redoes only on this very task.
    mField.SetSubject(wish.GetWishID());
    mField.SetBackgroundColor(Vantrell::Graphics::Color(255, 255, 255));
    mField.SetText(wish->GetName().Get());
    mList.PositionTextField();
    mField.SelectAll();
    mField.Show();
    if (mList.HasKeyboardFocus()) {
        mField.GrabKeyboardFocus();
    }
    mList.InvalidateRow(wish);
    mList.UpdateNow();
    mField.RecordInitialStateForUndo();
}

void WishNameEditor::SelectAndShow(const Wish& wish) {
    mField.GrabKeyboardFocus();
    mList.GetContext().Select(wish);
    Show(wish);
}

void WishNameEditor::Hide() {
    if (!mEditingWish) {
        return;
    }
    if (HasFocus()) {
        CommitTyping();
        mList.GetContext().GetActionQueue().FinishPendingAction(nullptr);
        TakeFocus();
    }
    mField.Hide();
    mList.InvalidateRow(mEditingWish);
    EndEdit();
}

void WishNameEditor::EndEdit() {
    mEditingWish = Wish();
    mMadeAt = 0;
    // Closed, the field is on no task: nothing typed into it redoes now.
    mField.SetSubject(0);
}

void WishNameEditor::CancelEdit() {
    if (!mEditingWish || !HasFocus()) {
        return;
    }
    ActionQueue& queue = mList.GetContext().GetActionQueue();
    // The typing goes: the name was never changed, and the field shows it
    // again, so that the keys leaving the field change nothing either.
    queue.RemovePendingAction(EditFilter(mField));
    const Wish editing = mEditingWish;
    const bool made = mMadeAt != 0 && queue.GetCurrentSerialNumber() == mMadeAt &&
                      editing == mList.GetContext().GetSelectedWish();
    mField.SetText(editing->GetName().Get());
    mField.RecordInitialStateForUndo();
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
    ActionQueue& queue = mList.GetContext().GetActionQueue();
    const EditFilter filter(mField);
    if (filter(queue.GetPendingAction())) {
        // Through the list, which may finish the field's actions its own way.
        mList.FinishAction(queue, mField, filter);
    }
}

bool WishNameEditor::FinishAction(ActionQueue& queue, MacFramework::Control& control,
                                  const ActionFilter& filter) {
    const Wish selected = mList.GetContext().GetSelectedWish();
    if (&control != &mField || !selected) {
        return false;
    }
    // The field shows the task's own name until typed into: nothing to
    // change then, and the typing simply goes.
    if (CFEqual(mField.GetText().Get(), selected->GetName().Get())) {
        queue.RemovePendingAction(filter);
        return true;
    }
    queue.ReplacePendingAction(
        String::Localized("Change Name", "undo name of a task's name typed in a list"),
        std::make_unique<SetWishNameAction>(selected, mField.GetText()), filter);
    return true;
}

void WishNameEditor::CommitFieldChanges(MacFramework::Control* control) {
    const Wish selected = mList.GetContext().GetSelectedWish();
    if (control == &mField && selected && IsControlVisible(mField.GetControlRef())) {
        // The field's edit ending here (its typing finished by a save or
        // another command while the name stays open) gives way to the
        // renaming, as Return's does: no step of the field's own stays in
        // the history, to be undone later into whatever task the field is
        // open on then. The queue removes the edit only while it is the
        // one being finished.
        ActionQueue& queue = mList.GetContext().GetActionQueue();
        const std::uint32_t before = queue.GetCurrentSerialNumber();
        queue.RemovePendingAction(EditFilter(mField));
        const bool gaveWay = queue.GetCurrentSerialNumber() != before;
        const String text = mField.GetText();
        if (CFEqual(text.Get(), selected->GetName().Get())) {
            return;
        }
        if (gaveWay) {
            mList.GetContext().Perform(
                String::Localized("Change Name", "undo name of a task's name typed in a list"),
                std::make_unique<SetWishNameAction>(selected, text));
        } else {
            mList.GetContext().Perform(std::make_unique<SetWishNameAction>(selected, text));
        }
    }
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
    // The edit ends with the focus: what was typed becomes the name, and
    // what was typed and undone there redoes nowhere else.
    CommitTyping();
    mField.SetSubject(0);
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
