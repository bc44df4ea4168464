// The computer's name and the name of the user running the program.
#pragma once

#include <CoreFoundation/CFString.h>

// The computer's network name; the caller releases it. Never null: an
// empty string when the system has no name for it.
CFStringRef CSCopyMachineName();
// The login user's short (account) name, or the full name when
// useShortName is false and the user database holds one (else the short
// name); the caller releases it. Never null.
CFStringRef CSCopyUserName(Boolean useShortName);
