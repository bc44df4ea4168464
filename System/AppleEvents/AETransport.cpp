// The built-in transport: AESend to our other programs over their sockets,
// and to ourselves directly when the target names this process.
#include "AEFlatten.h"
#include "AESockets.h"
#include "AEStorage.h"

#include <CoreServices/AppleEvents.h>
#include <CoreServices/Processes.h>

#include <cstring>
#include <limits>

#include <unistd.h>

namespace {

using AESockets::Outcome;

// A 'long' of ticks (sixtieths of a second) as a deadline from now.
AESockets::Deadline DeadlineFor(SInt32 timeOutInTicks) {
    // No deadline at all, so the write and the read may then wait without limit.
    if (timeOutInTicks == kNoTimeOut) {
        return std::nullopt;
    }
    // Zero and the remaining negative values get 3600 ticks, one minute. The product is taken in
    // 64 bits because a large tick count times 1000 overflows 32. For example, 90 ticks give 90 *
    // 1000 / 60 = 1500 ms.
    const SInt32 ticks = timeOutInTicks > 0 ? timeOutInTicks : 60 * 60;
    return AESockets::Clock::now() + std::chrono::milliseconds(SInt64{ticks} * 1000 / 60);
}

OSErr ErrorOf(Outcome outcome) {
    switch (outcome) {
    case Outcome::kDone:
        return noErr;
    case Outcome::kTimedOut:
        return errAETimeout;
    case Outcome::kOversized:
        return memFullErr;
    case Outcome::kMalformed:
        return errAECorruptData;
    case Outcome::kClosed:
    case Outcome::kStopped:
        break;
    }
    return connectionInvalid;
}

// Where the event goes: the listener's identifier, or here.
struct Destination {
    OSErr status = noErr;
    bool here = false;
    std::string identifier;
};

// Resolves the address attribute to exactly one of three results: an error status, this process,
// or a listener's identifier. A bundle identifier is taken as given, without checking here that a
// listener exists; a process serial number has to match a live program.
Destination DestinationOf(const AppleEvent& event) {
    Destination destination;
    AEDesc target{typeNull, nullptr};
    if (AEGetAttributeDesc(&event, keyAddressAttr, typeWildCard, &target) != noErr) {
        destination.status = procNotFound;
        return destination;
    }
    std::string bytes(static_cast<std::size_t>(AEGetDescDataSize(&target)), '\0');
    AEGetDescData(&target, bytes.data(), static_cast<Size>(bytes.size()));
    // Taken before the dispose below, which resets the descriptor and its type.
    const DescType type = target.descriptorType;
    AEDisposeDesc(&target);
    if (type == typeApplicationBundleID) {
        if (!AESockets::IsPlainIdentifier(bytes)) {
            destination.status = paramErr;
        } else if (bytes == AESockets::ListeningIdentifier()) {
            destination.here = true;
        } else {
            destination.identifier = bytes;
        }
        return destination;
    }
    ProcessSerialNumber psn{};
    // The size has to match exactly before the bytes are copied over the structure.
    if (type != typeProcessSerialNumber || bytes.size() != sizeof psn) {
        destination.status = procNotFound;
        return destination;
    }
    std::memcpy(&psn, bytes.data(), sizeof psn);
    // A serial number is read here as a zero high half and the process ID in the low half.
    if (psn.highLongOfPSN == 0 && psn.lowLongOfPSN == static_cast<UInt32>(::getpid())) {
        destination.here = true;
        return destination;
    }
    // Not found unless the search below meets a program with this process ID.
    destination.status = procNotFound;
    if (psn.highLongOfPSN == 0) {
        for (const auto& program : AESockets::LivePrograms()) {
            if (static_cast<UInt32>(program.pid) == psn.lowLongOfPSN) {
                destination.identifier = program.identifier;
                destination.status = noErr;
                break;
            }
        }
    }
    return destination;
}

} // namespace

OSErr AEStorage::SocketTransport(const AppleEvent* theAppleEvent, AppleEvent* reply,
                                 SInt32 sendMode, SInt32 timeOutInTicks) {
    const Destination destination = DestinationOf(*theAppleEvent);
    if (destination.status != noErr) {
        return destination.status;
    }
    // The low two bits hold the reply mode; the mask drops the other send flags. Queued and
    // waiting replies are treated alike: both block here until the answer arrives.
    const bool wantsReply = (sendMode & 0x3) != kAENoReply;
    // Dispatching directly needs no flattening and no socket, and the timeout plays no part.
    if (destination.here) {
        DispatchHere(*theAppleEvent, wantsReply, reply);
        return noErr;
    }
    AESockets::Message message;
    message.kind = wantsReply ? AESockets::MessageKind::kEventWithReply
                              : AESockets::MessageKind::kEventWithoutReply;
    if (OSErr status = AEFlatten::Flatten(*theAppleEvent, message.body); status != noErr) {
        return status;
    }
    // One fixed point in time for the whole exchange: whatever connecting and writing use up is no
    // longer there for reading the answer.
    const AESockets::Deadline deadline = DeadlineFor(timeOutInTicks);
    std::string folder;
    if (AESockets::SocketFolder(false, folder) != noErr) {
        return procNotFound;
    }
    const int socket = AESockets::Connect(folder, destination.identifier, nullptr);
    if (socket < 0) {
        return procNotFound;
    }
    Outcome outcome = AESockets::WriteMessage(socket, message, deadline);
    AESockets::Message answer;
    if (outcome == Outcome::kDone && wantsReply) {
        outcome = AESockets::ReadMessage(socket, answer, deadline);
    }
    ::close(socket);
    // Without a wanted reply, a completed write is the whole job, and kDone maps to noErr.
    if (outcome != Outcome::kDone || !wantsReply) {
        return ErrorOf(outcome);
    }
    if (answer.kind == AESockets::MessageKind::kFailure) {
        // OSErr has 16 bits, so only -32768 to -1 is passed on. A status of -40000 would otherwise
        // be cut to 25536 and look like no error code at all.
        const bool known = answer.status < 0 && answer.status >= std::numeric_limits<OSErr>::min();
        return known ? static_cast<OSErr>(answer.status) : static_cast<OSErr>(errAECorruptData);
    }
    // Unflattened into a local first, so the caller's reply changes only on success. The failure
    // path also disposes of a descriptor that unflattened well but is no event.
    AppleEvent received{typeNull, nullptr};
    if (answer.kind != AESockets::MessageKind::kReply ||
        AEFlatten::Unflatten(answer.body.data(), answer.body.size(), &received) != noErr ||
        !IsEvent(received)) {
        AEDisposeDesc(&received);
        return errAECorruptData;
    }
    *reply = received;
    return noErr;
}
