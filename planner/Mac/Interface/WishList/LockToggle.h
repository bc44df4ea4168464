// LockToggle: the padlock button of the To Do list panel. Locked, the list
// is recomputed only when the user asks; open, whenever its data change.
// The button holds and shows the state and explains it in its help tag; the
// panel reads the state and reacts to the button's command.
#pragma once

#include "Interface/Controls/BevelButton.h"
#include "Interface/Controls/DynamicHelpContent.h"
#include "Interface/Drawing/Icon.h"
#include "Platform/String.h"

namespace Vantrell::Merrow::Interface {

class LockToggle : public MacFramework::BevelButton, public MacFramework::DynamicHelpContent {
public:
    // The command a click sends; the toggle flips itself and lets it go on
    // to its parent.
    static constexpr UInt32 kCommand = 'LkTg';

    // Starts locked.
    explicit LockToggle(MacFramework::Control& parent);

    bool IsLocked() const { return mIsLocked; }
    // Shows the state without sending the command (a stored state, a
    // script).
    void SetIsLocked(bool locked);

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    HMContentProvidedType SupplyContent(CGPoint where, HMHelpContentRec* content) override;

private:
    MacFramework::Icon mLockedIcon;
    MacFramework::Icon mUnlockedIcon;
    bool mIsLocked = true;
    // The text the shown tag points at, kept while it shows.
    MacFramework::String mHelpText;
};

} // namespace Vantrell::Merrow::Interface
