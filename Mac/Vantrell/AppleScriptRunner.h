// Vantrell::AppleScriptRunner: runs a script file on the main thread, from
// any thread, and hands back its result.
#pragma once

#include "Interface/Application/MainThreadHandOff.h"
#include "Platform/AEDescWrapper.h"

#include <CoreFoundation/CFBase.h>

#include <mutex>

namespace Vantrell {

class AppleScriptRunner {
public:
    AppleScriptRunner();
    ~AppleScriptRunner();
    AppleScriptRunner(const AppleScriptRunner&) = delete;
    AppleScriptRunner& operator=(const AppleScriptRunner&) = delete;

    // Loads the script file at the POSIX path and runs it as a whole; its
    // result, or the null descriptor when it could not be loaded or failed.
    // On the main thread it runs at once; another thread waits while the
    // main thread runs it, one run at a time. The runner keeps the result
    // until the next run or ReleaseResult.
    AppleEventWrappers::Desc RunScriptFile(CFStringRef path);
    void ReleaseResult();

private:
    void Execute(CFStringRef path);

    std::mutex mLock;
    AppleEventWrappers::Desc mResult;
    MacFramework::MainThreadHandOff mHandOff;
};

} // namespace Vantrell
