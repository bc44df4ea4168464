/*
 * Puts a title and a line into one horizontal layout and enlarges its margins after the base class
 * has computed the geometry.
 */
#include "Interface/TitledSeparator.h"

namespace MacFramework {

TitledSeparator::TitledSeparator(Control& parent, const String& title, bool compact)
    : HorizontalLayout(parent)
    , mTitle(*this, title, TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0)
    , mLine(*this)
    , mCompact(compact) {}

void TitledSeparator::ComputeGeometry() {
    HorizontalLayout::ComputeGeometry();
    mGeometry.IncreaseFullMargins(16.0f, mCompact ? 4.0f : 20.0f, 16.0f, 10.0f);
}

} // namespace MacFramework
