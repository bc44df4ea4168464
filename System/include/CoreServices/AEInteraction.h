// Sending Apple events, and the seam through which they travel.
//
// An event addressed to the calling process (a 'psn ' target of
// {0, kCurrentProcess}) is dispatched directly to the installed handlers.
// Any other target goes to the transport that the program has set with
// AESetSendTransport, else to the built-in one, which reaches our other
// programs over their sockets (AETransport.h): procNotFound when nobody
// listens at the target. A handler's failure does not fail AESend: it comes
// back as the reply's 'errn'.
#pragma once

#include <CoreServices/AEDataModel.h>

using AESendMode = SInt32;
enum : AESendMode {
    kAENoReply = 0x00000001,
    kAEQueueReply = 0x00000002,
    kAEWaitReply = 0x00000003,
    kAENeverInteract = 0x00000010,
    kAECanInteract = 0x00000020,
    kAEAlwaysInteract = 0x00000030,
    kAEDontRecord = 0x00001000,
};
using AESendPriority = SInt16;
enum : AESendPriority { kAENormalPriority = 0, kAEHighPriority = 1 };
// Timeouts in ticks (sixtieths of a second).
enum : SInt32 { kAEDefaultTimeout = -1, kNoTimeOut = -2 };

// Reply events: class 'aevt', ID 'ansr'.
enum : AEEventClass { kCoreEventClass = 'aevt' };
enum : AEEventID { kAEAnswer = 'ansr' };

struct EventRecord;
using AEIdleProcPtr = Boolean (*)(EventRecord* theEvent, SInt32* sleepTime, void** mouseRgn);
using AEFilterProcPtr = Boolean (*)(EventRecord* theEvent, SInt32 returnID,
                                    AETransactionID transactionID, const AEAddressDesc* sender);
using AEIdleUPP = AEIdleProcPtr;
using AEFilterUPP = AEFilterProcPtr;

// Sends the event. With kAEWaitReply or kAEQueueReply, *reply becomes the
// reply event (class 'aevt', ID 'ansr'); with kAENoReply it becomes the
// null descriptor. The idle and filter procedures are accepted and not
// called (nothing waits on a user here). The built-in transport waits for a
// reply up to the timeout (kAEDefaultTimeout: 60 seconds; kNoTimeOut: no
// limit), then answers errAETimeout; connectionInvalid when the other
// program ends or drops the event before replying; errAEWrongDataType for an
// event holding an application object token ('Obje'), which names an object
// of this process only; memFullErr when the event or its reply is larger
// than 16 MiB or nests deeper than 32 lists and records; paramErr for a
// 'bund' target that is not a plain identifier. A target of the identifier
// this program listens under, or of its process ID, is dispatched here,
// directly; a program that does not listen reaches the copy of itself that
// listens under its bundle identifier.
OSErr AESend(const AppleEvent* theAppleEvent, AppleEvent* reply, AESendMode sendMode,
             AESendPriority sendPriority, SInt32 timeOutInTicks, AEIdleUPP idleProc,
             AEFilterUPP filterProc);

// ---- The seam between the manager and the transport ----

// Carries an event to another program and brings back its reply (or fills
// reply with the null descriptor for kAENoReply). Answers procNotFound when
// no program listens at the target, or the transport's own error.
using AESendTransportProc = OSErr (*)(const AppleEvent* theAppleEvent, AppleEvent* reply,
                                      AESendMode sendMode, SInt32 timeOutInTicks);
// Sets the transport for events to other programs (null: the built-in one).
void AESetSendTransport(AESendTransportProc transport);

// Hands an event to the installed handlers, the way an event that arrived
// from a transport is handled: the handler of the event's class and ID
// (exact, then with typeWildCard for the ID, then for the class, then for
// both; application handlers before system ones) runs with the reply. When
// reply is not the null descriptor and the handler fails (or none is
// installed: errAEEventNotHandled) without putting 'errn' into it, 'errn'
// is put there. Answers the handler's status.
OSErr AEDispatchAppleEvent(const AppleEvent* theAppleEvent, AppleEvent* reply);
