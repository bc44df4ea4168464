// The observer of the setting that turns spell checking as the user types
// on and off; text views follow it.
#pragma once

#include "Platform/Monitor.h"

template <typename T>
class FocusedChannel;

namespace Vantrell::Interface {

class CheckSpellingMonitor : public Monitor {
public:
    CheckSpellingMonitor() = default;
    explicit CheckSpellingMonitor(FocusedChannel<CheckSpellingMonitor>& channel);
    ~CheckSpellingMonitor() override;

    virtual void CheckSpellingAsYouTypeChanged(bool /*checkSpelling*/) {}
};

} // namespace Vantrell::Interface
