// A channel of monitors of one interface that broadcasts a call of one of
// the interface's member functions, and can be silenced for a while.
#pragma once

#include "Platform/Channel.h"
#include "Platform/Monitor.h"

#include <type_traits>

template <typename T>
class FocusedChannel : public Channel {
    static_assert(std::is_base_of_v<Monitor, T>, "a channel's interface derives from Monitor");

public:
    // While one lives, broadcasts of the channel reach nobody (a pushed
    // aggregator of a UIChannel still hears them). Guards nest, and an
    // exception that leaves the guarded code lowers the count again.
    class SuppressBroadcasts {
    public:
        explicit SuppressBroadcasts(FocusedChannel& channel)
            : mChannel(channel) {
            mChannel.RaiseSuppressionCount();
        }
        ~SuppressBroadcasts() { mChannel.LowerSuppressionCount(); }
        SuppressBroadcasts(const SuppressBroadcasts&) = delete;
        SuppressBroadcasts& operator=(const SuppressBroadcasts&) = delete;

    private:
        FocusedChannel& mChannel;
    };

    FocusedChannel() = default;
    // A copy starts empty: copying never copies monitors.
    FocusedChannel(const FocusedChannel&)
        : Channel() {}
    FocusedChannel& operator=(const FocusedChannel&) { return *this; }

    void AddMonitor(T* monitor) { Channel::AddMonitor(monitor); }

    // Calls the callback on every attached monitor, most recently attached
    // first, unless broadcasts are suppressed. The arguments are the
    // broadcast's own copies, so a monitor that drops the caller's handle
    // does not pull a record out from under the monitors after it; each
    // monitor that takes a parameter by value gets its own copy. A monitor
    // attached during the broadcast is not called by it; one detached during
    // it is not called afterwards. An exception from a callback ends the
    // broadcast and leaves the channel consistent.
    template <typename... Params>
    void Broadcast(void (T::*callback)(Params...),
                   std::type_identity_t<std::decay_t<Params>>... arguments) const {
        if (GetSuppressionCount() > 0) {
            return;
        }
        BroadcastIterator iterator(*this);
        while (Monitor* monitor = iterator.Next()) {
            (static_cast<T*>(monitor)->*callback)(arguments...);
        }
    }
};
