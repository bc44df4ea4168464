/*
 * Keeps posted events in three lists by priority and hands them out, highest first and in posting
 * order within a list. Post marks the event as queued, takes a reference and wakes the waiters;
 * Take sleeps until FindLocked finds a match or the time is up. One mutex guards the lists, while
 * the queued mark is atomic and is claimed before the lock is taken.
 */
#include "EventQueue.h"

#include "CarbonEvent.h"

#include <chrono>

namespace {
bool Matches(EventRef event, ItemCount numTypes, const EventTypeSpec* list) {
    if (numTypes == 0)
        return true;
    for (ItemCount i = 0; i < numTypes; ++i) {
        if (list[i].eventClass == event->mClass && list[i].eventKind == event->mKind)
            return true;
    }
    return false;
}
} // namespace

bool EventQueue::Post(EventRef event, EventPriority priority) {
    if (event->mQueued.exchange(true))
        return false;
    RetainEvent(event);
    // Priorities out of range are clamped, not refused, so the index stays within the three lists.
    int level = priority < kEventPriorityLow    ? kEventPriorityLow
                : priority > kEventPriorityHigh ? kEventPriorityHigh
                                                : priority;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents[level].push_back(event);
    }
    mPosted.notify_all();
    return true;
}

EventRef EventQueue::FindLocked(ItemCount numTypes, const EventTypeSpec* list, bool pull) {
    for (int level = kEventPriorityHigh; level >= kEventPriorityLow; --level) {
        std::deque<EventRef>& events = mEvents[level];
        for (auto it = events.begin(); it != events.end(); ++it) {
            EventRef event = *it;
            if (!Matches(event, numTypes, list))
                continue;
            if (pull) {
                events.erase(it);
                event->mQueued = false;
            }
            return event;
        }
    }
    return nullptr;
}

EventRef EventQueue::Take(ItemCount numTypes, const EventTypeSpec* list, EventTimeout timeout,
                          bool pull) {
    std::unique_lock<std::mutex> lock(mMutex);
    EventRef event = nullptr;
    // The search is itself the wait's condition: it runs before any sleep, so a timeout of 0 still
    // finds an event already there, and a pull happens under the same lock as the find.
    auto found = [&] { return (event = FindLocked(numTypes, list, pull)) != nullptr; };
    if (timeout < 0)
        mPosted.wait(lock, found);
    else
        mPosted.wait_for(lock, std::chrono::duration<double>(timeout), found);
    return event;
}

ItemCount EventQueue::Count() {
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<ItemCount>(mEvents[0].size() + mEvents[1].size() + mEvents[2].size());
}
