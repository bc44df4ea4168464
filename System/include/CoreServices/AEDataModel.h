// The Apple Event Manager's data: descriptors, lists, records and Apple
// events, the descriptor types and keywords, and coercion between types with
// the tables of coercion handlers.
//
// A descriptor is a type code and a data handle that its owner disposes with
// AEDisposeDesc. The null descriptor (typeNull) has no data handle; every
// other descriptor has one, also when it holds no bytes. Lists, records and
// Apple events keep copies of what is put into them, and every descriptor
// handed out is a new copy that the caller owns. Items of lists count from 1.
#pragma once

#include <CoreServices/MacMemory.h>
#include <MacErrors.h>
#include <MacTypes.h>

using DescType = FourCharCode;
using AEKeyword = FourCharCode;
using AEEventClass = FourCharCode;
using AEEventID = FourCharCode;
using AEReturnID = SInt16;
using AETransactionID = SInt32;
using SRefCon = void*;

using AEDataStorage = struct OpaqueAEDataStorageType*;

struct AEDesc {
    DescType descriptorType;
    AEDataStorage dataHandle;
};
using AEDescList = AEDesc;
using AERecord = AEDescList;
using AEAddressDesc = AEDesc;
using AppleEvent = AERecord;

// Descriptor types.
enum : DescType {
    typeWildCard = '****',
    typeNull = 'null',
    typeBoolean = 'bool',
    typeTrue = 'true',
    typeFalse = 'fals',
    typeSInt16 = 'shor',
    typeSInt32 = 'long',
    typeUInt32 = 'magn',
    typeSInt64 = 'comp',
    typeIEEE64BitFloatingPoint = 'doub',
    typeEnumerated = 'enum',
    typeType = 'type',
    typeKeyword = 'keyw',
    typeChar = 'TEXT',
    typeStyledText = 'STXT',
    typeUTF8Text = 'utf8',
    typeUnicodeText = 'utxt',
    typeLongDateTime = 'ldt ',
    typeAEList = 'list',
    typeAERecord = 'reco',
    typeAppleEvent = 'aevt',
    typeFSRef = 'fsrf',
    typeFSS = 'fss ',
    typeAlias = 'alis',
    typeFileURL = 'furl',
    typeProcessSerialNumber = 'psn ',
    typeApplicationBundleID = 'bund',
    typeKernelProcessID = 'kpid',
};

// The missing value, a typeType descriptor of this code.
enum : DescType { cMissingValue = 'msng' };

// Keywords of an Apple event's attributes and of common parameters.
enum : AEKeyword {
    keyDirectObject = '----',
    keyErrorNumber = 'errn',
    keyErrorString = 'errs',
    keyEventClassAttr = 'evcl',
    keyEventIDAttr = 'evid',
    keyAddressAttr = 'addr',
    keyReturnIDAttr = 'rtid',
    keyTransactionIDAttr = 'tran',
    keySubjectAttr = 'subj',
    keyAEResult = '----',
};

enum : AEReturnID { kAutoGenerateReturnID = -1 };
enum : AETransactionID { kAnyTransactionID = 0 };

// The null descriptor: typeNull, no data handle.
void AEInitializeDesc(AEDesc* desc);

// A new descriptor holding a copy of the bytes (dataPtr may be null when
// dataSize is 0). typeNull with no bytes gives the null descriptor.
OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* result);
// Frees the data and leaves the null descriptor; disposing the null
// descriptor does nothing.
OSErr AEDisposeDesc(AEDesc* theAEDesc);
OSErr AEDuplicateDesc(const AEDesc* theAEDesc, AEDesc* result);
// The size of a descriptor's bytes; 0 for the null descriptor, a list, a
// record or an event, whose contents are read item by item.
Size AEGetDescDataSize(const AEDesc* theAEDesc);
// Copies up to maximumSize of the descriptor's bytes.
OSErr AEGetDescData(const AEDesc* theAEDesc, void* dataPtr, Size maximumSize);
// Replaces the descriptor by one of this type and these bytes.
OSErr AEReplaceDescData(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* theAEDesc);

// ---- Coercion ----
//
// AECoerceDesc makes a new descriptor of the wanted type (the same type or
// typeWildCard: a copy). An installed handler for the pair of types (an
// application handler before a system one, an exact pair before a pair
// with typeWildCard) answers first; then the built-in coercions:
//   'shor' <-> 'long' (in range), 'doub' -> 'shor'/'long' (exact and in
//   range), 'shor'/'long' -> 'doub', numbers <-> text in the C locale,
//   'TEXT'/'utf8' (UTF-8) <-> 'utxt' (UTF-16), 'bool' <-> 'true'/'fals'/
//   'enum' (the enumerators 'true' and 'fals'), 'enum' <-> 'type',
//   'obj ' <-> 'reco', any item -> a one-item 'list', a one-item list -> its
//   item coerced, 'alis' -> 'fsrf'/'fss ' (resolved), 'fsrf' <-> 'fss '.
// Anything else fails with errAECoercionFail. 'fsrf' and 'fss ' data are the
// File Manager's FSRef and FSSpec records; one whose size is not the
// record's, or whose path is not a terminated absolute path, is
// errAECorruptData.
OSErr AECoerceDesc(const AEDesc* theAEDesc, DescType toType, AEDesc* result);
OSErr AECoercePtr(DescType typeCode, const void* dataPtr, Size dataSize, DescType toType,
                  AEDesc* result);

using AECoerceDescProcPtr = OSErr (*)(const AEDesc* fromDesc, DescType toType,
                                      SRefCon handlerRefcon, AEDesc* toDesc);
using AECoercePtrProcPtr = OSErr (*)(DescType typeCode, const void* dataPtr, Size dataSize,
                                     DescType toType, SRefCon handlerRefcon, AEDesc* result);
using AECoerceDescUPP = AECoerceDescProcPtr;
using AECoercePtrUPP = AECoercePtrProcPtr;

// A coercion handler of either kind: the one that is set is called. A
// pointer handler is called only for descriptors that hold bytes.
struct AECoercionHandlerUPP {
    AECoerceDescUPP descProc = nullptr;
    AECoercePtrUPP ptrProc = nullptr;
};
inline AECoercionHandlerUPP NewAECoerceDescUPP(AECoerceDescProcPtr proc) {
    return {proc, nullptr};
}
inline AECoercionHandlerUPP NewAECoercePtrUPP(AECoercePtrProcPtr proc) {
    return {nullptr, proc};
}
inline void DisposeAECoercionHandlerUPP(AECoercionHandlerUPP) {}

// Installs (or replaces) the handler for the pair; fromTypeIsDesc must
// match the handler's kind (paramErr otherwise).
OSErr AEInstallCoercionHandler(DescType fromType, DescType toType, AECoercionHandlerUPP handler,
                               SRefCon handlerRefcon, Boolean fromTypeIsDesc, Boolean isSysHandler);
// Removes the pair's handler (errAEHandlerNotFound when it is not this one).
OSErr AERemoveCoercionHandler(DescType fromType, DescType toType, AECoercionHandlerUPP handler,
                              Boolean isSysHandler);
// The handler installed for exactly this pair in the table; the built-in
// coercions are not handlers (errAEHandlerNotFound). Out parameters may be
// null.
OSErr AEGetCoercionHandler(DescType fromType, DescType toType, AECoercionHandlerUPP* handler,
                           SRefCon* handlerRefcon, Boolean* fromTypeIsDesc, Boolean isSysHandler);

// ---- Lists and records ----

// A new empty list, or an empty record ('reco') when isRecord. Factoring is
// accepted and ignored.
OSErr AECreateList(const void* factoringPtr, Size factoredSize, Boolean isRecord,
                   AEDescList* resultList);
// The number of items of a list, fields of a record or parameters of an
// Apple event; errAEWrongDataType for any other descriptor.
OSErr AECountItems(const AEDescList* theAEDescList, SInt32* theCount);
// Whether the descriptor is a record (of any record type) or an Apple event.
Boolean AECheckIsRecord(const AEDesc* theDesc);

// Puts a copy at index (from 1) of a list: index 0 or count + 1 appends, an
// index within the list replaces that item, any other errAEIllegalIndex.
OSErr AEPutPtr(AEDescList* theAEDescList, SInt32 index, DescType typeCode, const void* dataPtr,
               Size dataSize);
OSErr AEPutDesc(AEDescList* theAEDescList, SInt32 index, const AEDesc* theAEDesc);
// Item index (from 1) of a list or record, coerced to desiredType; the
// item's keyword ('****' in a list) goes to theAEKeyword, which may be null.
// errAEIllegalIndex outside 1 ... count.
OSErr AEGetNthDesc(const AEDescList* theAEDescList, SInt32 index, DescType desiredType,
                   AEKeyword* theAEKeyword, AEDesc* result);
// The same into a buffer: up to maximumSize bytes; *actualSize is the full
// size. Any out parameter but dataPtr may be null.
OSErr AEGetNthPtr(const AEDescList* theAEDescList, SInt32 index, DescType desiredType,
                  AEKeyword* theAEKeyword, DescType* typeCode, void* dataPtr, Size maximumSize,
                  Size* actualSize);
OSErr AESizeOfNthItem(const AEDescList* theAEDescList, SInt32 index, DescType* typeCode,
                      Size* dataSize);
OSErr AEDeleteItem(AEDescList* theAEDescList, SInt32 index);

// Fields of a record or parameters of an Apple event, by keyword; putting a
// keyword that is there replaces it. A missing keyword is errAEDescNotFound.
OSErr AEPutKeyPtr(AERecord* theAERecord, AEKeyword theAEKeyword, DescType typeCode,
                  const void* dataPtr, Size dataSize);
OSErr AEPutKeyDesc(AERecord* theAERecord, AEKeyword theAEKeyword, const AEDesc* theAEDesc);
OSErr AEGetKeyDesc(const AERecord* theAERecord, AEKeyword theAEKeyword, DescType desiredType,
                   AEDesc* result);
OSErr AEGetKeyPtr(const AERecord* theAERecord, AEKeyword theAEKeyword, DescType desiredType,
                  DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);
OSErr AESizeOfKeyDesc(const AERecord* theAERecord, AEKeyword theAEKeyword, DescType* typeCode,
                      Size* dataSize);
OSErr AEDeleteKeyDesc(AERecord* theAERecord, AEKeyword theAEKeyword);

// ---- Apple events ----

// A new Apple event with its class, ID, target address (copied; null for
// none), return ID (kAutoGenerateReturnID: the next of a counter) and
// transaction ID as attributes.
OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID,
                         const AEAddressDesc* target, AEReturnID returnID,
                         AETransactionID transactionID, AppleEvent* result);

OSErr AEPutParamPtr(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode,
                    const void* dataPtr, Size dataSize);
OSErr AEPutParamDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, const AEDesc* theAEDesc);
OSErr AEGetParamPtr(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                    DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize);
OSErr AEGetParamDesc(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                     AEDesc* result);
OSErr AESizeOfParam(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType* typeCode,
                    Size* dataSize);
OSErr AEDeleteParam(AppleEvent* theAppleEvent, AEKeyword theAEKeyword);

// Attributes: 'evcl' and 'evid' read as typeType, 'rtid' as typeSInt16,
// 'tran' as typeSInt32, 'addr' as the target's type; others as put.
// errAENotAppleEvent for a descriptor that is not an Apple event.
OSErr AEPutAttributePtr(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode,
                        const void* dataPtr, Size dataSize);
OSErr AEPutAttributeDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword,
                         const AEDesc* theAEDesc);
OSErr AEGetAttributePtr(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword,
                        DescType desiredType, DescType* typeCode, void* dataPtr, Size maximumSize,
                        Size* actualSize);
OSErr AEGetAttributeDesc(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword,
                         DescType desiredType, AEDesc* result);
OSErr AESizeOfAttribute(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType* typeCode,
                        Size* dataSize);
