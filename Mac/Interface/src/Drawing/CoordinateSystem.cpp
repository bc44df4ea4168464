/*
 * Finds views by control ID and computes the offset between two coordinate spaces, where a null
 * view means the screen. Two views are converted directly by HIView; when one side is the screen,
 * the route goes through the root view and the window's structure corner. Carbon errors become
 * exceptions.
 */
#include "Interface/Drawing/CoordinateSystem.h"

#include "Platform/ErrorCodeException.h"

namespace MacFramework {

namespace {

// The default argument is evaluated at the call, so the exception carries the location of the
// failing caller.
void Check(OSStatus status, std::source_location where = std::source_location::current()) {
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, status, where);
    }
}

HIViewRef Find(HIViewRef start, ControlID id) {
    if (!start) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, errInvalidWindowRef);
    }
    HIViewRef view = nullptr;
    Check(HIViewFindByID(start, id, &view));
    return view;
}

// The top-left corner of the structure of the view's window.
CGPoint StructureOrigin(HIViewRef view) {
    Rect structure;
    Check(GetWindowBounds(HIViewGetWindow(view), kWindowStructureRgn, &structure));
    return CGPointMake(structure.left, structure.top);
}

} // namespace

CoordinateSystem::CoordinateSystem(ControlRef container, ControlID id)
    : mView(Find(container, id)) {}

CoordinateSystem::CoordinateSystem(WindowRef window, ControlID id)
    : mView(Find(HIViewGetRoot(window), id)) {}

CGPoint operator-(const CoordinateSystem& a, const CoordinateSystem& b) {
    if (a.mView == b.mView) {
        return CGPointMake(0, 0);
    }
    if (a.mView && b.mView) {
        CGPoint origin = CGPointMake(0, 0);
        Check(HIViewConvertPoint(&origin, b.mView, a.mView));
        return origin;
    }
    // Equal views, including two null ones, returned above, so a's view is not null here. With the
    // window corner at (100, 50) and a's view at (8, 30) in the root, the result is (-108, -80).
    if (!b.mView) {
        // The screen's origin: minus the corner of a's window, from its root.
        CGPoint corner = StructureOrigin(a.mView);
        CGPoint origin = CGPointMake(-corner.x, -corner.y);
        Check(HIViewConvertPoint(&origin, HIViewGetRoot(HIViewGetWindow(a.mView)), a.mView));
        return origin;
    }
    // The opposite case adds the corner: the same view at (8, 30) gives (108, 80).
    CGPoint corner = StructureOrigin(b.mView);
    CGPoint origin = CGPointMake(0, 0);
    Check(HIViewConvertPoint(&origin, b.mView, HIViewGetRoot(HIViewGetWindow(b.mView))));
    return CGPointMake(origin.x + corner.x, origin.y + corner.y);
}

} // namespace MacFramework
