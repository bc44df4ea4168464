// The dynamic store inside a network namespace of its own: when the kernel's
// messages overflow the store's socket, the store reads all addresses again,
// so its keys and the callout still come out right.
#include "Support/NetworkNamespace.h"
#include "System/SystemConfiguration/NetlinkAddresses.h"

#include <Carbon/CarbonEvents.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <SystemConfiguration/SCDynamicStore.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

namespace {

// Floods the loopback interface with 200 addresses while the store's reader is held back, then
// checks that the store still ends up with the right addresses. The outer test makes sure that a
// network namespace can be made and runs the inner one there by its full name. The inner test
// builds the store, blocks the reader, adds the addresses and runs the event loop until the store
// has caught up. Record gathers the changed keys, while LoopbackAddressCount asks the store
// directly, so callouts and contents are checked separately.
struct Callouts {
    std::set<std::string> keys;
};

// The info pointer is the Callouts on the test's stack, handed over through the store's context,
// so it has to outlive the store.
void Record(SCDynamicStoreRef, CFArrayRef changedKeys, void* info) {
    for (CFIndex i = 0; i < CFArrayGetCount(changedKeys); ++i) {
        char key[256] = {};
        CFStringGetCString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(changedKeys, i)), key,
                           sizeof key, kCFStringEncodingUTF8);
        static_cast<Callouts*>(info)->keys.insert(key);
    }
}

// The number of addresses the store gives for the loopback interface.
CFIndex LoopbackAddressCount(SCDynamicStoreRef store) {
    CFPropertyListRef value =
        SCDynamicStoreCopyValue(store, CFSTR("State:/Network/Interface/lo/IPv4"));
    if (!value) {
        return 0;
    }
    // The array belongs to the dictionary, so it is counted before value is released and is not
    // released itself.
    auto addresses = static_cast<CFArrayRef>(
        CFDictionaryGetValue(static_cast<CFDictionaryRef>(value), CFSTR("Addresses")));
    CFIndex count = CFArrayGetCount(addresses);
    CFRelease(value);
    return count;
}

// GoogleTest leaves out DISABLED_ tests in an ordinary run, which keeps the addresses off the
// machine's own loopback interface.
TEST(DynamicStoreNamespace, DISABLED_LostMessagesAreReadAgain) {
    constexpr int kAddresses = 200;
    const std::string batch = "/tmp/merrow-addresses-" + std::to_string(::getpid());
    {
        std::ofstream out(batch);
        for (int i = 0; i < kAddresses; ++i) {
            out << "address add 10.20." << i / 250 << '.' << i % 250 + 1 << "/32 dev lo\n";
        }
    }
    SCNetlink::Testing::SetReceiveBufferSize(1);
    Callouts callouts;
    SCDynamicStoreContext context{0, &callouts, nullptr, nullptr, nullptr};
    SCDynamicStoreRef store = SCDynamicStoreCreate(nullptr, CFSTR("test"), Record, &context);
    ASSERT_NE(store, nullptr);
    const void* pattern = CFSTR("State:/Network/Interface/[^/]+/IPv4");
    CFArrayRef patterns = CFArrayCreate(nullptr, &pattern, 1, &kCFTypeArrayCallBacks);
    ASSERT_TRUE(SCDynamicStoreSetNotificationKeys(store, nullptr, patterns));
    CFRelease(patterns);
    CFRunLoopSourceRef source = SCDynamicStoreCreateRunLoopSource(nullptr, store, 0);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);

    const int before = SCNetlink::Testing::Resynchronizations();
    {
        // The reader cannot take the messages while the addresses are added.
        std::lock_guard<std::mutex> gate(SCNetlink::Testing::ReaderGate());
        ASSERT_EQ(RunProgram({"ip", "-batch", batch}, false), 0);
    }
    // Waits at most 400 * 0.025 = 10 seconds and stops as soon as the count is right.
    for (int round = 0; round < 400 && LoopbackAddressCount(store) != kAddresses; ++round) {
        RunCurrentEventLoop(0.025);
    }
    // One more pass without waiting delivers a callout that is already pending before the keys are
    // compared.
    RunCurrentEventLoop(kEventDurationNoWait);
    EXPECT_GT(SCNetlink::Testing::Resynchronizations(), before);
    EXPECT_EQ(LoopbackAddressCount(store), kAddresses);
    EXPECT_EQ(callouts.keys, std::set<std::string>{"State:/Network/Interface/lo/IPv4"});

    CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    CFRelease(source);
    CFRelease(store);
    std::remove(batch.c_str());
}

TEST(DynamicStoreNamespace, LostMessagesAreReadAgain) {
    if (!CanMakeNetworkNamespace()) {
        GTEST_SKIP() << "no network namespace can be made here (unshare -rn or ip is missing, "
                        "or user namespaces are barred)";
    }
    EXPECT_EQ(RunTestInNetworkNamespace("DynamicStoreNamespace.DISABLED_LostMessagesAreReadAgain"),
              0);
}

} // namespace
