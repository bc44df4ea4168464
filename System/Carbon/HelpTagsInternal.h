// The help tags' share of mouse tracking.
#pragma once

#include <Carbon/Controls.h>

namespace Carbon::Internal {

// The mouse moved: a shown tag hides once the mouse leaves it, and the
// rest before the next tag starts again, unless a button is held (no tag
// shows while the mouse drags).
void HelpMouseMoved(HIPoint global, bool dragging);
// A button went down: a shown tag hides, and no tag shows until the mouse
// moves again with the buttons up. A tag asked for by the rest before the
// press would tell of the place the mouse pressed at, whatever the press
// and its drag did and wherever the drag took the mouse.
void HelpMousePressed();
// The view goes away: its callback, and its tag when shown, go too.
void ForgetHelp(ControlRef view);

} // namespace Carbon::Internal
