// PalmSyncHandheld: what the handheld sync info database needs of the
// handheld context around it.
#pragma once

#include "Engine/RecordTypes.h"

#include <CoreFoundation/CFString.h>

class PalmSyncHandheld {
public:
    virtual ~PalmSyncHandheld() = default;

    // The encoding of the handheld's text.
    virtual CFStringEncoding GetHandheldEncoding() const = 0;
    // The desktop data set that this sync pairs the handheld with.
    virtual ContextID GetPartnerContextID() const = 0;
};
