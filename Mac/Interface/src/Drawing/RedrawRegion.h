// MacFramework::RedrawRegion: the dirty area of a draw event, so that a
// view can skip drawing what does not need it.
#pragma once

#include <Carbon/CarbonEvents.h>
#include <Carbon/HIShape.h>

namespace MacFramework {

class RedrawRegion {
public:
    // Everything is dirty.
    RedrawRegion() = default;
    // The event's shape ('shap'); without one everything is dirty. A read
    // that fails otherwise throws ErrorCodeException.
    explicit RedrawRegion(EventRef event);

    // Whether the rect needs drawing.
    bool operator()(const CGRect& rect) const;

private:
    HIShapeRef mRegion = nullptr; // not owned; the event holds it
};

} // namespace MacFramework
