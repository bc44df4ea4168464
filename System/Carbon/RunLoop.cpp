// Run loops over the toolbox's event loop. A signal of a source of the main
// run loop posts an event to the main queue, addressed to a private target
// whose handler performs the main loop's signalled sources; the event names
// no source, so a source removed in the meantime is simply not found.
#include <CoreFoundation/CFRunLoop.h>

#include <Carbon/CarbonEvents.h>
#include <CoreFoundation/CFRuntimeExtension.h>

#include <algorithm>
#include <atomic>
#include <mutex>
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
    std::atomic<bool> mSignalled{false};
    std::atomic<bool> mValid{true};
    // The loop the source was added to (which retains it), or null. Guarded
    // by sLoopsMutex.
    LoopObject* mLoop = nullptr;
    CFRunLoopRef mLoopRef = nullptr;

private:
    CFRunLoopSourceContext mContext;
};

// Guards every loop's source list and every source's loop.
std::mutex sLoopsMutex;

SourceObject* Source(CFRunLoopSourceRef source);

// Clears the source's loop; the caller holds sLoopsMutex.
void ForgetLoop(CFRunLoopSourceRef source) {
    Source(source)->mLoop = nullptr;
    Source(source)->mLoopRef = nullptr;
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

OSStatus PerformSignalledSources(EventHandlerCallRef, EventRef, void*) {
    std::vector<CFRunLoopSourceRef> sources;
    {
        std::lock_guard<std::mutex> lock(sLoopsMutex);
        sources = Loop(CFRunLoopGetMain())->mSources;
        for (CFRunLoopSourceRef source : sources) {
            CFRetain(source);
        }
    }
    for (CFRunLoopSourceRef source : sources) {
        SourceObject* object = Source(source);
        if (object->mValid.load() && object->mSignalled.exchange(false) &&
            object->Context().perform) {
            object->Context().perform(object->Context().info);
        }
        CFRelease(source);
    }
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

void CFRunLoopAddSource(CFRunLoopRef loopRef, CFRunLoopSourceRef source, CFStringRef mode) {
    LoopObject* loop = Loop(loopRef);
    SourceObject* object = Source(source);
    if (!loop || !object || !object->mValid.load()) {
        return;
    }
    if (loop->IsMain() && OnMainThread()) {
        InstallPerformTarget();
    }
    {
        std::lock_guard<std::mutex> lock(sLoopsMutex);
        if (object->mLoop) {
            return;
        }
        CFRetain(source);
        loop->mSources.push_back(source);
        object->mLoop = loop;
        object->mLoopRef = loopRef;
    }
    if (object->Context().schedule) {
        object->Context().schedule(object->Context().info, loopRef, mode);
    }
    if (loop->IsMain() && object->mSignalled.load()) {
        PostPerform();
    }
}

void CFRunLoopRemoveSource(CFRunLoopRef loopRef, CFRunLoopSourceRef source, CFStringRef mode) {
    if (!Loop(loopRef) || !Source(source)) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(sLoopsMutex);
        if (!Detach(loopRef, source)) {
            return;
        }
    }
    SourceObject* object = Source(source);
    if (object->Context().cancel) {
        object->Context().cancel(object->Context().info, loopRef, mode);
    }
    CFRelease(source);
}

Boolean CFRunLoopContainsSource(CFRunLoopRef loopRef, CFRunLoopSourceRef source, CFStringRef) {
    LoopObject* loop = Loop(loopRef);
    std::lock_guard<std::mutex> lock(sLoopsMutex);
    return loop && Source(source) && Source(source)->mLoop == loop;
}

void CFRunLoopWakeUp(CFRunLoopRef loopRef) {
    LoopObject* loop = Loop(loopRef);
    if (loop && loop->IsMain()) {
        PostPerform();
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
        main = object->mLoop && object->mLoop->IsMain();
    }
    if (main) {
        PostPerform();
    }
}

void CFRunLoopSourceInvalidate(CFRunLoopSourceRef source) {
    SourceObject* object = Source(source);
    if (!object || !object->mValid.exchange(false)) {
        return;
    }
    CFRunLoopRef loopRef = nullptr;
    {
        std::lock_guard<std::mutex> lock(sLoopsMutex);
        loopRef = object->mLoopRef;
        if (loopRef) {
            Detach(loopRef, source);
        }
    }
    if (loopRef) {
        if (object->Context().cancel) {
            object->Context().cancel(object->Context().info, loopRef, kCFRunLoopDefaultMode);
        }
        CFRelease(source);
    }
}

Boolean CFRunLoopSourceIsValid(CFRunLoopSourceRef source) {
    SourceObject* object = Source(source);
    return object && object->mValid.load();
}
