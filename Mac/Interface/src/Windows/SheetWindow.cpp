/*
 * Puts a window on a parent as a sheet and keeps the two tied until either goes. ShowSheet records
 * the parent and enters the sheet in its list, from which a closing parent cancels it through
 * ParentClosing and then removes it with CloseWithParent. A sheet that goes first takes itself off
 * that list in its destructor and selects the parent.
 */
#include "Interface/Windows/SheetWindow.h"

#include "Interface/Controls/RootControl.h"
#include "Platform/ThrowIfError.h"

namespace MacFramework {

SheetWindow::SheetWindow(WindowAttributes attributes, const Rect* bounds)
    : Window(kSheetWindowClass, attributes, bounds) {}

SheetWindow::SheetWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* bounds)
    : Window(windowClass, attributes, bounds) {}

SheetWindow::~SheetWindow() {
    Hide();
    if (mParent) {
        mParent->ForgetSheet(*this);
        SelectWindow(mParent->GetWindowRef());
    }
}

bool SheetWindow::IsVisibleToApplescript() const {
    return false;
}

bool SheetWindow::HoldsWork() const {
    return true;
}

void SheetWindow::ShowSheet(Window& parent) {
    // Already showing on this parent (a command that opens the sheet, given
    // again while it shows): the parent comes forward with it.
    WindowRef shownOn = nullptr;
    if (mParent == &parent && GetSheetWindowParent(GetWindowRef(), &shownOn) == noErr &&
        shownOn == parent.GetWindowRef()) {
        SelectWindow(shownOn);
        GetRootControl().Invalidate();
        return;
    }
    if (mParent && mParent != &parent) {
        mParent->ForgetSheet(*this);
    }
    mParentReference = &parent;
    mParent = &parent;
    parent.RememberSheet(*this);
    ThrowIfError(ShowSheetWindow(GetWindowRef(), parent.GetWindowRef()));
    GetRootControl().Invalidate();
}

void SheetWindow::Hide() {
    WindowRef parent = nullptr;
    WindowClass windowClass = kSheetWindowClass;
    // HideSheetWindow is for a sheet that has a parent, so a window of another class is hidden
    // plainly and a sheet not showing is left alone, which lets Hide run twice.
    if (GetWindowClass(GetWindowRef(), &windowClass) == noErr && windowClass != kSheetWindowClass) {
        HideWindow(GetWindowRef());
    } else if (GetSheetWindowParent(GetWindowRef(), &parent) == noErr && parent) {
        HideSheetWindow(GetWindowRef());
    }
}

void SheetWindow::ParentClosing() {
    HICommand command{};
    command.commandID = kHICommandCancel;
    ProcessCommand(command, 0);
}

void SheetWindow::CloseWithParent() {
    Hide();
    if (mParent) {
        mParent->ForgetSheet(*this);
        mParent = nullptr;
    }
    // Closing may destroy the sheet, which must not select the parent.
    AppleEventWrappers::ObjectReference parent = mParentReference;
    // The local reference keeps the parent alive until Close has returned.
    mParentReference = AppleEventWrappers::ObjectReference();
    Close();
}

} // namespace MacFramework
