/*
 * Flips a two-state icon button on its own command and supplies help text that matches the state.
 * After construction mIsLocked changes only in SetIsLocked, which sets the icon too, so flag and
 * picture agree. A click flips the state before the command travels on, so a later handler reads
 * the new value.
 */
#include "Mac/Interface/WishList/LockToggle.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Icons.h>
#include <CoreFoundation/CFString.h>

namespace Vantrell::Merrow::Interface {

LockToggle::LockToggle(MacFramework::Control& parent)
    : BevelButton(parent, CFSTR(""), 1, 0)
    , DynamicHelpContent(GetControlRef())
    , mLockedIcon(kSystemIconsCreator, kLockedIcon)
    , mUnlockedIcon(kSystemIconsCreator, kUnlockedIcon) {
    // The flag is already true by default; this call is what gives the button its first icon, and
    // it needs both icons built.
    SetIsLocked(true);
    SetCommandID(kCommand);
}

void LockToggle::SetIsLocked(bool locked) {
    mIsLocked = locked;
    SetIcon(locked ? mLockedIcon : mUnlockedIcon);
}

OSStatus LockToggle::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    if (command.commandID == kCommand) {
        SetIsLocked(!mIsLocked);
        // The panel handles the same command next: it updates the list
        // when it is now open and records the changed state.
        return eventNotHandledErr;
    }
    return BevelButton::ProcessCommand(command, modifiers);
}

HMContentProvidedType LockToggle::SupplyContent(CGPoint, HMHelpContentRec* content) {
    mHelpText = mIsLocked
                    ? MacFramework::String::Localized("Updates occur only when Update is clicked.",
                                                      "tool tip for locked lock")
                    : MacFramework::String::Localized(
                          "Updates occur immediately whenever a Task, Place or Event is changed.",
                          "tool tip for unlocked lock");
    content->tagSide = kHMOutsideTopScriptAligned;
    // The record holds two parts, the normal and the expanded tag; both show the same text.
    for (HMHelpContent& part : content->content) {
        part.contentType = kHMCFStringContent;
        part.u.tagCFString = mHelpText.Get();
    }
    return kHMContentProvided;
}

} // namespace Vantrell::Merrow::Interface
