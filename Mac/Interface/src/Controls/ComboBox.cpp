/*
 * Lays out a label, a text field and a popup on one row. ComputeGeometry merges the three measured
 * sizes into one for the surrounding layout. The positioning methods then divide the range they
 * are given: the label takes its ideal width, the popup a fixed width at the right end, and the
 * field the room between them.
 */
#include "Interface/Controls/ComboBox.h"

#include "Platform/String.h"

namespace MacFramework {

namespace {

// The popup's width, and the room kept between the field and the popup.
constexpr float kPopupWidth = 22.0f;
constexpr float kFieldToPopup = 7.0f;

} // namespace

ComboBox::ComboBox(Control& parent, ActionQueue& undoQueue, short menuID, const String& label)
    : HorizontalLayout(parent)
    , mLabel(*this, label, TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0)
    , mField(*this, undoQueue, TextFontStyle(kThemeSmallSystemFont, kThemeTextColorBlack), 0)
    , mPopup(*this, menuID, true, CFSTR(""), -1, 0, 0, false) {
    mField.UseOneLine();
}

void ComboBox::ComputeGeometry() {
    Geometry g = mLabel.GetGeometry();
    g.ExtendRight(mField.GetGeometry());
    g.ExtendRightFixedGap(mPopup.GetGeometry(), 0.0f);
    g.GrowHeight(mPopup.GetGeometry());
    mGeometry = g;
}

void ComboBox::PositionSubControlsHorizontally(float min, float max) {
    const Geometry& label = mLabel.GetGeometry();
    float labelEnd = min + label.mIdealWidth;
    mLabel.SetHorizontalFrame(min, labelEnd);
    float fieldStart = labelEnd + label.HorizontalGap(mField.GetGeometry(), 0.0f);
    // For a row from 0 to 200 the popup takes 178 to 200, so the field ends at 171.
    mField.SetHorizontalFrame(fieldStart, max - kPopupWidth - kFieldToPopup);
    mPopup.SetHorizontalFrame(max - kPopupWidth, max);
}

void ComboBox::PositionSubControlsVertically(float min, float max) {
    mLabel.SetVerticalFrame(min, max);
    mField.SetVerticalFrame(min + 3, min + 17);
    mPopup.SetVerticalFrame(min, min + 20);
}

} // namespace MacFramework
