// The status codes the toolbox calls answer.
#pragma once

#include <MacTypes.h>

// Gives toolbox outcomes distinct negative numbers typed as OSStatus, so callers can compare a
// returned status with a name without a cast.
enum : OSStatus {
    paramErr = -50,
    userCanceledErr = -128,
    memFullErr = -108,
    errAECoercionFail = -1700,
    menuNotFoundErr = -5620,
    menuItemNotFoundErr = -5622,
    menuInvalidErr = -5623,
    eventAlreadyPostedErr = -9860,
    eventClassInvalidErr = -9862,
    eventInternalErr = -9868,
    eventKindIncorrectErr = -9869,
    eventParameterNotFoundErr = -9870,
    eventNotHandledErr = -9874,
    // Also the ordinary end of RunCurrentEventLoop when its timeout runs out, so callers there
    // should not treat it as a failure.
    eventLoopTimedOutErr = -9875,
    eventLoopQuitErr = -9876,
    kIBCarbonRuntimeCantFindNibFile = -10960,
    kIBCarbonRuntimeCantFindObject = -10962,
};
