// Compositing a window's view tree into a Quartz context.
#pragma once

#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGContext.h>

#include <cstdint>

namespace Carbon {

// Paints what needs display: parent before children in subview order, each
// visible drawing view whose structure meets the dirty area gets 'cntl' 4
// in a saved state, clipped to its structure (asked with 'cntl' 102, part
// -1; its bounds by default) within its ancestors' clips. A dirty rect that
// a visible opaque view (kHIViewFeatureIsOpaque) paints whole is left to it
// by the views it lies in. The context is y-down with its origin at the
// root view's top left. Clears the dirty area.
void RenderWindow(WindowRef window, CGContextRef context);
// Whether some view of the window needs display.
bool WindowNeedsDisplay(WindowRef window);
// Marks the whole window as needing display, then renders it.
void RenderWholeWindow(WindowRef window, CGContextRef context);

} // namespace Carbon

namespace Carbon {

// Shows every visible window in a window of the windowing system (Qt),
// painted when the event loop idles, and turns its input into raw events
// on the main queue: mouse (global location, modifiers, Control as the
// command key), wheel, keys with their Mac key codes, and the window
// manager's close requests (PostWindowManagerClose). Needs the Qt application object; runs on the
// main thread. Alerts and sheets are drawn as dialogs (DialogAlertPresenter) unless another alert
// presenter is set. Stopping closes the shown windows and removes the loop hooks and that
// presenter.
void StartPresenter();
void StopPresenter();
// Whether the screen shows what the windows last composited: every visible
// window (and the menu bar and open menus) is presented, exposed and has
// painted since its views last changed, and no window hidden or disposed of
// is still shown. False from when a window is shown until the windowing
// system has mapped and exposed it. Programs that grab the screen, or send
// input to it, wait (bounded) for it while the loop runs.
bool PresenterShowsLatest();
// Whether the windowing system gives the keys to the window: the window
// manager shows its presented window active, so that what the person types
// next goes to it. False without a presenter or before the window shows.
bool PresenterGaveKeysTo(WindowRef window);
// Whether the windowing system (its window manager, or whatever set the
// window's ICCCM state) last said that the window's presented window is
// minimised; false when the window is not presented.
bool WindowShownMinimised(WindowRef window);
// Writes what the screen shows of the window's presented Qt window as a PNG
// file; false when the window is not presented or cannot be written.
bool GrabPresentedWindowPNG(WindowRef window, const char* path);

// A number no other window of the process had or will have: a window made
// after another was disposed of may get its address, never its serial.
std::uint64_t GetWindowSerial(WindowRef window);

// Composites the whole window (structure size, y-down) into a new bitmap
// and writes it as a PNG file; false when it cannot be written.
bool WriteWindowPNG(WindowRef window, const char* path);

} // namespace Carbon
