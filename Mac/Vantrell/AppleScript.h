// Vantrell::AppleScript: loads a user's script file and calls one of its
// handlers by name with a list of arguments. Failures of a call are status
// codes, with a text descriptor on request; it shows nothing itself.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreServices/AEDataModel.h>

#include <cstdint>

struct FSRef;
struct AEBuildError;
using ComponentInstance = struct ComponentInstanceRecord*;

namespace Vantrell {

class AppleScript {
public:
    // Opens the scripting component and loads the script file: throws
    // ErrorCodeException (error type 0) with -50 when there is no component,
    // with the load's status when loading fails.
    explicit AppleScript(const FSRef* file);
    ~AppleScript();
    AppleScript(const AppleScript&) = delete;
    AppleScript& operator=(const AppleScript&) = delete;

    // Calls the handler with the arguments (a list, or null for none) as
    // the direct object. result and error may be null. On success result
    // gets the handler's result; on errOSAScriptError error gets the
    // script's message as text; on a bad event the build error's text;
    // otherwise error becomes the null descriptor. Never throws.
    OSStatus CallSubroutine(const char* name, const AEDesc* arguments, AEDesc* result,
                            AEDesc* error);

    // A 'utxt' of the string's UTF-16 units; desc is set only on success
    // (memFullErr when no buffer can be had).
    static OSStatus CFStringToAEDesc(CFStringRef string, AEDesc* desc);
    // "Error <code> (<text>) found at position <position>." as 'utxt'; the
    // null descriptor when it cannot be made.
    static void AEBuildErrorToAEDesc(const AEBuildError* buildError, AEDesc* desc);

private:
    ComponentInstance mComponent = nullptr;
    std::uint32_t mScript = 0;
};

} // namespace Vantrell
