// The setting that says whether text views check spelling while the user
// types, and the interface of the views that follow it.
#pragma once

#include "Platform/FocusedChannel.h"
#include "Platform/Monitor.h"

namespace Vantrell::Interface {

class CheckSpellingMonitor : public Monitor {
public:
    // On no channel.
    CheckSpellingMonitor() = default;
    explicit CheckSpellingMonitor(FocusedChannel<CheckSpellingMonitor>& channel)
        : Monitor(channel) {}

    virtual void CheckSpellingAsYouTypeChanged(bool /*checkSpelling*/) {}
};

// An implementation broadcasts CheckSpellingAsYouTypeChanged on this channel
// whenever the value changes.
class CheckSpellingSetting : public FocusedChannel<CheckSpellingMonitor> {
public:
    virtual bool GetCheckSpellingAsYouType() = 0;
    virtual void SetCheckSpellingAsYouType(bool checkSpelling) = 0;
};

} // namespace Vantrell::Interface
