// Quartz geometry: points, sizes and rectangles in floating-point coordinates.
#pragma once

using CGFloat = double;

struct CGPoint {
    CGFloat x;
    CGFloat y;
};

struct CGSize {
    CGFloat width;
    CGFloat height;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
};

inline CGPoint CGPointMake(CGFloat x, CGFloat y) {
    return CGPoint{x, y};
}
inline CGSize CGSizeMake(CGFloat width, CGFloat height) {
    return CGSize{width, height};
}
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
    return CGRect{{x, y}, {width, height}};
}

// The edges of a rectangle whose size may be negative.
inline CGFloat CGRectGetMinX(CGRect r) {
    return r.size.width < 0 ? r.origin.x + r.size.width : r.origin.x;
}
inline CGFloat CGRectGetMaxX(CGRect r) {
    return r.size.width < 0 ? r.origin.x : r.origin.x + r.size.width;
}
inline CGFloat CGRectGetMinY(CGRect r) {
    return r.size.height < 0 ? r.origin.y + r.size.height : r.origin.y;
}
inline CGFloat CGRectGetMaxY(CGRect r) {
    return r.size.height < 0 ? r.origin.y : r.origin.y + r.size.height;
}
inline CGFloat CGRectGetWidth(CGRect r) {
    return r.size.width < 0 ? -r.size.width : r.size.width;
}
inline CGFloat CGRectGetHeight(CGRect r) {
    return r.size.height < 0 ? -r.size.height : r.size.height;
}
// The same rectangle with a non-negative width and height.
inline CGRect CGRectStandardize(CGRect r) {
    return CGRectMake(CGRectGetMinX(r), CGRectGetMinY(r), CGRectGetWidth(r), CGRectGetHeight(r));
}
inline bool CGRectIsEmpty(CGRect r) {
    return r.size.width == 0 || r.size.height == 0;
}
// A point on the lower or right edge lies outside.
inline bool CGRectContainsPoint(CGRect r, CGPoint p) {
    return p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) && p.y >= CGRectGetMinY(r) &&
           p.y < CGRectGetMaxY(r);
}
inline bool CGRectIntersectsRect(CGRect a, CGRect b) {
    return !CGRectIsEmpty(a) && !CGRectIsEmpty(b) && CGRectGetMinX(a) < CGRectGetMaxX(b) &&
           CGRectGetMinX(b) < CGRectGetMaxX(a) && CGRectGetMinY(a) < CGRectGetMaxY(b) &&
           CGRectGetMinY(b) < CGRectGetMaxY(a);
}
// The smallest rectangle that holds both; an empty rectangle adds nothing.
inline CGRect CGRectUnion(CGRect a, CGRect b) {
    if (CGRectIsEmpty(a)) {
        return CGRectStandardize(b);
    }
    if (CGRectIsEmpty(b)) {
        return CGRectStandardize(a);
    }
    CGFloat minX = CGRectGetMinX(a) < CGRectGetMinX(b) ? CGRectGetMinX(a) : CGRectGetMinX(b);
    CGFloat minY = CGRectGetMinY(a) < CGRectGetMinY(b) ? CGRectGetMinY(a) : CGRectGetMinY(b);
    CGFloat maxX = CGRectGetMaxX(a) > CGRectGetMaxX(b) ? CGRectGetMaxX(a) : CGRectGetMaxX(b);
    CGFloat maxY = CGRectGetMaxY(a) > CGRectGetMaxY(b) ? CGRectGetMaxY(a) : CGRectGetMaxY(b);
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}
inline CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy) {
    return CGRectMake(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}

// The null rectangle: what an intersection of disjoint rectangles gives.
inline constexpr CGRect CGRectNull{{__builtin_inf(), __builtin_inf()}, {0, 0}};
inline bool CGRectIsNull(CGRect r) {
    return r.origin.x == __builtin_inf() || r.origin.y == __builtin_inf();
}
inline bool CGPointEqualToPoint(CGPoint a, CGPoint b) {
    return a.x == b.x && a.y == b.y;
}
inline bool CGRectEqualToRect(CGRect a, CGRect b) {
    return CGRectGetMinX(a) == CGRectGetMinX(b) && CGRectGetMinY(a) == CGRectGetMinY(b) &&
           CGRectGetWidth(a) == CGRectGetWidth(b) && CGRectGetHeight(a) == CGRectGetHeight(b);
}
inline bool CGRectContainsRect(CGRect outer, CGRect inner) {
    return !CGRectIsNull(outer) && !CGRectIsNull(inner) &&
           CGRectGetMinX(inner) >= CGRectGetMinX(outer) &&
           CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) &&
           CGRectGetMinY(inner) >= CGRectGetMinY(outer) &&
           CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}
// Each edge moved inward by dx, dy; a rectangle that turns inside out is null.
inline CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy) {
    CGRect s = CGRectStandardize(r);
    if (s.size.width < 2 * dx || s.size.height < 2 * dy) {
        return CGRectNull;
    }
    return CGRectMake(s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx,
                      s.size.height - 2 * dy);
}
// The overlap, or the null rectangle when there is none.
inline CGRect CGRectIntersection(CGRect a, CGRect b) {
    if (CGRectIsNull(a) || CGRectIsNull(b)) {
        return CGRectNull;
    }
    CGFloat minX = CGRectGetMinX(a) > CGRectGetMinX(b) ? CGRectGetMinX(a) : CGRectGetMinX(b);
    CGFloat minY = CGRectGetMinY(a) > CGRectGetMinY(b) ? CGRectGetMinY(a) : CGRectGetMinY(b);
    CGFloat maxX = CGRectGetMaxX(a) < CGRectGetMaxX(b) ? CGRectGetMaxX(a) : CGRectGetMaxX(b);
    CGFloat maxY = CGRectGetMaxY(a) < CGRectGetMaxY(b) ? CGRectGetMaxY(a) : CGRectGetMaxY(b);
    if (maxX < minX || maxY < minY) {
        return CGRectNull;
    }
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}
// The smallest rectangle on whole coordinates that holds the rectangle: the
// origin rounded down, the far corner up. The null rectangle stays null.
inline CGRect CGRectIntegral(CGRect r) {
    if (CGRectIsNull(r)) {
        return r;
    }
    CGRect s = CGRectStandardize(r);
    CGFloat minX = __builtin_floor(s.origin.x), minY = __builtin_floor(s.origin.y);
    CGFloat maxX = __builtin_ceil(s.origin.x + s.size.width);
    CGFloat maxY = __builtin_ceil(s.origin.y + s.size.height);
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}
