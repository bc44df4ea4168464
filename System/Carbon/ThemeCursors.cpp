// The current theme cursor; the presenter shows it.
#include <Carbon/ThemeCursors.h>

namespace {

// Keeps one cursor value for the whole program, the arrow until a call passes another listed
// cursor; unlisted values get paramErr and leave the current one in place.
ThemeCursor gCursor = kThemeArrowCursor;

} // namespace

OSStatus SetThemeCursor(ThemeCursor cursor) {
    switch (cursor) {
    case kThemeArrowCursor:
    case kThemeIBeamCursor:
    case kThemePlusCursor:
    case kThemeClosedHandCursor:
    case kThemeOpenHandCursor:
    case kThemeResizeLeftRightCursor:
    case kThemeResizeUpDownCursor:
        gCursor = cursor;
        return noErr;
    default:
        return paramErr;
    }
}

ThemeCursor Carbon::GetCurrentThemeCursor() {
    return gCursor;
}
