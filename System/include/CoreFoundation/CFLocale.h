// CFLocale: the conventions of a language and region, named by an ICU
// locale identifier such as "en_US".
#pragma once

#include <CoreFoundation/CFBase.h>

CFTypeID CFLocaleGetTypeID();
// The process's locale, from the environment (LC_ALL, LC_MESSAGES, LANG).
CFLocaleRef CFLocaleCopyCurrent();
// Makes the named locale the current one (as if the environment named it);
// null goes back to the environment's. Tests use it to pin a locale.
void CFLocaleSetCurrentIdentifier(const char* identifier);
// Null for a null identifier.
CFLocaleRef CFLocaleCreate(CFAllocatorRef alloc, CFStringRef localeIdentifier);
CFStringRef CFLocaleGetIdentifier(CFLocaleRef locale);
