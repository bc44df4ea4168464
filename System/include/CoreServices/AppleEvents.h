// The Apple Event Manager: handler tables for events, with the data model
// and sending.
#pragma once

#include <CoreServices/AEDataModel.h>
#include <CoreServices/AEInteraction.h>

using AEEventHandlerProcPtr = OSErr (*)(const AppleEvent* theAppleEvent, AppleEvent* reply,
                                        SRefCon handlerRefcon);
using AEEventHandlerUPP = AEEventHandlerProcPtr;
inline AEEventHandlerUPP NewAEEventHandlerUPP(AEEventHandlerProcPtr proc) {
    return proc;
}
inline void DisposeAEEventHandlerUPP(AEEventHandlerUPP) {}

// Installs (or replaces) the handler of the event class and ID; either may
// be typeWildCard to stand for any.
OSErr AEInstallEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                            AEEventHandlerUPP handler, SRefCon handlerRefcon, Boolean isSysHandler);
// Removes it; errAEHandlerNotFound when this handler is not installed there.
OSErr AERemoveEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                           AEEventHandlerUPP handler, Boolean isSysHandler);
// The handler installed for exactly this class and ID; out parameters may
// be null.
OSErr AEGetEventHandler(AEEventClass theAEEventClass, AEEventID theAEEventID,
                        AEEventHandlerUPP* handler, SRefCon* handlerRefcon, Boolean isSysHandler);
