// Apple events between our programs. While its application loop runs, a
// program listens on a Unix-domain socket named by its bundle identifier,
// $XDG_RUNTIME_DIR/merrow/ae/<identifier>.sock (else in the private
// temporary folder); AESend reaches it there, and the Process Manager's
// process list is the list of programs that listen. Only programs of the
// same user are heard.
#pragma once

#include <MacTypes.h>

#include <string>

// Called on a listener thread each time an event from another program has
// arrived; the program then calls AEProcessNextReceivedEvent on its main
// thread.
using AEArrivalNotifyProc = void (*)();

// Starts listening under the bundle identifier (letters, digits, '.', '-'
// and '_', not starting with '.'). Whatever else stands at the socket's
// names in the program's own folder gives way: a socket nobody listens on,
// a file, a link (never followed) or an empty folder is removed, a folder
// that holds things is moved aside; a socket that still accepts is never
// touched. paramErr for another identifier, dupFNErr while another program
// of this user's listens under it, afpAccessDenied when the socket folder
// is not a folder of this user's that only the user may enter, or the
// error of the file or socket calls (what could not be removed is then
// said in words on standard error). Listening again under another
// identifier stops the first.
OSErr AEStartListening(const char* bundleIdentifier, AEArrivalNotifyProc notify);
// Stops listening; events received and not yet processed are dropped, and
// their senders see the connection close.
void AEStopListening();
// Whether this program listens now: its socket is up.
Boolean AEIsListening();
// Why the last AEStartListening failed, in words that name what stands in
// the way and what to do (as standard error was told); empty after a start
// that succeeded, or that found another copy listening (dupFNErr).
std::string AEListeningProblem();
// Dispatches the oldest received event to the installed handlers, as
// AEDispatchAppleEvent does, and sends the reply back to its sender when it
// waits for one. False when no event waits.
Boolean AEProcessNextReceivedEvent();

// ---- Test seam ----

// Gives the user ID that a connected peer is taken to have (from the
// socket's credentials when none is set), so that a test can play another
// user. Null restores the socket's credentials.
using AEPeerUserIDProc = UInt32 (*)(int socketDescriptor);
void AESetPeerUserIDProc(AEPeerUserIDProc proc);
