// The end requests: the signals' handler only writes the signal's number
// into a pipe (write is async-signal-safe); a thread of its own reads the
// pipe and posts an event to the main queue, addressed to a private target
// whose handler calls the program's. The pipe's ends are closed on exec and
// the handlers go back to the default there, so the programs this one
// starts end on these signals as usual.
#include <Carbon/EndRequests.h>

#include <Carbon/CarbonEvents.h>

#include "EventInternal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr OSType kEventClassEndRequest = 'EndR';
constexpr UInt32 kEventEndRequested = 1;
constexpr UInt32 kEventSessionSaveRequested = 2;
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

std::atomic<void (*)()> sHandler{nullptr};
std::atomic<void (*)()> sSessionSaveHandler{nullptr};
// Set by a signal and cleared once the handler returned: a signal while it
// is set ends the process.
volatile std::sig_atomic_t sPending = 0;
int sPipe[2] = {-1, -1};
std::atomic<EventTargetRef> sTarget{nullptr};

void Default(int number) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
}

void OnSignal(int number) {
    if (sPending != 0) {
        Default(number);
        ::raise(number);
        return;
    }
    sPending = number;
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(sPipe[1], &byte, 1);
    errno = saved;
}

OSStatus HandleRequest(EventHandlerCallRef, EventRef event, void*) {
    if (GetEventKind(event) == kEventSessionSaveRequested) {
        if (void (*handler)() = sSessionSaveHandler.load()) {
            handler();
        }
        return noErr;
    }
    if (void (*handler)() = sHandler.load()) {
        handler();
    }
    sPending = 0;
    return noErr;
}

void PostRequest(UInt32 kind) {
    EventTargetRef target = sTarget.load();
    EventRef event = nullptr;
    if (target == nullptr || CreateEvent(nullptr, kEventClassEndRequest, kind, 0,
                                         kEventAttributeNone, &event) != noErr) {
        return;
    }
    SetEventParameter(event, kEventParamPostTarget, typeEventTargetRef, sizeof target, &target);
    PostEventToQueue(GetMainEventQueue(), event, kEventPriorityHigh);
    ReleaseEvent(event);
}

void WatchThePipe(int readEnd) {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t read = ::read(readEnd, &byte, 1);
        if (read == 1) {
            PostRequest(kEventEndRequested);
        } else if (read < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

// The pipe, the target and the watching thread, once.
bool Prepare() {
    static const bool prepared = [] {
        if (::pipe2(sPipe, O_CLOEXEC) != 0) {
            return false;
        }
        EventTargetRef target = Carbon::CreateEventTarget(nullptr);
        static const EventTypeSpec kTypes[] = {{kEventClassEndRequest, kEventEndRequested},
                                               {kEventClassEndRequest, kEventSessionSaveRequested}};
        InstallEventHandler(target, HandleRequest, 2, kTypes, nullptr, nullptr);
        // A menu held open or a button held down must not keep them waiting.
        for (const EventTypeSpec& kind : kTypes) {
            Carbon::Internal::ServeWhileTracking(kind);
        }
        sTarget.store(target);
        std::thread(WatchThePipe, sPipe[0]).detach();
        return true;
    }();
    return prepared;
}

} // namespace

void Carbon::SetEndRequestHandler(void (*handler)()) {
    if (handler == nullptr) {
        sHandler.store(nullptr);
        for (int number : kSignals) {
            struct sigaction current {};
            if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler == OnSignal) {
                Default(number);
            }
        }
        return;
    }
    if (!Prepare()) {
        return;
    }
    sHandler.store(handler);
    for (int number : kSignals) {
        // A signal the program was started ignoring (nohup, a background
        // job) stays ignored, as the one who started it asked.
        struct sigaction current {};
        if (::sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = OnSignal;
        // The others wait while one is noted.
        sigemptyset(&action.sa_mask);
        for (int other : kSignals) {
            sigaddset(&action.sa_mask, other);
        }
        action.sa_flags = SA_RESTART;
        ::sigaction(number, &action, nullptr);
    }
}

bool Carbon::IsEndRequested() {
    return sPending != 0;
}

void Carbon::SetSessionSaveHandler(void (*handler)()) {
    if (handler != nullptr && !Prepare()) {
        return;
    }
    sSessionSaveHandler.store(handler);
}

void Carbon::RequestSessionSave() {
    if (sSessionSaveHandler.load() != nullptr) {
        PostRequest(kEventSessionSaveRequested);
    }
}
