// The HIView tree: frames and bounds origins, subview order, features,
// properties, control data, values, states, invalidation, hit testing,
// coordinate conversion, and the standard behaviour of a bare view (hit
// test, focus negotiation, click, tracking).
#include <Carbon/Controls.h>
#include <Carbon/MacWindows.h>

#include "HIObjectInternal.h"
#include "StringInternal.h"

#include <algorithm>

using Carbon::Internal::GetParam;
using Carbon::Internal::PutParam;
using Carbon::Internal::ScopedEvent;

using Carbon::Internal::ViewStandardHandler;

namespace {

bool SameRect(const HIRect& a, const HIRect& b) {
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}

// A point of the view in its superview's coordinates, and back.
HIPoint Up(ControlRef view, HIPoint p) {
    return {p.x - view->boundsOrigin.x + view->frame.origin.x,
            p.y - view->boundsOrigin.y + view->frame.origin.y};
}
HIPoint Down(ControlRef view, HIPoint p) {
    return {p.x - view->frame.origin.x + view->boundsOrigin.x,
            p.y - view->frame.origin.y + view->boundsOrigin.y};
}

// The view's point in the coordinates of the space that holds its tree's
// root (the window's coordinates for a window's tree).
HIPoint ToTop(ControlRef view, HIPoint p) {
    for (; view; view = view->parent) {
        p = Up(view, p);
    }
    return p;
}
// Down needs a point in the superview's coordinates, so the steps must run from the root to the
// view. The chain is gathered upwards through the parents and then walked in reverse.
HIPoint FromTop(ControlRef view, HIPoint p) {
    std::vector<ControlRef> chain;
    for (; view; view = view->parent) {
        chain.push_back(view);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        p = Down(*it, p);
    }
    return p;
}

// Declared ahead because SetVisible uses it before its definition.
void UncoverArea(ControlRef view, const HIRect& frame);

// Whether a flag holds for the view and all its superviews, so one hidden, disabled or inactive
// superview decides for the whole subtree. The loop gives true for a null view, so callers test
// for null first.
template <class Flag>
bool Effective(ControlRef view, Flag flag) {
    for (; view; view = view->parent) {
        if (!(view->*flag)) {
            return false;
        }
    }
    return true;
}

// Lists the view first and each child before that child's own subviews, with siblings from back to
// front. The list is a snapshot of unretained pointers.
void CollectSubtree(ControlRef view, std::vector<ControlRef>& out) {
    out.push_back(view);
    for (ControlRef child : view->children) {
        CollectSubtree(child, out);
    }
}

void SetActive(ControlRef view, bool active) {
    if (view->active == active) {
        return;
    }
    // The effective state must be read before the flag changes, since SendActivation can no longer
    // work it out afterwards.
    bool wasActive = Effective(view, &OpaqueControlRef::active);
    view->active = active;
    Carbon::Internal::SendActivation(view, wasActive);
}

OSStatus SetVisible(ControlRef view, bool visible) {
    if (!view) {
        return paramErr;
    }
    if (view->visible == visible) {
        return noErr;
    }
    // Hiding does its drawing work before the flag changes, because UncoverArea does nothing for a
    // view that is already hidden. Showing works the other way round: MarkDirty ignores hidden
    // views, so the flag is set first.
    if (!visible) {
        UncoverArea(view, view->frame);
        HIViewSetNeedsDisplay(view, false);
    }
    view->visible = visible;
    if (visible) {
        HIViewSetNeedsDisplay(view, true);
    }
    // Sent whenever the view's own flag changes, even if a hidden superview keeps the view off the
    // screen either way.
    ScopedEvent changed(kEventClassControl, kEventControlVisibilityChanged);
    PutParam(changed, kEventParamDirectObject, typeControlRef, view);
    SendEventToEventTarget(changed, view->target);
    return noErr;
}

// The parts of a that b does not cover.
void Subtract(const CGRect& a, const CGRect& b, std::vector<CGRect>& out) {
    if (!CGRectIntersectsRect(a, b)) {
        out.push_back(a);
        return;
    }
    CGFloat ax0 = CGRectGetMinX(a), ax1 = CGRectGetMaxX(a), ay0 = CGRectGetMinY(a),
            ay1 = CGRectGetMaxY(a);
    // b is first trimmed to a, so a side where b reaches the edge gives a strip of no width or
    // height, which add drops. If b covers a, nothing is left.
    CGFloat bx0 = std::max(ax0, CGRectGetMinX(b)), bx1 = std::min(ax1, CGRectGetMaxX(b));
    CGFloat by0 = std::max(ay0, CGRectGetMinY(b)), by1 = std::min(ay1, CGRectGetMaxY(b));
    auto add = [&out](CGFloat x0, CGFloat y0, CGFloat x1, CGFloat y1) {
        if (x1 > x0 && y1 > y0) {
            out.push_back(CGRectMake(x0, y0, x1 - x0, y1 - y0));
        }
    };
    add(ax0, ay0, ax1, by0);
    add(ax0, by1, ax1, ay1);
    add(ax0, by0, bx0, by1);
    add(bx1, by0, ax1, by1);
}

// Adds rectangles in the view's own coordinates to its dirty list, or cuts them out of it. The
// list is not merged, so its entries may overlap.
void MarkDirty(ControlRef view, const std::vector<CGRect>& rects, bool needsDisplay) {
    if (!needsDisplay) {
        for (const CGRect& r : rects) {
            // Each rectangle is cut from what the previous ones left, so one dirty entry may
            // become several smaller ones.
            std::vector<CGRect> kept;
            for (const CGRect& d : view->dirty) {
                Subtract(d, r, kept);
            }
            view->dirty = std::move(kept);
        }
        return;
    }
    // A hidden view collects nothing to draw; SetVisible marks its whole bounds when it is shown.
    if (!HIViewIsVisible(view)) {
        return;
    }
    for (const CGRect& r : rects) {
        if (!CGRectIsEmpty(r)) {
            view->dirty.push_back(CGRectStandardize(r));
        }
    }
}

// The place a visible view leaves (its frame, and its structure, where it
// may have drawn, at the frame and bounds origin given) shows what is under
// it again: its superview redraws there.
void UncoverArea(ControlRef view, const HIRect& frame) {
    // A root has no superview to redraw, and a view that is not visible was covering nothing.
    if (!view->parent || !HIViewIsVisible(view)) {
        return;
    }
    HIRect left = frame;
    if (view->structure) {
        // The structure is in the view's coordinates and is moved into the superview's. With the
        // frame at (20, 30), a bounds origin of 0 and a structure starting at (-4, -4), the area
        // redrawn begins at (16, 26).
        left =
            CGRectUnion(left, CGRectOffset(*view->structure, frame.origin.x - view->boundsOrigin.x,
                                           frame.origin.y - view->boundsOrigin.y));
    }
    MarkDirty(view->parent, {left}, true);
}

// Finds the frontmost visible subview under p, where p is in the coordinates of view. The view
// itself is not a candidate, so a point over it alone gives null.
ControlRef Hit(ControlRef view, HIPoint p, bool deep) {
    // The last child is in front, so the search runs backwards.
    for (auto it = view->children.rbegin(); it != view->children.rend(); ++it) {
        ControlRef child = *it;
        if (!child->visible || !CGRectContainsPoint(child->frame, p)) {
            continue;
        }
        if (deep) {
            // Subviews are tried before the child that holds them. This happens even when the
            // child ignores clicks, so a click-through container still lets its contents be hit.
            if (ControlRef inner = Hit(child, Down(child, p), true)) {
                return inner;
            }
        }
        // A child that ignores clicks is passed over, and the search goes on with the siblings
        // behind it.
        if (!(child->features & kHIViewFeatureIgnoresClicks)) {
            return child;
        }
    }
    return nullptr;
}

// Relies on minimum not being above maximum, which the two limit setters keep true by moving the
// other limit along.
void ClampValue(ControlRef control) {
    control->value = std::max(control->minimum, std::min(control->value, control->maximum));
}

} // namespace

OpaqueControlRef::OpaqueControlRef()
    : OpaqueHIObjectRef(nullptr) {
    // Every view accepts subviews until HIViewChangeFeatures clears this bit.
    features = kHIViewFeatureAllowsSubviews;
    Carbon::SetEventTargetStandardHandler(
        target, [this](EventTargetRef t, EventHandlerCallRef callRef, EventRef event) {
            return ViewStandardHandler(this, t, callRef, event);
        });
}

OpaqueControlRef::~OpaqueControlRef() {
    // Tracking areas point to the view without retaining it, so they must go before the view does.
    Carbon::Internal::ForgetViewServices(this);
    for (ControlRef child : children) {
        // A child may outlive this view if someone else holds a reference, so its links upwards
        // are cut before the reference taken in HIViewAddSubview is given back.
        child->parent = nullptr;
        Carbon::SetEventTargetContainer(child->target, nullptr);
        Carbon::ReleaseHIObject(child);
    }
}

// Support for the window server.

ControlRef Carbon::Internal::TreeRoot(ControlRef view) {
    while (view && view->parent) {
        view = view->parent;
    }
    return view;
}

bool Carbon::Internal::IsAncestorOrSelf(ControlRef ancestor, ControlRef view) {
    for (; view; view = view->parent) {
        if (view == ancestor) {
            return true;
        }
    }
    return false;
}

// Tells the views of a subtree whose effective active state has changed. The caller flips the flag
// first and passes the state from before, as SetActive does.
void Carbon::Internal::SendActivation(ControlRef view, bool wasActive) {
    // The subtree's views that follow the view, with their state before.
    std::vector<ControlRef> views;
    CollectSubtree(view, views);
    // Suppose a view goes inactive, with child A active by its own flag and child B not. The view
    // and A go from true to false and get an event; B was already inactive in effect, so before
    // equals after and it is skipped.
    for (ControlRef v : views) {
        bool before = wasActive;
        for (ControlRef up = v; up != view; up = up->parent) {
            before = before && up->active;
        }
        if (v == view) {
            before = wasActive;
        }
        bool after = Effective(v, &OpaqueControlRef::active);
        if (before == after) {
            continue;
        }
        // The view looks different active and inactive: it redraws.
        HIViewSetNeedsDisplay(v, true);
        ScopedEvent event(kEventClassControl,
                          after ? kEventControlActivate : kEventControlDeactivate);
        PutParam(event, kEventParamDirectObject, typeControlRef, v);
        SendEventToEventTarget(event, v->target);
    }
}

// Subtracts the corner of the window's structure and then steps down from the root. With the
// window at (100, 50), the global point (130, 90) enters the tree as (30, 40). Without a window
// the point is unchanged and the result is false.
bool Carbon::Internal::GlobalToView(ControlRef view, HIPoint& point) {
    WindowRef window = HIViewGetWindow(view);
    if (!window) {
        return false;
    }
    Rect structure;
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    point.x -= structure.left;
    point.y -= structure.top;
    point = FromTop(view, point);
    return true;
}

// Creation and the tree.

ControlRef Carbon::CreateView() {
    return new OpaqueControlRef;
}

const CFStringRef kHIViewClassID = CFSTR("HIView");

// Makes a bare view; any other class is refused with paramErr. Construction data other than the
// initialization event is ignored.
OSStatus HIObjectCreate(CFStringRef classID, EventRef constructData, HIObjectRef* outObject) {
    if (!classID || !outObject || !CFEqual(classID, kHIViewClassID)) {
        return paramErr;
    }
    HIViewRef view = Carbon::CreateView();
    // An initialization event may give the view its first frame, as an
    // HIRect or a QuickDraw rectangle.
    HIRect bounds{};
    Rect qdBounds{};
    if (constructData && GetEventClass(constructData) == kEventClassHIObject &&
        GetEventKind(constructData) == kEventHIObjectInitialize) {
        // The HIRect form is tried first. A QuickDraw rectangle gives edges rather than a size:
        // left 10, top 20, right 110, bottom 70 becomes 100 by 50 at (10, 20).
        if (GetParam(constructData, kEventParamBounds, typeHIRect, bounds)) {
            HIViewSetFrame(view, &bounds);
        } else if (GetParam(constructData, kEventParamBounds, typeQDRectangle, qdBounds)) {
            bounds = CGRectMake(qdBounds.left, qdBounds.top, qdBounds.right - qdBounds.left,
                                qdBounds.bottom - qdBounds.top);
            HIViewSetFrame(view, &bounds);
        }
    }
    *outObject = view;
    return noErr;
}

void Carbon::RetainView(HIViewRef view) {
    RetainHIObject(view);
}

void Carbon::ReleaseView(HIViewRef view) {
    ReleaseHIObject(view);
}

OSStatus HIViewAddSubview(HIViewRef parent, HIViewRef child) {
    // A child that already has a superview, or that is the root of a window, is refused; it has to
    // be removed from its superview first.
    if (!parent || !child || child->parent || child->window) {
        return paramErr;
    }
    // Adding a view to itself or to one of its own descendants would close a loop, and the walks
    // up the parents would not end.
    if (Carbon::Internal::IsAncestorOrSelf(child, parent)) {
        return errCantEmbedIntoSelf;
    }
    if (!(parent->features & kHIViewFeatureAllowsSubviews)) {
        return errControlIsNotEmbedder;
    }
    // The superview takes its own reference, so the caller still has the one it came with and
    // releases it when done.
    Carbon::RetainHIObject(child);
    // Added at the end, which is in front of the other subviews.
    parent->children.push_back(child);
    child->parent = parent;
    Carbon::SetEventTargetContainer(child->target, parent->target);
    // Comes after the parent link is set, because whether the child is visible, and so whether it
    // is marked, depends on its new superviews.
    HIViewSetNeedsDisplay(child, true);
    ScopedEvent added(kEventClassControl, kEventControlAddedSubControl);
    PutParam(added, kEventParamDirectObject, typeControlRef, parent);
    PutParam(added, kEventParamControlSubControl, typeControlRef, child);
    SendEventToEventTarget(added, parent->target);
    return noErr;
}

OSStatus HIViewRemoveFromSuperview(HIViewRef view) {
    if (!view || !view->parent) {
        return paramErr;
    }
    // The window is found through the parent links, so the focus has to be given up before the
    // view is unlinked.
    if (WindowRef window = HIViewGetWindow(view)) {
        Carbon::Internal::ForgetFocusIn(window, view);
    }
    // Also needs the link, since it marks the superview.
    UncoverArea(view, view->frame);
    // Sent while the view is still in the tree, so handlers can look at its place and its window.
    ScopedEvent removing(kEventClassControl, kEventControlRemovingSubControl);
    PutParam(removing, kEventParamDirectObject, typeControlRef, view->parent);
    PutParam(removing, kEventParamControlSubControl, typeControlRef, view);
    SendEventToEventTarget(removing, view->parent->target);
    auto& siblings = view->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), view), siblings.end());
    view->parent = nullptr;
    Carbon::SetEventTargetContainer(view->target, nullptr);
    // Comes last: if the superview held the last reference, the view is gone after this line.
    Carbon::ReleaseHIObject(view);
    return noErr;
}

// Drops the superview's reference, which destroys the control if nobody else holds one. A control
// with no superview is left as it is.
void DisposeControl(ControlRef control) {
    HIViewRemoveFromSuperview(control);
}

HIViewRef HIViewGetSuperview(HIViewRef view) {
    return view ? view->parent : nullptr;
}

// The first in the list is the subview furthest back; HIViewGetLastSubview gives the one in front.
HIViewRef HIViewGetFirstSubview(HIViewRef view) {
    return view && !view->children.empty() ? view->children.front() : nullptr;
}

HIViewRef HIViewGetLastSubview(HIViewRef view) {
    return view && !view->children.empty() ? view->children.back() : nullptr;
}

// The sibling one place nearer the front, or null for the frontmost. HIViewGetPreviousView goes
// one place towards the back.
HIViewRef HIViewGetNextView(HIViewRef view) {
    if (!view || !view->parent) {
        return nullptr;
    }
    const auto& siblings = view->parent->children;
    auto it = std::find(siblings.begin(), siblings.end(), view);
    // A view with a superview is in that superview's list, so find does not return the end and
    // stepping past it is valid.
    return it + 1 != siblings.end() ? *(it + 1) : nullptr;
}

HIViewRef HIViewGetPreviousView(HIViewRef view) {
    if (!view || !view->parent) {
        return nullptr;
    }
    const auto& siblings = view->parent->children;
    auto it = std::find(siblings.begin(), siblings.end(), view);
    return it != siblings.begin() ? *(it - 1) : nullptr;
}

// Moves the view within its superview's list. The other view must be a different child of the same
// superview; null means all the way to the front or to the back.
OSStatus HIViewSetZOrder(HIViewRef view, UInt32 op, HIViewRef other) {
    if (!view || !view->parent || (op != kHIViewZOrderAbove && op != kHIViewZOrderBelow) ||
        other == view || (other && other->parent != view->parent)) {
        return paramErr;
    }
    auto& siblings = view->parent->children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), view));
    if (!other) {
        siblings.insert(op == kHIViewZOrderAbove ? siblings.end() : siblings.begin(), view);
    } else {
        // Looked up after the erase, which shifts positions. To put A above B in A, B, C, the
        // erase leaves B, C; B is at 0, and inserting at 1 gives B, A, C.
        auto at = std::find(siblings.begin(), siblings.end(), other);
        siblings.insert(op == kHIViewZOrderAbove ? at + 1 : at, view);
    }
    HIViewSetNeedsDisplay(view, true);
    return noErr;
}

OSStatus CountSubControls(ControlRef control, UInt16* outCount) {
    if (!control || !outCount) {
        return paramErr;
    }
    *outCount = static_cast<UInt16>(control->children.size());
    return noErr;
}

OSStatus GetIndexedSubControl(ControlRef control, UInt16 index, ControlRef* outSub) {
    // Indexes start at 1 for the rearmost subview, so 0 and numbers beyond the count are errors.
    if (!control || !outSub || index < 1 || index > control->children.size()) {
        return paramErr;
    }
    *outSub = control->children[index - 1];
    return noErr;
}

// Only the root of a tree records its window, so the question goes up to it. A tree that is in no
// window gives null.
WindowRef HIViewGetWindow(HIViewRef view) {
    ControlRef root = Carbon::Internal::TreeRoot(view);
    return root ? root->window : nullptr;
}

WindowRef GetControlOwner(ControlRef control) {
    return HIViewGetWindow(control);
}

// Searches the start view first and then its subviews, depth first. With duplicate identifiers the
// first one found wins. A miss stores null and returns errUnknownControl.
OSStatus HIViewFindByID(HIViewRef start, HIViewID id, HIViewRef* outView) {
    if (!start || !outView) {
        return paramErr;
    }
    std::vector<ControlRef> views;
    CollectSubtree(start, views);
    for (ControlRef view : views) {
        if (view->id.signature == id.signature && view->id.id == id.id) {
            *outView = view;
            return noErr;
        }
    }
    *outView = nullptr;
    return errUnknownControl;
}

OSStatus SetControlID(ControlRef control, const ControlID* id) {
    if (!control || !id) {
        return paramErr;
    }
    control->id = *id;
    return noErr;
}

OSStatus GetControlID(ControlRef control, ControlID* outID) {
    if (!control || !outID) {
        return paramErr;
    }
    *outID = control->id;
    return noErr;
}

// Geometry.

OSStatus HIViewGetFrame(HIViewRef view, HIRect* outFrame) {
    if (!view || !outFrame) {
        return paramErr;
    }
    *outFrame = view->frame;
    return noErr;
}

OSStatus HIViewSetFrame(HIViewRef view, const HIRect* frame) {
    if (!view || !frame) {
        return paramErr;
    }
    HIRect previous = view->frame;
    // A rectangle with a negative size is turned round first: (50, 10) with width -40 becomes (10,
    // 10) with width 40. The comparison and the events then see one form.
    HIRect current = CGRectStandardize(*frame);
    // Setting the same frame again sends no event and redraws nothing.
    if (SameRect(previous, current)) {
        return noErr;
    }
    // Must run while the view still has its old structure, which may reach beyond the old frame.
    UncoverArea(view, previous);
    HIViewSetNeedsDisplay(view, false);
    view->frame = current;
    // The structure was computed for the old frame, so it is dropped rather than moved.
    view->structure.reset();
    HIViewSetNeedsDisplay(view, true);
    UInt32 attributes = 0;
    if (previous.size.width != current.size.width || previous.size.height != current.size.height) {
        attributes |= kControlBoundsChangeSizeChanged;
        // The callback runs with the new frame in place and before the event, so handlers of the
        // event find its work done. A plain move does not call it.
        if (view->resized) {
            view->resized(view);
        }
    }
    if (previous.origin.x != current.origin.x || previous.origin.y != current.origin.y) {
        attributes |= kControlBoundsChangePositionChanged;
    }
    ScopedEvent changed(kEventClassControl, kEventControlBoundsChanged);
    PutParam(changed, kEventParamDirectObject, typeControlRef, view);
    PutParam(changed, kEventParamAttributes, typeUInt32, attributes);
    // Both the original and the previous bounds carry the frame from before this call. The
    // attributes tell a move from a resize, and both bits may be set.
    PutParam(changed, kEventParamOriginalBounds, typeHIRect, previous);
    PutParam(changed, kEventParamPreviousBounds, typeHIRect, previous);
    PutParam(changed, kEventParamCurrentBounds, typeHIRect, current);
    SendEventToEventTarget(changed, view->target);
    return noErr;
}

OSStatus HIViewPlaceInSuperviewAt(HIViewRef view, CGFloat x, CGFloat y) {
    if (!view) {
        return paramErr;
    }
    HIRect frame = view->frame;
    frame.origin = CGPointMake(x, y);
    return HIViewSetFrame(view, &frame);
}

OSStatus HIViewMoveBy(HIViewRef view, CGFloat dx, CGFloat dy) {
    if (!view) {
        return paramErr;
    }
    HIRect frame = CGRectOffset(view->frame, dx, dy);
    return HIViewSetFrame(view, &frame);
}

OSStatus HIViewGetBounds(HIViewRef view, HIRect* outBounds) {
    if (!view || !outBounds) {
        return paramErr;
    }
    // The size always equals the frame's and only the origin is separate, which is why converting
    // between views needs nothing but offsets.
    outBounds->origin = view->boundsOrigin;
    outBounds->size = view->frame.size;
    return noErr;
}

// Scrolls the view's contents without moving its frame: with an origin of (0, 50), a subview whose
// frame starts at y 50 appears at the view's top edge. Subview frames are unchanged.
OSStatus HIViewSetBoundsOrigin(HIViewRef view, CGFloat x, CGFloat y) {
    if (!view) {
        return paramErr;
    }
    view->boundsOrigin = CGPointMake(x, y);
    view->structure.reset();
    HIViewSetNeedsDisplay(view, true);
    return noErr;
}

OSStatus HIViewReshapeStructure(HIViewRef view) {
    if (!view) {
        return paramErr;
    }
    // The old structure's area (where a focus ring may have been) and the
    // view need drawing.
    HIViewSetNeedsDisplay(view, true);
    if (view->structure) {
        // Must follow the call above, which empties the dirty list before adding the bounds and
        // would throw this rectangle away.
        MarkDirty(view, {*view->structure}, true);
    }
    view->structure.reset();
    return noErr;
}

// Goes up from the source to the top of the tree and down to the destination. A null view on one
// side stands for the space that holds the root; null on both sides is an error.
OSStatus HIViewConvertPoint(HIPoint* ioPoint, HIViewRef source, HIViewRef destination) {
    if (!ioPoint || (!source && !destination)) {
        return paramErr;
    }
    // Two trees share no coordinates here, so the conversion is refused and the point is left as
    // it was.
    if (source && destination &&
        Carbon::Internal::TreeRoot(source) != Carbon::Internal::TreeRoot(destination)) {
        return paramErr;
    }
    HIPoint p = source ? ToTop(source, *ioPoint) : *ioPoint;
    *ioPoint = destination ? FromTop(destination, p) : p;
    return noErr;
}

OSStatus HIViewConvertRect(HIRect* ioRect, HIViewRef source, HIViewRef destination) {
    if (!ioRect) {
        return paramErr;
    }
    // Converting the origin is enough, because no view scales and the size is the same everywhere.
    // The checks on the views are those of HIViewConvertPoint.
    return HIViewConvertPoint(&ioRect->origin, source, destination);
}

OptionBits HIViewGetFeatures(HIViewRef view) {
    return view ? view->features : 0;
}

OSStatus HIViewChangeFeatures(HIViewRef view, OptionBits set, OptionBits clear) {
    if (!view) {
        return paramErr;
    }
    // Clearing comes after setting, so a bit named in both ends up clear.
    view->features = (view->features | set) & ~clear;
    return noErr;
}

// Properties and data.

OSStatus SetControlProperty(ControlRef control, OSType creator, OSType tag, ByteCount size,
                            const void* data) {
    return control ? Carbon::Internal::WriteProperty(control->properties, creator, tag, size, data)
                   : paramErr;
}

OSStatus GetControlProperty(ControlRef control, OSType creator, OSType tag, ByteCount bufferSize,
                            ByteCount* outActualSize, void* outBuffer) {
    if (!control || !outBuffer) {
        return paramErr;
    }
    return Carbon::Internal::ReadProperty(control->properties, creator, tag, bufferSize,
                                          outActualSize, outBuffer, controlPropertyNotFoundErr);
}

// Passes no buffer and a capacity of 0, so only the size is asked for.
OSStatus GetControlPropertySize(ControlRef control, OSType creator, OSType tag,
                                ByteCount* outSize) {
    if (!control || !outSize) {
        return paramErr;
    }
    return Carbon::Internal::ReadProperty(control->properties, creator, tag, 0, outSize, nullptr,
                                          controlPropertyNotFoundErr);
}

OSStatus RemoveControlProperty(ControlRef control, OSType creator, OSType tag) {
    if (!control) {
        return paramErr;
    }
    // The number of erased entries tells whether the property existed.
    return control->properties.erase({creator, tag}) ? OSStatus{noErr}
                                                     : OSStatus{controlPropertyNotFoundErr};
}

// The control's kind gets the first chance at the data. Only eventNotHandledErr passes it on to
// the general store; any other result, errors included, is final.
OSStatus SetControlData(ControlRef control, ControlPartCode part, ResType tag, ByteCount size,
                        const void* data) {
    if (!control || (size > 0 && !data)) {
        return paramErr;
    }
    if (control->kindState) {
        OSStatus status = control->kindState->SetData(part, tag, size, data);
        if (status != eventNotHandledErr) {
            return status;
        }
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Keyed by part and tag together, and a later call replaces the bytes. A size of 0 with null
    // data is allowed and stores an empty entry, which GetControlData finds.
    control->data[{part, tag}].assign(bytes, bytes + size);
    return noErr;
}

// Asks in the same order as SetControlData, so data the kind took is read back from the kind and
// the rest from the store.
OSStatus GetControlData(ControlRef control, ControlPartCode part, ResType tag, ByteCount bufferSize,
                        void* outBuffer, ByteCount* outActualSize) {
    if (!control) {
        return paramErr;
    }
    if (control->kindState) {
        OSStatus status =
            control->kindState->GetData(part, tag, bufferSize, outBuffer, outActualSize);
        if (status != eventNotHandledErr) {
            return status;
        }
    }
    auto found = control->data.find({part, tag});
    if (found == control->data.end()) {
        return errDataNotSupported;
    }
    return Carbon::Internal::CopyBytesOut(found->second, bufferSize, outActualSize, outBuffer);
}

OSStatus GetControlDataSize(ControlRef control, ControlPartCode part, ResType tag,
                            ByteCount* outSize) {
    if (!outSize) {
        return paramErr;
    }
    // A null control is caught by the function called here.
    return GetControlData(control, part, tag, 0, nullptr, outSize);
}

// Values, command, title and reference.

SInt32 GetControl32BitValue(ControlRef control) {
    return control->value;
}
void SetControl32BitValue(ControlRef control, SInt32 value) {
    SInt32 before = control->value;
    control->value = value;
    ClampValue(control);
    // Compared after clamping: with a range of 0 to 10 and a value of 10, setting 15 gives 10
    // again, so there is no redraw and the kind is not told.
    if (control->value != before) {
        HIViewSetNeedsDisplay(control, true);
        if (control->kindState) {
            control->kindState->ValueChanged();
        }
    }
}
SInt32 GetControl32BitMinimum(ControlRef control) {
    return control->minimum;
}
void SetControl32BitMinimum(ControlRef control, SInt32 minimum) {
    control->minimum = minimum;
    // The maximum is pushed up if needed. With a range of 0 to 10 and a value of 4, a minimum of
    // 20 makes the maximum and the value 20 as well.
    control->maximum = std::max(control->maximum, minimum);
    ClampValue(control);
}
SInt32 GetControl32BitMaximum(ControlRef control) {
    return control->maximum;
}
void SetControl32BitMaximum(ControlRef control, SInt32 maximum) {
    control->maximum = maximum;
    // The mirror case: with 0 to 10 and a value of 4, a maximum of -5 brings the minimum and the
    // value down to -5.
    control->minimum = std::min(control->minimum, maximum);
    ClampValue(control);
}
SInt32 GetControlViewSize(ControlRef control) {
    return control->viewSize;
}
void SetControlViewSize(ControlRef control, SInt32 viewSize) {
    control->viewSize = viewSize;
}

OSStatus SetControlCommandID(ControlRef control, UInt32 command) {
    if (!control) {
        return paramErr;
    }
    control->command = command;
    return noErr;
}

OSStatus GetControlCommandID(ControlRef control, UInt32* outCommand) {
    if (!control || !outCommand) {
        return paramErr;
    }
    *outCommand = control->command;
    return noErr;
}

void SetControlReference(ControlRef control, SRefCon reference) {
    control->reference = reference;
}
SRefCon GetControlReference(ControlRef control) {
    return control->reference;
}

OSStatus Carbon::SetControlTitle(ControlRef control, std::string_view title) {
    if (!control) {
        return paramErr;
    }
    control->title = title;
    HIViewSetNeedsDisplay(control, true);
    return noErr;
}

std::string Carbon::GetControlTitle(ControlRef control) {
    return control ? control->title : std::string();
}

OSStatus SetControlTitleWithCFString(ControlRef control, CFStringRef title) {
    return Carbon::SetControlTitle(control, Carbon::Internal::UTF8(title));
}

// The string is new and belongs to the caller, who releases it.
OSStatus CopyControlTitleAsCFString(ControlRef control, CFStringRef* outTitle) {
    if (!control || !outTitle) {
        return paramErr;
    }
    *outTitle = Carbon::Internal::NewCFString(Carbon::GetControlTitle(control));
    return noErr;
}

// States.

OSStatus EnableControl(ControlRef control) {
    if (!control) {
        return paramErr;
    }
    // Only the control's own flag changes. Under a disabled superview the control still counts as
    // disabled in IsControlEnabled.
    control->enabled = true;
    HIViewSetNeedsDisplay(control, true);
    return noErr;
}

OSStatus DisableControl(ControlRef control) {
    if (!control) {
        return paramErr;
    }
    control->enabled = false;
    HIViewSetNeedsDisplay(control, true);
    return noErr;
}

Boolean IsControlEnabled(ControlRef control) {
    return control && Effective(control, &OpaqueControlRef::enabled);
}

OSStatus ActivateControl(ControlRef control) {
    if (!control) {
        return paramErr;
    }
    // SetActive sends the events, to this control and to those of its subviews whose effective
    // state changes with it.
    SetActive(control, true);
    return noErr;
}

OSStatus DeactivateControl(ControlRef control) {
    if (!control) {
        return paramErr;
    }
    SetActive(control, false);
    return noErr;
}

Boolean IsControlActive(ControlRef control) {
    return control && Effective(control, &OpaqueControlRef::active);
}

OSStatus HIViewSetVisible(HIViewRef view, Boolean visible) {
    return SetVisible(view, visible);
}

// Asks whether the view could be seen now: its own flag, those of all its superviews, and its
// window's. A tree in no window goes by the flags alone. HIViewIsLatentlyVisible looks only at the
// view's own flag.
Boolean HIViewIsVisible(HIViewRef view) {
    if (!view || !Effective(view, &OpaqueControlRef::visible)) {
        return false;
    }
    // A window's tree shows only while its window does.
    WindowRef window = HIViewGetWindow(view);
    return !window || IsWindowVisible(window);
}

Boolean HIViewIsLatentlyVisible(HIViewRef view) {
    return view && view->visible;
}

void ShowControl(ControlRef control) {
    SetVisible(control, true);
}
void HideControl(ControlRef control) {
    SetVisible(control, false);
}
Boolean IsControlVisible(ControlRef control) {
    return HIViewIsVisible(control);
}

// Invalidation.

OSStatus HIViewSetNeedsDisplay(HIViewRef view, Boolean needsDisplay) {
    if (!view) {
        return paramErr;
    }
    if (!needsDisplay) {
        view->dirty.clear();
        return noErr;
    }
    HIRect bounds;
    HIViewGetBounds(view, &bounds);
    // The whole bounds replace whatever was marked before, so repeated calls do not make the list
    // grow. For a hidden view the list ends up empty, since MarkDirty adds nothing.
    view->dirty.clear();
    MarkDirty(view, {bounds}, true);
    return noErr;
}

OSStatus HIViewSetNeedsDisplayInRect(HIViewRef view, const HIRect* rect, Boolean needsDisplay) {
    if (!view || !rect) {
        return paramErr;
    }
    MarkDirty(view, {*rect}, needsDisplay);
    return noErr;
}

OSStatus HIViewSetNeedsDisplayInShape(HIViewRef view, HIShapeRef shape, Boolean needsDisplay) {
    if (!view || !shape) {
        return paramErr;
    }
    MarkDirty(view, Carbon::Internal::ShapeRects(shape), needsDisplay);
    return noErr;
}

Boolean HIViewGetNeedsDisplay(HIViewRef view) {
    return view && !view->dirty.empty();
}

// Joins the dirty rectangles into one new shape, which the caller releases. The dirty list itself
// is not changed, and the view must not be null.
HIShapeRef Carbon::CopyViewNeedsDisplayShape(HIViewRef view) {
    HIMutableShapeRef shape = HIShapeCreateMutable();
    for (const CGRect& r : view->dirty) {
        HIShapeRef piece = HIShapeCreateWithRect(&r);
        HIShapeUnion(shape, piece, shape);
        HIShapeRelease(piece);
    }
    return shape;
}

// Hit testing and focus parts.

OSStatus HIViewGetSubviewHit(HIViewRef start, const HIPoint* point, Boolean deep,
                             HIViewRef* outView) {
    if (!start || !point || !outView) {
        return paramErr;
    }
    *outView = Hit(start, *point, deep);
    return noErr;
}

// Asks the view through a hit test event, so a control with parts answers in its own handler. The
// answer is kControlNoPart if nobody supplies one.
OSStatus HIViewGetPartHit(HIViewRef view, const HIPoint* point, ControlPartCode* outPart) {
    if (!view || !point || !outPart) {
        return paramErr;
    }
    ScopedEvent hitTest(kEventClassControl, kEventControlHitTest);
    PutParam(hitTest, kEventParamDirectObject, typeControlRef, view);
    // The event carries a QuickDraw point of whole numbers, so 12.8 is sent as 12.
    Point where{static_cast<short>(point->y), static_cast<short>(point->x)};
    PutParam(hitTest, kEventParamMouseLocation, typeQDPoint, where);
    ControlPartCode part = kControlNoPart;
    SendEventToEventTarget(hitTest, view->target);
    GetParam(hitTest, kEventParamControlPart, typeControlPartCode, part);
    *outPart = part;
    return noErr;
}

OSStatus HIViewGetFocusPart(HIViewRef view, ControlPartCode* outPart) {
    if (!view || !outPart) {
        return paramErr;
    }
    *outPart = view->focusPart;
    return noErr;
}

namespace {

// A bare view: no parts of its own; one focus part when it supports focus;
// a click gives it the focus (when it takes focus on clicks), tracks the
// mouse until release and, released over the part pressed, sends its
// command.
OSStatus StandardClick(ControlRef view, EventRef event) {
    HIPoint where{0, 0};
    UInt32 modifiers = 0;
    ControlPartCode part = kControlNoPart;
    GetParam(event, kEventParamMouseLocation, typeHIPoint, where);
    GetParam(event, kEventParamKeyModifiers, typeUInt32, modifiers);
    GetParam(event, kEventParamControlPart, typeControlPartCode, part);
    WindowRef window = HIViewGetWindow(view);
    // The focus moves before tracking starts, so the view already has it while the button is held.
    if (window && (view->features & kControlGetsFocusOnClick)) {
        SetKeyboardFocus(window, view, part);
    }
    ScopedEvent track(kEventClassControl, kEventControlTrack);
    PutParam(track, kEventParamDirectObject, typeControlRef, view);
    PutParam(track, kEventParamMouseLocation, typeHIPoint, where);
    PutParam(track, kEventParamKeyModifiers, typeUInt32, modifiers);
    PutParam(track, kEventParamControlPart, typeControlPartCode, part);
    // Does not return until tracking is over; with StandardTrack that is when the button is
    // released.
    SendEventToEventTarget(track, view->target);
    ControlPartCode released = kControlNoPart;
    // The answer comes back in the parameter that carried the pressed part. The track handler
    // overwrites it with kControlNoPart when the release was elsewhere.
    GetParam(track, kEventParamControlPart, typeControlPartCode, released);
    // A bare view answers every hit test with no part, so it sends its command only if a handler
    // of its own supplies parts or does the tracking.
    if (released != kControlNoPart && view->command != 0) {
        HICommandExtended command{};
        command.attributes = kHICommandFromControl;
        command.commandID = view->command;
        command.source.control = view;
        ScopedEvent process(kEventClassCommand, kEventCommandProcess);
        PutParam(process, kEventParamDirectObject, typeHICommand, command);
        PutParam(process, kEventParamKeyModifiers, typeUInt32, modifiers);
        SendEventToEventTarget(process, view->target);
    }
    return noErr;
}

OSStatus StandardTrack(ControlRef view, EventRef event) {
    ControlPartCode part = kControlNoPart;
    GetParam(event, kEventParamControlPart, typeControlPartCode, part);
    HIPoint global{0, 0};
    UInt32 modifiers = 0;
    // Movements and other results in between are dropped; when the loop ends, global holds the
    // position at the release.
    while (Carbon::Internal::TrackMouse(kEventDurationForever, global, modifiers) !=
           kMouseTrackingMouseUp) {
    }
    HIPoint local = global;
    ControlPartCode released = kControlNoPart;
    // Fails if the view is no longer in a window by the time the button comes up. The release then
    // counts as outside.
    if (Carbon::Internal::GlobalToView(view, local)) {
        HIViewGetPartHit(view, &local, &released);
    }
    // Releasing over a different part cancels the click just as releasing outside does.
    if (released != part) {
        released = kControlNoPart;
    }
    PutParam(event, kEventParamControlPart, typeControlPartCode, released);
    return noErr;
}

} // namespace

// What a view does with events its own handlers leave alone. Classes other than control events go
// to the default handler; for control events the answers are written into the event, where the
// functions that sent it read them.
OSStatus Carbon::Internal::ViewStandardHandler(ControlRef view, EventTargetRef target,
                                               EventHandlerCallRef callRef, EventRef event) {
    if (GetEventClass(event) != kEventClassControl) {
        return Carbon::DefaultStandardHandler(target, callRef, event);
    }
    switch (GetEventKind(event)) {
    case kEventControlGetOptimalBounds:
        PutParam(event, kEventParamControlOptimalBounds, typeHIRect, view->frame);
        PutParam(event, kEventParamControlOptimalBaselineOffset, typeSInt16, SInt16{0});
        return noErr;
    case kEventControlHitTest:
        PutParam(event, kEventParamControlPart, typeControlPartCode,
                 ControlPartCode{kControlNoPart});
        return noErr;
    case kEventControlSetFocusPart: {
        ControlPartCode asked = kControlFocusNoPart;
        GetParam(event, kEventParamControlPart, typeControlPartCode, asked);
        ControlPartCode taken = kControlFocusNoPart;
        if ((view->features & kControlSupportsFocus) && asked != kControlFocusNoPart) {
            bool moving = asked == kControlFocusNextPart || asked == kControlFocusPrevPart;
            // One part: a view that holds the focus hands it on when asked to move.
            taken = moving ? ControlPartCode{view->focusPart == kControlFocusNoPart} : asked;
        }
        PutParam(event, kEventParamControlPart, typeControlPartCode, taken);
        return noErr;
    }
    case kEventControlClick:
        return StandardClick(view, event);
    case kEventControlTrack:
        return StandardTrack(view, event);
    default:
        return eventNotHandledErr;
    }
}

// Size queries, shapes, focus and font.

OSStatus HIViewGetOptimalBounds(HIViewRef view, HIRect* outBounds, float* outBaseLineOffset) {
    if (!view) {
        return paramErr;
    }
    ScopedEvent event(kEventClassControl, kEventControlGetOptimalBounds);
    PutParam(event, kEventParamDirectObject, typeControlRef, view);
    SendEventToEventTarget(event, view->target);
    // Defaults for when the event comes back without an answer: the current frame and a baseline
    // of 0.
    HIRect bounds = view->frame;
    SInt16 baseline = 0;
    GetParam(event, kEventParamControlOptimalBounds, typeHIRect, bounds);
    GetParam(event, kEventParamControlOptimalBaselineOffset, typeSInt16, baseline);
    if (outBounds) {
        *outBounds = bounds;
    }
    if (outBaseLineOffset) {
        *outBaseLineOffset = baseline;
    }
    return noErr;
}

// Both limits start as the optimal size, so a view whose handlers do not answer is held to exactly
// that size. Each output may be null.
OSStatus HIViewGetSizeConstraints(HIViewRef view, HISize* outMinSize, HISize* outMaxSize) {
    if (!view) {
        return paramErr;
    }
    HIRect optimal;
    HIViewGetOptimalBounds(view, &optimal, nullptr);
    HISize minimum = optimal.size, maximum = optimal.size;
    ScopedEvent event(kEventClassControl, kEventControlGetSizeConstraints);
    PutParam(event, kEventParamDirectObject, typeControlRef, view);
    if (SendEventToEventTarget(event, view->target) == noErr) {
        GetParam(event, kEventParamMinimumSize, typeHISize, minimum);
        GetParam(event, kEventParamMaximumSize, typeHISize, maximum);
    }
    if (outMinSize) {
        *outMinSize = minimum;
    }
    if (outMaxSize) {
        *outMaxSize = maximum;
    }
    return noErr;
}

// Tries three sources in turn: a shape from the view, a rectangle for the part, and, for the
// structure part alone, the view's bounds. If none applies, the result is errInvalidPartCode and
// the output stays null.
OSStatus HIViewCopyShape(HIViewRef view, HIViewPartCode part, HIShapeRef* outShape) {
    if (!view || !outShape) {
        return paramErr;
    }
    *outShape = nullptr;
    ScopedEvent region(kEventClassControl, kEventControlGetPartRegion);
    PutParam(region, kEventParamDirectObject, typeControlRef, view);
    PutParam(region, kEventParamControlPart, typeControlPartCode, part);
    PutParam(region, kEventParamControlPrefersShape, typeBoolean, Boolean{true});
    HIShapeRef shape = nullptr;
    if (SendEventToEventTarget(region, view->target) == noErr &&
        GetParam(region, kEventParamShape, typeHIShapeRef, shape) && shape) {
        *outShape = HIShapeCreateCopy(shape);
        return noErr;
    }
    ScopedEvent bounds(kEventClassControl, kEventControlGetPartBounds);
    PutParam(bounds, kEventParamDirectObject, typeControlRef, view);
    PutParam(bounds, kEventParamControlPart, typeControlPartCode, part);
    HIRect rect;
    if (SendEventToEventTarget(bounds, view->target) == noErr &&
        GetParam(bounds, kEventParamControlPartBounds, typeHIRect, rect)) {
        *outShape = HIShapeCreateWithRect(&rect);
        return noErr;
    }
    if (part == kHIViewStructureMetaPart) {
        HIViewGetBounds(view, &rect);
        *outShape = HIShapeCreateWithRect(&rect);
        return noErr;
    }
    return errInvalidPartCode;
}

// True also when the view itself holds the focus, and false when the view is in no window.
Boolean HIViewSubtreeContainsFocus(HIViewRef view) {
    WindowRef window = HIViewGetWindow(view);
    ControlRef focus = nullptr;
    return window && GetKeyboardFocus(window, &focus) == noErr && focus &&
           Carbon::Internal::IsAncestorOrSelf(view, focus);
}

OSStatus SetControlFontStyle(ControlRef control, const ControlFontStyleRec* style) {
    if (!control) {
        return paramErr;
    }
    // A null style resets every field to zero.
    control->fontStyle = style ? *style : ControlFontStyleRec{};
    HIViewSetNeedsDisplay(control, true);
    return noErr;
}

OSStatus GetControlFontStyle(ControlRef control, ControlFontStyleRec* outStyle) {
    if (!control || !outStyle) {
        return paramErr;
    }
    *outStyle = control->fontStyle;
    return noErr;
}

// Sets no cursor and reports so, leaving the choice to the caller. The point and the modifiers are
// not looked at.
OSStatus HandleControlSetCursor(ControlRef control, Point, UInt32, Boolean* outCursorWasSet) {
    if (!control) {
        return paramErr;
    }
    if (outCursorWasSet) {
        *outCursorWasSet = false;
    }
    return noErr;
}
