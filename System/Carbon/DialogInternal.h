// The inside of a standard alert or sheet, shared by the dialogs and the
// window server.
#pragma once

#include <Carbon/Controls.h>
#include <Carbon/Dialogs.h>
#include <Carbon/HITheme.h>
#include <Carbon/MacWindows.h>

#include <string>

struct OpaqueDialogPtr {
    Carbon::AlertDescription description;
    EventTargetRef target = nullptr;
    bool answered = false;
    DialogItemIndex hit = 0;
    // A sheet: its window, the target of its answer, and whether a presenter
    // took it.
    WindowRef window = nullptr;
    EventTargetRef notify = nullptr;
    bool presented = false;
    // Drawn as a dialog: its window (a sheet's own) and its push buttons by
    // number, held by the window.
    WindowRef drawnWindow = nullptr;
    ControlRef drawnButtons[3] = {};
};

namespace Carbon::Internal {

// A standard sheet was shown on its parent: a presenter takes it, or it is
// logged and answered through the queue.
void StandardSheetShown(DialogRef sheet);

// The icon of an alert of the type (caution, stop, note), as a view of the
// alert icon's size at (left, top), for the window's content view; the
// alert dialogs and the save-changes sheets show the same one.
inline constexpr CGFloat kAlertIconLeft = 24;
inline constexpr CGFloat kAlertIconTop = 15;
inline constexpr CGFloat kAlertIconSize = 64;
void AddAlertIcon(HIViewRef content, AlertType type);

// The most lines an alert's or a dialog's wrapped text shows.
constexpr UInt32 kMostWrappedLines = 20;

// A wrapped static text shows at most the lines (0: all of them), the last
// one shown ending in an ellipsis when some of the text is left out.
void SetStaticTextMostLines(ControlRef view, UInt32 lines);

// A static text in the theme font at (left, top) of the content view,
// wrapped at the width and as tall as its lines (at most the most lines
// above); gives the view, which the window holds.
ControlRef AddWrappedText(HIViewRef content, const std::string& text, ThemeFontID font,
                          CGFloat left, CGFloat top, CGFloat width);

// The size a push button needs for its whole title, at least the minimum
// width.
CGSize FittingButtonSize(ControlRef button, CGFloat minimumWidth);

} // namespace Carbon::Internal
