/*
 * Works out where a new or moved object goes, starting from the event's subject with no position
 * and replacing each as the insertion location yields it.
 */
#include "Interface/AppleEvents/AELocation.h"

#include "Interface/AppleEvents/AECoordinator.h"
#include "Interface/AppleEvents/TokenDesc.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEParameter.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ThrowIfError.h"

#include <CoreServices/AEObjects.h>

namespace AppleEventWrappers {

Location::Location(const AEDesc* event, AEKeyword keyword, Need need)
    : mObject(AECoordinator::GetSubject(event)) {
    try {
        const Desc location(event, keyword, typeInsertionLoc);
        const AEParameter<std::uint32_t, typeEnumerated> position(&location, keyAEPosition);
        switch (position.Get()) {
        case kAEBefore:
        case kAEAfter:
        case kAEBeginning:
        case kAEEnd:
            // Stored before the object is read, so an optional location whose object cannot be
            // resolved keeps this position with the event's subject; an unknown position jumps to
            // the catch below and stores nothing.
            mPosition = position;
            break;
        default:
            ThrowIfError(errAEDescNotFound);
        }
        const TokenDesc token(&location, keyAEObject);
        mObject = AECoordinator::CoerceToObject(token.Get());
    } catch (const ErrorCodeException&) {
        if (need == kRequired) {
            ThrowIfError(errAEDescNotFound);
        }
    }
}

} // namespace AppleEventWrappers
