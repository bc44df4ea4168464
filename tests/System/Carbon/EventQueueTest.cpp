// The main event queue: priorities, filtering by type, waiting with a
// timeout, and posting from another thread while the main thread waits.
#include <Carbon/CarbonEvents.h>

#include <gtest/gtest.h>

#include <thread>

namespace {
// Exercises the main event queue directly, pulling events off it by hand instead of running
// handlers. Events carry a number as their tag; Post queues them and Take gives back the tag of
// the next match, so a test reads as a list of expected numbers. The tests share the process's one
// main queue, so each must take out what it posted or the counts in the next would be off.
EventRef MakeEvent(UInt32 kind, SInt32 tag) {
    EventRef event = nullptr;
    EXPECT_EQ(CreateEvent(nullptr, 'test', kind, 0, kEventAttributeNone, &event), noErr);
    EXPECT_EQ(SetEventParameter(event, 'tag ', 'long', sizeof tag, &tag), noErr);
    return event;
}

SInt32 TagOf(EventRef event) {
    SInt32 tag = -1;
    EXPECT_EQ(GetEventParameter(event, 'tag ', 'long', nullptr, sizeof tag, nullptr, &tag), noErr);
    return tag;
}

// Posts a new event; unless another thread may take it at once, also checks
// that posting it again while it waits fails.
void Post(UInt32 kind, SInt32 tag, EventPriority priority, bool checkRepost = true) {
    EventRef event = MakeEvent(kind, tag);
    EXPECT_EQ(PostEventToQueue(GetMainEventQueue(), event, priority), noErr);
    // Another thread could already have taken the event, and then the second post would succeed
    // and queue it twice.
    if (checkRepost) {
        EXPECT_EQ(PostEventToQueue(GetMainEventQueue(), event, priority), eventAlreadyPostedErr);
    }
    ReleaseEvent(event);
}

// The tag of the next matching event taken from the queue, or -1.
SInt32 Take(UInt32 kind = 0, EventTimeout timeout = kEventDurationNoWait) {
    // Kind 0 stands for any event: the call then gets a count of 0 and no list, and this spec goes
    // unused.
    EventTypeSpec spec = {'test', kind};
    EventRef event = nullptr;
    if (ReceiveNextEvent(kind ? 1 : 0, kind ? &spec : nullptr, timeout, true, &event) != noErr) {
        // A timeout and any other error both give -1, so tags used with Take should not be
        // negative.
        return -1;
    }
    SInt32 tag = TagOf(event);
    ReleaseEvent(event);
    return tag;
}
} // namespace

TEST(EventQueue, HigherPrioritiesFirstThenPostingOrder) {
    Post('a', 1, kEventPriorityLow);
    Post('a', 2, kEventPriorityStandard);
    Post('a', 3, kEventPriorityHigh);
    Post('a', 4, kEventPriorityStandard);
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 4u);
    EXPECT_EQ(Take(), 3);
    EXPECT_EQ(Take(), 2);
    EXPECT_EQ(Take(), 4);
    EXPECT_EQ(Take(), 1);
    EXPECT_EQ(Take(), -1);
}

TEST(EventQueue, TakesOnlyTheTypesAskedFor) {
    Post('a', 1, kEventPriorityStandard);
    Post('b', 2, kEventPriorityStandard);
    // The 'b' is taken past the older 'a', which keeps its place in the queue.
    EXPECT_EQ(Take('b'), 2);
    EXPECT_EQ(Take('b'), -1);
    EventRef peeked = nullptr;
    // Passing false leaves the event in the queue, which still owns it, so it is not released
    // here, unlike in Take.
    ASSERT_EQ(ReceiveNextEvent(0, nullptr, kEventDurationNoWait, false, &peeked), noErr);
    EXPECT_EQ(GetEventKind(peeked), 'a');
    EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 1u) << "peeking leaves it queued";
    EXPECT_EQ(Take('a'), 1);
}

TEST(EventQueue, WaitsForAnEventFromAnotherThread) {
    EXPECT_EQ(Take('c', 0.01), -1) << "times out";
    std::thread poster([] { Post('c', 7, kEventPriorityStandard, false); });
    // Gives 7 whether the post comes before the wait or during it.
    EXPECT_EQ(Take('c', kEventDurationForever), 7);
    poster.join();
    EXPECT_EQ(GetCurrentEventLoop(), GetMainEventLoop());
    EventLoopRef other = nullptr;
    std::thread([&] { other = GetCurrentEventLoop(); }).join();
    EXPECT_NE(other, GetMainEventLoop());
}

TEST(CarbonEvent, ParametersKeepTheirTypeAndSize) {
    EventRef event = MakeEvent('p', 5);
    SInt16 small = 0;
    // A value stored as 'long' is not cut down to 'shor'; the read fails instead.
    EXPECT_EQ(GetEventParameter(event, 'tag ', 'shor', nullptr, sizeof small, nullptr, &small),
              -1700);
    EXPECT_EQ(GetEventParameter(event, 'none', typeWildCard, nullptr, 0, nullptr, nullptr),
              eventParameterNotFoundErr);
    EventParamType type = 0;
    ByteCount size = 0;
    // With the wildcard type and no buffer, the call succeeds and only reports the stored type and
    // size, which lets a caller size its buffer first.
    EXPECT_EQ(GetEventParameter(event, 'tag ', typeWildCard, &type, 0, &size, nullptr), noErr);
    EXPECT_EQ(type, static_cast<EventParamType>('long'));
    EXPECT_EQ(size, sizeof(SInt32));
    ReleaseEvent(event);
}
