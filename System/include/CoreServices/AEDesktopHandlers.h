// Programs of the Mac that this system has no program of its own for (the
// Finder): Apple events addressed to one by its bundle identifier go to the
// handler installed for it in the sending process, which does the job with
// the desktop's own means. They never travel over a socket.
#pragma once

#include <CoreServices/AEDataModel.h>

using AEDesktopHandlerProc = OSErr (*)(const AppleEvent* theAppleEvent, AppleEvent* reply);

// Null removes the handler. Any thread; the handler runs on the sender's.
void AEInstallDesktopHandler(const char* bundleIdentifier, AEDesktopHandlerProc handler);
// The handler for the event's 'bund' target, or null.
AEDesktopHandlerProc AEGetDesktopHandlerForEvent(const AppleEvent* theAppleEvent);
