// Quartz contexts: the graphics-state stack and the current path, kept in
// device space as points are added, handed to the back end on each draw.
#include <CoreGraphics/CGContext.h>
#include <CoreGraphics/CGContextBackEnd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>

using Carbon::DevicePath;
using Op = Carbon::DevicePath::Op;

// Gathers path segments, mapped to device space by the transform in force when each is added, and
// hands the finished path to the back end or to the clip list of the current graphics state.
// Painting and clipping both go through Take, which empties the path, so one path serves one
// operation. Saving copies the top state and restoring drops it, which also undoes transforms and
// clips. The path and its current point lie outside that stack, so a restore leaves them alone.
struct CGContext {
    std::unique_ptr<Carbon::BackEnd> backEnd;
    CGRect device;
    // One state exists from the start, so State() has an element to return; CGContextRestoreGState
    // refuses to pop the last one.
    std::vector<Carbon::GraphicsState> stack{1};
    DevicePath path;
    // The current point and the subpath's start, in user space at the time
    // they were set (so that tangent arcs can be computed in user space).
    CGPoint current{0, 0};
    CGPoint start{0, 0};
    // While this is false, current and start hold stale values and must not be read; the next
    // segment begins a new subpath.
    bool hasCurrent = false;
    std::atomic<int> references{1};

    Carbon::GraphicsState& State() { return stack.back(); }
    // Uses the transform of this moment, so a later change of the CTM does not move points already
    // in the path.
    CGPoint Device(CGPoint p) { return CGPointApplyAffineTransform(p, State().ctm); }
};

namespace {

// All three points are transformed, including the ones an op does not use, which then hold the
// mapped origin. Readers must go by the op to know how many points count, as PathBounds does.
void Append(CGContextRef c, Op op, CGPoint p0, CGPoint p1 = {}, CGPoint p2 = {}) {
    c->path.elements.push_back({op, {c->Device(p0), c->Device(p1), c->Device(p2)}});
}

// Cubic pieces of a circular arc of at most a quarter turn each.
void AddArcPieces(CGContextRef c, CGPoint center, CGFloat r, CGFloat from, CGFloat sweep) {
    // A full turn divided by a quarter turn may come out a hair above 4, and the 1e-9 stops that
    // from making a fifth piece. A sweep of 3π/4 gives 1.5 and so two pieces. At least one piece
    // keeps the division below defined for a zero sweep.
    int pieces =
        std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    CGFloat step = sweep / pieces;
    // Distance of the control points from the ends, as a fraction of the radius: about 0.5523 for
    // a quarter turn. A negative step makes k negative, so the same formulas serve both
    // directions.
    CGFloat k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        CGFloat a = from + step * i;
        CGFloat b = a + step;
        CGPoint p0{center.x + r * std::cos(a), center.y + r * std::sin(a)};
        CGPoint p1{center.x + r * std::cos(b), center.y + r * std::sin(b)};
        // The control points lie on the tangents at both ends, which lets neighbouring pieces join
        // without a kink.
        CGPoint c1{p0.x - k * r * std::sin(a), p0.y + k * r * std::cos(a)};
        CGPoint c2{p1.x + k * r * std::sin(b), p1.y - k * r * std::cos(b)};
        // p0 is not added, so the caller must already have brought the path to the arc's first
        // point.
        Append(c, Op::kCurve, c1, c2, p1);
        c->current = p1;
    }
}

// Without a current point the line turns into a move, and the point is also kept as the start a
// later close returns to.
void LineOrMove(CGContextRef c, CGPoint p) {
    Append(c, c->hasCurrent ? Op::kLine : Op::kMove, p);
    if (!c->hasCurrent) {
        c->start = p;
    }
    c->current = p;
    c->hasCurrent = true;
}

CGRect PathBounds(const DevicePath& path) {
    CGFloat minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const DevicePath::Element& e : path.elements) {
        // Curves count with their control points, so the box may be larger than the curve but
        // still encloses it. A close has no points.
        int count = e.op == Op::kCurve ? 3 : e.op == Op::kClose ? 0 : 1;
        for (int i = 0; i < count; ++i) {
            minX = std::min(minX, e.points[i].x);
            minY = std::min(minY, e.points[i].y);
            maxX = std::max(maxX, e.points[i].x);
            maxY = std::max(maxY, e.points[i].y);
        }
    }
    // With no points at all the minimum stays above the maximum, which gives the null rectangle.
    return minX > maxX ? CGRectNull : CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

DevicePath Take(CGContextRef c) {
    DevicePath taken = std::move(c->path);
    // A moved-from path has no promised content, so a fresh one makes sure it is empty.
    c->path = DevicePath();
    c->hasCurrent = false;
    return taken;
}

// Adds the pending path to the state's clips and narrows the box around them. Boxes from (10,10)
// to (50,50) and from (30,30) to (80,80) leave (30,30) to (50,50). An empty path has a null box,
// so nothing remains visible in the box.
void Clip(CGContextRef c, bool evenOdd) {
    DevicePath path = Take(c);
    Carbon::GraphicsState& s = c->State();
    CGRect box = PathBounds(path);
    // clipBox means something only once there is a clip; before that the whole device area counts.
    CGRect current = s.clips.empty() ? c->device : s.clipBox;
    s.clipBox = CGRectIntersection(current, box);
    s.clips.push_back({std::move(path), evenOdd});
}

} // namespace

// The context takes ownership of the back end and deletes it with itself. The caller gets the
// first reference.
CGContextRef Carbon::CreateContext(BackEnd* backEnd, CGFloat width, CGFloat height,
                                   CGAffineTransform initial) {
    auto* c = new CGContext;
    c->backEnd.reset(backEnd);
    c->device = CGRectMake(0, 0, width, height);
    c->State().ctm = initial;
    return c;
}

Carbon::BackEnd* Carbon::GetBackEnd(CGContextRef context) {
    return context ? context->backEnd.get() : nullptr;
}

// The context must not be null. The reference points into the state stack, so a later save or
// restore can leave it dangling.
const Carbon::GraphicsState& Carbon::GetGraphicsState(CGContextRef context) {
    return context->State();
}

void Carbon::DrawTextRun(CGContextRef context, const TextRun& run) {
    if (context && !run.text.empty()) {
        context->backEnd->DrawText(run, context->State());
    }
}

CGContextRef CGContextRetain(CGContextRef c) {
    if (c) {
        c->references.fetch_add(1);
    }
    return c;
}

void CGContextRelease(CGContextRef c) {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (c && c->references.fetch_sub(1) == 1) {
        delete c;
    }
}

void CGContextSaveGState(CGContextRef c) {
    // Pushing an element of the same vector is allowed even when the vector has to grow.
    c->stack.push_back(c->State());
}

void CGContextRestoreGState(CGContextRef c) {
    if (c->stack.size() > 1) {
        c->stack.pop_back();
    }
}

void CGContextConcatCTM(CGContextRef c, CGAffineTransform t) {
    // The new transform applies first and the old CTM after it. After a scale by 2, a translation
    // by 10 moves the origin 20 device units.
    c->State().ctm = CGAffineTransformConcat(t, c->State().ctm);
}

void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty) {
    CGContextConcatCTM(c, CGAffineTransformMake(1, 0, 0, 1, tx, ty));
}

void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy) {
    CGContextConcatCTM(c, CGAffineTransformMake(sx, 0, 0, sy, 0, 0));
}

void CGContextRotateCTM(CGContextRef c, CGFloat angle) {
    CGContextConcatCTM(c, CGAffineTransformRotate(CGAffineTransformIdentity, angle));
}

CGAffineTransform CGContextGetCTM(CGContextRef c) {
    return c->State().ctm;
}

void CGContextBeginPath(CGContextRef c) {
    Take(c);
}

void CGContextMoveToPoint(CGContextRef c, CGFloat x, CGFloat y) {
    Append(c, Op::kMove, {x, y});
    c->current = c->start = {x, y};
    c->hasCurrent = true;
}

void CGContextAddLineToPoint(CGContextRef c, CGFloat x, CGFloat y) {
    LineOrMove(c, {x, y});
}

void CGContextAddCurveToPoint(CGContextRef c, CGFloat cp1x, CGFloat cp1y, CGFloat cp2x,
                              CGFloat cp2y, CGFloat x, CGFloat y) {
    if (!c->hasCurrent) {
        // A curve with no current point starts at its first control point.
        LineOrMove(c, {cp1x, cp1y});
    }
    Append(c, Op::kCurve, {cp1x, cp1y}, {cp2x, cp2y}, {x, y});
    c->current = {x, y};
}

// Rounds the corner at p1 with a line to the first touching point and an arc to the second. The
// path ends there, not at (x2, y2), so the caller adds the rest of the second side.
void CGContextAddArcToPoint(CGContextRef c, CGFloat x1, CGFloat y1, CGFloat x2, CGFloat y2,
                            CGFloat radius) {
    CGPoint p1{x1, y1};
    if (!c->hasCurrent) {
        LineOrMove(c, p1);
        return;
    }
    CGPoint p0 = c->current;
    // Both vectors point away from the corner, one back to the current point and one on to the
    // second point.
    CGFloat ux = p0.x - x1, uy = p0.y - y1;
    CGFloat vx = x2 - x1, vy = y2 - y1;
    CGFloat lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    if (radius <= 0 || lu == 0 || lv == 0) {
        LineOrMove(c, p1);
        return;
    }
    ux /= lu;
    uy /= lu;
    vx /= lv;
    vy /= lv;
    // For unit vectors this is the sine of the angle between them, so the threshold below does not
    // depend on the lengths of the sides.
    CGFloat cross = ux * vy - uy * vx;
    if (std::abs(cross) < 1e-9) {
        // Collinear: no corner to round.
        LineOrMove(c, p1);
        return;
    }
    // The angle at p1 between the two lines, and where the circle touches them.
    CGFloat theta = std::acos(std::clamp(ux * vx + uy * vy, -1.0, 1.0));
    // From (0,0) with corner (100,0), second point (100,100) and radius 10, the angle is a right
    // one and the distance 10. The circle touches at (90,0) and (100,10), its centre is (90,10)
    // and the sweep a quarter turn.
    CGFloat distance = radius / std::tan(theta / 2);
    CGPoint t1{x1 + ux * distance, y1 + uy * distance};
    CGPoint t2{x1 + vx * distance, y1 + vy * distance};
    CGFloat bx = ux + vx, by = uy + vy;
    CGFloat lb = std::hypot(bx, by);
    CGFloat toCenter = radius / std::sin(theta / 2);
    CGPoint center{x1 + bx / lb * toCenter, y1 + by / lb * toCenter};
    LineOrMove(c, t1);
    CGFloat from = std::atan2(t1.y - center.y, t1.x - center.x);
    CGFloat to = std::atan2(t2.y - center.y, t2.x - center.x);
    CGFloat sweep = to - from;
    // Brings the sweep into the half turn either way, since a corner's arc is shorter than that.
    // From 170 to -170 degrees the difference of -340 becomes 20.
    while (sweep > std::numbers::pi) {
        sweep -= 2 * std::numbers::pi;
    }
    while (sweep <= -std::numbers::pi) {
        sweep += 2 * std::numbers::pi;
    }
    AddArcPieces(c, center, radius, from, sweep);
    // Replaces the end that AddArcPieces computed with sines and cosines by the touching point
    // itself.
    c->current = t2;
}

void CGContextAddArc(CGContextRef c, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle,
                     CGFloat endAngle, int clockwise) {
    CGPoint first{x + radius * std::cos(startAngle), y + radius * std::sin(startAngle)};
    LineOrMove(c, first);
    // Turns are added only until the sign fits the direction. From 0 to π/2 clockwise the sweep
    // becomes -3π/2, in three pieces, while 0 to 4π the other way stays two full turns.
    CGFloat sweep = endAngle - startAngle;
    const CGFloat turn = 2 * std::numbers::pi;
    if (clockwise) {
        while (sweep > 0) {
            sweep -= turn;
        }
    } else {
        while (sweep < 0) {
            sweep += turn;
        }
    }
    // With equal angles only the line or move to the first point is added.
    if (sweep != 0) {
        AddArcPieces(c, {x, y}, radius, startAngle, sweep);
    }
}

// Each corner is transformed by itself, so under a rotated CTM the path is the tilted rectangle,
// not a box around it.
void CGContextAddRect(CGContextRef c, CGRect r) {
    CGContextMoveToPoint(c, CGRectGetMinX(r), CGRectGetMinY(r));
    CGContextAddLineToPoint(c, CGRectGetMaxX(r), CGRectGetMinY(r));
    CGContextAddLineToPoint(c, CGRectGetMaxX(r), CGRectGetMaxY(r));
    CGContextAddLineToPoint(c, CGRectGetMinX(r), CGRectGetMaxY(r));
    CGContextClosePath(c);
}

void CGContextAddEllipseInRect(CGContextRef c, CGRect r) {
    CGFloat rx = CGRectGetWidth(r) / 2, ry = CGRectGetHeight(r) / 2;
    CGPoint center{CGRectGetMinX(r) + rx, CGRectGetMinY(r) + ry};
    // A unit circle scaled into the rectangle.
    CGContextSaveGState(c);
    CGContextTranslateCTM(c, center.x, center.y);
    // A tiny scale in place of zero keeps the matrix invertible when the rectangle is flat.
    CGContextScaleCTM(c, rx == 0 ? 1e-9 : rx, ry == 0 ? 1e-9 : ry);
    CGContextMoveToPoint(c, 1, 0);
    AddArcPieces(c, {0, 0}, 1, 0, 2 * std::numbers::pi);
    CGContextClosePath(c);
    // The points are already in device space, so dropping the scaled transform does not disturb
    // them.
    CGContextRestoreGState(c);
    // current and start were set in the unit circle's space and mean nothing under the restored
    // transform.
    c->hasCurrent = false;
}

void CGContextClosePath(CGContextRef c) {
    if (c->hasCurrent) {
        c->path.elements.push_back({Op::kClose, {}});
        // hasCurrent stays true, so a following line continues from the start of the closed
        // subpath without a move.
        c->current = c->start;
    }
}

bool CGContextIsPathEmpty(CGContextRef c) {
    return c->path.empty();
}

void CGContextDrawPath(CGContextRef c, CGPathDrawingMode mode) {
    // The path is taken first, so it is used up whatever the mode.
    DevicePath path = Take(c);
    if (path.empty()) {
        return;
    }
    if (mode == kCGPathFill || mode == kCGPathFillStroke) {
        c->backEnd->FillPath(path, false, c->State());
    } else if (mode == kCGPathEOFill || mode == kCGPathEOFillStroke) {
        c->backEnd->FillPath(path, true, c->State());
    }
    // The stroke comes after the fill so that it lies over the fill's edge.
    if (mode == kCGPathStroke || mode == kCGPathFillStroke || mode == kCGPathEOFillStroke) {
        c->backEnd->StrokePath(path, c->State());
    }
}

void CGContextFillPath(CGContextRef c) {
    CGContextDrawPath(c, kCGPathFill);
}

void CGContextEOFillPath(CGContextRef c) {
    CGContextDrawPath(c, kCGPathEOFill);
}

void CGContextStrokePath(CGContextRef c) {
    CGContextDrawPath(c, kCGPathStroke);
}

void CGContextFillRect(CGContextRef c, CGRect r) {
    CGContextBeginPath(c);
    CGContextAddRect(c, r);
    CGContextFillPath(c);
}

void CGContextStrokeRect(CGContextRef c, CGRect r) {
    CGContextBeginPath(c);
    CGContextAddRect(c, r);
    CGContextStrokePath(c);
}

void CGContextStrokeRectWithWidth(CGContextRef c, CGRect r, CGFloat width) {
    CGContextSaveGState(c);
    CGContextSetLineWidth(c, width);
    CGContextStrokeRect(c, r);
    CGContextRestoreGState(c);
}

void CGContextFillEllipseInRect(CGContextRef c, CGRect r) {
    CGContextBeginPath(c);
    CGContextAddEllipseInRect(c, r);
    CGContextFillPath(c);
}

void CGContextStrokeLineSegments(CGContextRef c, const CGPoint points[], std::size_t count) {
    CGContextBeginPath(c);
    // Points are used in pairs: five points draw two segments and the last is ignored. Writing i +
    // 1 < count avoids a wrap when count is 0.
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        CGContextMoveToPoint(c, points[i].x, points[i].y);
        CGContextAddLineToPoint(c, points[i + 1].x, points[i + 1].y);
    }
    CGContextStrokePath(c);
}

void CGContextClip(CGContextRef c) {
    Clip(c, false);
}

void CGContextEOClip(CGContextRef c) {
    Clip(c, true);
}

void CGContextClipToRect(CGContextRef c, CGRect r) {
    // Clip uses up the pending path, so the caller's segments are set aside and put back
    // afterwards.
    DevicePath saved = Take(c);
    CGContextAddRect(c, r);
    Clip(c, false);
    c->path = std::move(saved);
}

CGRect CGContextGetClipBoundingBox(CGContextRef c) {
    const Carbon::GraphicsState& s = c->State();
    CGRect box = s.clips.empty() ? c->device : s.clipBox;
    // A null box has no real corners to transform, so it is returned as it is.
    if (CGRectIsNull(box)) {
        return box;
    }
    // The result is an upright box in user space, which under a rotation is larger than the clip
    // itself. With a scale of 2, a 200 by 100 device gives 100 by 50.
    return CGRectApplyAffineTransform(box, CGAffineTransformInvert(s.ctm));
}

void CGContextSetRGBFillColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    c->State().fill = {r, g, b, a};
}

void CGContextSetRGBStrokeColor(CGContextRef c, CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    c->State().stroke = {r, g, b, a};
}

void CGContextSetGrayFillColor(CGContextRef c, CGFloat gray, CGFloat a) {
    c->State().fill = {gray, gray, gray, a};
}

void CGContextSetGrayStrokeColor(CGContextRef c, CGFloat gray, CGFloat a) {
    c->State().stroke = {gray, gray, gray, a};
}

void CGContextSetAlpha(CGContextRef c, CGFloat alpha) {
    c->State().alpha = std::clamp(alpha, 0.0, 1.0);
}

void CGContextSetLineWidth(CGContextRef c, CGFloat width) {
    c->State().lineWidth = width;
}

void CGContextSetLineCap(CGContextRef c, CGLineCap cap) {
    c->State().cap = cap;
}

void CGContextSetLineJoin(CGContextRef c, CGLineJoin join) {
    c->State().join = join;
}

void CGContextSetLineDash(CGContextRef c, CGFloat phase, const CGFloat lengths[],
                          std::size_t count) {
    c->State().dashPhase = phase;
    // Null lengths count as no entries whatever count says, which makes the line solid again.
    c->State().dashes.assign(lengths, lengths + (lengths ? count : 0));
}

void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode) {
    c->State().blend = mode;
}

void CGContextSetShadow(CGContextRef c, CGSize offset, CGFloat blur) {
    const CGFloat black[4] = {0, 0, 0, 1.0 / 3.0};
    CGContextSetShadowWithRGBA(c, offset, blur, black);
}

void CGContextSetShadowWithRGBA(CGContextRef c, CGSize offset, CGFloat blur,
                                const CGFloat rgba[4]) {
    Carbon::GraphicsState& s = c->State();
    // A null colour turns the shadow off; the old shadowColor stays but hasShadow says to ignore
    // it.
    s.hasShadow = rgba != nullptr;
    s.shadowOffset = offset;
    s.shadowBlur = blur;
    if (rgba) {
        s.shadowColor = {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
}

void CGContextFlush(CGContextRef c) {
    c->backEnd->Flush();
}
