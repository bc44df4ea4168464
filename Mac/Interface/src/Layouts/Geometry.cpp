/*
 * Combines the size requests of views into the request of whatever contains them. The Extend
 * methods append a neighbour along an axis and add up sizes and gaps, while the Grow methods that
 * take another geometry overlay it and keep the larger demands. Geometry holds both axes;
 * AxialGeometry copies one of them out, offers the same operations under neutral names, and writes
 * the result back with Store. Maximums are summed through AddMax so that an unlimited one stays
 * unlimited, and an absent baseline is a marker value that must be tested before any arithmetic.
 */
#include "Interface/Layouts/Geometry.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace MacFramework {

const float Geometry::kMaxCoord = std::bit_cast<float>(std::uint32_t{0x7F7FFFFF});
const float Geometry::kNoBaseline = std::bit_cast<float>(std::uint32_t{0x00800000});

namespace {

// The sizes and baseline across an axis, as references into either kind of
// geometry, so that one union serves GrowHeight and AxialGeometry::Grow.
struct CrossAxis {
    float& minimum;
    float& ideal;
    float& maximum;
    float& baseline;
};

// Lays b over a, with d as the offset of b's top from a's top. If both have a baseline, d lines
// the baselines up; if one has, d centres the ideal sizes on each other; if neither has, the tops
// meet and d is 0.
void Union(CrossAxis a, float bMinimum, float bIdeal, float bMaximum, float bBaseline) {
    const float nb = Geometry::kNoBaseline;
    float d = 0;
    if (a.baseline != nb && bBaseline != nb) {
        // With a at baseline 10 and ideal 14, and b at baseline 16 and ideal 20, d is -6: a moves
        // down 6, the shared baseline is 16 and the ideal becomes max(14, 20 - 6) + 6 = 20.
        d = a.baseline - bBaseline;
        a.baseline = std::max(a.baseline, bBaseline);
    } else if (a.baseline != nb) {
        d = (a.ideal - bIdeal) * 0.5f;
    } else if (bBaseline != nb) {
        d = (a.ideal - bIdeal) * 0.5f;
        // A b of ideal 20 and baseline 15 inside an a of ideal 30 sits 5 down, which puts the
        // baseline at 20. A taller b starts at the top and keeps its own baseline.
        a.baseline = bIdeal < a.ideal ? bBaseline + d : bBaseline;
    }
    // When b reaches above a, a moves down by -s.
    float s = d < 0 ? d : 0;
    // The sizes are overwritten last because d is worked out from the old ideal.
    a.minimum = std::max(a.minimum, bMinimum + d) - s;
    a.ideal = std::max(a.ideal, bIdeal + d) - s;
    a.maximum = Geometry::AddMax(std::max(a.maximum, Geometry::AddMax(bMaximum, d)), -s);
}

} // namespace

Geometry::Geometry()
    : Geometry(0, 0) {}

Geometry::Geometry(float width, float height)
    : mMinWidth(width)
    , mMinHeight(height)
    , mIdealWidth(width)
    , mIdealHeight(height)
    , mMaxWidth(width)
    , mMaxHeight(height)
    , mBaseline(kNoBaseline)
    , mDrawTop(0)
    , mDrawLeft(0)
    , mDrawBottom(0)
    , mDrawRight(0)
    , mFullTop(0)
    , mFullLeft(0)
    , mFullBottom(0)
    , mFullRight(0) {}

// Two unlimited maximums added plainly would overflow to infinity, which no longer equals
// kMaxCoord and would fail the equality tests for it.
float Geometry::AddMax(float a, float b) {
    return a == kMaxCoord || b == kMaxCoord ? kMaxCoord : a + b;
}

void Geometry::EraseMargins(HIMargins& margins) {
    margins = HIMargins{0, 0, 0, 0};
}

bool Geometry::IsSane() const {
    auto ordered = [](float minimum, float ideal, float maximum) {
        return 0 <= minimum && minimum <= ideal && ideal <= maximum;
    };
    auto margin = [](float draw, float full) { return draw >= 0 && full >= draw; };
    return ordered(mMinWidth, mIdealWidth, mMaxWidth) &&
           ordered(mMinHeight, mIdealHeight, mMaxHeight) && margin(mDrawTop, mFullTop) &&
           margin(mDrawLeft, mFullLeft) && margin(mDrawBottom, mFullBottom) &&
           margin(mDrawRight, mFullRight);
}

void Geometry::EraseAllMargins() {
    mDrawTop = mDrawLeft = mDrawBottom = mDrawRight = 0;
    mFullTop = mFullLeft = mFullBottom = mFullRight = 0;
}

// Raises the ideal and maximum along with the minimum to keep the three in order: 10, 20, 30 grown
// to 25 becomes 25, 25, 30.
void Geometry::GrowMinimumSizeTo(float width, float height) {
    for (float* w : {&mMinWidth, &mIdealWidth, &mMaxWidth}) {
        *w = std::max(*w, width);
    }
    for (float* h : {&mMinHeight, &mIdealHeight, &mMaxHeight}) {
        *h = std::max(*h, height);
    }
}

// The minimum stays as it is, so the view can still shrink below the new ideal.
void Geometry::GrowIdealSizeTo(float width, float height) {
    for (float* w : {&mIdealWidth, &mMaxWidth}) {
        *w = std::max(*w, width);
    }
    for (float* h : {&mIdealHeight, &mMaxHeight}) {
        *h = std::max(*h, height);
    }
}

void Geometry::IncreaseSize(float dw, float dh) {
    mMinWidth += dw;
    mIdealWidth += dw;
    mMaxWidth = AddMax(mMaxWidth, dw);
    mMinHeight += dh;
    mIdealHeight += dh;
    mMaxHeight = AddMax(mMaxHeight, dh);
}

// Sizes stop at zero instead of turning negative, and an unlimited maximum stays unlimited.
void Geometry::DecreaseSizeBy(float dw, float dh) {
    auto shrink = [](float& value, float by) { value = std::max(value - by, 0.0f); };
    shrink(mMinWidth, dw);
    shrink(mIdealWidth, dw);
    if (mMaxWidth != kMaxCoord) {
        shrink(mMaxWidth, dw);
    }
    shrink(mMinHeight, dh);
    shrink(mIdealHeight, dh);
    if (mMaxHeight != kMaxCoord) {
        shrink(mMaxHeight, dh);
    }
}

void Geometry::IncreaseDrawMargins(float left, float top, float right, float bottom) {
    mDrawLeft = std::max(mDrawLeft, left);
    mDrawTop = std::max(mDrawTop, top);
    mDrawRight = std::max(mDrawRight, right);
    mDrawBottom = std::max(mDrawBottom, bottom);
    // Passes the updated draw margins on, so that no full margin ends up smaller than its draw
    // margin.
    IncreaseFullMargins(mDrawLeft, mDrawTop, mDrawRight, mDrawBottom);
}

void Geometry::IncreaseFullMargins(float left, float top, float right, float bottom) {
    mFullLeft = std::max(mFullLeft, left);
    mFullTop = std::max(mFullTop, top);
    mFullRight = std::max(mFullRight, right);
    mFullBottom = std::max(mFullBottom, bottom);
}

// Moves the draw margins inside the size. Full margins count from the edge of the size, so they
// shrink by the amount that edge moves out: a width of 50 with draw margins of 3 and full margins
// of 8 becomes 56 with full margins of 5.
void Geometry::EncompassDrawMargins() {
    IncreaseSize(mDrawLeft + mDrawRight, mDrawTop + mDrawBottom);
    mFullLeft -= mDrawLeft;
    mFullTop -= mDrawTop;
    mFullRight -= mDrawRight;
    mFullBottom -= mDrawBottom;
    mDrawLeft = mDrawTop = mDrawRight = mDrawBottom = 0;
}

// The draw margins are not added as well, because a full margin is measured from the same edge and
// already covers them.
void Geometry::EncompassFullMargins() {
    IncreaseSize(mFullLeft + mFullRight, mFullTop + mFullBottom);
    EraseAllMargins();
}

// Full margins of neighbours may overlap, so the larger one counts, but draw margins are added
// together so that neither view draws over the other. Full margins of 8 and 12 with draw margins
// of 3 and 4 give max(8, 12, 7) = 12.
float Geometry::HorizontalGap(const Geometry& other, float gap) const {
    return std::max({mFullRight, other.mFullLeft, mDrawRight + other.mDrawLeft, gap});
}

float Geometry::VerticalGap(const Geometry& other, float gap) const {
    return std::max({other.mFullTop, mFullBottom, mDrawBottom + other.mDrawTop, gap});
}

void Geometry::ExtendWidth(const Geometry& other, float gap) {
    // A minimum width of zero stands for nothing placed yet: no gap is added, and the leading
    // margins come from the newcomer. The trailing margins are replaced on each call, since the
    // newcomer is now the last in the row.
    if (mMinWidth != 0) {
        mMinWidth += gap;
        mIdealWidth += gap;
        mMaxWidth = AddMax(mMaxWidth, gap);
    } else {
        mDrawLeft = other.mDrawLeft;
        mFullLeft = other.mFullLeft;
    }
    mMinWidth += other.mMinWidth;
    mIdealWidth += other.mIdealWidth;
    mMaxWidth = AddMax(mMaxWidth, other.mMaxWidth);
    mDrawRight = other.mDrawRight;
    mFullRight = other.mFullRight;
}

void Geometry::ExtendRight(const Geometry& other) {
    ExtendWidth(other, HorizontalGap(other, 0.0f));
}

// Uses the gap as given, without weighing it against either side's margins.
void Geometry::ExtendRightFixedGap(const Geometry& other, float gap) {
    ExtendWidth(other, gap);
}

// Follows the same scheme as ExtendWidth, but works out the gap itself from the margins that meet
// and the caller's least gap.
void Geometry::ExtendDown(const Geometry& other, float gap) {
    float g = VerticalGap(other, gap);
    if (mMinHeight != 0) {
        mMinHeight += g;
        mIdealHeight += g;
        mMaxHeight = AddMax(mMaxHeight, g);
    } else {
        mDrawTop = other.mDrawTop;
        mFullTop = other.mFullTop;
    }
    mMinHeight += other.mMinHeight;
    mIdealHeight += other.mIdealHeight;
    mMaxHeight = AddMax(mMaxHeight, other.mMaxHeight);
    mDrawBottom = other.mDrawBottom;
    mFullBottom = other.mFullBottom;
}

// Widths have no baseline to align, so a plain maximum of each value is enough.
void Geometry::GrowWidth(const Geometry& other) {
    mMinWidth = std::max(mMinWidth, other.mMinWidth);
    mIdealWidth = std::max(mIdealWidth, other.mIdealWidth);
    mMaxWidth = std::max(mMaxWidth, other.mMaxWidth);
    mDrawLeft = std::max(mDrawLeft, other.mDrawLeft);
    mDrawRight = std::max(mDrawRight, other.mDrawRight);
    mFullLeft = std::max(mFullLeft, other.mFullLeft);
    mFullRight = std::max(mFullRight, other.mFullRight);
}

void Geometry::GrowHeight(const Geometry& other) {
    Union({mMinHeight, mIdealHeight, mMaxHeight, mBaseline}, other.mMinHeight, other.mIdealHeight,
          other.mMaxHeight, other.mBaseline);
    mDrawTop = std::max(mDrawTop, other.mDrawTop);
    mDrawBottom = std::max(mDrawBottom, other.mDrawBottom);
    mFullTop = std::max(mFullTop, other.mFullTop);
    mFullBottom = std::max(mFullBottom, other.mFullBottom);
}

AxialGeometry::AxialGeometry()
    : mMinimum(0)
    , mIdeal(0)
    , mMaximum(0)
    , mBaseline(Geometry::kNoBaseline)
    , mDrawBefore(0)
    , mDrawAfter(0)
    , mFullBefore(0)
    , mFullAfter(0) {}

// The horizontal axis has no baseline, so mBaseline keeps the marker from the default constructor,
// as every field does for an unknown axis.
AxialGeometry::AxialGeometry(const Geometry& g, Axis axis)
    : AxialGeometry() {
    if (axis == kVerticalAxis) {
        mMinimum = g.mMinHeight;
        mIdeal = g.mIdealHeight;
        mMaximum = g.mMaxHeight;
        mBaseline = g.mBaseline;
        mDrawBefore = g.mDrawTop;
        mDrawAfter = g.mDrawBottom;
        mFullBefore = g.mFullTop;
        mFullAfter = g.mFullBottom;
    } else if (axis == kHorizontalAxis) {
        mMinimum = g.mMinWidth;
        mIdeal = g.mIdealWidth;
        mMaximum = g.mMaxWidth;
        mDrawBefore = g.mDrawLeft;
        mDrawAfter = g.mDrawRight;
        mFullBefore = g.mFullLeft;
        mFullAfter = g.mFullRight;
    }
}

// Writes one axis and leaves the other untouched, so the two can be stored one after the other in
// either order.
void AxialGeometry::Store(Geometry& g, Axis axis) const {
    if (axis == kVerticalAxis) {
        g.mMinHeight = mMinimum;
        g.mIdealHeight = mIdeal;
        g.mMaxHeight = mMaximum;
        g.mBaseline = mBaseline;
        g.mDrawTop = mDrawBefore;
        g.mDrawBottom = mDrawAfter;
        g.mFullTop = mFullBefore;
        g.mFullBottom = mFullAfter;
    } else if (axis == kHorizontalAxis) {
        g.mMinWidth = mMinimum;
        g.mIdealWidth = mIdeal;
        g.mMaxWidth = mMaximum;
        g.mDrawLeft = mDrawBefore;
        g.mDrawRight = mDrawAfter;
        g.mFullLeft = mFullBefore;
        g.mFullRight = mFullAfter;
    }
}

float AxialGeometry::GapSize(const AxialGeometry& other, float gap) const {
    return std::max({other.mFullBefore, mFullAfter, mDrawAfter + other.mDrawBefore, gap});
}

void AxialGeometry::Extend(const AxialGeometry& other, float gap) {
    // The gap must be taken before mFullAfter and mDrawAfter are replaced below, as it depends on
    // the margins of the previous last child.
    float g = GapSize(other, gap);
    if (mMinimum != 0) {
        mMinimum += g;
        mIdeal += g;
        mMaximum = Geometry::AddMax(mMaximum, g);
    } else {
        mDrawBefore = other.mDrawBefore;
        mFullBefore = other.mFullBefore;
        // The first child's baseline serves for the whole run, because children added after it do
        // not move it.
        mBaseline = other.mBaseline;
    }
    mMinimum += other.mMinimum;
    mIdeal += other.mIdeal;
    mMaximum = Geometry::AddMax(mMaximum, other.mMaximum);
    mDrawAfter = other.mDrawAfter;
    mFullAfter = other.mFullAfter;
}

void AxialGeometry::Grow(const AxialGeometry& other) {
    Union({mMinimum, mIdeal, mMaximum, mBaseline}, other.mMinimum, other.mIdeal, other.mMaximum,
          other.mBaseline);
    mDrawBefore = std::max(mDrawBefore, other.mDrawBefore);
    mDrawAfter = std::max(mDrawAfter, other.mDrawAfter);
    mFullBefore = std::max(mFullBefore, other.mFullBefore);
    mFullAfter = std::max(mFullAfter, other.mFullAfter);
}

} // namespace MacFramework
