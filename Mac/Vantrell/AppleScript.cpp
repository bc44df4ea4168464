/*
 * Runs handlers of a compiled script through the Open Scripting Architecture. The constructor
 * opens a component and loads the script into it, and the resulting script ID is used with that
 * same component until the destructor gives both back. A call is built as an Apple event, executed
 * against the script, and its value coerced to a descriptor. Build errors and script errors are
 * turned into text descriptors for the caller.
 */
#include "Vantrell/AppleScript.h"

#include "Platform/DebugBlock.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/OSA.h>
#include <CoreFoundation/CFString.h>
#include <CoreServices/AEHelpers.h>
#include <CoreServices/Processes.h>

#include <cstdio>
#include <new>
#include <vector>

namespace Vantrell {

namespace {

// The texts of AEBuildAppleEvent's syntax errors, by code.
const char* BuildErrorText(UInt32 code) {
    static const char* const kTexts[] = {
        "(No error)",
        "Illegal character",
        "Unexpected end of format string",
        "Unexpected extra stuff past end",
        "\"-\" not followed by digits",
        "Missing close \"'\"",
        "Non-digit in hex string",
        "Odd # of hex digits",
        "Missing $ or \"»\"",
        "Hex string must be coerced to a type",
        "Missing closing quote",
        "Illegal descriptor",
        "Bad data value inside (...)",
        "Missing \")\" after data value",
        "Expected \",\" or \"]\"",
        "Expected \",\" or \"}\"",
        "Missing keyword in record",
        "Missing \":\" after keyword in record",
        "Cannot coerce a list",
        "\"@@\" substitution must be coerced",
    };
    // The table is indexed directly by code, so its order matters: 0 gives "(No error)" and 19 the
    // last text, while 20 and above fall through to "unknown error".
    if (code < sizeof kTexts / sizeof kTexts[0]) {
        return kTexts[code];
    }
    return "unknown error";
}

void MakeNull(AEDesc* desc) {
    if (desc != nullptr) {
        AEInitializeDesc(desc);
    }
}

} // namespace

AppleScript::AppleScript(const FSRef* file) {
    mComponent = OpenDefaultComponent(kOSAComponentType, kAppleScriptSubtype);
    if (mComponent == nullptr) {
        ThrowIfError(paramErr);
    }
    OSAID script = kOSANullScript;
    const OSAError status = OSALoadFile(mComponent, file, nullptr, kOSAModeNull, &script);
    if (status != noErr) {
        // The destructor does not run for a constructor that throws, so the component has to be
        // closed here first.
        CloseComponent(mComponent);
        ThrowIfError(status);
    }
    mScript = script;
}

AppleScript::~AppleScript() {
    // The script ID belongs to the component, so it is disposed of while the component is still
    // open.
    OSADispose(mComponent, mScript);
    CloseComponent(mComponent);
}

OSStatus AppleScript::CallSubroutine(const char* name, const AEDesc* arguments, AEDesc* result,
                                     AEDesc* error) {
    const DebugBlock block('ascr', "AppleScript::CallSubroutine");
    const AEDesc none{typeNull, nullptr};
    const ProcessSerialNumber self{0, kCurrentProcess};
    AppleEvent event{typeNull, nullptr};
    AEBuildError buildError{};
    // The two @ signs take the last two arguments in order: the descriptor for the direct object,
    // then the handler's name as a C string. A null name is sent as empty text, and null arguments
    // as a null descriptor.
    OSStatus status = AEBuildAppleEvent(
        'ascr', 'psbr', typeProcessSerialNumber, &self, sizeof self, kAutoGenerateReturnID,
        kAnyTransactionID, &event, &buildError, "'----':@,'snam':TEXT(@)",
        arguments != nullptr ? arguments : &none, name != nullptr ? name : "");
    if (status != noErr) {
        if (error != nullptr) {
            AEBuildErrorToAEDesc(&buildError, error);
        }
        return status;
    }
    OSAID value = kOSANullScript;
    status = OSAExecuteEvent(mComponent, &event, mScript, kOSAModeNull, &value);
    // The component holds the details of the script error, so the message is fetched at once,
    // before any other call to it. If even that fails, the caller gets a null descriptor.
    if (status == errOSAScriptError) {
        if (error != nullptr &&
            OSAScriptError(mComponent, kOSAErrorMessage, typeChar, error) != noErr) {
            MakeNull(error);
        }
    } else if (status == noErr) {
        if (result != nullptr) {
            // The wildcard type leaves the choice of descriptor type to the component. A failed
            // coercion becomes the status of the whole call, though the handler has already run.
            status = OSACoerceToDesc(mComponent, value, typeWildCard, kOSAModeNull, result);
            if (status != noErr) {
                MakeNull(error);
            }
        }
        // Only a successful execution yields a value to dispose of, and that happens after the
        // coercion has read it.
        OSADispose(mComponent, value);
    } else {
        MakeNull(error);
    }
    AEDisposeDesc(&event);
    return status;
}

OSStatus AppleScript::CFStringToAEDesc(CFStringRef string, AEDesc* desc) {
    const CFIndex length = CFStringGetLength(string);
    std::vector<UniChar> units;
    try {
        units.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
    CFStringGetCharacters(string, CFRange{0, length}, units.data());
    AEDesc made{typeNull, nullptr};
    // The size is in bytes: "Hi" has 2 units and gives 4. The descriptor gets its own copy of the
    // data, so the vector may go afterwards.
    const OSErr status = AECreateDesc(typeUnicodeText, units.data(),
                                      static_cast<Size>(units.size() * sizeof(UniChar)), &made);
    if (status == noErr) {
        *desc = made;
    }
    return status;
}

void AppleScript::AEBuildErrorToAEDesc(const AEBuildError* buildError, AEDesc* desc) {
    AEInitializeDesc(desc);
    char text[160];
    const int size =
        std::snprintf(text, sizeof text, "Error %d (%s) found at position %d.",
                      static_cast<int>(buildError->fError), BuildErrorText(buildError->fError),
                      static_cast<int>(buildError->fErrorPos));
    // snprintf returns the length the full text needs, so a result of 160 or more means it was
    // cut; desc then stays null.
    if (size < 0 || static_cast<std::size_t>(size) >= sizeof text) {
        return;
    }
    CFStringRef string = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text),
                                                 size, kCFStringEncodingUTF8, false);
    if (string == nullptr) {
        return;
    }
    if (CFStringToAEDesc(string, desc) != noErr) {
        AEInitializeDesc(desc);
    }
    CFRelease(string);
}

} // namespace Vantrell
