// The tables of event handlers, dispatching an event to its handler, and
// sending: directly to our own handlers, or through the transport.
#include <CoreServices/AppleEvents.h>

#include "AEStorage.h"

#include <CoreServices/AEDesktopHandlers.h>
#include <CoreServices/Processes.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace {

struct HandlerEntry {
    AEEventHandlerUPP handler = nullptr;
    SRefCon refcon = nullptr;
};

using HandlerTable = std::map<std::pair<AEEventClass, AEEventID>, HandlerEntry>;

// Guards both handler tables. It is not recursive, so no handler may be called while it is held.
std::mutex sHandlerMutex;
HandlerTable sApplicationHandlers;
HandlerTable sSystemHandlers;
std::atomic<AESendTransportProc> sTransport{nullptr};

HandlerTable& TableFor(Boolean isSysHandler) {
    return isSysHandler ? sSystemHandlers : sApplicationHandlers;
}

// Returns a copy of the entry, so the handler runs after the lock is released and may install or
// remove handlers, itself included.
std::optional<HandlerEntry> FindHandler(AEEventClass eventClass, AEEventID eventID) {
    const std::lock_guard lock(sHandlerMutex);
    const std::pair<AEEventClass, AEEventID> keys[] = {{eventClass, eventID},
                                                       {eventClass, typeWildCard},
                                                       {typeWildCard, eventID},
                                                       {typeWildCard, typeWildCard}};
    // Precision of the key counts before the table: each key is tried in the application's table,
    // then the system's, before a looser key. A system handler for the exact class and ID
    // therefore wins over an application handler for that class with a wildcard ID.
    for (const auto& key : keys) {
        for (const HandlerTable* table : {&sApplicationHandlers, &sSystemHandlers}) {
            if (auto it = table->find(key); it != table->end()) {
                return it->second;
            }
        }
    }
    return std::nullopt;
}

// Whether the event is addressed to this process.
bool IsForUs(const AppleEvent& event) {
    // Only a process serial number of {0, kCurrentProcess} counts as ours. An event with no
    // address, or with another type of address, does not, and AESend passes it to a transport.
    AEDesc target{typeNull, nullptr};
    if (AEGetAttributeDesc(&event, keyAddressAttr, typeWildCard, &target) != noErr) {
        return false;
    }
    bool ours = false;
    if (target.descriptorType == typeProcessSerialNumber) {
        ProcessSerialNumber psn{};
        // The size must match exactly before the bytes are read as a serial number.
        if (AEGetDescDataSize(&target) == sizeof psn &&
            AEGetDescData(&target, &psn, sizeof psn) == noErr) {
            ours = psn.highLongOfPSN == 0 && psn.lowLongOfPSN == kCurrentProcess;
        }
    }
    AEDisposeDesc(&target);
    return ours;
}

} // namespace

OSErr AEInstallEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                            AEEventHandlerUPP handler, SRefCon handlerRefcon,
                            Boolean isSysHandler) {
    // Keeping null out of the tables lets AEDispatchAppleEvent call an entry without testing it.
    if (handler == nullptr) {
        return paramErr;
    }
    const std::lock_guard lock(sHandlerMutex);
    // Replaces any handler already installed for the same pair in this table.
    TableFor(isSysHandler)[{theAEEventClass, theAEEventID}] = {handler, handlerRefcon};
    return noErr;
}

OSErr AERemoveEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                           AEEventHandlerUPP handler, Boolean isSysHandler) {
    const std::lock_guard lock(sHandlerMutex);
    auto& table = TableFor(isSysHandler);
    const auto it = table.find({theAEEventClass, theAEEventID});
    // A null handler removes whatever is installed; any other must match the entry, so a caller
    // cannot remove a handler that has since been replaced by a different one.
    if (it == table.end() || (handler != nullptr && it->second.handler != handler)) {
        return errAEHandlerNotFound;
    }
    table.erase(it);
    return noErr;
}

OSErr AEGetEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                        AEEventHandlerUPP* handler, SRefCon* handlerRefcon, Boolean isSysHandler) {
    const std::lock_guard lock(sHandlerMutex);
    const auto& table = TableFor(isSysHandler);
    const auto it = table.find({theAEEventClass, theAEEventID});
    if (it == table.end()) {
        return errAEHandlerNotFound;
    }
    if (handler != nullptr) {
        *handler = it->second.handler;
    }
    if (handlerRefcon != nullptr) {
        *handlerRefcon = it->second.refcon;
    }
    return noErr;
}

OSErr AEDispatchAppleEvent(const AppleEvent* theAppleEvent, AppleEvent* reply) {
    if (theAppleEvent == nullptr || reply == nullptr) {
        return paramErr;
    }
    if (!AEStorage::IsEvent(*theAppleEvent)) {
        return errAENotAppleEvent;
    }
    AEEventClass eventClass = 0;
    AEEventID eventID = 0;
    AEGetAttributePtr(theAppleEvent, keyEventClassAttr, typeType, nullptr, &eventClass,
                      sizeof eventClass, nullptr);
    AEGetAttributePtr(theAppleEvent, keyEventIDAttr, typeType, nullptr, &eventID, sizeof eventID,
                      nullptr);
    // Stands when no handler is found, and is then reported in the reply like a handler's own
    // failure.
    OSErr status = errAEEventNotHandled;
    if (const auto entry = FindHandler(eventClass, eventID)) {
        status = entry->handler(theAppleEvent, reply, entry->refcon);
    }
    // The reply is the null descriptor when the sender wants none; the error is then only
    // returned.
    if (status != noErr && AEStorage::IsEvent(*reply)) {
        DescType type = 0;
        // A handler that put its own error number in the reply keeps it. Otherwise the status is
        // widened to the 32 bits that typeSInt32 needs.
        if (AESizeOfParam(reply, keyErrorNumber, &type, nullptr) == errAEDescNotFound) {
            const SInt32 code = status;
            AEPutParamPtr(reply, keyErrorNumber, typeSInt32, &code, sizeof code);
        }
    }
    return status;
}

void AESetSendTransport(AESendTransportProc transport) {
    sTransport.store(transport);
}

void AEStorage::DispatchHere(const AppleEvent& event, bool wantsReply, AppleEvent* reply) {
    AppleEvent answer{typeNull, nullptr};
    if (wantsReply) {
        // The answer takes over the event's return and transaction IDs, which tie it to the
        // request.
        AEReturnID returnID = 0;
        AETransactionID transactionID = kAnyTransactionID;
        AEGetAttributePtr(&event, keyReturnIDAttr, typeSInt16, nullptr, &returnID, sizeof returnID,
                          nullptr);
        AEGetAttributePtr(&event, keyTransactionIDAttr, typeSInt32, nullptr, &transactionID,
                          sizeof transactionID, nullptr);
        AECreateAppleEvent(kCoreEventClass, kAEAnswer, nullptr, returnID, transactionID, &answer);
    }
    // The dispatch status is not passed on: a failure reaches the caller only as the error number
    // in the answer. The answer's storage then goes to *reply, for the caller to dispose.
    AEDispatchAppleEvent(&event, &answer);
    *reply = answer;
}

OSErr AESend(const AppleEvent* theAppleEvent, AppleEvent* reply, AESendMode sendMode,
             AESendPriority, SInt32 timeOutInTicks, AEIdleUPP, AEFilterUPP) {
    if (theAppleEvent == nullptr || reply == nullptr) {
        return paramErr;
    }
    AEInitializeDesc(reply);
    if (!AEStorage::IsEvent(*theAppleEvent)) {
        return errAENotAppleEvent;
    }
    // The low two bits hold the reply mode and the rest are separate flags: 0x13 & 0x3 gives 3.
    // Zero names no mode.
    const AESendMode replyMode = sendMode & 0x3;
    if (replyMode == 0) {
        return errAEUnknownSendMode;
    }
    // Desktop handlers come first, ahead of both local dispatch and the transports.
    if (const AEDesktopHandlerProc desktop = AEGetDesktopHandlerForEvent(theAppleEvent)) {
        return desktop(theAppleEvent, reply);
    }
    if (!IsForUs(*theAppleEvent)) {
        // Loaded once, so the pointer tested is the one called even if another thread changes the
        // transport in between.
        const AESendTransportProc transport = sTransport.load();
        return transport != nullptr
                   ? transport(theAppleEvent, reply, sendMode, timeOutInTicks)
                   : AEStorage::SocketTransport(theAppleEvent, reply, sendMode, timeOutInTicks);
    }
    // The handler runs on the calling thread before AESend returns, so the timeout plays no part,
    // and each mode other than kAENoReply gets its answer at once.
    AEStorage::DispatchHere(*theAppleEvent, replyMode != kAENoReply, reply);
    return noErr;
}
