// The theme's cursors. The program sets one; the screen shows it over the
// program's windows (as the matching Qt cursor).
#pragma once

#include <MacErrors.h>
#include <MacTypes.h>

using ThemeCursor = UInt32;
enum : ThemeCursor {
    kThemeArrowCursor = 0,
    kThemeIBeamCursor = 4,
    // A plus sign: where a click adds something.
    kThemePlusCursor = 6,
    kThemeClosedHandCursor = 8,
    kThemeOpenHandCursor = 9,
    kThemeResizeLeftRightCursor = 17,
    kThemeResizeUpDownCursor = 21,
};

// paramErr for a cursor the theme does not have.
OSStatus SetThemeCursor(ThemeCursor cursor);

namespace Carbon {

ThemeCursor GetCurrentThemeCursor();

} // namespace Carbon
