/*
 * Snapshots the user's locale at construction; later settings changes do not reach it.
 */
#include "Platform/Locale.h"

#include <CoreFoundation/CFLocale.h>

namespace Vantrell::CFLocale {

Locale::Locale()
    : mLocale(CFLocaleCopyCurrent()) {}

} // namespace Vantrell::CFLocale
