// MacFramework::RootControl, the top of a window's view tree: it stands for
// the window's content view and passes layout and keys between the window
// and its one child. Its size request is the child's.
#pragma once

#include "Interface/Controls/Control.h"

namespace MacFramework {

class Window;

class RootControl : public Control {
public:
    // The space a dialog keeps between its content and its edges: 20 points
    // at the sides and the bottom, 14 below the title bar.
    static constexpr float kStandardMarginLeft = 20.0f;
    static constexpr float kStandardMarginTop = 14.0f;
    static constexpr float kStandardMarginRight = 20.0f;
    static constexpr float kStandardMarginBottom = 20.0f;

    // Dialogs, alerts and sheets keep the standard margins around their
    // content; other windows' content reaches their edges.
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
    // The child's request, within the standard margins when they are kept.
    void ComputeGeometry() override;
    // A window whose content is laid out as a dialog's keeps the standard
    // margins too; views that fill a window edge to edge do without.
    void SetStandardMargins(bool keep);
    bool HasStandardMargins() const { return mStandardMargins; }

    // Places the child inside the root's own bounds less the full margins,
    // on the axes asked for; the child aligns itself in that space.
    void RepositionSubcontrols(bool horizontal, bool vertical);

private:
    Window* mOwner;
    bool mStandardMargins;
};

} // namespace MacFramework
