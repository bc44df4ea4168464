/*
 * Asks the Process Manager for the front and the current process and compares them; a failing call
 * yields false.
 */
#include "Interface/Application/FrontProcess.h"

#include <CoreServices/Processes.h>

bool MacFramework::IsFrontProcess() {
    ProcessSerialNumber front{};
    ProcessSerialNumber current{};
    Boolean same = false;
    return GetFrontProcess(&front) == noErr && GetCurrentProcess(&current) == noErr &&
           SameProcess(&front, &current, &same) == noErr && same;
}
