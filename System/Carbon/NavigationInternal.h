// The push buttons and popups of the file dialogs, made apart from the
// dialogs' list views.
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

} // namespace Carbon::Internal
