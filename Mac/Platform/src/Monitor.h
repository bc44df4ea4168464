// The observer side of the observer machinery: the base of every monitor
// interface, attached to at most one channel.
#pragma once

class Channel;

// A class that observes several interfaces holds one Monitor part per
// interface, each attached to its own channel.
class Monitor {
public:
    Monitor() = default;
    // Attaches itself to the channel.
    explicit Monitor(Channel& channel);
    // Joins the channel of the source, if it has one.
    Monitor(const Monitor& other);
    // Moves to the channel of the source (or detaches when it has none).
    Monitor& operator=(const Monitor& other);
    // Leaves its channel through the channel's RemoveMonitor, so that a
    // channel that also remembers it elsewhere forgets it too.
    virtual ~Monitor();

    Channel* GetChannel() const { return mChannel; }

    // Leaves the current channel and records the new one, without entering
    // the new channel's list; returns whether the pointer changed.
    bool SetChannel(Channel* channel);
    // Clears the channel pointer when it is the given channel; returns
    // whether it was.
    bool DetachChannel(Channel* channel);
    // Leaves the current channel and joins the given one; null detaches.
    void MonitorChannel(Channel* channel);

private:
    Channel* mChannel = nullptr;
};
