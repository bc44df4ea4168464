// Affine transforms that need more than a line: rotation, inversion and
// transformed bounding boxes.
#include <CoreGraphics/CGAffineTransform.h>

#include <algorithm>
#include <cmath>

// Builds new transforms by value, with no shared state. Rotation puts a turn in front of an
// existing transform, inversion solves for the one that undoes it, and the rectangle function maps
// corners and takes their bounds.
CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, CGFloat angle) {
    CGFloat c = std::cos(angle);
    CGFloat s = std::sin(angle);
    return CGAffineTransformConcat(CGAffineTransform{c, s, -s, c, 0, 0}, t);
}

CGAffineTransform CGAffineTransformInvert(CGAffineTransform t) {
    CGFloat det = t.a * t.d - t.b * t.c;
    // A zero or non-finite determinant allows no usable division, so the input comes back
    // unchanged and callers get no other sign of failure.
    if (det == 0 || !std::isfinite(det)) {
        return t;
    }
    CGAffineTransform r;
    r.a = t.d / det;
    r.b = -t.b / det;
    r.c = -t.c / det;
    r.d = t.a / det;
    // Uses the inverted r.a to r.d, so it must follow them. Scaling by 2 with tx 10 gives r.a 0.5
    // and r.tx -5: 3 goes to 16 and back.
    r.tx = -(t.tx * r.a + t.ty * r.c);
    r.ty = -(t.tx * r.b + t.ty * r.d);
    return r;
}

CGRect CGRectApplyAffineTransform(CGRect r, CGAffineTransform t) {
    if (CGRectIsNull(r)) {
        return r;
    }
    CGPoint corners[4] = {
        {CGRectGetMinX(r), CGRectGetMinY(r)},
        {CGRectGetMaxX(r), CGRectGetMinY(r)},
        {CGRectGetMinX(r), CGRectGetMaxY(r)},
        {CGRectGetMaxX(r), CGRectGetMaxY(r)},
    };
    CGFloat minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (CGPoint p : corners) {
        p = CGPointApplyAffineTransform(p, t);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}
