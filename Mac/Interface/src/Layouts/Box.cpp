/*
 * Works out view rectangles step by step, each call filling in part of a box's rectangle. A
 * container gets its frame first, a Shelter call then gives the inner boxes their position and
 * width, SetHeight measures text at that width, and EncloseBottom fits the container's height to
 * the result. The order matters, because each step reads what earlier ones stored and nothing is
 * recalculated when a box changes later.
 */
#include "Interface/Layouts/Box.h"

#include "Platform/ThrowIfError.h"

#include <algorithm>
#include <cmath>

namespace Vantrell::Interface {

Box::Box(float left, float top, float right, float bottom)
    : mLeft(left)
    , mTop(top)
    , mRight(right)
    , mBottom(bottom) {}

void Box::Initialize(ControlRef pane) {
    HIRect bounds;
    ThrowIfError(HIViewGetBounds(pane, &bounds));
    mRect = CGRectMake(bounds.origin.x + mLeft, bounds.origin.y + mTop,
                       bounds.size.width - mLeft - mRight, bounds.size.height);
}

void Box::Shelter(Box& inner) const {
    inner.mRect.origin.x = mRect.origin.x + inner.mLeft;
    inner.mRect.origin.y = mRect.origin.y + inner.mTop;
    inner.mRect.size.width = mRect.size.width - inner.mLeft - inner.mRight;
}

// Sets positions and widths but leaves both heights alone. With 191 points of room, a gets 95 and
// b gets 96, so the two always fill the row exactly.
void Box::Shelter(Box& a, Box& b) const {
    CGFloat gap = std::max(b.mLeft, a.mRight);
    CGFloat room = mRect.size.width - a.mLeft - gap - b.mRight;
    a.mRect.origin.x = mRect.origin.x + a.mLeft;
    a.mRect.origin.y = mRect.origin.y + a.mTop;
    a.mRect.size.width = std::floor(room * 0.5);
    b.mRect.origin.x = a.mRect.origin.x + a.mRect.size.width + gap;
    b.mRect.origin.y = mRect.origin.y + b.mTop;
    b.mRect.size.width = room - a.mRect.size.width;
}

// The width of a must be set before the call, since it fixes both the column step and where b
// starts. With a 20 wide and a gap of 8, column 2 starts 56 points further right than column 0.
void Box::ShelterIndented(int column, Box& a, Box& b) const {
    CGFloat gap = std::max(b.mLeft, a.mRight);
    a.mRect.origin.x = mRect.origin.x + a.mLeft + column * (gap + a.mRect.size.width);
    a.mRect.origin.y = mRect.origin.y + a.mTop;
    b.mRect.origin.x = a.mRect.origin.x + a.mRect.size.width + gap;
    b.mRect.origin.y = mRect.origin.y + b.mTop;
    b.mRect.size.width = mRect.origin.x + mRect.size.width - b.mRight - b.mRect.origin.x;
}

void Box::ShelterBelow(const Box& above, Box& inner) const {
    inner.mRect.origin.x = mRect.origin.x + inner.mLeft;
    inner.mRect.origin.y =
        above.mRect.origin.y + above.mRect.size.height + std::max(inner.mTop, above.mBottom);
    inner.mRect.size.width = mRect.size.width - inner.mLeft - inner.mRight;
}

void Box::ShelterBelow(const Box& above, Box& a, Box& b) const {
    // Shelter supplies x and width; the y it sets from the container's top is replaced below.
    Shelter(a, b);
    CGFloat under = above.mRect.origin.y + above.mRect.size.height;
    a.mRect.origin.y = under + std::max(a.mTop, above.mBottom);
    b.mRect.origin.y = under + std::max(b.mTop, above.mBottom);
}

// The inner box needs its final y and height by now; this box's origin stays put and its height
// alone changes.
void Box::EncloseBottom(const Box& inner) {
    mRect.size.height =
        inner.mRect.origin.y + inner.mRect.size.height + inner.mBottom - mRect.origin.y;
}

void Box::EncloseBottom(const Box& a, const Box& b) {
    CGFloat aBottom = a.mRect.origin.y + a.mRect.size.height + a.mBottom;
    CGFloat bBottom = b.mRect.origin.y + b.mRect.size.height + b.mBottom;
    mRect.size.height = std::max(aBottom, bBottom) - mRect.origin.y;
}

// The width must already be set, as it is the limit at which the text wraps.
void Box::SetHeight(CFStringRef text, HIThemeTextInfo& info) {
    CGFloat width = 0, height = 0, baseline = 0;
    ThrowIfError(
        HIThemeGetTextDimensions(text, mRect.size.width, &info, &width, &height, &baseline));
    mRect.size.height = height;
}

// Steps back by the same distance that SlideDown adds, with no height to add yet. With y at 50 and
// margins of 8 and 12, this gives 38 and the first SlideDown 50; a height of 16 set then makes the
// next one 78.
void Box::InitializeSlideDown() {
    mRect.origin.y -= std::max(mTop, mBottom);
    mRect.size.height = 0;
}

void Box::SlideDown() {
    mRect.origin.y += mRect.size.height + std::max(mTop, mBottom);
}

CGRect Box::GetRectWithMargins() const {
    return CGRectMake(mRect.origin.x - mLeft, mRect.origin.y - mTop,
                      mLeft + mRect.size.width + mRight, mTop + mRect.size.height + mBottom);
}

} // namespace Vantrell::Interface
