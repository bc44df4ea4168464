// Theme cursors as Qt's cursor shapes.
#include "ThemeCursorShape.h"

::Qt::CursorShape Carbon::Qt::ThemeCursorShape(ThemeCursor cursor) {
    // Qt names its split cursors by the direction the divider moves, so left-right resizing takes
    // SplitHCursor. Theme cursors without a case here, unknown values included, fall back to the
    // arrow.
    switch (cursor) {
    case kThemeIBeamCursor:
        return ::Qt::IBeamCursor;
    case kThemePlusCursor:
        return ::Qt::CrossCursor;
    case kThemeClosedHandCursor:
        return ::Qt::ClosedHandCursor;
    case kThemeOpenHandCursor:
        return ::Qt::OpenHandCursor;
    case kThemeResizeLeftRightCursor:
        return ::Qt::SplitHCursor;
    case kThemeResizeUpDownCursor:
        return ::Qt::SplitVCursor;
    default:
        return ::Qt::ArrowCursor;
    }
}
