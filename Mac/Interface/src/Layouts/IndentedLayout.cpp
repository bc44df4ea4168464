/*
 * Stacks children downwards, the first at full width and the later ones shifted right by
 * mLeftIndent. ComputeGeometry folds the indent, gaps and top margin into the request. The
 * vertical pass compares the length it is given with that request to choose the range each child's
 * height may take, then lets Vantrell::Boat::Float settle the heights.
 */
#include "Interface/Layouts/IndentedLayout.h"

#include "Interface/Layouts/Boat.h"

#include <algorithm>

namespace MacFramework {

IndentedLayout::IndentedLayout(Control& parent, float gap)
    : Layout(parent, 0)
    , mGap(gap) {}

void IndentedLayout::SetTopMargin(float margin) {
    mTopMargin = margin;
    // The margin is part of the stored request, so that has to be computed again.
    InvalidateGeometry();
}

void IndentedLayout::SetLeftIndent(float indent) {
    mLeftIndent = indent;
    InvalidateGeometry();
}

void IndentedLayout::ComputeGeometry() {
    Geometry g;
    std::vector<Control*> children = Children();
    for (std::size_t n = 0; n < children.size(); ++n) {
        // A copy, because the indent is added to it below and the child's own geometry must not
        // change.
        Geometry c = children[n]->GetGeometry();
        if (n >= 1) {
            c.IncreaseSize(mLeftIndent, 0);
            // The indent already provides room on the left, so only the part of a margin beyond it
            // counts: with an indent of 24, a margin of 30 leaves 6 and one of 20 leaves 0.
            c.mDrawLeft = std::max(0.0f, c.mDrawLeft - mLeftIndent);
            c.mFullLeft = std::max(0.0f, c.mFullLeft - mLeftIndent);
        }
        g.GrowWidth(c);
        g.ExtendDown(c, n < 2 ? 0.0f : mGap);
    }
    g.IncreaseFullMargins(0, mTopMargin, 0, 0);
    mGeometry = g;
}

void IndentedLayout::PositionSubControlsHorizontally(float min, float max) {
    std::vector<Control*> children = Children();
    for (std::size_t n = 0; n < children.size(); ++n) {
        // Only the left edge moves, so the indent comes out of the child's width.
        children[n]->SetHorizontalBoundsUsingAlignment(n == 0 ? min : min + mLeftIndent, max);
    }
}

void IndentedLayout::PositionSubControlsVertically(float min, float max) {
    const Geometry& own = GetGeometry();
    std::vector<Control*> children = Children();
    float length = max - min;
    float surplus = 0;
    std::vector<Vantrell::Boat> boats;
    boats.reserve(children.size());
    for (std::size_t n = 0; n < children.size(); ++n) {
        const Geometry& c = children[n]->GetGeometry();
        // All children use the same stage of the request. If it is 100 minimum, 150 ideal and 300
        // maximum, a length of 120 lets each height run from minimum to ideal, and 200 from ideal
        // to maximum; 80 fixes the minimums and 400 the maximums.
        if (own.mMinHeight >= length) {
            boats.emplace_back(c.mMinHeight, c.mMinHeight);
        } else if (length < own.mIdealHeight) {
            boats.emplace_back(c.mMinHeight, c.mIdealHeight);
        } else if (length == own.mIdealHeight) {
            boats.emplace_back(c.mIdealHeight, c.mIdealHeight);
        } else if (length < own.mMaxHeight) {
            boats.emplace_back(c.mIdealHeight, c.mMaxHeight);
        } else {
            boats.emplace_back(c.mMaxHeight, c.mMaxHeight);
        }
    }
    if (own.mMinHeight >= length) {
        surplus = 0;
    } else if (length < own.mIdealHeight) {
        surplus = length - own.mMinHeight;
    } else if (length != own.mIdealHeight && length < own.mMaxHeight) {
        surplus = length - own.mIdealHeight;
    }
    for (std::size_t n = 1; n < children.size(); ++n) {
        surplus -= children[n - 1]->GetGeometry().VerticalGap(children[n]->GetGeometry(), mGap);
    }
    Vantrell::Boat::Float(boats, surplus);
    float position = min;
    for (std::size_t n = 0; n < children.size(); ++n) {
        if (n > 0) {
            const Geometry& previous = children[n - 1]->GetGeometry();
            position += previous.VerticalGap(children[n]->GetGeometry(), n == 1 ? 0.0f : mGap);
        }
        // The heights are the levels Float left in the boats, which are in child order.
        children[n]->SetVerticalBoundsUsingAlignment(position, position + boats[n].mLevel,
                                                     Geometry::kNoBaseline);
        position += boats[n].mLevel;
    }
}

} // namespace MacFramework
