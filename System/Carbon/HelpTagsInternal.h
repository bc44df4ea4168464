// The help tags' share of mouse tracking.
#pragma once

#include <Carbon/Controls.h>

namespace Carbon::Internal {

// The mouse moved: a shown tag hides once the mouse leaves it, and the
// rest before the next tag starts again.
void HelpMouseMoved(HIPoint global);
// The view goes away: its callback, and its tag when shown, go too.
void ForgetHelp(ControlRef view);

} // namespace Carbon::Internal
