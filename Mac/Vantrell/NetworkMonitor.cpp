// The network monitor over the dynamic store: one key per interface with an
// IPv4 configuration, whose "Addresses" array lists the addresses.
#include "Vantrell/NetworkMonitor.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFRunLoop.h>
#include <CoreFoundation/CFString.h>
#include <SystemConfiguration/SCDynamicStore.h>

#include <cstdarg>
#include <cstdio>

namespace Vantrell::Mac {
namespace {

// Where the interface's name starts in a key: just after
// "State:/Network/Interface/".
constexpr std::size_t kInterfaceNameStart = 25;

// Converts in two passes: the first has no buffer and only counts the bytes, the second fills a
// string of exactly that size. Characters that cannot be converted, such as a lone surrogate,
// become '?'.
std::string UTF8(CFStringRef text) {
    CFIndex length = CFStringGetLength(text);
    CFIndex used = 0;
    CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0,
                     &used);
    std::string bytes(static_cast<std::size_t>(used), '\0');
    CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(bytes.data()), used, &used);
    return bytes;
}

// A line on the log (standard error), formatted as CFStringCreateWithFormat
// does ("%@" for any object).
void Log(CFStringRef format, ...) {
    va_list arguments;
    va_start(arguments, format);
    CFStringRef line =
        CFStringCreateWithFormatAndArguments(kCFAllocatorDefault, nullptr, format, arguments);
    va_end(arguments);
    if (line) {
        std::fprintf(stderr, "%s\n", UTF8(line).c_str());
        CFRelease(line);
    }
}

// The caller owns the returned string and must release it.
CFStringRef NewPattern() {
    return CFStringCreateWithCString(kCFAllocatorDefault, kIPV4Pattern, kCFStringEncodingUTF8);
}

CFStringRef CopyMonitorDescription(const void*) {
    return CFStringCreateWithCString(kCFAllocatorDefault, "Vantrell::Mac::NetworkMonitor",
                                     kCFStringEncodingUTF8);
}

} // namespace

// Connects to the dynamic store, asks for changes to keys that match the pattern, and joins the
// current thread's run loop. Without a store the object still exists, but reports nothing.
NetworkMonitor::NetworkMonitor(Callback callback)
    : mCallback(callback) {
    CFStringRef name = nullptr;
    CFTypeRef bundleName =
        CFBundleGetValueForInfoDictionaryKey(CFBundleGetMainBundle(), CFSTR("CFBundleName"));
    // An Info.plist value can be of any property-list type, so it is checked before the cast. The
    // bundle keeps ownership, so name is not released.
    if (bundleName && CFGetTypeID(bundleName) == CFStringGetTypeID()) {
        name = static_cast<CFStringRef>(bundleName);
    }
    // With no retain or release callback the store holds a bare pointer to this object, which
    // StoreChanged casts back.
    SCDynamicStoreContext context{0, this, nullptr, nullptr, CopyMonitorDescription};
    mStore = SCDynamicStoreCreate(kCFAllocatorDefault, name ? name : CFSTR("Merrow"), StoreChanged,
                                  &context);
    if (!mStore) {
        Log(CFSTR("worked = %d"), 0);
        return;
    }
    CFStringRef pattern = NewPattern();
    CFArrayRef patterns = CFArrayCreate(
        kCFAllocatorDefault, reinterpret_cast<const void**>(&pattern), 1, &kCFTypeArrayCallBacks);
    // The pattern goes in the third argument, since the second takes exact keys only. A failure is
    // logged, and the source is still created.
    Boolean worked = SCDynamicStoreSetNotificationKeys(mStore, nullptr, patterns);
    CFRelease(patterns);
    CFRelease(pattern);
    Log(CFSTR("worked = %d"), static_cast<int>(worked));
    mSource = SCDynamicStoreCreateRunLoopSource(kCFAllocatorDefault, mStore, 0);
    if (mSource) {
        // Changes are delivered only while this thread's loop runs in the default mode.
        CFRunLoopAddSource(CFRunLoopGetCurrent(), mSource, kCFRunLoopDefaultMode);
    }
}

NetworkMonitor::~NetworkMonitor() {
    if (mSource) {
        // The source is removed from the current thread's loop, so this has to be the thread that
        // constructed the monitor. It goes before the store is released, so that the loop no
        // longer calls into this object.
        CFRunLoopRemoveSource(CFRunLoopGetCurrent(), mSource, kCFRunLoopDefaultMode);
        CFRelease(mSource);
    }
    if (mStore) {
        CFRelease(mStore);
    }
}

void NetworkMonitor::FullUpdate() {
    if (!mStore) {
        return;
    }
    CFStringRef pattern = NewPattern();
    // Lists the keys that exist now, using the same pattern as the notifications, and sends them
    // down the same path as real changes. A null list reports nothing.
    CFArrayRef keys = SCDynamicStoreCopyKeyList(mStore, pattern);
    CFRelease(pattern);
    if (keys) {
        CheckChangedKeys(keys);
        CFRelease(keys);
    }
}

void NetworkMonitor::StoreChanged(SCDynamicStoreRef, CFArrayRef changedKeys, void* info) {
    static_cast<NetworkMonitor*>(info)->CheckChangedKeys(changedKeys);
}

// Reports each key separately, reading its present value from the store, since a notification
// carries only key names.
void NetworkMonitor::CheckChangedKeys(CFArrayRef changedKeys) {
    Log(CFSTR("changedKeys = %@"), changedKeys);
    for (CFIndex i = 0; i < CFArrayGetCount(changedKeys); ++i) {
        auto key = static_cast<CFStringRef>(CFArrayGetValueAtIndex(changedKeys, i));
        std::string text = UTF8(key);
        std::string interface;
        if (text.size() > kInterfaceNameStart) {
            // For "State:/Network/Interface/en0/IPv4" the name starts at 25 and the next slash is
            // at 28, so 3 characters, "en0", are taken. Without a further slash, substr takes the
            // rest; a key of 25 bytes or fewer leaves the name empty.
            interface = text.substr(kInterfaceNameStart,
                                    text.find('/', kInterfaceNameStart) - kInterfaceNameStart);
        }
        Log(CFSTR("interface = %s"), interface.c_str());
        std::vector<std::string> addresses;
        CFPropertyListRef value = SCDynamicStoreCopyValue(mStore, key);
        Log(CFSTR("%@ => %@"), key, value ? value : CFSTR("(null)"));
        // A key that has been removed has no value. The address list then stays empty, which tells
        // the callback that the interface has lost its addresses.
        if (value) {
            CFTypeRef list =
                CFGetTypeID(value) == CFDictionaryGetTypeID()
                    ? CFDictionaryGetValue(static_cast<CFDictionaryRef>(value), CFSTR("Addresses"))
                    : nullptr;
            // Store values are untyped property lists, so the dictionary, the array and each
            // string are checked before use. Elements that are not strings are skipped.
            if (list && CFGetTypeID(list) == CFArrayGetTypeID()) {
                auto array = static_cast<CFArrayRef>(list);
                for (CFIndex j = 0; j < CFArrayGetCount(array); ++j) {
                    auto address = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(array, j));
                    if (!address || CFGetTypeID(address) != CFStringGetTypeID()) {
                        continue;
                    }
                    std::string addressText = UTF8(static_cast<CFStringRef>(address));
                    if (addressText != "127.0.0.1") {
                        addresses.push_back(addressText);
                    }
                }
            }
            // The list and its strings are borrowed from value, so it is released only after their
            // text has been copied.
            CFRelease(value);
        }
        if (mCallback) {
            // Called even with an empty list. Both arguments are locals of this pass, so a
            // receiver that needs them later must copy them.
            mCallback(interface, addresses);
        }
    }
}

} // namespace Vantrell::Mac
