// Building descriptors and Apple events: streams, and AEBuildAppleEvent's
// format strings.
#pragma once

#include <CoreServices/AEDataModel.h>

// ---- Streams ----
//
// A stream builds one descriptor, or one Apple event, item by item: lists
// and records open and close around what is written into them, and every
// descriptor written into a record or event follows the keyword written
// before it. Writing out of that order (a descriptor in a record without a
// keyword, a keyword in a list, a second descriptor at the top of a plain
// stream, closing what is not open) is errAEStreamBadNesting, and the
// stream stays as it was.

using AEStreamRef = struct OpaqueAEStreamRef*;

// A stream that builds one descriptor.
AEStreamRef AEStreamOpen();
// A stream that adds parameters to the event, which it takes over: the
// event becomes the null descriptor. Null when the descriptor is no event.
AEStreamRef AEStreamOpenEvent(AppleEvent* event);
// A stream that builds a new Apple event (as AECreateAppleEvent).
AEStreamRef AEStreamCreateEvent(AEEventClass clazz, AEEventID id, DescType targetType,
                                const void* targetData, Size targetLength, SInt16 returnID,
                                SInt32 transactionID);
// Frees the stream and, when desc is not null and everything written is
// closed, moves what it built into *desc (the null descriptor when nothing
// was written). desc may be null to throw away what was built.
OSErr AEStreamClose(AEStreamRef ref, AEDesc* desc);

OSErr AEStreamWriteDesc(AEStreamRef ref, DescType newType, const void* data, Size length);
OSErr AEStreamWriteAEDesc(AEStreamRef ref, const AEDesc* desc);
// A descriptor whose bytes follow in pieces.
OSErr AEStreamOpenDesc(AEStreamRef ref, DescType newType);
OSErr AEStreamWriteData(AEStreamRef ref, const void* data, Size length);
OSErr AEStreamCloseDesc(AEStreamRef ref);
OSErr AEStreamOpenList(AEStreamRef ref);
OSErr AEStreamCloseList(AEStreamRef ref);
// A record of the type ('reco' for a plain record, or any record type such
// as 'obj ').
OSErr AEStreamOpenRecord(AEStreamRef ref, DescType newType);
OSErr AEStreamSetRecordType(AEStreamRef ref, DescType newType);
OSErr AEStreamCloseRecord(AEStreamRef ref);
OSErr AEStreamWriteKey(AEStreamRef ref, AEKeyword key);
OSErr AEStreamWriteKeyDesc(AEStreamRef ref, AEKeyword key, DescType newType, const void* data,
                           Size length);
OSErr AEStreamOpenKeyDesc(AEStreamRef ref, AEKeyword key, DescType newType);

// ---- Format strings ----
//
// AEBuildAppleEvent reads the event's parameters from a format string of
// keyword:value pairs separated by commas, with blanks allowed between the
// parts. A keyword is four characters in single quotes ('----') or an
// identifier of at most four letters and digits (snam), padded with blanks.
// A value is
//   @          the next argument, a const AEDesc*, copied;
//   TEXT(@)    the next argument, a zero-terminated const char*, as 'TEXT';
//   type(@)    for any other type (in quotes, or an identifier): the next two
//              arguments, a Size and a const void*, as that type's bytes.
// Anything else is a syntax error (errAEBuildSyntaxError) whose code and
// offset in the format string go to *error.

enum AEBuildErrorCode : UInt32 {
    aeBuildSyntaxNoErr = 0,
    aeBuildSyntaxBadToken = 1,
    aeBuildSyntaxBadEOF = 2,
    aeBuildSyntaxNoEOF = 3,
    aeBuildSyntaxBadNegative = 4,
    aeBuildSyntaxMissingQuote = 5,
    aeBuildSyntaxBadHex = 6,
    aeBuildSyntaxOddHex = 7,
    aeBuildSyntaxNoCloseHex = 8,
    aeBuildSyntaxUncoercedHex = 9,
    aeBuildSyntaxNoCloseString = 10,
    aeBuildSyntaxBadDesc = 11,
    aeBuildSyntaxBadData = 12,
    aeBuildSyntaxNoCloseParen = 13,
    aeBuildSyntaxNoCloseBracket = 14,
    aeBuildSyntaxNoCloseBrace = 15,
    aeBuildSyntaxNoKey = 16,
    aeBuildSyntaxNoColon = 17,
    aeBuildSyntaxCoercedList = 18,
    aeBuildSyntaxUncoercedDoubleAt = 19,
};

struct AEBuildError {
    AEBuildErrorCode fError;
    UInt32 fErrorPos;
};

// Builds the event (as AECreateAppleEvent, the target given by its type and
// bytes) with the parameters of the format string. On failure *result is
// the null descriptor; error may be null.
OSStatus AEBuildAppleEvent(AEEventClass theClass, AEEventID theID, DescType addressType,
                           const void* addressData, Size addressLength, SInt16 returnID,
                           SInt32 transactionID, AppleEvent* result, AEBuildError* error,
                           const char* paramsFmt, ...);
