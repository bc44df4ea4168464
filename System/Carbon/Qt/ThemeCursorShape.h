// The Qt cursor that shows a theme cursor.
#pragma once

#include <Carbon/ThemeCursors.h>

#include <Qt>

namespace Carbon::Qt {

::Qt::CursorShape ThemeCursorShape(ThemeCursor cursor);

} // namespace Carbon::Qt
