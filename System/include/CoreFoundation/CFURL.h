// URL text helpers.
#pragma once

#include <CoreFoundation/CFString.h>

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
