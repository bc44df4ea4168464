// MacFramework::SheetWindow, a window shown as a sheet on a parent window.
// While it shows, it keeps its parent's scripting object alive; scripts do
// not see sheets. A sheet never outlives its parent's close: the parent
// tells it first (ParentClosing), then closes it if it is still there.
#pragma once

#include "Interface/AppleEvents/ObjectReference.h"
#include "Interface/Windows/Window.h"

namespace MacFramework {

class SheetWindow : public Window {
public:
    SheetWindow(WindowAttributes attributes, const Rect* bounds);

    bool IsVisibleToApplescript() const override;
    // Shows the sheet on the parent, which it remembers.
    virtual void ShowSheet(Window& parent);
    // Hides the sheet (or the window, when shown on its own); the object
    // stays.
    void Hide();
    // The parent is closing: the sheet answers as its cancel button would
    // ('not!' to ProcessCommand). A sheet that stays after its answer is
    // then closed with the parent.
    virtual void ParentClosing();
    // Whether the sheet holds something the person typed or chose that its
    // cancel would drop. True here: a close or quit of the parent waits for
    // the person to finish or cancel it. A sheet that holds nothing of the
    // kind (a search) says false, and is cancelled instead.
    virtual bool HoldsWork() const;

    Window* GetParentWindow() const { return mParent; }

protected:
    // A sheet that may also be shown on its own, as a window of the class
    // (a movable-modal window when there is no window to show it on).
    SheetWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* bounds);
    // Hides the sheet, selects the parent again and lets go of it.
    ~SheetWindow() override;

private:
    friend class Window;
    // Hides the sheet and lets go of the parent, which is closing, then
    // closes the sheet.
    void CloseWithParent();

    AppleEventWrappers::ObjectReference mParentReference;
    Window* mParent = nullptr;
};

} // namespace MacFramework
