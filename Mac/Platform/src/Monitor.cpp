/*
 * Keeps a monitor attached to at most one channel. Joining and leaving go through the channel's
 * AddMonitor and RemoveMonitor; mChannel itself is written only by SetChannel and DetachChannel,
 * so a join is recorded only once SetChannel is called.
 */
#include "Platform/Monitor.h"

#include "Platform/Channel.h"
#include "Platform/DebugBlock.h"

Monitor::Monitor(Channel& channel) {
    channel.AddMonitor(this);
}

Monitor::Monitor(const Monitor& other) {
    if (other.mChannel) {
        other.mChannel->AddMonitor(this);
    }
}

// Self-assignment does nothing, because MonitorChannel returns when the channel is unchanged.
Monitor& Monitor::operator=(const Monitor& other) {
    MonitorChannel(other.mChannel);
    return *this;
}

Monitor::~Monitor() {
    DebugBlock block('Moni', "Monitor::~Monitor");
    if (mChannel) {
        mChannel->RemoveMonitor(this);
    }
}

bool Monitor::SetChannel(Channel* channel) {
    DebugBlock block('Moni', "Monitor::SetChannel");
    if (channel == mChannel) {
        return false;
    }
    // The old channel is told while mChannel still names it, so a DetachChannel call from there
    // still matches.
    if (mChannel) {
        mChannel->RemoveMonitor(this);
    }
    mChannel = channel;
    return true;
}

bool Monitor::DetachChannel(Channel* channel) {
    DebugBlock block('Moni', "Monitor::DetachChannel");
    // A channel that is no longer the current one cannot clear the pointer to its successor.
    if (mChannel != channel) {
        return false;
    }
    mChannel = nullptr;
    return true;
}

void Monitor::MonitorChannel(Channel* channel) {
    if (channel == mChannel) {
        return;
    }
    if (mChannel) {
        mChannel->RemoveMonitor(this);
    }
    if (channel) {
        channel->AddMonitor(this);
    }
}
