/*
 * Runs one script file at a time and keeps its result. RunScriptFile takes the lock, clears the
 * old result and hands Execute to the main thread; Execute stores a new result only on full
 * success, and RunScriptFile returns what is then in mResult.
 */
#include "Vantrell/AppleScriptRunner.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"

#include <Carbon/OSA.h>

namespace Vantrell {

namespace {

const AEDesc kNull{typeNull, nullptr};

} // namespace

AppleScriptRunner::AppleScriptRunner()
    : mResult(kNull) {}

AppleScriptRunner::~AppleScriptRunner() = default;

AppleEventWrappers::Desc AppleScriptRunner::RunScriptFile(CFStringRef path) {
    const std::scoped_lock lock(mLock);
    mResult = AppleEventWrappers::Desc(kNull);
    try {
        // The lock is held across the hand-off, which is why Execute writes mResult without
        // locking. The lambda captures only the pointer, so the caller's string must stay alive
        // until the run ends.
        mHandOff.Run([this, path] { Execute(path); });
    } catch (const MacFramework::HandOffAbandoned&) {
        mResult = AppleEventWrappers::Desc(kNull);
    }
    // The return value is made before the lock is released, so another run cannot replace mResult
    // in between.
    return mResult;
}

void AppleScriptRunner::ReleaseResult() {
    const std::scoped_lock lock(mLock);
    mResult = AppleEventWrappers::Desc(kNull);
}

// On the main thread: any failure leaves the result null.
void AppleScriptRunner::Execute(CFStringRef path) {
    FSRef file{};
    try {
        CFRetain(path);
        VantPlatform::FileSpecification(MacFramework::String(path), 0).GetFSRef(file);
    } catch (const ErrorCodeException&) {
        return;
    }
    ComponentInstance component = OpenDefaultComponent(kOSAComponentType, kAppleScriptSubtype);
    if (component == nullptr) {
        return;
    }
    OSAID script = kOSANullScript;
    OSAID value = kOSANullScript;
    AEDesc result{typeNull, nullptr};
    // Each step needs the one before it, and the chain stops at the first failure, leaving the
    // null result set by RunScriptFile.
    if (OSALoadFile(component, &file, nullptr, kOSAModeNull, &script) == noErr &&
        OSAExecute(component, script, kOSANullScript, kOSAModeNull, &value) == noErr &&
        OSACoerceToDesc(component, value, typeWildCard, kOSAModeNull, &result) == noErr) {
        mResult = AppleEventWrappers::Desc(&result);
        AEDisposeDesc(&result);
    }
    OSADispose(component, value);
    OSADispose(component, script);
    CloseComponent(component);
}

} // namespace Vantrell
