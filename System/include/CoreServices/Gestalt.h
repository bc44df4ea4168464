// Gestalt: answers questions about the running system by selector code.
#pragma once

#include <MacErrors.h>
#include <MacTypes.h>

enum {
    gestaltSystemVersion = 'sysv',
    gestaltCarbonVersion = 'cbon',
};

// Stores the answer for the selector in *response and returns noErr, or
// returns gestaltUndefSelectorErr for a selector this system does not know.
OSErr Gestalt(OSType selector, SInt32* response);
