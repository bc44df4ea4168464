// QuickDraw rectangles and regions. A region is kept canonical: horizontal
// bands from top to bottom, each holding disjoint spans from left to right,
// with equal neighbouring bands merged. Every operation works band by band.
#include <Carbon/QuickDraw.h>

#include "Region.h"

#include <algorithm>
#include <climits>
#include <new>
#include <utility>
#include <vector>

// Inverted rectangles count as empty too, which lets callers intersect or inset first and test
// afterwards.
Boolean EmptyRect(const Rect* r) {
    return r->bottom <= r->top || r->right <= r->left;
}

// The right and bottom edges lie outside, so a point on the edge shared by two adjoining
// rectangles belongs to just one of them.
Boolean PtInRect(Point pt, const Rect* r) {
    return pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}

// Builds the answer in a local first, so dst may be a or b. Rectangles that merely touch do not
// intersect, and dst then becomes all zeros.
Boolean SectRect(const Rect* a, const Rect* b, Rect* dst) {
    Rect result;
    result.top = std::max(a->top, b->top);
    result.left = std::max(a->left, b->left);
    result.bottom = std::min(a->bottom, b->bottom);
    result.right = std::min(a->right, b->right);
    if (EmptyRect(&result)) {
        result = Rect{0, 0, 0, 0};
    }
    *dst = result;
    return !EmptyRect(dst);
}

void OffsetRect(Rect* r, short dh, short dv) {
    r->left = static_cast<short>(r->left + dh);
    r->right = static_cast<short>(r->right + dh);
    r->top = static_cast<short>(r->top + dv);
    r->bottom = static_cast<short>(r->bottom + dv);
}

// Negative amounts grow the rectangle. Nothing stops the edges from crossing: insetting 0..10 by 6
// gives 6..4, which EmptyRect reports as empty.
void InsetRect(Rect* r, short dh, short dv) {
    r->left = static_cast<short>(r->left + dh);
    r->right = static_cast<short>(r->right - dh);
    r->top = static_cast<short>(r->top + dv);
    r->bottom = static_cast<short>(r->bottom - dv);
}

namespace {

// Each thread's own, as regions may be used on any thread.
thread_local OSErr gQDError = noErr;

using Span = std::pair<int, int>;
// Region arithmetic runs in int so that moved edges cannot wrap; Store narrows back to short. The
// fields go left, top, right, bottom, whereas a Rect starts with top, so brace initialisers of the
// two must not be mixed up.
struct Box {
    int left, top, right, bottom;
};

short Clamp(int v) {
    return static_cast<short>(std::clamp(v, SHRT_MIN, SHRT_MAX));
}

std::vector<Box> ToBoxes(const std::vector<Rect>& rects) {
    std::vector<Box> boxes;
    boxes.reserve(rects.size());
    for (const Rect& r : rects) {
        boxes.push_back({r.left, r.top, r.right, r.bottom});
    }
    return boxes;
}

// The sorted, merged spans of the boxes that cover the band [y0, y1).
std::vector<Span> SpansIn(const std::vector<Box>& boxes, int y0, int y1) {
    std::vector<Span> spans;
    for (const Box& b : boxes) {
        // Band limits come from the boxes' own edges, so a box either covers the whole band or
        // misses it. A box of no height can never cover one, which is why only the width is
        // checked.
        if (b.top <= y0 && b.bottom >= y1 && b.left < b.right) {
            spans.emplace_back(b.left, b.right);
        }
    }
    std::sort(spans.begin(), spans.end());
    std::vector<Span> merged;
    for (const Span& s : spans) {
        // Touching spans merge as well as overlapping ones: [0, 5) and [5, 9) become [0, 9).
        // Sorting by left edge makes comparing with the last merged span enough.
        if (!merged.empty() && s.first <= merged.back().second) {
            merged.back().second = std::max(merged.back().second, s.second);
        } else {
            merged.push_back(s);
        }
    }
    return merged;
}

bool Covers(const std::vector<Span>& spans, int x) {
    return std::any_of(spans.begin(), spans.end(),
                       [x](const Span& s) { return s.first <= x && x < s.second; });
}

enum class Op { Union, Sect, Diff, Xor };

// Combines two sets of boxes (each possibly overlapping) into canonical
// rectangles.
std::vector<Box> Combine(const std::vector<Box>& a, const std::vector<Box>& b, Op op) {
    // Each top and bottom edge of either set starts or ends a band, so within a band nothing
    // changes vertically. For squares 0..10 and 5..15 in both directions, the bands are 0-5, 5-10
    // and 10-15.
    std::vector<int> ys;
    for (const auto* set : {&a, &b}) {
        for (const Box& box : *set) {
            if (box.top < box.bottom && box.left < box.right) {
                ys.push_back(box.top);
                ys.push_back(box.bottom);
            }
        }
    }
    std::sort(ys.begin(), ys.end());
    // Without duplicates each neighbouring pair is a band of at least one unit.
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    struct Band {
        int top, bottom;
        std::vector<Span> spans;
    };
    std::vector<Band> bands;
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        int y0 = ys[i], y1 = ys[i + 1];
        std::vector<Span> sa = SpansIn(a, y0, y1), sb = SpansIn(b, y0, y1);
        std::vector<int> xs;
        for (const auto* spans : {&sa, &sb}) {
            for (const Span& s : *spans) {
                xs.push_back(s.first);
                xs.push_back(s.second);
            }
        }
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        std::vector<Span> out;
        for (std::size_t j = 0; j + 1 < xs.size(); ++j) {
            // No span edge lies between neighbouring xs, so testing the left end decides the whole
            // interval. In band 5-10 of the squares above, the intervals are 0-5, 5-10 and 10-15:
            // Union keeps all three, Sect the middle one, Diff the first, Xor the outer two.
            bool inA = Covers(sa, xs[j]), inB = Covers(sb, xs[j]);
            bool in = op == Op::Union  ? inA || inB
                      : op == Op::Sect ? inA && inB
                      : op == Op::Diff ? inA && !inB
                                       : inA != inB;
            if (!in) {
                continue;
            }
            // Joins intervals that meet, so the union above comes out as the one span 0-15 instead
            // of three.
            if (!out.empty() && out.back().second == xs[j]) {
                out.back().second = xs[j + 1];
            } else {
                out.emplace_back(xs[j], xs[j + 1]);
            }
        }
        if (out.empty()) {
            continue;
        }
        // Equal spans are not enough: the bands must also touch, or a gap between two like-shaped
        // parts would be filled in.
        if (!bands.empty() && bands.back().bottom == y0 && bands.back().spans == out) {
            bands.back().bottom = y1;
        } else {
            bands.push_back({y0, y1, std::move(out)});
        }
    }
    std::vector<Box> result;
    for (const Band& band : bands) {
        for (const Span& s : band.spans) {
            result.push_back({s.first, band.top, s.second, band.bottom});
        }
    }
    return result;
}

// Clamps to the range of short and drops what that leaves empty, such as a box pushed wholly past
// 32767. It does not sort or merge, so callers pass boxes already in canonical order.
void Store(RgnHandle rgn, const std::vector<Box>& boxes) {
    std::vector<Rect> rects;
    rects.reserve(boxes.size());
    for (const Box& b : boxes) {
        Rect r{Clamp(b.top), Clamp(b.left), Clamp(b.bottom), Clamp(b.right)};
        if (!EmptyRect(&r)) {
            rects.push_back(r);
        }
    }
    rgn->rects = std::move(rects);
}

// The operands are copied and combined before dst is written, so dst may be the same region as a
// or b.
void Apply(RgnHandle a, RgnHandle b, RgnHandle dst, Op op) {
    Store(dst, Combine(ToBoxes(a->rects), ToBoxes(b->rects), op));
}

// Swaps the axes, so that code working on left and right edges can work on top and bottom. Doing
// it twice gives the boxes back, but their order is then no longer canonical.
std::vector<Box> Transposed(const std::vector<Box>& boxes) {
    std::vector<Box> out;
    for (const Box& b : boxes) {
        out.push_back({b.top, b.left, b.bottom, b.right});
    }
    return out;
}

// Moves the left and right edges of every span of canonical boxes by d
// (inward when positive), then brings the result back to canonical form.
std::vector<Box> InsetSpans(const std::vector<Box>& canonical, int d) {
    std::vector<Box> moved;
    for (const Box& b : canonical) {
        // A span needs something left between its moved edges: 0..10 with d = 3 gives 3..7, with d
        // = 5 nothing.
        if (b.left + d < b.right - d) {
            moved.push_back({b.left + d, b.top, b.right - d, b.bottom});
        }
    }
    // With a negative d spans grow and may overlap, and shrunken bands may become equal; the union
    // with nothing sorts both out.
    return Combine(moved, {}, Op::Union);
}

} // namespace

// Reports this thread's last NewRgn or CopyRgn result that was recorded; reading it does not reset
// it.
OSErr QDError() {
    return gQDError;
}

RgnHandle NewRgn() {
    // Allocation failure of the handle comes back as null with memFullErr rather than as an
    // exception.
    RgnHandle rgn = new (std::nothrow) OpaqueRgnHandle;
    gQDError = rgn ? OSErr{noErr} : OSErr{memFullErr};
    return rgn;
}

void DisposeRgn(RgnHandle rgn) {
    delete rgn;
}

void SetEmptyRgn(RgnHandle rgn) {
    rgn->rects.clear();
}

// An empty or inverted rectangle gives the empty region, so no empty rectangle gets into the list.
void RectRgn(RgnHandle rgn, const Rect* r) {
    rgn->rects.clear();
    if (!EmptyRect(r)) {
        rgn->rects.push_back(*r);
    }
}

void SetRectRgn(RgnHandle rgn, short left, short top, short right, short bottom) {
    // The parameters come left first, the Rect's fields top first.
    Rect r{top, left, bottom, right};
    RectRgn(rgn, &r);
}

void UnionRectWithRgn(RgnHandle rgn, const Rect* r) {
    std::vector<Box> boxes = ToBoxes(rgn->rects);
    // An empty rectangle adds nothing, since Combine ignores boxes without width or height.
    Store(rgn, Combine(boxes, {{r->left, r->top, r->right, r->bottom}}, Op::Union));
}

void CopyRgn(RgnHandle src, RgnHandle dst) {
    if (src == dst) {
        return;
    }
    try {
        dst->rects = src->rects;
        gQDError = noErr;
    } catch (const std::bad_alloc&) {
        gQDError = memFullErr;
    }
}

void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
    Apply(a, b, dst, Op::Union);
}
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
    Apply(a, b, dst, Op::Sect);
}
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
    Apply(a, b, dst, Op::Diff);
}
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
    Apply(a, b, dst, Op::Xor);
}

// Insetting sideways and then vertically, on spans that are as long as possible each time, moves
// only the region's true outline and not the seams between its rectangles. Negative amounts grow
// the region.
void InsetRgn(RgnHandle rgn, short dh, short dv) {
    std::vector<Box> boxes = InsetSpans(ToBoxes(rgn->rects), dh);
    // The vertical edges: the same on the region turned on its side.
    boxes = Transposed(InsetSpans(Combine(Transposed(boxes), {}, Op::Union), dv));
    // Turning the boxes back leaves them ordered by columns, so they are cut into horizontal bands
    // once more before being stored.
    Store(rgn, Combine(boxes, {}, Op::Union));
}

// Comparing the lists in order relies on the canonical form, in which the same area gives the same
// rectangles.
Boolean EqualRgn(RgnHandle a, RgnHandle b) {
    const auto& x = a->rects;
    const auto& y = b->rects;
    return x.size() == y.size() &&
           std::equal(x.begin(), x.end(), y.begin(), [](const Rect& p, const Rect& q) {
               return p.top == q.top && p.left == q.left && p.bottom == q.bottom &&
                      p.right == q.right;
           });
}

// Tests against the region's actual rectangles, not its bounds, so a rectangle lying wholly in a
// hole or notch gives false. So does an empty one.
Boolean RectInRgn(const Rect* r, RgnHandle rgn) {
    return std::any_of(rgn->rects.begin(), rgn->rects.end(), [r](const Rect& q) {
        Rect ignored;
        return SectRect(r, &q, &ignored);
    });
}

void OffsetRgn(RgnHandle rgn, short dh, short dv) {
    std::vector<Box> boxes = ToBoxes(rgn->rects);
    for (Box& b : boxes) {
        b.left += dh;
        b.right += dh;
        b.top += dv;
        b.bottom += dv;
    }
    // A common shift keeps the boxes in their order, so they are stored without going through
    // Combine.
    Store(rgn, boxes);
}

Boolean EmptyRgn(RgnHandle rgn) {
    return rgn->rects.empty();
}

Rect* GetRegionBounds(RgnHandle rgn, Rect* bounds) {
    Rect result{0, 0, 0, 0};
    // The zero rectangle is the answer for an empty region only. Were it included in the union, a
    // region at 10..20 would get bounds of 0..20.
    bool first = true;
    for (const Rect& r : rgn->rects) {
        if (first) {
            result = r;
            first = false;
            continue;
        }
        // Bands differ in width, so the left and right bounds can come from any of them and all
        // rectangles are looked at.
        result.top = std::min(result.top, r.top);
        result.left = std::min(result.left, r.left);
        result.bottom = std::max(result.bottom, r.bottom);
        result.right = std::max(result.right, r.right);
    }
    *bounds = result;
    return bounds;
}

Boolean PtInRgn(Point pt, RgnHandle rgn) {
    return std::any_of(rgn->rects.begin(), rgn->rects.end(),
                       [pt](const Rect& r) { return PtInRect(pt, &r); });
}
