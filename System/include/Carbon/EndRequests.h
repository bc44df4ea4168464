// Requests from outside to end the program: SIGTERM (what a logout or a
// shutdown sends, and `kill`), SIGHUP (its terminal went away) and SIGINT
// (Ctrl-C in its terminal); and the desktop session manager's request to
// save ahead of a logout.
#pragma once

namespace Carbon {

// From the first call on, each of those signals calls the handler on the
// main thread, as an event on the main queue: so also while an alert, a
// dialog or another nested loop runs. The signal itself is only noted
// (async-signal-safe) and handed to the main queue by a thread of this
// layer. The handler is meant to save what it must and end the process;
// when it returns, the next signal calls it again. A second signal that
// comes before the handler was called, or while it runs, ends the process
// at once, as the signal does by default: the sender insists. A signal
// that the program was started ignoring (nohup) stays ignored. Null puts
// back the signals' default action. Call it on the main thread.
void SetEndRequestHandler(void (*handler)());
// Whether such a signal came and its handler has not yet returned: a loop
// that does not take the main queue's events (the windowing system's own,
// carrying a drag to other programs) ends itself, so that the handler runs.
bool IsEndRequested();

// Calls the handler on the main thread, as an event on the main queue, when
// the desktop's session manager asks the program to save its work ahead of
// a logout. The logout may still be cancelled: the program goes on. Null:
// the request is ignored.
void SetSessionSaveHandler(void (*handler)());
// The windowing layer's report of that request; from any thread.
void RequestSessionSave();

} // namespace Carbon
