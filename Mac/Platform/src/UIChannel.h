// A focused channel with one aggregator place: while an aggregator is
// pushed, every broadcast goes to it alone, whatever the suppression count.
// A synchronisation pushes one to collect a whole sync's notifications and
// send one summary at the end.
#pragma once

#include "Platform/DebugBlock.h"
#include "Platform/FocusedChannel.h"

template <typename T>
class UIChannel : public FocusedChannel<T> {
public:
    UIChannel() = default;
    // A copy starts empty and without aggregator.
    UIChannel(const UIChannel&)
        : FocusedChannel<T>() {}
    UIChannel& operator=(const UIChannel&) { return *this; }

    template <typename... Params>
    void Broadcast(void (T::*callback)(Params...),
                   std::type_identity_t<std::decay_t<Params>>... arguments) const {
        if (mAggregator) {
            (mAggregator->*callback)(arguments...);
            return;
        }
        FocusedChannel<T>::Broadcast(callback, arguments...);
    }

    // Forgets the monitor as aggregator too.
    void RemoveMonitor(Monitor* monitor) override {
        if (mAggregator && monitor == static_cast<Monitor*>(mAggregator)) {
            mAggregator = nullptr;
        }
        Channel::RemoveMonitor(monitor);
    }

    // Makes the monitor the aggregator and attaches it. There is one place:
    // a second push replaces the first aggregator, which stays attached as an
    // ordinary monitor.
    void PushAggregator(T* aggregator) {
        DebugBlock block('UICh', "UIChannel::PushAggregator");
        mAggregator = aggregator;
        this->AddMonitor(aggregator);
    }

    // Detaches the monitor, clearing the aggregator place when it holds it.
    void PopAggregator(T* aggregator) {
        DebugBlock block('UICh', "UIChannel::PopAggregator");
        this->RemoveMonitor(aggregator);
    }

    T* GetAggregator() const { return mAggregator; }

private:
    T* mAggregator = nullptr;
};
