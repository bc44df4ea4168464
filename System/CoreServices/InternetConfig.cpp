// Internet Config's URL launching through xdg-open, started without a shell
// and reaped on a thread of its own so that the caller never waits for the
// browser; that thread tells when xdg-open has ended, and when it found
// nothing to open with.
#include <CoreServices/InternetConfig.h>

#include <cstring>
#include <mutex>
#include <new>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

// POSIX leaves this declaration to the program. It hands xdg-open the caller's whole environment.
extern char** environ;

struct OpaqueICInstance {
    OSType signature;
};

namespace {

// A scheme, ":", then printable ASCII without blanks.
bool IsAbsoluteURL(const std::string& text) {
    // There must be text on both sides of the colon: "tel:112" passes, "tel:" fails. Text outside
    // ASCII has to arrive percent-encoded.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c >= 0x7F) {
            return false;
        }
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // The leading letter also keeps xdg-open from reading the text as an option, which would
        // begin with "-".
        if (i == 0 && !letter) {
            return false;
        }
        if (i > 0 && i < colon && !letter && !(c >= '0' && c <= '9') && c != '+' && c != '-' &&
            c != '.') {
            return false;
        }
    }
    return true;
}

struct LaunchHook {
    ICLaunchURLProc proc = nullptr;
    void* context = nullptr;
};

struct FailureHook {
    ICLaunchFailedProc proc = nullptr;
    void* context = nullptr;
};

struct EndedHook {
    ICLaunchEndedProc proc = nullptr;
    void* context = nullptr;
};

// Guards the three hooks. Each proc is set and copied together with its context, so a callback
// never gets another one's context.
std::mutex sLaunchHookMutex;
LaunchHook sLaunchHook;
FailureHook sFailureHook;
EndedHook sEndedHook;

// xdg-open's status when no method is available for the URL.
constexpr int kNothingToOpenWith = 3;

} // namespace

void ICSetLaunchURLProc(ICLaunchURLProc proc, void* context) {
    const std::lock_guard lock(sLaunchHookMutex);
    sLaunchHook = {proc, context};
}

void ICSetLaunchFailedProc(ICLaunchFailedProc proc, void* context) {
    const std::lock_guard lock(sLaunchHookMutex);
    sFailureHook = {proc, context};
}

void ICSetLaunchEndedProc(ICLaunchEndedProc proc, void* context) {
    const std::lock_guard lock(sLaunchHookMutex);
    sEndedHook = {proc, context};
}

OSStatus ICStart(ICInstance* inst, OSType signature) {
    if (inst == nullptr) {
        return paramErr;
    }
    *inst = new (std::nothrow) OpaqueICInstance{signature};
    return *inst != nullptr ? OSStatus{noErr} : OSStatus{-108};
}

OSStatus ICStop(ICInstance inst) {
    delete inst;
    return noErr;
}

// Launches the part of data from *selStart to *selEnd, or all of it when those are null. With
// "call tel:112 now", 5 and 12 select "tel:112". Without a launch hook, noErr means that xdg-open
// was started, not that the URL was opened.
OSStatus ICLaunchURL(ICInstance inst, ConstStr255Param, const void* data, SInt32 len,
                     SInt32* selStart, SInt32* selEnd) {
    if (inst == nullptr || data == nullptr || len < 0) {
        return paramErr;
    }
    SInt32 start = selStart != nullptr ? *selStart : 0;
    SInt32 end = selEnd != nullptr ? *selEnd : len;
    if (start < 0 || end > len || start > end) {
        return paramErr;
    }
    const std::string url(static_cast<const char*>(data) + start,
                          static_cast<std::size_t>(end - start));
    if (!IsAbsoluteURL(url)) {
        return icNoURLErr;
    }
    LaunchHook hook;
    {
        // Copied out so that the hook runs with the mutex free and may set hooks itself. A hook
        // replaced meanwhile can still be called, so its context must stay valid for that call.
        const std::lock_guard lock(sLaunchHookMutex);
        hook = sLaunchHook;
    }
    // A launch hook takes the place of xdg-open: its result is returned, and the ended and failed
    // hooks are not called.
    if (hook.proc != nullptr) {
        return hook.proc(hook.context, url.c_str());
    }
    char program[] = "xdg-open";
    std::string argument = url;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0) {
        return icConfigNotFoundErr;
    }
    // The thread can outlive this call, so it holds child and url by value. Its waitpid also keeps
    // the finished child from staying a zombie.
    std::thread([child, url] {
        int status = 0;
        const bool ended = ::waitpid(child, &status, 0) == child;
        EndedHook endedHook;
        FailureHook failureHook;
        {
            const std::lock_guard lock(sLaunchHookMutex);
            endedHook = sEndedHook;
            failureHook = sFailureHook;
        }
        // The ended hook comes first; the failed hook follows only after a normal exit with status
        // 3. Both run on this thread, not on the caller's.
        if (endedHook.proc != nullptr) {
            endedHook.proc(endedHook.context, url.c_str());
        }
        if (ended && WIFEXITED(status) && WEXITSTATUS(status) == kNothingToOpenWith &&
            failureHook.proc != nullptr) {
            failureHook.proc(failureHook.context, url.c_str());
        }
    }).detach();
    return noErr;
}
