// The compositor: the window's dirty area is gathered from its views in
// root coordinates, then each view that meets it draws its share.
#include <Carbon/CarbonEvents.h>
#include <Carbon/Compositing.h>
#include <Carbon/EventClock.h>
#include <Carbon/HIShape.h>
#include <Carbon/HITheme.h>
#include <CoreGraphics/CGContextBackEnd.h>

#include "HIObjectInternal.h"
#include "ThemeInternal.h"

#include <algorithm>
#include <vector>

namespace {

using Rects = std::vector<CGRect>;

// How many holds of the drawing are in force (Carbon::HoldDrawing).
int gDrawingHeld = 0;

// Whether a hold keeps the window from drawing: it is no progress window,
// nor a sheet on one. Main thread.
bool DrawingHeld(WindowRef window) {
    if (gDrawingHeld == 0) {
        return false;
    }
    while (window->sheetParent) {
        window = window->sheetParent;
    }
    return !window->progress;
}

CGRect Structure(ControlRef view);

void GatherDirty(ControlRef view, ControlRef root, Rects& dirty) {
    if (!HIViewIsVisible(view)) {
        return;
    }
    HIRect bounds;
    HIViewGetBounds(view, &bounds);
    for (CGRect r : view->dirty) {
        // A view dirty all over is redrawn with what it draws outside its
        // bounds (a focus ring), which its parent then clears when it goes.
        if (CGRectContainsRect(r, bounds)) {
            r = CGRectUnion(r, Structure(view));
        }
        HIViewConvertRect(&r, view, root);
        // Whole pixels: a redraw held to a part of a pixel blends the
        // background painted again into what the pixel showed, leaving a
        // faint line along the edge of a view placed between pixels.
        dirty.push_back(CGRectIntegral(r));
    }
    for (ControlRef child : view->children) {
        GatherDirty(child, root, dirty);
    }
}

void ClearDirty(ControlRef view) {
    view->dirty.clear();
    for (ControlRef child : view->children) {
        ClearDirty(child);
    }
}

// The rects, largest first, less those that lie inside one kept before.
Rects Uncovered(Rects rects) {
    std::sort(rects.begin(), rects.end(), [](const CGRect& a, const CGRect& b) {
        return a.size.width * a.size.height > b.size.width * b.size.height;
    });
    Rects kept;
    for (const CGRect& r : rects) {
        if (std::none_of(kept.begin(), kept.end(),
                         [&r](const CGRect& k) { return CGRectContainsRect(k, r); })) {
            kept.push_back(r);
        }
    }
    return kept;
}

// The view's structure in its own coordinates.
CGRect AskStructure(ControlRef view) {
    HIRect bounds;
    HIViewGetBounds(view, &bounds);
    Carbon::Internal::ScopedEvent event(kEventClassControl, kEventControlGetPartBounds);
    Carbon::Internal::PutParam(event, kEventParamControlPart, typeControlPartCode,
                               ControlPartCode{kControlStructureMetaPart});
    HIRect structure = bounds;
    if (SendEventToEventTarget(event, GetControlEventTarget(view)) == noErr &&
        Carbon::Internal::GetParam(event, kEventParamControlPartBounds, typeHIRect, structure)) {
        return structure;
    }
    return bounds;
}

// Asked once, then remembered.
CGRect Structure(ControlRef view) {
    if (view->structure) {
        return *view->structure;
    }
    view->structure = AskStructure(view);
    return *view->structure;
}

// Holds the view's drawing to its dirty pieces (view coordinates) when they
// leave some of its clip (root coordinates) clean: a view that fills its
// whole area whatever the dirty shape (a frame's background) must not wipe
// out what its subviews drew before and now leave alone because it is not
// dirty.
void ClipToPieces(CGContextRef context, const Rects& pieces, CGRect clip, ControlRef view,
                  ControlRef root) {
    HIViewConvertRect(&clip, root, view);
    if (std::any_of(pieces.begin(), pieces.end(),
                    [&](const CGRect& piece) { return CGRectContainsRect(piece, clip); })) {
        return;
    }
    CGContextBeginPath(context);
    for (const CGRect& piece : pieces) {
        CGContextAddRect(context, piece);
    }
    CGContextClip(context);
}

// For each dirty rect, the outermost visible opaque view (one that paints
// its whole bounds) that paints all of it, or null: the views it lies in
// need not paint that rect, as the opaque view paints over them after.
using Covers = std::vector<ControlRef>;

void FindOpaqueCovers(ControlRef view, ControlRef root, CGRect ancestorsClip, const Rects& dirty,
                      Covers& covers) {
    if (!HIViewIsVisible(view)) {
        return;
    }
    CGRect structure = Structure(view);
    HIViewConvertRect(&structure, view, root);
    const CGRect clip = CGRectIntersection(structure, ancestorsClip);
    if (CGRectIsNull(clip)) {
        return;
    }
    if (view->features & kHIViewFeatureIsOpaque) {
        HIRect bounds;
        HIViewGetBounds(view, &bounds);
        HIViewConvertRect(&bounds, view, root);
        const CGRect painted = CGRectIntersection(bounds, clip);
        for (std::size_t i = 0; i < dirty.size(); ++i) {
            if (!covers[i] && CGRectContainsRect(painted, dirty[i])) {
                covers[i] = view;
            }
        }
    }
    for (ControlRef child : view->children) {
        FindOpaqueCovers(child, root, clip, dirty, covers);
    }
}

// Whether the view lies inside the other one, at any depth.
bool IsInside(ControlRef view, ControlRef other) {
    for (ControlRef parent = view ? view->parent : nullptr; parent; parent = parent->parent) {
        if (parent == other) {
            return true;
        }
    }
    return false;
}

void Draw(ControlRef view, ControlRef root, CGRect ancestorsClip, const Rects& dirty,
          const Covers& covers, CGContextRef context) {
    if (!HIViewIsVisible(view)) {
        return;
    }
    CGRect structure = Structure(view);
    HIViewConvertRect(&structure, view, root);
    CGRect clip = CGRectIntersection(structure, ancestorsClip);
    if (CGRectIsNull(clip)) {
        return;
    }
    HIPoint origin{0, 0};
    HIViewConvertPoint(&origin, view, root);
    // A window's root view carries the window frame: the title bar under
    // the views, the grow box over them.
    WindowRef frameOf = view->window;
    // The content view paints the window's background where it is dirty, so
    // that a place no view covers any more does not keep what was there.
    const bool background = view->parent == root &&
                            view->id.signature == kHIViewWindowContentID.signature &&
                            view->id.id == kHIViewWindowContentID.id;
    bool drawn = false;
    // Whether some dirty rect meets the view, also one an opaque view inside
    // it paints: what a window frame draws over its views goes over that too.
    bool met = false;
    if (!(view->features & kHIViewFeatureDoesNotDraw) || frameOf || background) {
        HIMutableShapeRef shape = HIShapeCreateMutable();
        Rects pieces;
        for (std::size_t i = 0; i < dirty.size(); ++i) {
            CGRect piece = CGRectIntersection(dirty[i], clip);
            if (!CGRectIsNull(piece) && !CGRectIsEmpty(piece)) {
                met = true;
                if (IsInside(covers[i], view)) {
                    continue;
                }
                HIViewConvertRect(&piece, root, view);
                HIShapeRef part = HIShapeCreateWithRect(&piece);
                HIShapeUnion(shape, part, shape);
                pieces.push_back(piece);
                drawn = true;
                HIShapeRelease(part);
            }
        }
        if (drawn) {
            CGContextSaveGState(context);
            CGContextClipToRect(context, clip);
            CGContextTranslateCTM(context, origin.x, origin.y);
            ClipToPieces(context, pieces, clip, view, root);
            if (frameOf) {
                Carbon::Internal::DrawWindowFrame(frameOf, context);
            }
            if (background) {
                WindowRef window = root->window;
                if (window && window->contentColor) {
                    const RGBColor& c = *window->contentColor;
                    CGContextSetRGBFillColor(context, c.red / 65535.0, c.green / 65535.0,
                                             c.blue / 65535.0, 1);
                } else {
                    HIThemeSetFill(kThemeBrushDialogBackgroundActive, nullptr, context,
                                   kHIThemeOrientationNormal);
                }
                for (const CGRect& piece : Uncovered(pieces)) {
                    CGContextFillRect(context, piece);
                }
            }
            if (!(view->features & kHIViewFeatureDoesNotDraw)) {
                Carbon::Internal::ScopedEvent event(kEventClassControl, kEventControlDraw);
                Carbon::Internal::PutParam(event, kEventParamDirectObject, typeControlRef, view);
                Carbon::Internal::PutParam(event, kEventParamControlPart, typeControlPartCode,
                                           ControlPartCode{kControlNoPart});
                Carbon::Internal::PutParam(event, kEventParamCGContextRef, typeCGContextRef,
                                           context);
                Carbon::Internal::PutParam(event, kEventParamShape, typeHIShapeRef,
                                           static_cast<HIShapeRef>(shape));
                SendEventToEventTarget(event, GetControlEventTarget(view));
            }
            CGContextRestoreGState(context);
        }
        HIShapeRelease(shape);
    }
    // Children draw within this view's structure.
    for (ControlRef child : view->children) {
        Draw(child, root, clip, dirty, covers, context);
    }
    if (frameOf && met) {
        CGContextSaveGState(context);
        CGContextClipToRect(context, clip);
        CGContextTranslateCTM(context, origin.x, origin.y);
        Carbon::Internal::DrawWindowGrowBox(frameOf, context);
        Carbon::Internal::DrawSheetEdge(frameOf, context);
        CGContextRestoreGState(context);
    }
}

} // namespace

void Carbon::HoldDrawing() {
    ++gDrawingHeld;
}

void Carbon::ReleaseDrawing() {
    if (gDrawingHeld > 0 && --gDrawingHeld == 0) {
        // What changed meanwhile is drawn at the loop's next idle.
        Carbon::WakeEventLoop();
    }
}

void Carbon::RenderWindow(WindowRef window, CGContextRef context) {
    ControlRef root = window ? HIViewGetRoot(window) : nullptr;
    if (!root || !context || DrawingHeld(window)) {
        return;
    }
    Rects dirty;
    GatherDirty(root, root, dirty);
    if (!dirty.empty()) {
        // The views draw as one pass: a bitmap copies its changes out once,
        // at the end, not after every primitive.
        struct Pass {
            explicit Pass(CGContextRef context)
                : backEnd(Carbon::GetBackEnd(context)) {
                backEnd->BeginPass();
            }
            ~Pass() { backEnd->EndPass(); }
            Pass(const Pass&) = delete;
            Pass& operator=(const Pass&) = delete;
            Carbon::BackEnd* backEnd;
        } pass(context);
        CGRect everything = CGRectMake(-1e9, -1e9, 2e9, 2e9);
        Covers covers(dirty.size(), nullptr);
        FindOpaqueCovers(root, root, everything, dirty, covers);
        Draw(root, root, everything, dirty, covers, context);
    }
    ClearDirty(root);
}

void Carbon::RenderWholeWindow(WindowRef window, CGContextRef context) {
    ControlRef root = window ? HIViewGetRoot(window) : nullptr;
    if (root) {
        HIViewSetNeedsDisplay(root, true);
        RenderWindow(window, context);
    }
}

bool Carbon::WindowNeedsDisplay(WindowRef window) {
    ControlRef root = window ? HIViewGetRoot(window) : nullptr;
    if (!root || DrawingHeld(window)) {
        return false;
    }
    Rects dirty;
    GatherDirty(root, root, dirty);
    return !dirty.empty();
}
