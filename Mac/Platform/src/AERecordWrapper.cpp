/*
 * Creates Apple event records and addressed Apple events, and sends the events. Both addressed
 * constructors share CreateEvent, which first packs the target into an address descriptor. Sending
 * leaves the event with this object, which disposes it at the end of its life as a Desc.
 */
#include "Platform/AERecordWrapper.h"

#include "Platform/ThrowIfError.h"

#include <CoreServices/AEInteraction.h>
#include <CoreServices/Processes.h>

#include <cstring>

namespace AppleEventWrappers {

namespace {

void CreateEvent(std::uint32_t eventClass, std::uint32_t eventID, DescType targetType,
                 const void* data, std::size_t size, AEDesc* event) {
    AEAddressDesc target{typeNull, nullptr};
    // Neither status is thrown: on failure the event keeps the null descriptor that Desc() gave
    // it. target starts out null, so it can be disposed on both paths.
    if (AECreateDesc(targetType, data, static_cast<Size>(size), &target) == noErr) {
        AECreateAppleEvent(eventClass, eventID, &target, kAutoGenerateReturnID, kAnyTransactionID,
                           event);
    }
    AEDisposeDesc(&target);
}

} // namespace

Record::Record() {
    ThrowIfError(AECreateList(nullptr, 0, true, this));
}

Record::Record(std::uint32_t eventClass, std::uint32_t eventID,
               const ProcessSerialNumber& process) {
    CreateEvent(eventClass, eventID, typeProcessSerialNumber, &process, sizeof process, this);
}

Record::Record(std::uint32_t eventClass, std::uint32_t eventID, const char* bundleIdentifier) {
    // The identifier goes in without its ending NUL; a null pointer gives 0 bytes and skips
    // strlen.
    CreateEvent(eventClass, eventID, typeApplicationBundleID, bundleIdentifier,
                bundleIdentifier != nullptr ? std::strlen(bundleIdentifier) : 0, this);
}

void Record::Send(AEDesc* reply, std::int32_t sendMode) {
    ThrowIfError(
        AESend(this, reply, sendMode, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr));
}

void Record::Send() {
    AppleEvent reply{typeNull, nullptr};
    const OSErr status =
        AESend(this, &reply, kAEWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr);
    // Disposed before the status can throw.
    AEDisposeDesc(&reply);
    ThrowIfError(status);
}

} // namespace AppleEventWrappers
