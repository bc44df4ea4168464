// Object support: object specifiers, and their resolution into the
// program's tokens through its object accessors and callbacks.
//
// AEResolve walks a specifier from the outside in. Every key form goes to the
// accessor installed for the wanted class and the container token's type,
// except the two that the manager evaluates itself: formTest (every element
// of the class in the container that passes the test, a 'list' of tokens,
// empty when none does) and formWhose (an index over those matches). A
// position or ordinal ('indx') applied to a test of the same class reads as
// formWhose. To test, the manager counts the candidates (count callback),
// fetches each by absolute position (the accessor, 'indx' with a 'long'),
// and evaluates the test on it: 'cmpd' through the compare callback, its
// operands resolved with 'exmn' standing for the candidate, and 'logi' with
// AND, OR and NOT. Tokens that are no longer needed are disposed through the
// token-disposal callback.
#pragma once

#include <CoreServices/AEDataModel.h>

// Key forms.
enum : DescType {
    formAbsolutePosition = 'indx',
    formRelativePosition = 'rele',
    formTest = 'test',
    formRange = 'rang',
    formPropertyID = 'prop',
    formName = 'name',
    formUniqueID = 'ID  ',
    formWhose = 'whos',
};

// Descriptor types of object specifiers and tests.
enum : DescType {
    typeObjectSpecifier = 'obj ',
    typeObjectBeingExamined = 'exmn',
    typeCurrentContainer = 'ccnt',
    typeToken = 'toke',
    typeAbsoluteOrdinal = 'abso',
    typeRelativeDescriptor = 'rel ',
    typeRangeDescriptor = 'rang',
    typeLogicalDescriptor = 'logi',
    typeCompDescriptor = 'cmpd',
    typeWhoseDescriptor = 'whos',
    typeInsertionLoc = 'insl',
    cProperty = 'prop',
};

// Keywords of specifiers, tests and insertion locations.
enum : AEKeyword {
    keyAEDesiredClass = 'want',
    keyAEContainer = 'from',
    keyAEKeyForm = 'form',
    keyAEKeyData = 'seld',
    keyAECompOperator = 'relo',
    keyAEObject1 = 'obj1',
    keyAEObject2 = 'obj2',
    keyAELogicalOperator = 'logc',
    keyAELogicalTerms = 'term',
    keyAEIndex = 'kidx',
    keyAETest = 'ktst',
    keyAEObject = 'kobj',
    keyAEPosition = 'kpos',
    keyAEInsertHere = 'insh',
};

// Ordinals, comparison and logical operators, insertion positions.
enum : DescType {
    kAEFirst = 'firs',
    kAELast = 'last',
    kAEMiddle = 'midd',
    kAEAny = 'any ',
    kAEAll = 'all ',
    kAENext = 'next',
    kAEPrevious = 'prev',
    kAEGreaterThan = '>   ',
    kAEGreaterThanEquals = '>=  ',
    kAEEquals = '=   ',
    kAELessThan = '<   ',
    kAELessThanEquals = '<=  ',
    kAEBeginsWith = 'bgwt',
    kAEEndsWith = 'ends',
    kAEContains = 'cont',
    kAEAND = 'AND ',
    kAEOR = 'OR  ',
    kAENOT = 'NOT ',
    kAEBefore = 'befo',
    kAEAfter = 'afte',
    kAEBeginning = 'bgng',
    kAEEnd = 'end ',
};

// AEResolve's flags. The manager evaluates tests and whose-clauses itself
// whatever the flags ask.
enum : SInt16 { kAEIDoMinimum = 0x0000 };

using OSLAccessorProcPtr = OSErr (*)(DescType desiredClass, const AEDesc* container,
                                     DescType containerClass, DescType form,
                                     const AEDesc* selectionData, AEDesc* value,
                                     SRefCon accessorRefcon);
using OSLCompareProcPtr = OSErr (*)(DescType oper, const AEDesc* obj1, const AEDesc* obj2,
                                    Boolean* result);
using OSLCountProcPtr = OSErr (*)(DescType desiredType, DescType containerClass,
                                  const AEDesc* container, SInt32* result);
using OSLDisposeTokenProcPtr = OSErr (*)(AEDesc* unneededToken);
using OSLGetMarkTokenProcPtr = OSErr (*)(const AEDesc* dContainerToken, DescType containerClass,
                                         AEDesc* result);
using OSLMarkProcPtr = OSErr (*)(const AEDesc* dToken, const AEDesc* markToken, SInt32 index);
using OSLAdjustMarksProcPtr = OSErr (*)(SInt32 newStart, SInt32 newStop, const AEDesc* markToken);
using OSLGetErrDescProcPtr = OSErr (*)(AEDesc** appDescPtr);
using OSLAccessorUPP = OSLAccessorProcPtr;
using OSLCompareUPP = OSLCompareProcPtr;
using OSLCountUPP = OSLCountProcPtr;
using OSLDisposeTokenUPP = OSLDisposeTokenProcPtr;
using OSLGetMarkTokenUPP = OSLGetMarkTokenProcPtr;
using OSLMarkUPP = OSLMarkProcPtr;
using OSLAdjustMarksUPP = OSLAdjustMarksProcPtr;
using OSLGetErrDescUPP = OSLGetErrDescProcPtr;
inline OSLAccessorUPP NewOSLAccessorUPP(OSLAccessorProcPtr proc) {
    return proc;
}
inline OSLCompareUPP NewOSLCompareUPP(OSLCompareProcPtr proc) {
    return proc;
}
inline OSLCountUPP NewOSLCountUPP(OSLCountProcPtr proc) {
    return proc;
}
inline OSLDisposeTokenUPP NewOSLDisposeTokenUPP(OSLDisposeTokenProcPtr proc) {
    return proc;
}

OSErr AEObjectInit();
// Installs (or replaces) the accessor for the wanted class and container
// token type; either may be typeWildCard. Lookup prefers the exact pair,
// then a wildcard container, then a wildcard class, then both, and
// application accessors before system ones.
OSErr AEInstallObjectAccessor(DescType desiredClass, DescType containerType,
                              OSLAccessorUPP theAccessor, SRefCon accessorRefcon,
                              Boolean isSysHandler);
OSErr AERemoveObjectAccessor(DescType desiredClass, DescType containerType,
                             OSLAccessorUPP theAccessor, Boolean isSysHandler);
// Sets the callbacks; marking is not supported, so the mark and error
// callbacks must be null (paramErr otherwise).
OSErr AESetObjectCallbacks(OSLCompareUPP myCompareProc, OSLCountUPP myCountProc,
                           OSLDisposeTokenUPP myDisposeTokenProc,
                           OSLGetMarkTokenUPP myGetMarkTokenProc, OSLMarkUPP myMarkProc,
                           OSLAdjustMarksUPP myAdjustMarksProc,
                           OSLGetErrDescUPP myGetErrDescProcPtr);

// Resolves the specifier into a token that the caller disposes with
// AEDisposeToken. The null descriptor resolves to the null token (the root);
// a descriptor that is neither is errAENotAnObjSpec. A failing accessor or
// callback fails the resolution with its status; no accessor for the pair
// is errAEAccessorNotFound; a position outside the matches of a
// whose-clause is errAENoSuchObject.
OSErr AEResolve(const AEDesc* objectSpecifier, SInt16 callbackFlags, AEDesc* theToken);
// Disposes a token through the disposal callback; when there is none, or it
// answers errAEEventNotHandled, the descriptor itself is disposed.
OSErr AEDisposeToken(AEDesc* theToken);

// ---- Building specifiers ----
//
// Each makes a record of its type; with disposeInputs the inputs are
// disposed, also on failure.

OSErr CreateObjSpecifier(DescType desiredClass, AEDesc* theContainer, DescType keyForm,
                         AEDesc* keyData, Boolean disposeInputs, AEDesc* objSpecifier);
OSErr CreateCompDescriptor(DescType comparisonOperator, AEDesc* operand1, AEDesc* operand2,
                           Boolean disposeInputs, AEDesc* theDescriptor);
// A 'logi' of the operator over the list of terms.
OSErr CreateLogicalDescriptor(AEDescList* theLogicalTerms, DescType theLogicOperator,
                              Boolean disposeInputs, AEDesc* theDescriptor);
