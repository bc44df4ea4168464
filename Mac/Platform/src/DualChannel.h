// A data channel and a UI channel for the same interface: data observers
// (bookkeeping, cursors, reminders) hear a change before the views do.
#pragma once

#include "Platform/UIChannel.h"

template <typename T>
class DualChannel {
public:
    // While one lives, broadcasts of the dual channel reach nobody except a
    // pushed aggregator of the UI channel. Guards nest, and an exception
    // that leaves the guarded code lifts the suppression again.
    class SuppressBroadcasts {
    public:
        explicit SuppressBroadcasts(DualChannel& channel)
            : mData(channel.mDataChannel)
            , mUI(channel.mUIChannel) {}

    private:
        // Raised data first, lowered UI first.
        typename FocusedChannel<T>::SuppressBroadcasts mData;
        typename FocusedChannel<T>::SuppressBroadcasts mUI;
    };

    FocusedChannel<T>& GetDataChannel() { return mDataChannel; }
    UIChannel<T>& GetUIChannel() { return mUIChannel; }

    // Every data-channel monitor first, then the UI channel with fresh copies
    // of the arguments.
    template <typename... Params>
    void Broadcast(void (T::*callback)(Params...),
                   std::type_identity_t<std::decay_t<Params>>... arguments) const {
        mDataChannel.Broadcast(callback, arguments...);
        mUIChannel.Broadcast(callback, arguments...);
    }

private:
    FocusedChannel<T> mDataChannel;
    UIChannel<T> mUIChannel;
};
