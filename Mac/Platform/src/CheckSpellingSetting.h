// Whether spelling is checked while the user types: a setting that the
// per-user preferences keep and that text views observe through its channel.
#pragma once

#include "Platform/CheckSpellingMonitor.h"
#include "Platform/FocusedChannel.h"

namespace Vantrell::Interface {

// An implementation broadcasts CheckSpellingAsYouTypeChanged on this channel
// whenever the value changes, and only then.
class CheckSpellingSetting : public FocusedChannel<CheckSpellingMonitor> {
public:
    CheckSpellingSetting() = default;
    ~CheckSpellingSetting() override;

    virtual bool GetCheckSpellingAsYouType() = 0;
    virtual void SetCheckSpellingAsYouType(bool checkSpelling) = 0;
};

} // namespace Vantrell::Interface
