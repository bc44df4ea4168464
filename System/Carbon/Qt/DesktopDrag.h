// Drags between the program and the rest of the desktop, for the presenter:
// a drag that leaves the program's windows goes on as a drag of the
// windowing system (QDrag), and what other programs drop on a window
// (files, text) becomes a drag inside the program. Private to
// System/Carbon/Qt.
#pragma once

#include <Carbon/CarbonEvents.h>
#include <Carbon/MacWindows.h>

class QMimeData;

namespace Carbon::Internal {

// Hands the program's drags to the windowing system when they leave its
// windows (StartPresenter); StopPresenter takes that back.
void InstallDesktopDrags();
void RemoveDesktopDrags();

// Whether the data is the program's own drag, handed out and come back.
bool IsOwnDrag(const QMimeData& data);
// The own drag over a window at the global point, or off the program's
// windows again (left).
void OwnDragMoved(HIPoint global);
void OwnDragLeft();
// The own drag dropped on a window at the global point: the drop goes to
// the view there once the windowing system's drag has ended.
void OwnDragDropped(HIPoint global);

// A drag of another program's entering a window: the views follow it when
// it carries local files or text (false when it carries neither).
bool BeginDragFromOutside(const QMimeData& data);

} // namespace Carbon::Internal
