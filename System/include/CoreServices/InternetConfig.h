// Internet Config: opening a URL in the application the user prefers for
// its scheme, which on this desktop is what xdg-open chooses.
#pragma once

#include <MacErrors.h>
#include <MacTypes.h>

using ICInstance = struct OpaqueICInstance*;

OSStatus ICStart(ICInstance* inst, OSType signature);
OSStatus ICStop(ICInstance inst);
// Opens the URL found in data[*selStart, *selEnd) (the whole of data when
// both are null). The text must be an absolute URL (a scheme, ":", then
// printable ASCII without blanks), else icNoURLErr; it is handed to
// xdg-open as one argument, never through a shell. icConfigNotFoundErr when
// xdg-open cannot be started. The hint is ignored.
OSStatus ICLaunchURL(ICInstance inst, ConstStr255Param hint, const void* data, SInt32 len,
                     SInt32* selStart, SInt32* selEnd);

// Told when xdg-open, once started, found nothing on this computer to open
// the URL with (no web browser or file viewer set up). It is called on a
// thread of its own, after ICLaunchURL has returned noErr; null tells no
// one.
using ICLaunchFailedProc = void (*)(void* context, const char* url);
void ICSetLaunchFailedProc(ICLaunchFailedProc proc, void* context);
// Told when xdg-open, once started, has ended, whatever came of it (before
// the failure above, when it failed); on the same thread. Null tells no
// one.
using ICLaunchEndedProc = void (*)(void* context, const char* url);
void ICSetLaunchEndedProc(ICLaunchEndedProc proc, void* context);

// ---- Test seam ----

// Takes the URLs that ICLaunchURL checked, in place of xdg-open, so that a
// test sees what would open and no browser starts; ICLaunchURL answers what
// it returns. Null restores xdg-open.
using ICLaunchURLProc = OSStatus (*)(void* context, const char* url);
void ICSetLaunchURLProc(ICLaunchURLProc proc, void* context);
