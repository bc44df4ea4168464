// Watches the interfaces' IPv4 addresses and reports, per changed interface,
// the addresses it has now.
#pragma once

#include "Platform/FastDelegate.h"

#include <CoreFoundation/CFBase.h>

#include <string>
#include <vector>

using SCDynamicStoreRef = const struct __SCDynamicStore*;
using CFRunLoopSourceRef = struct __CFRunLoopSource*;

namespace Vantrell::Mac {

// The dynamic-store keys of the interfaces' IPv4 configurations.
inline constexpr const char* kIPV4Pattern = "State:/Network/Interface/.*/IPv4";

// Lives on the thread whose run loop it joined (the main thread, the only
// one whose loop runs) and calls the callback there; it must be destroyed
// on that thread.
class NetworkMonitor {
public:
    // The interface's name and its addresses other than 127.0.0.1 (empty
    // when it has none left).
    using Callback =
        fastdelegate::FastDelegate2<const std::string&, const std::vector<std::string>&>;

    explicit NetworkMonitor(Callback callback);
    ~NetworkMonitor();
    NetworkMonitor(const NetworkMonitor&) = delete;
    NetworkMonitor& operator=(const NetworkMonitor&) = delete;

    // Reports every interface that has IPv4 addresses now, as if all had
    // changed.
    void FullUpdate();

private:
    static void StoreChanged(SCDynamicStoreRef store, CFArrayRef changedKeys, void* info);
    void CheckChangedKeys(CFArrayRef changedKeys);

    Callback mCallback;
    SCDynamicStoreRef mStore = nullptr;
    CFRunLoopSourceRef mSource = nullptr;
};

} // namespace Vantrell::Mac
