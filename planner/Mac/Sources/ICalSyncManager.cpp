/*
 * Runs each calendar sync on its own worker and collects the ended ones on the main thread.
 * SyncDocument passes a request to StartThread, which registers and starts a Thread or remembers
 * the request. A worker stores its status and lowers the running count under sMutex, then wakes
 * the event loop. BlockUntilComplete waits for a count of zero, deletes the Thread objects, whose
 * destructors store results and send summaries, and starts what was remembered, in rounds until
 * nothing is left.
 */
#include "Mac/Sources/ICalSyncManager.h"

#include "Mac/Sources/ICalCalendarSynchronizer.h"

#include "Platform/DebugBlock.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ToolboxRef.h"
#include "storage/ICalSyncAggregator.h"
#include "storage/MerrowDataDocument.h"
#include "storage/SyncedDocument.h"

#include <Carbon/EventClock.h>
#include <MacErrors.h>

#include <algorithm>
#include <exception>
#include <map>
#include <utility>

namespace Vantrell::Merrow {

namespace {

constexpr std::uint32_t kCategory = 'iCal';
constexpr double kCheckInterval = 0.1;

// The requests made while their document's sync ran, in order (main thread
// only).
std::vector<std::pair<SyncedDocument*, ICalSyncManager::EntityOptions>>& Remembered() {
    static std::vector<std::pair<SyncedDocument*, ICalSyncManager::EntityOptions>> sRemembered;
    return sRemembered;
}

// The result of each document's last sync cleaned up since it was last
// taken (main thread only).
std::map<const SyncedDocument*, std::int32_t>& LastResults() {
    static std::map<const SyncedDocument*, std::int32_t> sLastResults;
    return sLastResults;
}

void PostCompletionEvent() {
    ToolboxRef<EventRef, ReleaseEvent> event;
    if (CreateEvent(nullptr, ICalSyncManager::kCompletionEventClass,
                    ICalSyncManager::kCompletionEventKind, GetCurrentEventTime(),
                    kEventAttributeNone, event.Receive()) != noErr) {
        return;
    }
    EventTargetRef target = GetApplicationEventTarget();
    SetEventParameter(event.Get(), kEventParamPostTarget, typeEventTargetRef, sizeof target,
                      &target);
    PostEventToQueue(GetCurrentEventQueue(), event.Get(), kEventPriorityHigh);
}

} // namespace

std::mutex ICalSyncManager::sMutex;
std::int32_t ICalSyncManager::sNumberOfRunningThreads = 0;
std::vector<ICalSyncManager::Thread*> ICalSyncManager::sThreads;

// The document held against the user's edits for the whole sync.
class ICalSyncManager::Thread::Hold {
public:
    explicit Hold(MerrowDataDocument& document)
        : mHold(document) {}

private:
    MerrowDataDocument::SyncHold mHold;
};

ICalSyncManager::Thread::Thread(SyncedDocument& document, EntityOptions options)
    : mDocument(document)
    , mAggregator(std::make_unique<ICalSyncAggregator>(document))
    , mOptions(options)
    , mSynchronizer(document.GetICalCalendarSynchronizer())
    , mHold(std::make_unique<Hold>(document.GetDataPart())) {}

ICalSyncManager::Thread::~Thread() {
    // The worker lowers the count before its last call, so it may still be finishing here; after
    // the join its results can be read without the lock.
    if (mThread.joinable()) {
        mThread.join();
    }
    // Stored before any listener runs. A failure without a code must not look like success: status
    // 2 with noErr is stored as errAEEventFailed, status 2 with ioErr (-36) as -36.
    LastResults()[&mDocument] =
        mStatus == 1 ? noErr : (mErrorCode != noErr ? mErrorCode : errAEEventFailed);
    // The summary's listeners may edit the document again.
    mHold.reset();
    if (mStatus == 1) {
        mAggregator->SyncSucceeded();
    } else {
        mAggregator->SyncFailed();
    }
    mAggregator.reset();
}

void ICalSyncManager::Thread::Start() {
    mThread = std::thread([this] { (*this)(); });
}

void ICalSyncManager::Thread::operator()() {
    // Failure is assumed until a sync call returns, so a null synchronizer or an exception leaves
    // 2. An exception leaving a thread's body would end the program, hence the catch-all below.
    std::int32_t status = 2;
    std::int32_t code = noErr;
    try {
        if (mSynchronizer != nullptr) {
            if (mOptions == kCalendarsOnly) {
                mSynchronizer->SyncWithICalCalendars();
            } else {
                mSynchronizer->SyncWithICal();
            }
            status = 1;
        }
    } catch (const ErrorCodeException& error) {
        code = error.GetErrorCode();
        DebugBlock block(kCategory, "ICalSyncManager::Thread");
        DebugBlock::Print(error.what());
    } catch (const std::exception& error) {
        DebugBlock block(kCategory, "ICalSyncManager::Thread");
        DebugBlock::Print(error.what());
    } catch (...) {
        DebugBlock block(kCategory, "ICalSyncManager::Thread");
        DebugBlock::Print("unknown exception");
    }
    {
        // Result and count change under one lock, so a reader that finds the count at 0 under it
        // finds the results in place too.
        const std::lock_guard lock(sMutex);
        mStatus = status;
        mErrorCode = code;
        --sNumberOfRunningThreads;
    }
    // The waiting loop looks again at once.
    Carbon::WakeEventLoop();
}

bool ICalSyncManager::StartThread(SyncedDocument& document, EntityOptions options, bool& wasIdle) {
    if (IsSyncing(document)) {
        auto& remembered = Remembered();
        const auto found = std::find_if(remembered.begin(), remembered.end(),
                                        [&](const auto& each) { return each.first == &document; });
        if (found == remembered.end()) {
            remembered.emplace_back(&document, options);
        } else {
            // The larger value wins: kCalendarsOnly (0) remembered, then kFullSync (1) requested,
            // leaves one full sync, and so does the reverse order.
            found->second = std::max(found->second, options);
        }
        return false;
    }
    auto thread = std::make_unique<Thread>(document, options);
    {
        const std::lock_guard lock(sMutex);
        wasIdle = sNumberOfRunningThreads == 0;
        // Counted before the worker starts, since a quick one could otherwise lower the count
        // before it was raised.
        ++sNumberOfRunningThreads;
        sThreads.push_back(thread.get());
    }
    Thread* started = thread.release();
    started->Start();
    return true;
}

void ICalSyncManager::SyncDocument(SyncedDocument& document, EntityOptions options,
                                   BlockingOptions blocking) {
    ICalCalendarSynchronizer* synchronizer = document.GetICalCalendarSynchronizer();
    if (synchronizer == nullptr ||
        (options != kCalendarsOnly && !synchronizer->ShouldSyncWithICal())) {
        return;
    }
    bool wasIdle = false;
    // With A's sync running, a request for B starts B's worker and returns here, even with kBlock.
    if (!StartThread(document, options, wasIdle) || !wasIdle) {
        // The loop that already waits collects it.
        return;
    }
    if (blocking == kBlock) {
        BlockUntilComplete();
    } else {
        PostCompletionEvent();
    }
}

void ICalSyncManager::BlockUntilComplete() {
    EventLoopTimerRef timer = nullptr;
    // Wakes the loop again once the count is 0, should the worker's own wake not have ended the
    // wait.
    InstallEventLoopTimer(GetMainEventLoop(), kCheckInterval, kCheckInterval,
                          &ICalSyncManager::CheckForThreadCompletion, nullptr, &timer);
    for (;;) {
        Carbon::RunEventLoopUntil([] {
            const std::lock_guard lock(sMutex);
            return sNumberOfRunningThreads == 0;
        });
        std::vector<Thread*> ended;
        {
            const std::lock_guard lock(sMutex);
            // The lock was free since the wait ended, so the count is tested again: deleting an
            // unfinished Thread would block in its join without handling events.
            if (sNumberOfRunningThreads != 0) {
                continue;
            }
            ended.swap(sThreads);
        }
        // The clean-ups send notifications, whose listeners may request
        // syncs: the lock is free meanwhile.
        for (Thread* thread : ended) {
            delete thread;
        }
        StartRemembered();
        const std::lock_guard lock(sMutex);
        // A clean-up or a remembered request may have started a sync. If A was requested again
        // during its sync, round one deletes A's first Thread and starts a second; round two
        // deletes that and ends.
        if (sNumberOfRunningThreads == 0 && sThreads.empty()) {
            break;
        }
    }
    if (timer != nullptr) {
        RemoveEventLoopTimer(timer);
    }
}

void ICalSyncManager::StartRemembered() {
    std::vector<std::pair<SyncedDocument*, EntityOptions>> remembered;
    // Emptied first, because StartThread may append to Remembered() while this copy is walked.
    remembered.swap(Remembered());
    for (const auto& [document, options] : remembered) {
        ICalCalendarSynchronizer* synchronizer = document->GetICalCalendarSynchronizer();
        if (synchronizer == nullptr ||
            (options != kCalendarsOnly && !synchronizer->ShouldSyncWithICal())) {
            continue;
        }
        bool wasIdle = false;
        StartThread(*document, options, wasIdle);
    }
}

void ICalSyncManager::CheckForThreadCompletion(EventLoopTimerRef /*timer*/, void* /*userData*/) {
    const std::lock_guard lock(sMutex);
    if (sNumberOfRunningThreads == 0) {
        Carbon::WakeEventLoop();
    }
}

void ICalSyncManager::DocumentClosing(SyncedDocument& document) {
    auto& remembered = Remembered();
    // Forgotten before the wait, or StartRemembered would sync the closing document once more.
    remembered.erase(std::remove_if(remembered.begin(), remembered.end(),
                                    [&](const auto& each) { return each.first == &document; }),
                     remembered.end());
    if (IsSyncing(document)) {
        // Waits for the other documents' syncs as well, since the count is shared.
        BlockUntilComplete();
    }
    // Erased last, because the clean-up just waited for stores a result; a later document at the
    // same address would otherwise inherit it.
    LastResults().erase(&document);
}

std::optional<std::int32_t> ICalSyncManager::TakeLastResult(const SyncedDocument& document) {
    const auto found = LastResults().find(&document);
    if (found == LastResults().end()) {
        return std::nullopt;
    }
    const std::int32_t result = found->second;
    LastResults().erase(found);
    return result;
}

bool ICalSyncManager::IsSyncing(const SyncedDocument& document) {
    const std::lock_guard lock(sMutex);
    return std::any_of(sThreads.begin(), sThreads.end(),
                       [&](const Thread* thread) { return &thread->GetDocument() == &document; });
}

} // namespace Vantrell::Merrow
