// Every status code that the stand-ins answer and the program raises, in one
// place, so that any set of interface headers can be included together.
// noErr (0) is in MacTypes.h.
#pragma once

#include <MacTypes.h>

enum : OSStatus {
    // General and File Manager
    unimpErr = -4,
    dskFulErr = -34,
    nsvErr = -35,
    ioErr = -36,
    bdNamErr = -37,
    eofErr = -39,
    posErr = -40,
    tmfoErr = -42,
    fnfErr = -43,
    fBsyErr = -47,
    dupFNErr = -48,
    paramErr = -50,
    rfNumErr = -51,
    permErr = -54,
    wrPermErr = -61,
    dirNFErr = -120,
    diffVolErr = -123,
    buffersTooSmall = -210,
    nmTypErr = -299,
    notAFileErr = -1302,
    errFSBadFSRef = -1401,
    errFSBadBuffer = -1404,
    errFSBadItemCount = -1406,
    errFSNotAFolder = -1407,
    errFSForkNotFound = -1409,
    errFSNameTooLong = -1410,
    errFSNoMoreItems = -1417,
    errFSRefsDifferent = -1420,
    pathTooLongErr = -2110,
    afpAccessDenied = -5000,

    // Memory Manager
    memFullErr = -108,
    nilHandleErr = -109,
    memWZErr = -111,
    memLockedErr = -117,

    // Resource Manager
    resNotFound = -192,
    resFNotFound = -193,

    // User interaction
    userCanceledErr = -128,

    // Internet Config
    icNoURLErr = -673,
    icConfigNotFoundErr = -674,

    // Apple Event Manager and object support
    procNotFound = -600,
    connectionInvalid = -609,
    errAECoercionFail = -1700,
    errAEDescNotFound = -1701,
    errAECorruptData = -1702,
    errAEWrongDataType = -1703,
    errAENotAEDesc = -1704,
    errAENotAppleEvent = -1707,
    errAEEventNotHandled = -1708,
    errAEUnknownSendMode = -1710,
    errAETimeout = -1712,
    errAEHandlerNotFound = -1717,
    errAEIllegalIndex = -1719,
    errAEAccessorNotFound = -1723,
    errAENoSuchLogical = -1725,
    errAEBadTestKey = -1726,
    errAENotAnObjSpec = -1727,
    errAENoSuchObject = -1728,
    errAEBuildSyntaxError = -1740,
    errAEStreamBadNesting = -1751,
    errAEStreamAlreadyConverted = -1752,
    errOSAScriptError = -1753,
    errAEEventFailed = -10000,

    // CoreFoundation
    coreFoundationUnknownErr = -4960,

    // Code Fragment Manager
    cfragConnectionIDErr = -2801,
    cfragNoSymbolErr = -2802,
    cfragNoLibraryErr = -2804,

    // Gestalt
    gestaltUndefSelectorErr = -5551,

    // Window Manager
    errInvalidWindowRef = -5600,
    errWindowPropertyNotFound = -5604,
    errWindowRegionCodeInvalid = -5609,
    errUnrecognizedWindowClass = -5615,
    errWindowDoesNotFitOnscreen = -5616,

    // Control Manager and HIView
    controlPropertyInvalid = -5603,
    controlPropertyNotFoundErr = -5604,
    errDataNotSupported = -30581,
    errControlDoesntSupportFocus = -30582,
    errUnknownControl = -30584,
    errCouldntSetFocus = -30585,
    errInvalidPartCode = -30588,
    errControlIsNotEmbedder = -30590,
    errDataSizeMismatch = -30591,
    errCantEmbedIntoSelf = -30594,

    // Menu Manager
    menuNotFoundErr = -5620,
    menuItemNotFoundErr = -5622,
    menuInvalidErr = -5623,

    // Text Encoding Converter
    kTextUnsupportedEncodingErr = -8738,
    kTextMalformedInputErr = -8739,
    kTECArrayFullErr = -8751,
    kTECPartialCharErr = -8753,
    kTECIncompleteElementErr = -8755,
    kTECItemUnavailableErr = -8771,
    kTECUsedFallbacksStatus = -8783,
    kTECOutputBufferFullStatus = -8785,

    // Type services: text layout, fonts and their iteration
    kATSIterationCompleted = -980,
    kATSInvalidFontFamilyAccess = -981,
    kATSInvalidFontAccess = -982,
    kATSIterationScopeModified = -983,
    kFMInvalidFontFamilyErr = -985,
    kFMInvalidFontErr = -986,
    kATSUInvalidTextLayoutErr = -8790,
    kATSUInvalidStyleErr = -8791,
    kATSUInvalidTextRangeErr = -8792,
    kATSUFontsMatched = -8793,
    kATSUFontsNotMatched = -8794,
    kATSUNoCorrespondingFontErr = -8795,
    kATSUInvalidFontErr = -8796,
    kATSUInvalidAttributeValueErr = -8797,
    kATSUInvalidAttributeSizeErr = -8798,
    kATSUInvalidAttributeTagErr = -8799,
    kATSUNotSetErr = -8801,
    kATSUNoStyleRunsAssignedErr = -8802,
    kATSULineBreakInWord = -8808,

    // Carbon Event Manager
    eventAlreadyPostedErr = -9860,
    eventClassInvalidErr = -9862,
    eventInternalErr = -9868,
    eventKindIncorrectErr = -9869,
    eventParameterNotFoundErr = -9870,
    eventNotHandledErr = -9874,
    eventLoopTimedOutErr = -9875,
    eventLoopQuitErr = -9876,

    // Interface Builder files
    kIBCarbonRuntimeCantFindNibFile = -10960,
    kIBCarbonRuntimeCantFindObject = -10962,

    // Image decoding
    badFormatErr = -208,

    // URLs
    kURLInvalidURLReferenceError = -30770,

    // Icon Services: no icon behind the reference, none for the creator and
    // type
    invalidIconRefErr = -2580,
    noSuchIconErr = -2582,

    // Launch Services: what was asked of an item cannot be told
    kLSDataUnavailableErr = -10813,
};
