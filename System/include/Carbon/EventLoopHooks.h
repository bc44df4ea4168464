// Hooks by which a windowing system runs under the event loop: the loop
// waits through them (so the windowing system's own events are handled
// meanwhile), is woken through them from any thread, and lets them paint
// when it has nothing else to do.
#pragma once

#include <optional>

namespace Carbon {

class EventLoopHooks {
public:
    virtual ~EventLoopHooks() = default;
    // Called on the loop's thread when the queue is empty and no timer is
    // due, before the loop waits.
    virtual void Idle() = 0;
    // Blocks until Wake is called, the windowing system has handled some
    // input, or the seconds have passed (none: no limit). A Wake that came
    // before the Wait ends it at once.
    virtual void Wait(std::optional<double> seconds) = 0;
    // From any thread.
    virtual void Wake() = 0;
};

// Installs the hooks (null: none, the loop waits on its own).
void SetEventLoopHooks(EventLoopHooks* hooks);
// The hooks installed: a screen shows the windows while they are set.
EventLoopHooks* GetEventLoopHooks();

} // namespace Carbon
