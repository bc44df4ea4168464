// Run loops over the toolbox's event loop. A signal of a source of the main
// run loop's default mode posts an event to the main queue, addressed to a
// private target whose handler performs the main loop's signalled sources of
// that mode; the event names no source, so a source removed in the meantime
// is simply not found. A run in a mode (CFRunLoopRunInMode) performs the
// signalled sources of its mode itself and waits for the next signal on a
// condition, so that nothing of the event loop runs meanwhile.
#include <CoreFoundation/CFRunLoop.h>

#include <Carbon/CarbonEvents.h>
#include <CoreFoundation/CFRuntimeExtension.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr OSType kEventClassRunLoop = 'CFRL';
constexpr UInt32 kEventRunLoopPerform = 1;

CFTypeID LoopTypeID() {
    static const CFTypeID sTypeID = CFRuntime::RegisterExtensionType();
    return sTypeID;
}

CFTypeID SourceTypeID() {
    static const CFTypeID sTypeID = CFRuntime::RegisterExtensionType();
    return sTypeID;
}

bool OnMainThread() {
    return ::gettid() == ::getpid();
}

constexpr const char* kDefaultMode = "kCFRunLoopDefaultMode";
constexpr const char* kCommonModes = "kCFRunLoopCommonModes";

// The mode's name; a null mode is the default one.
std::string ModeName(CFStringRef mode) {
    if (!mode) {
        return kDefaultMode;
    }
    char name[256] = {};
    if (!CFStringGetCString(mode, name, sizeof name, kCFStringEncodingUTF8)) {
        return {};
    }
    return name;
}

class LoopObject;

class SourceObject final : public CFRuntime::ExtensionObject {
public:
    explicit SourceObject(const CFRunLoopSourceContext& context)
        : mContext(context) {
        if (mContext.retain) {
            mContext.info = const_cast<void*>(mContext.retain(mContext.info));
        }
    }
    ~SourceObject() override {
        if (mContext.release) {
            mContext.release(mContext.info);
        }
    }

    std::string Describe() const override { return "<CFRunLoopSource>"; }

    const CFRunLoopSourceContext& Context() const { return mContext; }
    // Whether a run of the mode performs the source: the common modes are
    // the default mode. The caller holds sLoopsMutex.
    bool PerformsIn(const std::string& mode) const {
        for (const std::string& joined : mModes) {
            if (joined == mode || (mode == kDefaultMode && joined == kCommonModes)) {
                return true;
            }
        }
        return false;
    }

    std::atomic<bool> mSignalled{false};
    std::atomic<bool> mValid{true};
    // The loop the source was added to (which retains it), or null, and the
    // modes it joined there. Guarded by sLoopsMutex.
    LoopObject* mLoop = nullptr;
    CFRunLoopRef mLoopRef = nullptr;
    std::vector<std::string> mModes;

private:
    CFRunLoopSourceContext mContext;
};

// Guards every loop's source list and every source's loop and modes.
std::mutex sLoopsMutex;
// Told of every signal and wake-up, for the runs in a mode that wait; the
// count tells a run that something came while it looked.
std::condition_variable sSignals;
unsigned long sSignalCount = 0;

void NoteSignal() {
    {
        std::lock_guard<std::mutex> lock(sLoopsMutex);
        ++sSignalCount;
    }
    sSignals.notify_all();
}

SourceObject* Source(CFRunLoopSourceRef source);

// Clears the source's loop and modes; the caller holds sLoopsMutex.
void ForgetLoop(CFRunLoopSourceRef source) {
    Source(source)->mLoop = nullptr;
    Source(source)->mLoopRef = nullptr;
    Source(source)->mModes.clear();
}

class LoopObject final : public CFRuntime::ExtensionObject {
public:
    explicit LoopObject(bool main)
        : mMain(main) {}
    // A thread's loop goes with its thread, and lets go of its sources.
    ~LoopObject() override {
        std::vector<CFRunLoopSourceRef> sources;
        {
            std::lock_guard<std::mutex> lock(sLoopsMutex);
            sources.swap(mSources);
            for (CFRunLoopSourceRef source : sources) {
                ForgetLoop(source);
            }
        }
        for (CFRunLoopSourceRef source : sources) {
            CFRelease(source);
        }
    }
    std::string Describe() const override { return mMain ? "<CFRunLoop main>" : "<CFRunLoop>"; }
    bool IsMain() const { return mMain; }
    // Retained references, in the order they were added.
    std::vector<CFRunLoopSourceRef> mSources;

private:
    bool mMain;
};

SourceObject* Source(CFRunLoopSourceRef source) {
    return static_cast<SourceObject*>(CFRuntime::GetExtensionObject(source, SourceTypeID()));
}

LoopObject* Loop(CFRunLoopRef loop) {
    return static_cast<LoopObject*>(CFRuntime::GetExtensionObject(loop, LoopTypeID()));
}

CFRunLoopRef NewLoop(bool main) {
    CFTypeRef ref =
        CFRuntime::CreateExtensionReference(LoopTypeID(), std::make_unique<LoopObject>(main));
    return static_cast<CFRunLoopRef>(const_cast<void*>(ref));
}

// The private target of the perform events, made on the main thread the
// first time a source joins the main loop.
std::atomic<EventTargetRef> sPerformTarget{nullptr};

// The sources of the loop that a run of the mode performs, retained for
// the caller; the caller holds sLoopsMutex.
std::vector<CFRunLoopSourceRef> SourcesIn(LoopObject& loop, const std::string& mode) {
    std::vector<CFRunLoopSourceRef> sources;
    for (CFRunLoopSourceRef source : loop.mSources) {
        if (Source(source)->PerformsIn(mode)) {
            CFRetain(source);
            sources.push_back(source);
        }
    }
    return sources;
}

// Performs those of the sources that are signalled, and releases them all.
// Whether any performed.
bool PerformSignalled(const std::vector<CFRunLoopSourceRef>& sources) {
    bool performed = false;
    for (CFRunLoopSourceRef source : sources) {
        SourceObject* object = Source(source);
        if (object->mValid.load() && object->mSignalled.exchange(false) &&
            object->Context().perform) {
            object->Context().perform(object->Context().info);
            performed = true;
        }
        CFRelease(source);
    }
    return performed;
}

OSStatus PerformSignalledSources(EventHandlerCallRef, EventRef, void*) {
    std::vector<CFRunLoopSourceRef> sources;
    {
        std::lock_guard<std::mutex> lock(sLoopsMutex);
        sources = SourcesIn(*Loop(CFRunLoopGetMain()), kDefaultMode);
    }
    PerformSignalled(sources);
    return noErr;
}

void InstallPerformTarget() {
    if (sPerformTarget.load()) {
        return;
    }
    EventTargetRef target = Carbon::CreateEventTarget(nullptr);
    static const EventTypeSpec kTypes[] = {{kEventClassRunLoop, kEventRunLoopPerform}};
    InstallEventHandler(target, PerformSignalledSources, 1, kTypes, nullptr, nullptr);
    sPerformTarget.store(target);
}

void PostPerform() {
    EventTargetRef target = sPerformTarget.load();
    if (!target) {
        return;
    }
    EventRef event = nullptr;
    if (CreateEvent(nullptr, kEventClassRunLoop, kEventRunLoopPerform, 0, kEventAttributeNone,
                    &event) != noErr) {
        return;
    }
    SetEventParameter(event, kEventParamPostTarget, typeEventTargetRef, sizeof target, &target);
    PostEventToQueue(GetMainEventQueue(), event, kEventPriorityStandard);
    ReleaseEvent(event);
}

// Takes the source out of its loop; the caller cancels and releases it.
bool Detach(CFRunLoopRef loopRef, CFRunLoopSourceRef source) {
    LoopObject* loop = Loop(loopRef);
    auto found = std::find(loop->mSources.begin(), loop->mSources.end(), source);
    if (found == loop->mSources.end()) {
        return false;
    }
    loop->mSources.erase(found);
    ForgetLoop(source);
    return true;
}

// Releases the calling thread's loop when the thread ends.
struct ThreadLoop {
    CFRunLoopRef loop = nullptr;
    ~ThreadLoop() {
        if (loop) {
            CFRelease(loop);
        }
    }
};

} // namespace

CFTypeID CFRunLoopGetTypeID() {
    return LoopTypeID();
}

CFTypeID CFRunLoopSourceGetTypeID() {
    return SourceTypeID();
}

CFRunLoopRef CFRunLoopGetMain() {
    static CFRunLoopRef sMain = NewLoop(true);
    return sMain;
}

CFRunLoopRef CFRunLoopGetCurrent() {
    if (OnMainThread()) {
        return CFRunLoopGetMain();
    }
    thread_local ThreadLoop sThreadLoop;
    if (!sThreadLoop.loop) {
        sThreadLoop.loop = NewLoop(false);
    }
    return sThreadLoop.loop;
}

void CFRunLoopAddSource(CFRunLoopRef loopRef, CFRunLoopSourceRef source, CFStringRef modeRef) {
    LoopObject* loop = Loop(loopRef);
    SourceObject* object = Source(source);
    const std::string mode = ModeName(modeRef);
    if (!loop || !object || !object->mValid.load() || mode.empty()) {
        return;
    }
    if (loop->IsMain() && OnMainThread()) {
        InstallPerformTarget();
    }
    {
        std::lock_guard<std::mutex> lock(sLoopsMutex);
        if (object->mLoop && object->mLoop != loop) {
            return;
        }
        if (std::find(object->mModes.begin(), object->mModes.end(), mode) != object->mModes.end()) {
            return;
        }
        if (!object->mLoop) {
            CFRetain(source);
            loop->mSources.push_back(source);
            object->mLoop = loop;
            object->mLoopRef = loopRef;
        }
        object->mModes.push_back(mode);
    }
    if (object->Context().schedule) {
        object->Context().schedule(object->Context().info, loopRef, modeRef);
    }
    if (object->mSignalled.load()) {
        if (loop->IsMain() && (mode == kDefaultMode || mode == kCommonModes)) {
            PostPerform();
        }
        NoteSignal();
    }
}

void CFRunLoopRemoveSource(CFRunLoopRef loopRef, CFRunLoopSourceRef source, CFStringRef modeRef) {
    LoopObject* loop = Loop(loopRef);
    SourceObject* object = Source(source);
    const std::string mode = ModeName(modeRef);
    if (!loop || !object) {
        return;
    }
    bool left = false;
    {
        std::lock_guard<std::mutex> lock(sLoopsMutex);
        auto found = std::find(object->mModes.begin(), object->mModes.end(), mode);
        if (object->mLoop != loop || found == object->mModes.end()) {
            return;
        }
        object->mModes.erase(found);
        left = object->mModes.empty() && Detach(loopRef, source);
    }
    if (object->Context().cancel) {
        object->Context().cancel(object->Context().info, loopRef, modeRef);
    }
    if (left) {
        CFRelease(source);
    }
}

Boolean CFRunLoopContainsSource(CFRunLoopRef loopRef, CFRunLoopSourceRef source, CFStringRef mode) {
    LoopObject* loop = Loop(loopRef);
    SourceObject* object = Source(source);
    std::lock_guard<std::mutex> lock(sLoopsMutex);
    return loop && object && object->mLoop == loop && object->PerformsIn(ModeName(mode));
}

void CFRunLoopWakeUp(CFRunLoopRef loopRef) {
    LoopObject* loop = Loop(loopRef);
    if (loop && loop->IsMain()) {
        PostPerform();
    }
    NoteSignal();
}

SInt32 CFRunLoopRunInMode(CFStringRef modeRef, CFTimeInterval seconds,
                          Boolean returnAfterSourceHandled) {
    LoopObject* loop = Loop(CFRunLoopGetCurrent());
    const std::string mode = ModeName(modeRef);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(seconds, 0.0));
    bool handled = false;
    for (;;) {
        std::vector<CFRunLoopSourceRef> sources;
        unsigned long seen = 0;
        {
            std::lock_guard<std::mutex> lock(sLoopsMutex);
            seen = sSignalCount;
            sources = SourcesIn(*loop, mode);
        }
        if (sources.empty()) {
            return handled ? kCFRunLoopRunHandledSource : kCFRunLoopRunFinished;
        }
        const bool performed = PerformSignalled(sources);
        handled = handled || performed;
        if (handled && returnAfterSourceHandled) {
            return kCFRunLoopRunHandledSource;
        }
        if (performed) {
            continue; // what a source did may have signalled another
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return kCFRunLoopRunTimedOut;
        }
        std::unique_lock<std::mutex> lock(sLoopsMutex);
        sSignals.wait_until(lock, deadline, [&] { return sSignalCount != seen; });
    }
}

CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef, CFIndex, CFRunLoopSourceContext* context) {
    if (!context || context->version != 0) {
        return nullptr;
    }
    CFTypeRef ref = CFRuntime::CreateExtensionReference(SourceTypeID(),
                                                        std::make_unique<SourceObject>(*context));
    return static_cast<CFRunLoopSourceRef>(const_cast<void*>(ref));
}

void CFRunLoopSourceSignal(CFRunLoopSourceRef source) {
    SourceObject* object = Source(source);
    if (!object || !object->mValid.load()) {
        return;
    }
    object->mSignalled.store(true);
    bool main = false;
    {
        std::lock_guard<std::mutex> lock(sLoopsMutex);
        main = object->mLoop && object->mLoop->IsMain() && object->PerformsIn(kDefaultMode);
    }
    if (main) {
        PostPerform();
    }
    NoteSignal();
}

void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source) {
    SourceObject* object = Source(source);
    if (!object || !object->mValid.exchange(false)) {
        return;
    }
    CFRunLoopRef loopRef = nullptr;
    std::vector<std::string> modes;
    {
        std::lock_guard<std::mutex> lock(sLoopsMutex);
        loopRef = object->mLoopRef;
        modes = object->mModes;
        if (loopRef) {
            Detach(loopRef, source);
        }
    }
    if (loopRef) {
        if (object->Context().cancel) {
            for (const std::string& mode : modes) {
                const CFStringRef name =
                    CFStringCreateWithCString(nullptr, mode.c_str(), kCFStringEncodingUTF8);
                object->Context().cancel(object->Context().info, loopRef, name);
                CFRelease(name);
            }
        }
        CFRelease(source);
    }
}

Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source) {
    SourceObject* object = Source(source);
    return object && object->mValid.load();
}
