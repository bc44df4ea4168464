// Run loops and their sources, as far as the stand-ins' sources (the
// dynamic store's, a URL connection's) need them. The main thread's run loop
// is the toolbox's event loop, so these calls live with the toolbox core
// (link SystemCarbon): a signalled source of the main run loop's default
// mode performs on the main thread when any event loop there next runs.
// Sources join the main loop from the main thread (the toolbox's handlers
// belong to it); signals may come from any thread.
//
// A source is in one loop, in one or more modes. The common modes are the
// default mode: a source added in either performs in a run of the default
// mode. A source only in modes of its own (any other name) performs only
// while its thread runs its loop in such a mode (CFRunLoopRunInMode), and
// nothing else happens in that run: no event, no timer, no source of
// another mode. Other threads' loops perform only in CFRunLoopRunInMode.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFString.h>

#include <MacTypes.h>

using CFRunLoopRef = struct __CFRunLoop*;
using CFRunLoopSourceRef = struct __CFRunLoopSource*;

#define kCFRunLoopDefaultMode CFSTR("kCFRunLoopDefaultMode")
#define kCFRunLoopCommonModes CFSTR("kCFRunLoopCommonModes")

// A source's callbacks. retain and release (either may be null) keep the
// info alive as long as the source; schedule and cancel run when the source
// is added to and removed from a run loop; perform runs on the loop's
// thread after the source was signalled.
struct CFRunLoopSourceContext {
    CFIndex version;
    void* info;
    const void* (*retain)(const void* info);
    void (*release)(const void* info);
    CFStringRef (*copyDescription)(const void* info);
    Boolean (*equal)(const void* info1, const void* info2);
    CFHashCode (*hash)(const void* info);
    void (*schedule)(void* info, CFRunLoopRef loop, CFStringRef mode);
    void (*cancel)(void* info, CFRunLoopRef loop, CFStringRef mode);
    void (*perform)(void* info);
};

CFTypeID CFRunLoopGetTypeID();
CFTypeID CFRunLoopSourceGetTypeID();

// The calling thread's run loop, and the main thread's; neither is the
// caller's to release.
CFRunLoopRef CFRunLoopGetCurrent();
CFRunLoopRef CFRunLoopGetMain();

// A loop retains the sources added to it. Adding a source to a mode it is
// in already does nothing; a source in another loop is not added. The
// schedule callback runs for each mode the source joins, the cancel
// callback for each mode it leaves; a source leaves its loop with its last
// mode.
void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
void CFRunLoopRemoveSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
// Whether the source performs in a run of the mode.
Boolean CFRunLoopContainsSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
// Makes the main loop look at its signalled sources soon, and a run in a
// mode look again. From any thread.
void CFRunLoopWakeUp(CFRunLoopRef loop);

// How a CFRunLoopRunInMode ended.
enum : SInt32 {
    kCFRunLoopRunFinished = 1, // the loop has no source in the mode
    kCFRunLoopRunTimedOut = 3,
    kCFRunLoopRunHandledSource = 4,
};

// Runs the calling thread's loop in the mode: performs the signalled sources
// of the mode, in the order they joined the loop, waiting for signals until
// the seconds have passed (none: one look), or only until a source was
// performed when returnAfterSourceHandled is set. Nothing else runs.
SInt32 CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds,
                          Boolean returnAfterSourceHandled);

// Only version 0 sources (performed after a signal) are made; another
// version gives null.
CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef allocator, CFIndex order,
                                         CFRunLoopSourceContext* context);
// Marks the source to be performed; a source of the main loop's default mode
// is performed there without a further CFRunLoopWakeUp, and a run in a mode
// of the source's looks at it at once. From any thread.
void CFRunLoopSourceSignal(CFRunLoopSourceRef source);
// Removes the source from its loop; it never performs again.
void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source);
Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source);
