// Conversions between file URLs and the Apple event descriptor types that
// name files ('furl', 'fsrf', 'fss ', 'alis', text, object specifiers), and
// the two coercion handlers that teach the Apple Event Manager about
// 'furl'. Each answers an OS status: noErr, paramErr for a missing argument,
// errAECoercionFail for a type that cannot be converted, fnfErr for a file
// that cannot be found or named, coreFoundationUnknownErr when no URL could
// be made, else the failing call's error. What they make belongs to the
// caller.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreServices/AEDataModel.h>

struct FSRef;
struct FSSpec;
struct FSCatalogInfo;
struct NavReplyRecord;

// A 'furl' of the URL's text in UTF-8, white space escaped.
OSStatus FURLCreateDescFromCFURL(CFURLRef url, AEDesc* result);
OSStatus FURLPutParamCFURL(AEDesc* event, AEKeyword keyword, CFURLRef url);
// The URL a 'fsrf', 'fss ', 'furl' or text descriptor names; *url is null
// on failure. Text that is no URL as it stands is tried percent-escaped.
OSStatus FURLCreateFromAEDesc(CFAllocatorRef allocator, const AEDesc* desc, CFURLRef* url);
OSStatus FURLCreateFromAppleEventParam(CFAllocatorRef allocator, const AEDesc* event,
                                       AEKeyword keyword, CFURLRef* url);
// The URL a save dialog's reply names: the folder that is the first item of
// its selection, with the typed name appended (not as a folder). paramErr
// for a reply without a folder or name; bdNamErr for a name that is not one
// item's name ("", ".", "..", or one holding "/" or a NUL), which must not
// reach outside the folder.
OSStatus FURLCreateFromNavReply(CFAllocatorRef allocator, const NavReplyRecord* reply,
                                CFURLRef* url);
// The URL of an item that need not exist: the FSSpec's path, a folder's
// when its name ends with ":". fnfErr for a spec without an absolute path.
OSStatus FURLCreateFromFSSpec(CFAllocatorRef allocator, const FSSpec* spec, CFURLRef* url);
// Creates the file the URL names in its folder, which must exist (fnfErr
// otherwise; memFullErr for a name that cannot be made).
OSStatus FURLCreateFileWithCFURL(CFURLRef url, UInt32 whichInfo, const FSCatalogInfo* info,
                                 FSRef* newFile);

// Coercion handler to 'furl' from 'fsrf', 'alis', 'fss ' (also of an item
// that does not exist), text and object specifiers of class 'file', 'alis'
// or 'furl'.
OSErr FURLCoerceDescToFURL(const AEDesc* from, DescType toType, SRefCon refcon, AEDesc* result);
// Coercion handler from 'furl' to text, 'obj ', 'file'/'fss ', 'fsrf' and
// 'alis'. For an item that does not exist, 'file' and 'fss ' give an FSSpec
// of its path (pathTooLongErr when the path or name does not fit one),
// 'alis' an alias that finds it by its path once it is there (fnfErr when
// its folder is missing), and 'fsrf' fnfErr.
OSErr FURLCoerceFURLPtrToDesc(DescType fromType, const void* data, Size size, DescType toType,
                              SRefCon refcon, AEDesc* result);
