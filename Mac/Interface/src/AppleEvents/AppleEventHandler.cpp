/*
 * Routes Apple events to C++ objects: each handler installs the same static callback with its own
 * address as the reference constant, and the callback casts that back and runs the virtual Call.
 * Exceptions end in the callback, which turns them into reply parameters and a status.
 */
#include "Interface/AppleEvents/AppleEventHandler.h"

#include "Interface/AppleEvents/AppleEventException.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/DebugBlock.h"
#include "Platform/ThrowIfError.h"

#include <CoreServices/AppleEvents.h>

#include <limits>

namespace MacFramework {

namespace {

// Writes the error parameters into the reply, unless the sender asked for
// none. A reply that cannot take them still gets the status.
template <typename Write>
void WriteErrorReply(AppleEvent* reply, Write write) {
    if (reply == nullptr || reply->descriptorType == typeNull) {
        return;
    }
    // Runs inside a catch clause of HandleEventCallback, whose sibling clauses would not catch a
    // second exception thrown from here.
    try {
        AppleEventWrappers::Stream stream(reply);
        write(stream);
        stream.Close(reply);
    } catch (...) {
    }
}

} // namespace

AppleEventHandlerBase::AppleEventHandlerBase(std::uint32_t eventClass, std::uint32_t eventID)
    : mEventClass(eventClass)
    , mEventID(eventID) {
    // If this throws, the destructor does not run, so no removal is tried for a handler that was
    // never installed.
    ThrowIfError(AEInstallEventHandler(eventClass, eventID, &HandleEventCallback, this, false));
}

AppleEventHandlerBase::~AppleEventHandlerBase() {
    AERemoveEventHandler(mEventClass, mEventID, &HandleEventCallback, false);
}

OSErr AppleEventHandlerBase::StatusOfErrorCode(std::int32_t code) {
    // Code 0 is replaced too, since noErr would report a thrown failure as success: -1728 passes
    // unchanged, 40000 exceeds 32767 and becomes -10000.
    if (code == 0 || code < std::numeric_limits<OSErr>::min() ||
        code > std::numeric_limits<OSErr>::max()) {
        return errAEEventFailed;
    }
    return static_cast<OSErr>(code);
}

OSErr AppleEventHandlerBase::HandleEventCallback(const AppleEvent* event, AppleEvent* reply,
                                                 SRefCon refcon) {
    DebugBlock block('ApEv', "AppleEventHandler::HandleEventCallback");
    try {
        return static_cast<AppleEventHandlerBase*>(refcon)->Call(event, reply);
    } catch (const Vantrell::AppleEventException& e) {
        // This clause must precede the one for the base class ErrorCodeException, which would
        // otherwise take the exception and lose its expected type and offending object.
        WriteErrorReply(reply, [&](AppleEventWrappers::Stream& stream) { e.WriteReply(stream); });
        return StatusOfErrorCode(e.GetErrorCode());
    } catch (const ErrorCodeException& e) {
        WriteErrorReply(reply, [&](AppleEventWrappers::Stream& stream) {
            stream.WriteKey(keyErrorNumber);
            stream << Vantrell::AppleEventException::ErrorNumberOfCode(e.GetErrorCode());
            stream.WriteKey(keyErrorString);
            stream << e.GetCompleteDescription();
        });
        return StatusOfErrorCode(e.GetErrorCode());
    } catch (...) {
        return paramErr;
    }
}

} // namespace MacFramework
