/*
 * Gives all buttons one common size, found in ComputeGeometry and kept in mButtonWidth and
 * mButtonHeight for the positioning passes.
 */
#include "Interface/Layouts/PushButtonRowLayout.h"

namespace MacFramework {

PushButtonRowLayout::PushButtonRowLayout(Control& parent)
    : Layout(parent, 0) {
    mAlignment = kAlignControlRight;
}

float PushButtonRowLayout::RowWidth(std::size_t buttons) const {
    // Without this the formula would give minus one gap, -12, for an empty row.
    if (buttons == 0) {
        return 0;
    }
    auto n = static_cast<float>(buttons);
    // Two buttons of 70 need 140 + 12 = 152.
    return n * mButtonWidth + (n - 1) * kButtonGap;
}

void PushButtonRowLayout::ComputeGeometry() {
    Geometry g;
    std::vector<Control*> buttons = Children();
    for (Control* button : buttons) {
        const Geometry& c = button->GetGeometry();
        g.GrowWidth(c);
        g.GrowHeight(c);
    }
    mButtonWidth = g.mMinWidth;
    mButtonHeight = g.mMinHeight;
    // RowWidth reads mButtonWidth, so this has to follow its assignment. Equal minimum, ideal and
    // maximum keep the row from stretching.
    g.mMinWidth = g.mIdealWidth = g.mMaxWidth = RowWidth(buttons.size());
    g.IncreaseFullMargins(20.0f, 10.0f, 20.0f, 20.0f);
    mGeometry = g;
}

void PushButtonRowLayout::PositionSubControlsHorizontally(float, float max) {
    GetGeometry(); // the button size
    std::vector<Control*> buttons = Children();
    // With max 300 and two buttons of 70, they take 148 to 218 and 230 to 300.
    float x = max - RowWidth(buttons.size());
    for (Control* button : buttons) {
        button->SetHorizontalFrame(x, x + mButtonWidth);
        x += mButtonWidth + kButtonGap;
    }
}

void PushButtonRowLayout::PositionSubControlsVertically(float, float max) {
    GetGeometry();
    for (Control* button : Children()) {
        button->SetVerticalFrame(max - mButtonHeight, max);
    }
}

} // namespace MacFramework
