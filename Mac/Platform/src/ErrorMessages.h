// The sentence that tells the user what failed and why, and the alert that
// shows it: the cause is a file permission problem, exhausted memory, a
// failure whose code says something a person can act on (a missing file, a
// full disk...), an unexpected failure, or another exception's text. Source
// files, lines and error codes never reach the sentence: they go to the log
// (standard error, and the program's log file) with the action that failed.
#pragma once

#include <exception>
#include <string>

namespace MacFramework {
class String;
}

namespace Vantrell {

// The action is a localized verb phrase, such as the text for opening a
// document.
MacFramework::String CreateErrorMessage(MacFramework::String action, const std::exception& error);
// The cause alone, in words that can follow "because" or a colon: what the
// code of an ErrorCodeException means ("the disk is full", "you may not
// change the file or its folder"), else "an unexpected error occurred";
// "it ran out of memory"; another exception's own text.
MacFramework::String DescribeErrorCause(const std::exception& error);
// The failure as the log keeps it: the exception's own description (with
// the source file, line and code of an ErrorCodeException) and the message
// of the error context it was raised in.
std::string DescribeErrorForLog(const std::exception& error);
// Where a person reads the details the program wrote, for a sentence:
// "Merrow's log, <its path>" once the program's log file is there, else
// "the terminal Merrow was started from".
MacFramework::String WhereTheDetailsAre();
// Writes "Merrow: could not <action>: <details>" to standard error.
void LogError(const MacFramework::String& action, const std::exception& error);
// Logs the failure, then shows the sentence in a stop alert titled "Merrow
// error" through the current debugging hooks: with the application's
// InterfaceHooks, a modal alert on the main thread that returns when the
// user dismisses it. A failure of the alert itself throws.
void DisplayErrorAlert(MacFramework::String action, const std::exception& error);

} // namespace Vantrell
