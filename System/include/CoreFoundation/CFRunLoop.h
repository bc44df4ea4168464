// Run loops and their sources, as far as a source of another stand-in (the
// dynamic store's) needs them. The main thread's run loop is the toolbox's
// event loop, so these calls live with the toolbox core (link SystemCarbon):
// a signalled source of the main run loop performs on the main thread when
// any event loop there next runs. Sources join the main loop from the main
// thread (the toolbox's handlers belong to it); signals may come from any
// thread. Other threads have run loops that sources
// can be added to but that nothing runs. Modes are accepted and all behave
// as the default mode.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>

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

// A loop retains the sources added to it; adding a source twice adds it
// once.
void CFRunLoopAddSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
void CFRunLoopRemoveSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
Boolean CFRunLoopContainsSource(CFRunLoopRef loop, CFRunLoopSourceRef source, CFStringRef mode);
// Makes the main loop look at its signalled sources soon. From any thread.
void CFRunLoopWakeUp(CFRunLoopRef loop);

// Only version 0 sources (performed after a signal) are made; another
// version gives null.
CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef allocator, CFIndex order,
                                         CFRunLoopSourceContext* context);
// Marks the source to be performed; a source of the main loop is performed
// there without a further CFRunLoopWakeUp. From any thread.
void CFRunLoopSourceSignal(CFRunLoopSourceRef source);
// Removes the source from its loop; it never performs again.
void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source);
Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source);
