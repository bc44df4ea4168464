// The main event queue: a thread-safe list of posted events by priority,
// which the main thread takes from, waiting when it is empty. This is what
// lies behind the queue calls of CarbonEvents.h; the event loop of the Carbon
// core replaces it without changing them. Private to System/Carbon.
#pragma once

#include <Carbon/CarbonEvents.h>

#include <condition_variable>
#include <deque>
#include <mutex>

class EventQueue {
public:
    // The queue takes a reference; false when the event is already queued.
    bool Post(EventRef event, EventPriority priority);
    // The first event that matches the types (any for none), waiting up to
    // the timeout (negative: for ever). Pulling hands the queue's reference to
    // the caller. Null when none came in time.
    EventRef Take(ItemCount numTypes, const EventTypeSpec* list, EventTimeout timeout, bool pull);
    ItemCount Count();

private:
    // Finds a match with the lock held; removes it when pulling.
    EventRef FindLocked(ItemCount numTypes, const EventTypeSpec* list, bool pull);

    std::mutex mMutex;
    std::condition_variable mPosted;
    // One list per priority, low to high; each in posting order.
    std::deque<EventRef> mEvents[3];
};
