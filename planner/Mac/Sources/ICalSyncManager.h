// Runs the calendar syncs of documents on worker threads while the main
// thread keeps handling events. Each sync has a thread object, made and
// destroyed on the main thread: it collects the document's notifications
// (ICalSyncAggregator) and holds the document against the user's edits
// from the request to its clean-up, which sends the summary of a sync that
// succeeded. A document syncs once at a time: a request for a document
// whose sync runs (or waits for its clean-up) is remembered and started
// once, after that clean-up. The document must stay open until its sync's
// clean-up: DocumentClosing waits for it.
#pragma once

#include <Carbon/CarbonEvents.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Vantrell::Merrow {

class ICalCalendarSynchronizer;
class ICalSyncAggregator;
class SyncedDocument;

class ICalSyncManager {
public:
    // The calendar list only, or a full sync.
    enum EntityOptions : std::int32_t { kCalendarsOnly = 0, kFullSync = 1 };
    enum BlockingOptions : std::int32_t { kBlock = 0, kDontBlock = 1 };

    // The event a non-blocking request posts to the application; its
    // handler calls BlockUntilComplete.
    static constexpr UInt32 kCompletionEventClass = 'Dara';
    static constexpr UInt32 kCompletionEventKind = 'Rcel';

    // One sync's thread object.
    class Thread {
    public:
        // Main thread: takes over the document's notifications, suspends its
        // timers and holds it.
        Thread(SyncedDocument& document, EntityOptions options);
        // Main thread, after the worker ended: releases the document, then
        // sends the summary and ends the undo history when the sync
        // succeeded, or only restores the notifications when it failed.
        ~Thread();
        Thread(const Thread&) = delete;
        Thread& operator=(const Thread&) = delete;

        // The worker's body.
        void operator()();
        void Start();

        SyncedDocument& GetDocument() const { return mDocument; }
        // 0 running, 1 succeeded, 2 failed.
        std::int32_t GetStatus() const { return mStatus; }

    private:
        class Hold;

        SyncedDocument& mDocument;
        std::int32_t mStatus = 0;
        // The failure's error code, noErr when it had none.
        std::int32_t mErrorCode = 0;
        std::unique_ptr<ICalSyncAggregator> mAggregator;
        EntityOptions mOptions;
        ICalCalendarSynchronizer* mSynchronizer;
        std::unique_ptr<Hold> mHold;
        std::thread mThread;
    };

    // Main thread. A full sync of a document that should not sync does
    // nothing.
    static void SyncDocument(SyncedDocument& document, EntityOptions options,
                             BlockingOptions blocking);
    // Main thread: runs the event loop until every sync has ended, cleans
    // them up and runs the requests remembered meanwhile.
    static void BlockUntilComplete();
    // The waiting loop's periodic check.
    static void CheckForThreadCompletion(EventLoopTimerRef timer, void* userData);
    // Main thread, before the document goes: forgets its remembered request
    // and waits until its sync has been cleaned up.
    static void DocumentClosing(SyncedDocument& document);
    // A sync of the document runs or waits for its clean-up (main thread).
    static bool IsSyncing(const SyncedDocument& document);
    // The result of the document's last sync cleaned up since the result
    // was last taken, which forgets it: noErr when it succeeded, else the
    // failure's error code (errAEEventFailed, -10000, when it had none);
    // nothing when no sync was cleaned up meanwhile (main thread).
    static std::optional<std::int32_t> TakeLastResult(const SyncedDocument& document);

private:
    // Starts the thread; false when one of the document's runs already.
    static bool StartThread(SyncedDocument& document, EntityOptions options, bool& wasIdle);
    static void StartRemembered();

    static std::mutex sMutex;
    static std::int32_t sNumberOfRunningThreads;
    static std::vector<Thread*> sThreads;
};

} // namespace Vantrell::Merrow
