// MacFramework::CoordinateSystem: the coordinate space of one view, or of
// the screen, so that points and rectangles tagged with it can be converted
// between views.
#pragma once

#include <Carbon/Controls.h>
#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGGeometry.h>

namespace MacFramework {

class CoordinateSystem {
public:
    // The view's space; a null view stands for global (screen) coordinates.
    explicit CoordinateSystem(HIViewRef view = nullptr)
        : mView(view) {}
    // The view with that ID under the container, or under the window's root
    // view. A failed search throws ErrorCodeException with the Carbon code.
    CoordinateSystem(ControlRef container, ControlID id);
    CoordinateSystem(WindowRef window, ControlID id);

    HIViewRef GetView() const { return mView; }
    bool IsGlobal() const { return mView == nullptr; }

    // Where the origin of b lies in a's coordinates. A failed conversion
    // throws ErrorCodeException with the Carbon code.
    friend CGPoint operator-(const CoordinateSystem& a, const CoordinateSystem& b);

private:
    HIViewRef mView;
};

} // namespace MacFramework
