// CFURL: URLs as text, with an optional base URL that a relative URL is
// resolved against (RFC 3986), and file URLs made from and turned back into
// file-system paths. Only POSIX paths are supported: the other path styles
// give null. The file URLs of File Manager references (CFURLGetFSRef,
// CFURLCreateFromFSRef) are declared in <CoreServices/Files.h>.
#pragma once

#include <CoreFoundation/CFString.h>

using CFURLPathStyle = CFIndex;
enum : CFURLPathStyle {
    kCFURLPOSIXPathStyle = 0,
    kCFURLHFSPathStyle = 1,
    kCFURLWindowsPathStyle = 2,
};

CFTypeID CFURLGetTypeID();

// The URL of the text, relative to baseURL when that is not null; null when
// the text holds what URLs do not allow (blanks, controls, characters
// outside ASCII, any of "<>\"\\^`{|}", or "%" without two hexadecimal
// digits).
CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef URLString, CFURLRef baseURL);
// The same for text given as bytes in the encoding.
CFURLRef CFURLCreateWithBytes(CFAllocatorRef allocator, const UInt8* URLBytes, CFIndex length,
                              CFStringEncoding encoding, CFURLRef baseURL);
// The text resolved against baseURL (when not null) into an absolute URL;
// null when the text is no URL or the result has no scheme.
CFURLRef CFURLCreateAbsoluteURLWithBytes(CFAllocatorRef allocator, const UInt8* relativeURLBytes,
                                         CFIndex length, CFStringEncoding encoding,
                                         CFURLRef baseURL, Boolean useCompatibilityMode);
// A file URL of the path (UTF-8 once converted), percent-escaped; a folder's
// URL ends in "/". A relative path is relative to the working folder, which
// becomes the URL's base. Null for an empty path or another path style.
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath,
                                       CFURLPathStyle pathStyle, Boolean isDirectory);
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* buffer,
                                                 CFIndex bufLen, Boolean isDirectory);

// The URL's own text (not owned by the caller) and base URL (or null).
CFStringRef CFURLGetString(CFURLRef anURL);
CFURLRef CFURLGetBaseURL(CFURLRef anURL);
// The URL's own text as bytes (ASCII, without its base): with a null buffer
// the number of bytes; otherwise copies them and answers their number, or -1
// when they do not fit in bufferLength.
CFIndex CFURLGetBytes(CFURLRef url, UInt8* buffer, CFIndex bufferLength);
// The URL resolved against its base; the URL itself (retained) when it has
// none.
CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL);
// The scheme, or null for a relative URL.
CFStringRef CFURLCopyScheme(CFURLRef anURL);
// The URL's own path, percent-decoded, without a final "/" (except "/");
// null for another path style or a path that is not UTF-8.
CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle);
// The file URL's path as zero-terminated bytes (resolved against the base
// first when resolveAgainstBase); false for a URL of another scheme or of
// another host than "localhost", a path holding "%00", or one that does not
// fit in maxBufLen bytes.
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxBufLen);
// The URL with a component appended to its path ("/" between them, and at
// the end when isDirectory); the component is percent-escaped, its "/"
// kept.
CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef allocator, CFURLRef url,
                                               CFStringRef pathComponent, Boolean isDirectory);

// The string with percent escapes (of the bytes in the encoding) for every
// character that URLs do not allow, and for the legal ones listed in
// legalURLCharactersToBeEscaped; characters in charactersToLeaveUnescaped are
// kept as they are. Legal characters are letters, digits and
// "-_.!~*'();/?:@&=+$,%#". Null when a character has no form in the encoding.
CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef alloc,
                                                    CFStringRef originalString,
                                                    CFStringRef charactersToLeaveUnescaped,
                                                    CFStringRef legalURLCharactersToBeEscaped,
                                                    CFStringEncoding encoding);
