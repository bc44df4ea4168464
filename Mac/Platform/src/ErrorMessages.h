// The sentence that tells the user what failed and why, and the alert that
// shows it: the cause is a file permission problem, exhausted memory, an
// ErrorCodeException with its place and code, or another exception's text.
#pragma once

#include <exception>

namespace MacFramework {
class String;
}

namespace Vantrell {

// The action is a localized verb phrase, such as the text for opening a
// document.
MacFramework::String CreateErrorMessage(MacFramework::String action, const std::exception& error);
// Shows the sentence in a stop alert titled "Merrow error" through the
// current debugging hooks: with the application's InterfaceHooks, a modal
// alert on the main thread that returns when the user dismisses it. A failure
// of the alert itself throws.
void DisplayErrorAlert(MacFramework::String action, const std::exception& error);

} // namespace Vantrell
