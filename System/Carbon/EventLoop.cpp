// The main event queue, the event loop with its nested runs, event-loop
// timers and the event clock.
#include <Carbon/CarbonEvents.h>
#include <Carbon/EventClock.h>
#include <Carbon/EventLoopHooks.h>

#include "AppleEventDelivery.h"
#include "EventInternal.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include <unistd.h>

// The queue and loop types are empty because only their addresses matter: a call compares the
// reference it gets with gMainQueue or gMainLoop and refuses others.
struct OpaqueEventQueueRef {};
struct OpaqueEventLoopRef {};

// LoopState::timers owns each timer, and callers hold the bare pointer as their handle, good until
// RemoveEventLoopTimer. An empty nextFire means installed but not armed. The fields that change
// later, nextFire and firing, are touched under LoopState::mutex.
struct OpaqueEventLoopTimerRef {
    EventLoopTimerUPP proc = nullptr;
    void* userData = nullptr;
    std::optional<EventTime> nextFire;
    EventTimerInterval interval = 0;
    // While its routine runs, a timer does not fire again, even in a loop
    // that the routine runs itself.
    bool firing = false;
};

namespace {

OpaqueEventQueueRef gMainQueue;
OpaqueEventLoopRef gMainLoop;

Carbon::SystemEventClock gSystemClock;
// Null stands for gSystemClock. The pointer is not owned, so a clock set here must outlive its
// use.
std::atomic<Carbon::EventClock*> gClock{nullptr};

// One run of the loop, living on the stack of the function that called Run. The application mark
// is set only by RunApplicationEventLoop, and quit is written and read under LoopState::mutex.
struct Frame {
    bool application = false;
    bool quit = false;
};

// Everything the loop shares with other threads, under one lock. Events
// still queued when the program ends (one that hands its work to another
// copy and ends before its loop runs) go with it.
struct LoopState {
    LoopState() = default;
    LoopState(const LoopState&) = delete;
    LoopState& operator=(const LoopState&) = delete;
    ~LoopState() {
        // Each queued event still carries the reference that PostEventToQueue took, so it is given
        // back here.
        for (auto& queue : queues) {
            for (EventRef event : queue) {
                ReleaseEvent(event);
            }
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    // Counts requests to look again: WakeEventLoop and changes to timers. A waiter compares it
    // with the value it read earlier, so a wake-up sent before the wait began still counts.
    unsigned long wakeups = 0;
    // Counts postings for ReceiveNextEvent, which may have to wait while the queue holds only
    // events of other types; a queue that is not empty tells it nothing.
    unsigned long posts = 0;
    // The priority itself is the index, so PostEventToQueue checks its range first.
    std::deque<EventRef> queues[3]; // by priority
    std::vector<std::shared_ptr<OpaqueEventLoopTimerRef>> timers;
    // The runs now nested, innermost last. Run pushes its frame and pops it before the frame's
    // stack memory goes.
    std::vector<Frame*> frames;
    bool pendingApplicationQuit = false;
};

LoopState& State() {
    // Built on first use, so it is ready even for a call made while other statics are still being
    // constructed.
    static LoopState state;
    return state;
}

std::atomic<Carbon::EventLoopHooks*> gHooks{nullptr};
using EventLoopHooksRef = Carbon::EventLoopHooks*;

// Wakes waiters on the condition and, when hooks are installed, the
// windowing system's wait.
void NotifyAll(LoopState& state) {
    // Callers change the state under the mutex and let it go before they come here, so Wake() runs
    // with no loop lock held.
    state.wake.notify_all();
    if (Carbon::EventLoopHooks* hooks = gHooks.load()) {
        hooks->Wake();
    }
}

// Whether the queue holds an event the loop takes now: input that waits
// for a progress window to go is left where it is.
bool HasReadyEvent(const LoopState& state) {
    // This scan must agree with the one in ProcessOne. If it reported an event that ProcessOne
    // leaves in place, Wait would return at once each time and Run would spin. The mutex is held
    // and is not recursive, so InputWaits must not post, wake or count events.
    for (const auto& queue : state.queues) {
        bool inputWaits = false;
        for (EventRef event : queue) {
            if (!Carbon::Internal::InputWaits(event, inputWaits)) {
                return true;
            }
            inputWaits = true;
        }
    }
    return false;
}

// The earliest fire time of the armed timers.
std::optional<EventTime> NextFire(const LoopState& state) {
    std::optional<EventTime> next;
    for (const auto& timer : state.timers) {
        // A timer whose routine is running is passed over, as in FireOneTimer; otherwise a loop
        // run by that routine would keep waking for a timer it may not fire.
        if (!timer->firing && timer->nextFire && (!next || *timer->nextFire < *next)) {
            next = timer->nextFire;
        }
    }
    return next;
}

// Fires one due timer. False when none was due.
bool FireOneTimer() {
    LoopState& state = State();
    EventTime now = GetCurrentEventTime();
    std::unique_lock lock(state.mutex);
    std::shared_ptr<OpaqueEventLoopTimerRef> due;
    for (const auto& timer : state.timers) {
        // Picks the timer that has been due longest. The comparison is strict, so of two with the
        // same time the one installed first wins.
        if (!timer->firing && timer->nextFire && *timer->nextFire <= now &&
            (!due || *timer->nextFire < *due->nextFire)) {
            due = timer;
        }
    }
    if (due) {
        // The next time is set before the routine runs, so a time the routine sets for itself is
        // not overwritten. It counts from now, not from the missed time: with an interval of 0.5,
        // a timer due at 10.0 but reached at 11.3 fires next at 11.8, and the firings missed
        // between are dropped.
        if (due->interval > 0) {
            due->nextFire = now + due->interval;
        } else {
            due->nextFire.reset();
        }
        due->firing = true;
        // The routine may install, remove or set timers and post events, all of which lock the
        // mutex. The shared pointer in `due` keeps the timer alive even if its routine removes it.
        lock.unlock();
        try {
            due->proc(due.get(), due->userData);
        } catch (const std::exception& e) {
            Carbon::Internal::LogFault(e.what());
        } catch (...) {
            Carbon::Internal::LogFault("an exception escaped an event-loop timer");
        }
        // Taken again because loops on the way read `firing` under the lock.
        lock.lock();
        due->firing = false;
        return true;
    }
    return false;
}

// Fires one due timer or dispatches one queued event. False when nothing was
// ready.
bool ProcessOne() {
    // Timers go before events, and one call does one thing, so Run can test done() and quit
    // between any two.
    if (FireOneTimer()) {
        return true;
    }
    LoopState& state = State();
    std::unique_lock lock(state.mutex);
    for (int priority = kEventPriorityHigh; priority >= kEventPriorityLow; --priority) {
        auto& queue = state.queues[priority];
        // Starts afresh for each priority: input held back in one queue does not by itself hold
        // back input in the next. HasReadyEvent does the same.
        bool inputWaits = false;
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if (Carbon::Internal::InputWaits(*it, inputWaits)) {
                inputWaits = true;
                continue;
            }
            EventRef event = *it;
            queue.erase(it);
            // Cleared before dispatch, so a handler may post the same event again without getting
            // eventAlreadyPostedErr.
            event->inQueue = false;
            lock.unlock();
            Carbon::Internal::DispatchPostedEvent(event);
            // Gives back the queue's reference, which kept the event alive through its dispatch.
            ReleaseEvent(event);
            return true;
        }
    }
    return false;
}

// Waits until an event arrives, a timer or the deadline is due, the frame is
// told to quit or somebody wakes the loop. `wakeups` is the count the caller
// read before it last looked at its own condition, so a wake-up sent in
// between ends the wait at once rather than being lost.
void Wait(Frame& frame, std::optional<EventTime> deadline, unsigned long wakeups) {
    LoopState& state = State();
    std::unique_lock lock(state.mutex);
    // Evaluated with the mutex held, both here and by the condition variable.
    auto woken = [&] { return frame.quit || HasReadyEvent(state) || state.wakeups != wakeups; };
    if (woken()) {
        return;
    }
    // The nearer of timer and deadline limits the wait: a timer at 12.0 and a deadline at 10.5
    // give 10.5.
    std::optional<EventTime> until = NextFire(state);
    if (deadline && (!until || *deadline < *until)) {
        until = deadline;
    }
    // The clock may have no answer in real seconds. The wait then has no limit and ends by a
    // wake-up, such as the one ManualEventClock::Set sends.
    std::optional<double> seconds =
        until ? Carbon::GetEventClock().RealSecondsUntil(*until) : std::nullopt;
    if (Carbon::EventLoopHooks* hooks = gHooks.load()) {
        // Painting may post events or start timers: look again before
        // waiting in the windowing system.
        lock.unlock();
        if (!seconds || *seconds > 0) {
            hooks->Wait(seconds);
        }
        return;
    }
    if (!seconds) {
        // A time already reached gives zero or less and skips both waits, so that Run goes round
        // and fires the timer or sees the deadline.
        state.wake.wait(lock, woken);
    } else if (*seconds > 0) {
        state.wake.wait_for(lock, std::chrono::duration<double>(*seconds), woken);
    }
}

// Runs the loop until the frame is told to quit, the deadline passes or
// done() holds. Returns noErr when done() ended it.
OSStatus Run(Frame& frame, std::optional<EventTime> deadline, const std::function<bool()>& done) {
    LoopState& state = State();
    {
        std::lock_guard lock(state.mutex);
        // A quit asked for before any application run had begun ends this one before it handles
        // anything. It is used up here, so the next run starts normally.
        if (frame.application && state.pendingApplicationQuit) {
            state.pendingApplicationQuit = false;
            return eventLoopQuitErr;
        }
        state.frames.push_back(&frame);
    }
    OSStatus result = noErr;
    bool idled = false;
    for (;;) {
        // Read before done() looks, so that a thread which makes done() true
        // and wakes the loop after this point always ends the wait below.
        unsigned long wakeups = 0;
        {
            std::lock_guard lock(state.mutex);
            // If this reads 5 and another thread makes it 6 before Wait takes the lock, Wait sees
            // 6 against 5 and returns.
            wakeups = state.wakeups;
        }
        // Called without the lock, so done() may itself use the queue and timer calls. It comes
        // before the quit test: when both hold, the result is noErr.
        if (done && done()) {
            break;
        }
        {
            std::lock_guard lock(state.mutex);
            if (frame.quit) {
                result = eventLoopQuitErr;
                break;
            }
        }
        if (ProcessOne()) {
            idled = false;
            continue;
        }
        // Nothing to do: the windowing system paints, which may post
        // events or start timers, so look again before waiting.
        if (EventLoopHooksRef hooks = gHooks.load(); hooks && !idled) {
            // Idle() runs once per quiet spell; without the flag the loop would paint over and
            // over and never reach Wait. Work done or a wait ended clears it.
            idled = true;
            hooks->Idle();
            continue;
        }
        // Looked at only when nothing is ready, so a run with a timeout of 0 still handles what is
        // waiting before it returns eventLoopTimedOutErr.
        if (deadline && GetCurrentEventTime() >= *deadline) {
            result = eventLoopTimedOutErr;
            break;
        }
        Wait(frame, deadline, wakeups);
        idled = false;
    }
    std::lock_guard lock(state.mutex);
    state.frames.pop_back();
    return result;
}

} // namespace

bool Carbon::Internal::HasEventLoopHooks() {
    return gHooks.load() != nullptr;
}

void Carbon::Internal::RunIdleHooks() {
    if (Carbon::EventLoopHooks* hooks = gHooks.load()) {
        hooks->Idle();
    }
}

// Takes no events from the queue, so a caller can keep timers going without dispatching input.
void Carbon::Internal::FireDueTimers() {
    // Each firing moves the timer's next fire time past now; the bound only
    // stops a routine that keeps re-arming its timer for now.
    for (int i = 0; i < 10000; ++i) {
        if (!FireOneTimer()) {
            return;
        }
    }
}

namespace {

std::mutex gServedWhileTrackingMutex;
std::vector<EventTypeSpec> gServedWhileTracking;

} // namespace

void Carbon::Internal::ServeWhileTracking(const EventTypeSpec& kind) {
    std::lock_guard lock(gServedWhileTrackingMutex);
    // A kind registered twice is kept once.
    for (const EventTypeSpec& served : gServedWhileTracking) {
        if (served.eventClass == kind.eventClass && served.eventKind == kind.eventKind) {
            return;
        }
    }
    gServedWhileTracking.push_back(kind);
}

std::vector<EventTypeSpec> Carbon::Internal::KindsServedWhileTracking() {
    std::lock_guard lock(gServedWhileTrackingMutex);
    // A copy made under the lock, so the caller can walk it while other threads add kinds.
    return gServedWhileTracking;
}

EventTime Carbon::SystemEventClock::Now() const {
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Seconds since the steady clock's own epoch: good for differences, not a calendar time.
    // Changes to the system's date do not move it.
    return std::chrono::duration<double>(since).count();
}

std::optional<double> Carbon::SystemEventClock::RealSecondsUntil(EventTime time) const {
    // Negative for a time already past, which the waits treat as due.
    return time - Now();
}

void Carbon::ManualEventClock::Set(EventTime now) {
    // Stored before the wake-up, so a waiter that looks again compares its deadline and timers
    // with the new time.
    mNow.store(now);
    WakeEventLoop();
}

void Carbon::SetEventClock(EventClock* clock) {
    gClock.store(clock);
    // Waits under way were measured by the former clock, so they are ended and measured anew.
    WakeEventLoop();
}

Carbon::EventClock& Carbon::GetEventClock() {
    EventClock* clock = gClock.load();
    return clock ? *clock : gSystemClock;
}

void Carbon::WakeEventLoop() {
    LoopState& state = State();
    {
        std::lock_guard lock(state.mutex);
        // Counted under the mutex: a waiter either sees the new count before it sleeps or is
        // already asleep and gets the notification.
        ++state.wakeups;
    }
    NotifyAll(state);
}

void Carbon::PrepareEventLoop() {
    // Constructs the state now if nothing has yet. Statics are destroyed in reverse order of
    // construction, so those built after this call are gone before the state is.
    State();
}

void Carbon::SetEventLoopHooks(EventLoopHooks* hooks) {
    gHooks.store(hooks);
    // Ends waits on the condition variable, so that the loop goes on to wait in the new hooks.
    WakeEventLoop();
}

Carbon::EventLoopHooks* Carbon::GetEventLoopHooks() {
    return gHooks.load();
}

EventTime GetCurrentEventTime() {
    return Carbon::GetEventClock().Now();
}

EventQueueRef GetMainEventQueue() {
    return &gMainQueue;
}
EventQueueRef GetCurrentEventQueue() {
    return &gMainQueue;
}

OSStatus PostEventToQueue(EventQueueRef queue, EventRef event, EventPriority priority) {
    if (queue != &gMainQueue || !event || priority < kEventPriorityLow ||
        priority > kEventPriorityHigh) {
        return paramErr;
    }
    // Test and claim are one atomic step, so of two threads posting the same event only one queues
    // it.
    if (event->inQueue.exchange(true)) {
        return eventAlreadyPostedErr;
    }
    // The queue's own reference, taken before the event can be seen by the loop; the poster may
    // release its own at once.
    RetainEvent(event);
    LoopState& state = State();
    {
        std::lock_guard lock(state.mutex);
        state.queues[priority].push_back(event);
        ++state.posts;
    }
    NotifyAll(state);
    return noErr;
}

ItemCount GetNumEventsInQueue(EventQueueRef queue) {
    if (queue != &gMainQueue) {
        return 0;
    }
    LoopState& state = State();
    std::lock_guard lock(state.mutex);
    ItemCount count = 0;
    for (const auto& q : state.queues) {
        // Input that InputWaits holds back is counted too.
        count += q.size();
    }
    return count;
}

OSStatus FlushEventQueue(EventQueueRef queue) {
    if (queue != &gMainQueue) {
        return paramErr;
    }
    std::vector<EventRef> dropped;
    {
        LoopState& state = State();
        std::lock_guard lock(state.mutex);
        for (auto& q : state.queues) {
            dropped.insert(dropped.end(), q.begin(), q.end());
            q.clear();
        }
    }
    // Released after the lock is gone, because a last release can run the destructors of what the
    // event holds.
    for (EventRef event : dropped) {
        event->inQueue = false;
        ReleaseEvent(event);
    }
    return noErr;
}

OSStatus ReceiveNextEvent(ItemCount numTypes, const EventTypeSpec* list, EventTimeout timeout,
                          Boolean pullEvent, EventRef* outEvent) {
    if (!outEvent || (numTypes > 0 && !list)) {
        return paramErr;
    }
    *outEvent = nullptr;
    // An empty type list matches every event.
    auto matches = [&](EventRef event) {
        for (ItemCount i = 0; i < numTypes; ++i) {
            if (list[i].eventClass == event->eventClass && list[i].eventKind == event->eventKind) {
                return true;
            }
        }
        return numTypes == 0;
    };
    // A negative timeout leaves no deadline. A timeout of 0 scans the queue once and then returns
    // eventLoopTimedOutErr.
    std::optional<EventTime> deadline;
    if (timeout >= 0) {
        deadline = GetCurrentEventTime() + timeout;
    }
    LoopState& state = State();
    std::unique_lock lock(state.mutex);
    for (;;) {
        // Unlike ProcessOne, this scan does not ask InputWaits, dispatches nothing and fires no
        // timers; it hands the first match to the caller, high priority first.
        for (int priority = kEventPriorityHigh; priority >= kEventPriorityLow; --priority) {
            auto& queue = state.queues[priority];
            for (auto it = queue.begin(); it != queue.end(); ++it) {
                if (matches(*it)) {
                    *outEvent = *it;
                    // Pulling passes the queue's reference to the caller, who must release it.
                    // Otherwise the event stays queued and the reference stays with the queue.
                    if (pullEvent) {
                        queue.erase(it);
                        (*outEvent)->inQueue = false;
                        // A tracking loop takes its input here: the keys
                        // held follow it as they follow dispatched input.
                        lock.unlock();
                        Carbon::Internal::NoteInputModifiers(*outEvent);
                    }
                    return noErr;
                }
            }
        }
        if (deadline && GetCurrentEventTime() >= *deadline) {
            return eventLoopTimedOutErr;
        }
        // Read under the same lock as the scan above, so a posting after the scan changes a count
        // and ends the wait.
        unsigned long posts = state.posts;
        unsigned long wakeups = state.wakeups;
        auto changed = [&] { return state.posts != posts || state.wakeups != wakeups; };
        std::optional<double> seconds =
            deadline ? Carbon::GetEventClock().RealSecondsUntil(*deadline) : std::nullopt;
        if (Carbon::EventLoopHooks* hooks = gHooks.load()) {
            // The windowing system's input arrives while it waits.
            lock.unlock();
            if (!seconds || *seconds > 0) {
                hooks->Wait(seconds);
            }
            lock.lock();
            // Scans again whatever ended the wait; the deadline is tested only after that, so an
            // event that came at the last moment is still found.
            continue;
        }
        if (!seconds) {
            state.wake.wait(lock, changed);
        } else if (*seconds > 0) {
            state.wake.wait_for(lock, std::chrono::duration<double>(*seconds), changed);
        }
    }
}

EventLoopRef GetMainEventLoop() {
    return &gMainLoop;
}

EventLoopRef GetCurrentEventLoop() {
    thread_local OpaqueEventLoopRef threadLoop;
    // On Linux the thread id equals the process id only in the main thread. Other threads get a
    // loop of their own address, which InstallEventLoopTimer and QuitEventLoop refuse with
    // paramErr.
    return ::gettid() == ::getpid() ? &gMainLoop : &threadLoop;
}

void RunApplicationEventLoop() {
    // Lives as long as the run, nested runs included.
    const Carbon::AppleEventListening listening;
    Frame frame;
    frame.application = true;
    Run(frame, std::nullopt, nullptr);
}

void QuitApplicationEventLoop() {
    LoopState& state = State();
    {
        std::lock_guard lock(state.mutex);
        Frame* application = nullptr;
        // Goes on to the last match, the innermost application run. Nested runs above it are not
        // told to quit: with an application run and a modal run inside it, the modal one continues
        // until its own end, and the application run sees the flag afterwards.
        for (Frame* frame : state.frames) {
            if (frame->application) {
                application = frame;
            }
        }
        if (application) {
            application->quit = true;
        } else {
            // No application run yet: the request is kept for the next one, which Run ends at its
            // start.
            state.pendingApplicationQuit = true;
        }
    }
    NotifyAll(state);
}

OSStatus RunCurrentEventLoop(EventTimeout timeout) {
    Frame frame;
    std::optional<EventTime> deadline;
    if (timeout >= 0) {
        deadline = GetCurrentEventTime() + timeout;
    }
    return Run(frame, deadline, nullptr);
}

OSStatus QuitEventLoop(EventLoopRef loop) {
    if (loop != &gMainLoop) {
        return paramErr;
    }
    LoopState& state = State();
    {
        std::lock_guard lock(state.mutex);
        // Ends the innermost run of whatever kind. With none running the request is dropped, not
        // kept as QuitApplicationEventLoop does, and the result is still noErr.
        if (!state.frames.empty()) {
            state.frames.back()->quit = true;
        }
    }
    NotifyAll(state);
    return noErr;
}

void Carbon::RunEventLoopUntil(const std::function<bool()>& done) {
    Frame frame;
    // The result is dropped, and QuitEventLoop can end this run too, so a caller must not take its
    // return as proof that done() holds.
    Run(frame, std::nullopt, done);
}

namespace {
Carbon::ModalLoopObserver gModalLoopObserver = nullptr;
void* gModalLoopContext = nullptr;
} // namespace

void Carbon::SetModalLoopObserver(ModalLoopObserver observer, void* context) {
    gModalLoopObserver = observer;
    gModalLoopContext = context;
}

void Carbon::RunModalEventLoopUntil(WindowRef modalWindow, const std::function<bool()>& done) {
    // The observer hears only of loops that will really have to run. Run calls done() again, so it
    // must bear being asked repeatedly.
    if (gModalLoopObserver && !done()) {
        gModalLoopObserver(gModalLoopContext, modalWindow);
    }
    RunEventLoopUntil(done);
}

OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fireDelay,
                               EventTimerInterval interval, EventLoopTimerUPP proc, void* userData,
                               EventLoopTimerRef* outTimer) {
    if (loop != &gMainLoop || !proc || !outTimer) {
        return paramErr;
    }
    auto timer = std::make_shared<OpaqueEventLoopTimerRef>();
    timer->proc = proc;
    timer->userData = userData;
    timer->interval = interval;
    // kEventDurationForever installs the timer unarmed, to be started by
    // SetEventLoopTimerNextFireTime. A negative delay counts as 0, due now.
    if (fireDelay != kEventDurationForever) {
        timer->nextFire = GetCurrentEventTime() + (fireDelay > 0 ? fireDelay : 0);
    }
    LoopState& state = State();
    {
        std::lock_guard lock(state.mutex);
        state.timers.push_back(timer);
        // Makes a wait under way end and work out its limit again, as the new timer may be due
        // sooner.
        ++state.wakeups;
    }
    NotifyAll(state);
    *outTimer = timer.get();
    return noErr;
}

OSStatus RemoveEventLoopTimer(EventLoopTimerRef timerRef) {
    LoopState& state = State();
    std::lock_guard lock(state.mutex);
    for (auto it = state.timers.begin(); it != state.timers.end(); ++it) {
        // Only the pointer is compared, so a timer already removed gives paramErr without being
        // touched. No wake-up is needed: a loop that wakes at the old time finds nothing due and
        // waits again.
        if (it->get() == timerRef) {
            state.timers.erase(it);
            return noErr;
        }
    }
    return paramErr;
}

OSStatus SetEventLoopTimerNextFireTime(EventLoopTimerRef timerRef, EventTimerInterval nextFire) {
    EventTime now = GetCurrentEventTime();
    LoopState& state = State();
    {
        std::lock_guard lock(state.mutex);
        bool known = false;
        for (const auto& timer : state.timers) {
            known = known || timer.get() == timerRef;
        }
        // The reference must be found in the list before it is followed, since a removed timer's
        // memory may be gone.
        if (!known) {
            return paramErr;
        }
        if (nextFire == kEventDurationForever) {
            timerRef->nextFire.reset();
        } else {
            // Only the next time changes; the interval stays, so a repeating timer goes on from
            // this new firing.
            timerRef->nextFire = now + (nextFire > 0 ? nextFire : 0);
        }
        ++state.wakeups;
    }
    NotifyAll(state);
    return noErr;
}

void Carbon::ServeWindowingSystem() {
    Carbon::EventLoopHooks* hooks = gHooks.load();
    // Polls the windowing system with a wait of 0, from the main thread only; elsewhere it does
    // nothing.
    if (hooks && GetCurrentEventLoop() == GetMainEventLoop()) {
        hooks->Wait(0.0);
    }
}

namespace {

// Takes from the queue the first event, by priority, that the test picks.
EventRef TakeQueued(const std::function<bool(EventRef)>& picks) {
    LoopState& state = State();
    std::lock_guard lock(state.mutex);
    for (int priority = kEventPriorityHigh; priority >= kEventPriorityLow; --priority) {
        auto& queue = state.queues[priority];
        for (auto it = queue.begin(); it != queue.end(); ++it) {
            if (picks(*it)) {
                EventRef taken = *it;
                queue.erase(it);
                taken->inQueue = false;
                return taken;
            }
        }
    }
    return nullptr;
}

// The events queued now.
std::vector<EventRef> Queued() {
    LoopState& state = State();
    std::lock_guard lock(state.mutex);
    std::vector<EventRef> queued;
    for (const auto& queue : state.queues) {
        queued.insert(queued.end(), queue.begin(), queue.end());
    }
    return queued;
}

} // namespace

void Carbon::ServeProgressWindows() {
    // Lets a busy main thread serve its progress window without running the loop: it polls for
    // input, dispatches what the window takes now and paints. Other queued events stay in place,
    // and no timers are fired here.
    if (GetCurrentEventLoop() != GetMainEventLoop()) {
        return;
    }
    Carbon::EventLoopHooks* hooks = gHooks.load();
    if (hooks) {
        hooks->Wait(0.0);
    }
    while (EventRef input = TakeQueued(&Carbon::Internal::IsProgressWindowInput)) {
        // Taken after the input has left the queue and before its dispatch, so that commands it
        // causes can be told from older ones. If command A was waiting and the key posts B, B is
        // dispatched and A stays queued.
        const std::vector<EventRef> before = Queued();
        Carbon::Internal::DispatchPostedEvent(input);
        ReleaseEvent(input);
        // The command its key chose (Quit's) goes on too: posted as the
        // menus post it, it is the progress window's own.
        while (EventRef command = TakeQueued([&before](EventRef event) {
                   return GetEventClass(event) == kEventClassCommand &&
                          GetEventKind(event) == kEventCommandProcess &&
                          std::find(before.begin(), before.end(), event) == before.end();
               })) {
            Carbon::Internal::DispatchPostedEvent(command);
            ReleaseEvent(command);
        }
    }
    if (hooks) {
        hooks->Idle();
    }
}

int Carbon::CountRunningEventLoops() {
    LoopState& state = State();
    std::lock_guard lock(state.mutex);
    // The depth of nesting: an application run with a modal run inside it gives 2.
    return static_cast<int>(state.frames.size());
}

EventTime Carbon::GetNextEventLoopTimerFireTime() {
    LoopState& state = State();
    std::lock_guard lock(state.mutex);
    // kEventDurationForever when no timer is armed. A timer whose routine is now running is not
    // considered.
    return NextFire(state).value_or(kEventDurationForever);
}
