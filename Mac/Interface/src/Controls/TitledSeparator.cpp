#include "Interface/Controls/TitledSeparator.h"

namespace MacFramework {

TitledSeparator::TitledSeparator(Control& parent, const String& title, bool compact)
    : HorizontalLayout(parent)
    , mTitle(*this, title, TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0)
    , mLine(*this)
    , mCompact(compact) {}

void TitledSeparator::ComputeGeometry() {
    HorizontalLayout::ComputeGeometry();
    // The line could grow in both directions, but the row is one line of
    // title: spare height in a column goes to the rows that can use it.
    mGeometry.mMaxHeight = mGeometry.mIdealHeight;
    mGeometry.IncreaseFullMargins(16.0f, mCompact ? 4.0f : 20.0f, 16.0f, 10.0f);
}

} // namespace MacFramework
