// MacFramework::SheetWindow, a window shown as a sheet on a parent window.
// While it shows, it keeps its parent's scripting object alive; scripts do
// not see sheets.
#pragma once

#include "Interface/ObjectReference.h"
#include "Interface/Window.h"

namespace MacFramework {

class SheetWindow : public Window {
public:
    SheetWindow(WindowAttributes attributes, const Rect* bounds);

    bool IsVisibleToApplescript() const override;
    // Shows the sheet on the parent, which it remembers.
    virtual void ShowSheet(Window& parent);
    // Hides the sheet; the object stays.
    void Hide();

    Window* GetParentWindow() const { return mParent; }

protected:
    // Hides the sheet, selects the parent again and lets go of it.
    ~SheetWindow() override;

private:
    AppleEventWrappers::ObjectReference mParentReference;
    Window* mParent = nullptr;
};

} // namespace MacFramework
