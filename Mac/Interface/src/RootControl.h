// MacFramework::RootControl, the top of a window's view tree: it stands for
// the window's content view and passes layout and keys between the window
// and its one child. Its size request is the child's.
#pragma once

#include "Interface/Control.h"

namespace MacFramework {

class Window;

class RootControl : public Control {
public:
    explicit RootControl(Window& owner);

    // The view that roots a window's tree, with a reference for the caller:
    // the content view of a compositing window, the window's root view
    // otherwise.
    static ControlRef MakeRootControl(WindowRef window);

    Window* GetWindow() override;
    bool FilterKey(Control& target, std::u16string& text, UInt32& modifiers) override;
    // The child gets the span less the full margins of its request.
    void SetHorizontalFrame(float left, float right) override;
    void SetVerticalFrame(float top, float bottom) override;
    void ComputeGeometry() override;

    // Places the child inside the root's own bounds less the full margins,
    // on the axes asked for; the child aligns itself in that space.
    void RepositionSubcontrols(bool horizontal, bool vertical);

private:
    Window* mOwner;
};

} // namespace MacFramework
