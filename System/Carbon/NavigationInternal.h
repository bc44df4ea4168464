// The push buttons and popups of the file dialogs, made apart from the
// dialogs' list views, and what a window going away asks of its file sheet.
#pragma once

#include <Carbon/Controls.h>

#include <string>
#include <vector>

struct Rect;

namespace Carbon::Internal {

ControlRef NewNavPushButton(const Rect& bounds, const std::string& title);
// A popup button without a title, over an empty menu of its own.
ControlRef NewNavPopup(const Rect& bounds);
// The popup's items become the texts; the value chooses one.
void FillNavPopup(ControlRef popup, const std::vector<std::string>& items, SInt32 value);

// A file dialog's sheet on a window that goes is cancelled first: its
// client hears the answer, and its callback then disposes of it.
void CancelNavSheet(WindowRef parent);

} // namespace Carbon::Internal
