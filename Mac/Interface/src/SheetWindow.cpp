/*
 * Shows a window as a sheet on a parent and takes it down again. ShowSheet records the parent
 * before showing; destruction hides the sheet first and then selects that parent, if there was
 * one.
 */
#include "Interface/SheetWindow.h"

#include "Interface/RootControl.h"
#include "Platform/ThrowIfError.h"

namespace MacFramework {

SheetWindow::SheetWindow(WindowAttributes attributes, const Rect* bounds)
    : Window(kSheetWindowClass, attributes, bounds) {}

SheetWindow::~SheetWindow() {
    Hide();
    if (mParent) {
        SelectWindow(mParent->GetWindowRef());
    }
}

bool SheetWindow::IsVisibleToApplescript() const {
    return false;
}

void SheetWindow::ShowSheet(Window& parent) {
    mParentReference = &parent;
    mParent = &parent;
    ThrowIfError(ShowSheetWindow(GetWindowRef(), parent.GetWindowRef()));
    GetRootControl().Invalidate();
}

void SheetWindow::Hide() {
    WindowRef parent = nullptr;
    // The system is asked for the parent, so hiding a sheet that is not showing does nothing.
    if (GetSheetWindowParent(GetWindowRef(), &parent) == noErr && parent) {
        HideSheetWindow(GetWindowRef());
    }
}

} // namespace MacFramework
