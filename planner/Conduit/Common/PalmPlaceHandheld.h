// PalmPlaceHandheld: what the handheld place database needs of the handheld
// context around it: the encoding of the handheld's text. The signatures are
// those of PalmWishHandheld, so one implementation serves both.
#pragma once

#include <CoreFoundation/CFString.h>

class PalmPlaceHandheld {
public:
    virtual ~PalmPlaceHandheld() = default;

    // The encoding of the handheld's text.
    virtual CFStringEncoding GetHandheldEncoding() const = 0;
    // The longest character of that encoding in bytes: 1 for the Latin-1
    // encodings, else 5.
    virtual int GetMaxLeadBytes() const = 0;
};
