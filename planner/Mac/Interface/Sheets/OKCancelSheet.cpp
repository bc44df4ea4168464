/*
 * Routes a sheet's OK and Cancel: both end in Finish, OK only after Confirm returns true.
 */
#include "Mac/Interface/Sheets/OKCancelSheet.h"

namespace Vantrell::Merrow::Interface {

OSStatus OKCancelSheet::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kHICommandOK:
        if (Confirm()) {
            // The sheet no longer exists after this call, so only the return may follow.
            Finish();
        }
        return noErr;
    case kHICommandCancel:
        Finish();
        return noErr;
    default:
        return MacFramework::Window::ProcessCommand(command, modifiers);
    }
}

void OKCancelSheet::Finish() {
    Hide();
    Close(); // deletes this
}

} // namespace Vantrell::Merrow::Interface
