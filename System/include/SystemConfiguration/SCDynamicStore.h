// The dynamic store of the system's network state, as far as the IPv4
// addresses of the interfaces: one key per interface that has an IPv4
// address, "State:/Network/Interface/<name>/IPv4", whose value is a
// dictionary with the "Addresses" array of its addresses (dotted decimal
// strings), in the order they were added.
//
// The store follows the kernel's address changes through a route netlink
// socket read on a thread of its own. Changes of the keys a store asked for
// (SCDynamicStoreSetNotificationKeys) call its callout through its run-loop
// source, on the thread of the run loop the source was added to; only the
// main run loop runs sources (see <CoreFoundation/CFRunLoop.h>).
#pragma once

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/CFString.h>

using SCDynamicStoreRef = const struct __SCDynamicStore*;

struct SCDynamicStoreContext {
    CFIndex version;
    void* info;
    const void* (*retain)(const void* info);
    void (*release)(const void* info);
    CFStringRef (*copyDescription)(const void* info);
};

// changedKeys: the keys that changed (appeared, went or got other
// addresses) since the last call.
typedef void (*SCDynamicStoreCallBack)(SCDynamicStoreRef store, CFArrayRef changedKeys, void* info);

CFTypeID SCDynamicStoreGetTypeID();

// A connection to the store; null when the netlink socket cannot be opened
// or the first reading of the addresses fails. The name only labels it.
SCDynamicStoreRef SCDynamicStoreCreate(CFAllocatorRef allocator, CFStringRef name,
                                       SCDynamicStoreCallBack callout,
                                       SCDynamicStoreContext* context);
// The keys to report: exact keys and regular expressions (POSIX extended)
// that a whole key must match. Either may be null. False when a pattern is
// not a regular expression; the earlier keys then stay.
Boolean SCDynamicStoreSetNotificationKeys(SCDynamicStoreRef store, CFArrayRef keys,
                                          CFArrayRef patterns);
// The source that calls the callout. A store has one source: asking again
// gives the same source, retained again.
CFRunLoopSourceRef SCDynamicStoreCreateRunLoopSource(CFAllocatorRef allocator,
                                                     SCDynamicStoreRef store, CFIndex order);
// The current keys that match the pattern (a POSIX extended regular
// expression matched against the whole key); null for a bad pattern.
CFArrayRef SCDynamicStoreCopyKeyList(SCDynamicStoreRef store, CFStringRef pattern);
// The key's current value; null when the key does not exist.
CFPropertyListRef SCDynamicStoreCopyValue(SCDynamicStoreRef store, CFStringRef key);
