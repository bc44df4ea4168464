// The four-character codes of the scripting object model: token and value
// types, the generic properties and classes, and the keywords of the
// standard object events.
#pragma once

#include <CoreServices/AEDataModel.h>

namespace AppleEventWrappers {

enum : DescType {
    // A token naming one live object of the program (a handle, never an
    // address).
    typeObjectToken = 'Obje',
    typeBest = 'best',
    typePropertyCode = 'prop',
    cObject = 'cobj',
    pClass = 'pcls',
    pAll = 'pALL',
};

// The standard object events and the application's own event suite.
enum : AEEventClass { kAECoreSuite = 'core', kAppEventClass = 'Dara' };
enum : AEEventID {
    kAEGetData = 'getd',
    kAESetData = 'setd',
    kAECountElements = 'cnte',
    kAECreateElement = 'crel',
    kAEDoObjectsExist = 'doex',
};

enum : AEKeyword {
    keyAERequestedType = 'rtyp',
    keyAEObjectClass = 'kocl',
    keyAEPropData = 'prdt',
    keyAEData = 'data',
    keyAEIsAppleScriptType = 'idas',
    keyErrorExpectedType = 'errt',
    keyErrorOffendingObject = 'erob',
};

// Errors of the object model besides the manager's.
enum : OSErr {
    errAECantHandleClass = -2710,
    errAEWriteDenied = -10006,
};

} // namespace AppleEventWrappers
