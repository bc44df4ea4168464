// The subject side of the observer machinery: a list of attached monitors
// that broadcasts can walk safely while monitors attach and detach.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

class Monitor;

// A channel never owns its monitors and a monitor never owns its channel;
// each unhooks itself from the other when it goes. A monitor is in a
// channel's list exactly when its channel pointer names that channel.
// Channels hold no locks: a channel and its monitors are used by one thread
// at a time.
class Channel {
public:
    // Walks a channel's monitors in list order. The position always points
    // past the monitor being called, and the channel steps every running
    // iterator over a monitor that leaves, so a monitor that detaches during
    // a broadcast is never reached afterwards. Iterators of one channel nest
    // strictly.
    class BroadcastIterator {
    public:
        explicit BroadcastIterator(const Channel& channel);
        ~BroadcastIterator();
        BroadcastIterator(const BroadcastIterator&) = delete;
        BroadcastIterator& operator=(const BroadcastIterator&) = delete;

        // The monitor at the position, moving past it; null at the end, and
        // once the channel itself has been destroyed.
        Monitor* Next();
        // Steps over the monitor when it is the next to be handed out.
        void Avoid(Monitor* monitor);

    private:
        friend class Channel;

        const Channel* mChannel;
        std::list<Monitor*>::const_iterator mPosition;
    };

    Channel() = default;
    // A copy starts empty: the source's monitors stay with the source.
    Channel(const Channel&) {}
    // Each channel keeps its own monitors.
    Channel& operator=(const Channel&) { return *this; }
    // Detaches every monitor without calling it back.
    virtual ~Channel();

    // Attaches the monitor at the front of the list, taking it from its
    // previous channel; nothing when it is already attached here.
    void AddMonitor(Monitor* monitor);
    // Detaches the monitor when it is attached here; a monitor of another
    // channel is left alone.
    virtual void RemoveMonitor(Monitor* monitor);
    // Clears the monitor's channel pointer when it names this channel,
    // without touching the list; returns whether it did.
    bool Detach(Monitor* monitor);

    int32_t GetSuppressionCount() const { return mSuppressionCount; }

protected:
    // While the count is above 0, focused broadcasts reach nobody. Raised and
    // lowered only through the channels' scope guards.
    void RaiseSuppressionCount() { ++mSuppressionCount; }
    void LowerSuppressionCount() { --mSuppressionCount; }

private:
    std::list<Monitor*> mMonitors;
    int32_t mSuppressionCount = 0;
    // The broadcasts running over this channel, innermost last.
    mutable std::vector<BroadcastIterator*> mActiveIterators;
};
