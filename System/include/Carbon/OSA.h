// The Open Scripting Architecture calls that run a user's script file. A
// "script" here is an executable program (a shell script, say): calling one
// of its handlers runs the program with the handler's name and the
// arguments as its command-line arguments, and its standard output is the
// handler's result.
#pragma once

#include <CoreServices/AEDataModel.h>

struct FSRef;

// ---- Components ----

using ComponentInstance = struct ComponentInstanceRecord*;

enum : OSType {
    kOSAComponentType = 'osa ',
    kAppleScriptSubtype = 'ascr',
};

// A new instance of the scripting component of that type and subtype, or
// null when there is none ('osa ' with 'ascr' is the only one).
ComponentInstance OpenDefaultComponent(OSType componentType, OSType componentSubType);
// Frees the instance and every script and value it holds; paramErr for
// null, as every call below.
OSErr CloseComponent(ComponentInstance instance);

// ---- Scripts and values ----

using OSAError = OSStatus;
using OSAID = UInt32;

enum : OSAID { kOSANullScript = 0 };
enum : SInt32 { kOSAModeNull = 0 };

// Selectors of OSAScriptError.
enum : OSType {
    kOSAErrorNumber = 'errn',
    kOSAErrorMessage = 'errs',
};

enum : OSAError {
    errOSASystemError = -1750,
    errOSAInvalidID = -1751,
};

// Loads the script file: an executable regular file. fnfErr when the file
// is missing, no regular file or not executable; the reference's own error
// when it names no path. *storable (may be null) is always false: nothing
// is written back.
OSAError OSALoadFile(ComponentInstance instance, const FSRef* scriptFile, Boolean* storable,
                     SInt32 modeFlags, OSAID* resultingScriptID);

// Runs the subroutine event (class 'ascr', ID 'psbr') in the loaded script:
// the program at the script's path starts (no shell) with the handler name
// of the 'snam' parameter, then one argument for each item of the direct
// object (a list, or one item standing for a list of one):
//   text                      its UTF-8
//   'shor', 'long', 'magn',
//   'comp', 'doub'            the number in the C locale
//   'bool', 'true', 'fals'    true or false
//   'ldt '                    ISO 8601 local date and time, 2026-03-01T09:30:00
//   the missing value         the empty string
//   an object specifier by
//   ID or by name             its key data as text, as above
// Any other item (or text holding a NUL) is errAECoercionFail before anything
// runs. The program's standard input is /dev/null; it has this process's
// environment and a process group of its own.
//   Exit status 0: noErr; the standard output (at most 1 MiB, invalid UTF-8
//   replaced) becomes a 'utxt' value, or a 'null' one when it is empty,
//   whose ID goes to *resultingValueID.
//   Another status or a signal: errOSAScriptError; the standard error (at
//   most 64 KiB, invalid UTF-8 replaced) is the error message.
//   Still running after the time limit: its process group gets SIGTERM, and
//   SIGKILL when it has not ended a moment later; errAETimeout.
// The program is always waited for. errAEEventNotHandled for any other
// event, errAEDescNotFound without 'snam', errOSAInvalidID for an unknown
// script, fnfErr or permErr when the program cannot be started.
OSAError OSAExecuteEvent(ComponentInstance instance, const AppleEvent* event, OSAID contextID,
                         SInt32 modeFlags, OSAID* resultingValueID);

// Runs the loaded script as a whole: its program with no arguments, with
// the outcomes of OSAExecuteEvent.
OSAError OSAExecute(ComponentInstance instance, OSAID compiledScriptID, OSAID contextID,
                    SInt32 modeFlags, OSAID* resultingValueID);

// What the last run that failed reported: kOSAErrorNumber its status as
// 'long', kOSAErrorMessage its message as 'utxt', each coerced to
// desiredType. errOSAInvalidID before any failure, errAEEventNotHandled for
// another selector.
OSAError OSAScriptError(ComponentInstance instance, OSType selector, DescType desiredType,
                        AEDesc* resultingErrorDescription);

// A copy of the value, coerced to desiredType ('****' keeps its own type).
OSAError OSACoerceToDesc(ComponentInstance instance, OSAID scriptValueID, DescType desiredType,
                         SInt32 modeFlags, AEDesc* result);

// Forgets the script or value; kOSANullScript is accepted and does nothing.
OSAError OSADispose(ComponentInstance instance, OSAID scriptID);

// How long a run may take before it is stopped, for all instances; 60
// seconds unless set. Tests shorten it.
void OSASetRunTimeLimit(UInt32 milliseconds);
