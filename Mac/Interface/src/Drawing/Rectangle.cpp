// QuickDraw rectangle value types.
#include "Interface/Drawing/Rectangle.h"

#include <cmath>

namespace MacFramework {
namespace {

// Truncates toward zero; values beyond the 16-bit range stop at its ends
// rather than wrapping (or, for NaN, give 0).
short Truncate(double value) {
    // NaN fails both range comparisons below and would reach the cast, whose result would then be
    // undefined.
    if (std::isnan(value)) {
        return 0;
    }
    // Dropping the fraction before the range checks lets 32767.9 pass as 32767, while 40000 is
    // held to 32767 and -3.7 gives -3.
    double whole = std::trunc(value);
    if (whole < -32768.0) {
        return -32768;
    }
    if (whole > 32767.0) {
        return 32767;
    }
    return static_cast<short>(whole);
}

// The addition is done in int and cut back to 16 bits, so it wraps where Truncate clamps: 32767 +
// 1 gives -32768.
short Sum(short a, short b) {
    return static_cast<short>(a + b);
}

// Adding in 64 bits avoids signed overflow, which is undefined; the cast then keeps the low 32
// bits.
std::int32_t Sum32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(a) + b);
}

// Values outside the 16-bit range wrap: 70000 gives 4464 and 40000 gives -25536.
short Low16(std::int32_t value) {
    return static_cast<short>(static_cast<std::uint16_t>(value));
}

} // namespace

Rectangle::Rectangle()
    : Rect{0, 0, 0, 0} {}

// Takes a size but stores edges, in Rect's order of top, left, bottom, right: (10, 20, 100, 50)
// becomes top 20, left 10, bottom 70, right 110.
Rectangle::Rectangle(short left, short top, short width, short height)
    : Rect{top, left, Sum(top, height), Sum(left, width)} {}

Rectangle::Rectangle(const Rect& r)
    : Rect(r) {}

Rectangle::Rectangle(const PMRect& r)
    : Rect{Truncate(r.top), Truncate(r.left), Truncate(r.bottom), Truncate(r.right)} {}

// The far edges are truncated after adding the size, so the width can differ from the truncated
// width: x 0.6 and width 1.6 give left 0 and right 2.
Rectangle::Rectangle(const CGRect& r)
    : Rect{Truncate(r.origin.y), Truncate(r.origin.x), Truncate(r.origin.y + r.size.height),
           Truncate(r.origin.x + r.size.width)} {}

bool Rectangle::Contains(const Rect& r) const {
    return r.top >= top && r.left >= left && r.bottom <= bottom && r.right <= right;
}

// PtInRect counts the top and left edges as inside, the bottom and right edges as outside.
bool Rectangle::Contains(Point p) const {
    return PtInRect(p, this);
}

bool Rectangle::Intersects(const Rect& r) const {
    Rect section;
    return SectRect(this, &r, &section);
}

// The result goes straight into this rectangle, so the old edges are lost even when there is no
// overlap; it is then all zeros.
bool Rectangle::Intersect(const Rectangle& r) {
    return SectRect(this, &r, this);
}

void Rectangle::SetRect(PMRect& out) const {
    out.top = top;
    out.left = left;
    out.bottom = bottom;
    out.right = right;
}

// The Rect serves as four separate margins here, not as an area.
void Rectangle::Inset(const Rect& m) {
    Inset(m.left, m.top, m.right, m.bottom);
}

void Rectangle::Inset(short d) {
    Inset(d, d, d, d);
}

// Left and top grow while right and bottom shrink, so positive margins make the rectangle smaller
// and negative ones enlarge it.
void Rectangle::Inset(short l, short t, short r, short b) {
    left = Sum(left, l);
    top = Sum(top, t);
    right = static_cast<short>(right - r);
    bottom = static_cast<short>(bottom - b);
}

Rectangle32::Rectangle32()
    : left(0)
    , top(0)
    , right(0)
    , bottom(0) {}

Rectangle32::Rectangle32(std::int32_t l, std::int32_t t, std::int32_t width, std::int32_t height)
    : left(l)
    , top(t)
    , right(Sum32(l, width))
    , bottom(Sum32(t, height)) {}

Rectangle32::Rectangle32(const Rect& r)
    : left(r.left)
    , top(r.top)
    , right(r.right)
    , bottom(r.bottom) {}

Rectangle32::operator Rect() const {
    return Rect{Low16(top), Low16(left), Low16(bottom), Low16(right)};
}

} // namespace MacFramework
