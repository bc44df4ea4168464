/*
 * Puts a header above one content child. Showing or hiding the header changes its visibility first
 * and then repositions, because both positioning methods ask IsHeaderVisible to decide where
 * things go. The content is inset by its own full margins on each side.
 */
#include "Interface/Layouts/WindowHeaderLayout.h"

namespace MacFramework {

WindowHeaderLayout::WindowHeaderLayout(Control& parent)
    : Layout(parent, 0)
    , mHeader(*this) {
    mHeader.Hide();
}

// Child 0 is the header, made with the layout itself, so the content is child 1, or null until one
// is added.
Control* WindowHeaderLayout::Content() const {
    return CountSubControls() > 1 ? GetSubControl(1) : nullptr;
}

void WindowHeaderLayout::ShowHeader() {
    mHeader.Show();
    RepositionSubControls();
}

void WindowHeaderLayout::HideHeader() {
    mHeader.Hide();
    RepositionSubControls();
}

bool WindowHeaderLayout::IsHeaderVisible() const {
    return IsControlVisible(mHeader.GetControlRef());
}

void WindowHeaderLayout::ComputeGeometry() {
    Geometry g;
    if (Control* content = Content()) {
        g = content->GetGeometry();
    }
    // One point less than the header's height, since the header starts one point above the layout:
    // a height of 17 adds 16.
    g.IncreaseSize(0, mHeader.GetGeometry().mIdealHeight - 1.0f);
    g.EncompassFullMargins();
    mGeometry = g;
}

void WindowHeaderLayout::PositionSubControlsVertically(float min, float max) {
    float y = min;
    if (IsHeaderVisible()) {
        float height = mHeader.GetGeometry().mIdealHeight;
        mHeader.SetVerticalFrame(min - 1.0f, min - 1.0f + height);
        // The content starts at the header's lower edge. With min 0 and a height of 17 the header
        // covers -1..16 and y is 16; with the header hidden, y stays at min.
        y = min - 1.0f + height;
    }
    if (Control* content = Content()) {
        const Geometry& c = content->GetGeometry();
        content->SetVerticalBoundsUsingAlignment(y + c.mFullTop, max - c.mFullBottom,
                                                 Geometry::kNoBaseline);
    }
}

void WindowHeaderLayout::PositionSubControlsHorizontally(float min, float max) {
    if (IsHeaderVisible()) {
        mHeader.SetHorizontalFrame(min - 1.0f, max + 1.0f);
    }
    if (Control* content = Content()) {
        const Geometry& c = content->GetGeometry();
        content->SetHorizontalBoundsUsingAlignment(min + c.mFullLeft, max - c.mFullRight);
    }
}

} // namespace MacFramework
