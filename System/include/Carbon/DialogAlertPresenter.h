// Standard alerts and sheets drawn as dialogs for a person: the alert's
// icon, its message and explanation, and its buttons in a window of their
// own (a sheet fills its own window). Return presses the default button,
// Escape and command-period the cancel button, and a press answers the
// alert through its event target, as any answer does.
#pragma once

#include <Carbon/Dialogs.h>

typedef struct OpaqueControlRef* ControlRef;

namespace Carbon {

class DialogAlertPresenter : public AlertPresenter {
public:
    bool PresentAlert(DialogRef alert) override;
    void DismissAlert(DialogRef alert) override;
    bool PresentSheet(DialogRef sheet) override;
};

// The window a drawn alert or sheet shows in (null when it is not drawn),
// and the push button of one of its buttons (null when it has none).
WindowRef GetAlertDialogWindow(DialogRef alert);
ControlRef GetAlertDialogButton(DialogRef alert, DialogItemIndex button);

} // namespace Carbon
