// The debugging hooks of a program with windows: alerts are standard alerts,
// shown by the main thread whichever thread asks. The application makes one
// current in main, before its event loop runs, for as long as it runs.
#pragma once

#include "Platform/DebuggingHooks.h"

namespace DebuggingHooks {

class InterfaceHooks : public MacHooks {
public:
    // On the main thread: a modal standard alert with the title as its text
    // and the message as its explanation (both UTF-8), returning when it is
    // dismissed; a failure of the alert throws ErrorCodeException. On any
    // other thread the alert is handed to the main thread and the call
    // returns at once.
    void DisplayAlert(const char* title, const char* message, AlertType type) override;
};

} // namespace DebuggingHooks
