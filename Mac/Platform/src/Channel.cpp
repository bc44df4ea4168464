/*
 * Keeps the link between a channel and its monitors consistent from both sides, even during
 * broadcasts. The monitor's own pointer is changed first, and its answer decides whether the list
 * changes. Running iterators register with the channel, which moves them past a leaving monitor or
 * ends them when it is destroyed.
 */
#include "Platform/Channel.h"

#include "Platform/Monitor.h"

#include <algorithm>
#include <cassert>

Channel::BroadcastIterator::BroadcastIterator(const Channel& channel)
    : mChannel(&channel)
    , mPosition(channel.mMonitors.begin()) {
    channel.mActiveIterators.push_back(this);
}

Channel::BroadcastIterator::~BroadcastIterator() {
    if (mChannel) {
        assert(!mChannel->mActiveIterators.empty() && mChannel->mActiveIterators.back() == this);
        // Popping the last entry relies on iterators being destroyed in reverse order of creation.
        mChannel->mActiveIterators.pop_back();
    }
}

Monitor* Channel::BroadcastIterator::Next() {
    if (!mChannel || mPosition == mChannel->mMonitors.end()) {
        return nullptr;
    }
    Monitor* monitor = *mPosition;
    ++mPosition;
    return monitor;
}

void Channel::BroadcastIterator::Avoid(Monitor* monitor) {
    if (mChannel && mPosition != mChannel->mMonitors.end() && *mPosition == monitor) {
        ++mPosition;
    }
}

Channel::~Channel() {
    // A monitor's callback may destroy the channel it is hearing: the running
    // broadcasts then end instead of walking a freed list.
    for (BroadcastIterator* iterator : mActiveIterators) {
        iterator->mChannel = nullptr;
    }
    for (Monitor* monitor : mMonitors) {
        monitor->DetachChannel(this);
    }
}

void Channel::AddMonitor(Monitor* monitor) {
    if (monitor->SetChannel(this)) {
        // Adding at the front puts the monitor behind every running position, so broadcasts
        // already under way do not reach it.
        mMonitors.push_front(monitor);
    }
}

void Channel::RemoveMonitor(Monitor* monitor) {
    if (!monitor->DetachChannel(this)) {
        return;
    }
    for (BroadcastIterator* iterator : mActiveIterators) {
        // This must precede the erase, which would invalidate an iterator still standing on the
        // monitor.
        iterator->Avoid(monitor);
    }
    auto found = std::find(mMonitors.begin(), mMonitors.end(), monitor);
    assert(found != mMonitors.end());
    mMonitors.erase(found);
}

bool Channel::Detach(Monitor* monitor) {
    return monitor->DetachChannel(this);
}
