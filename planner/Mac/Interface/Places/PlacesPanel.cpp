/*
 * Builds the page and carries out its New Place command. The button sends the command,
 * ProcessCommand answers it with an action that the document performs, and choosing the tab hands
 * the keyboard to the list.
 */
#include "Mac/Interface/Places/PlacesPanel.h"

#include "Engine/NewPlaceAction.h"
#include "Engine/PlaceRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"

#include <Carbon/ButtonControls.h>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

// The frame is built before the scroll bar and the list placed in it, and the bar before the list,
// which keeps a reference to it.
PlacesPanel::PlacesPanel(MacFramework::Control& parent, MerrowDocument& document)
    : VerticalLayout(parent, 0)
    , mDocument(document)
    , mFrame(*this, 1)
    , mScrollBar(mFrame, nullptr)
    , mList(mFrame, document, mScrollBar)
    , mNewPlace(*this, String::Localized("New Place", "New Place button").Get(), kNewPlaceCommand,
                false) {
    mNewPlace.SetSize(kControlSizeSmall);
    mNewPlace.mAlignment = kAlignControlLeft;
}

PlacesPanel::~PlacesPanel() = default;

OSStatus PlacesPanel::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    if (command.commandID == kNewPlaceCommand) {
        mDocument.Perform(String::Localized("New Place"),
                          std::make_unique<NewPlaceAction>(mDocument));
        return noErr;
    }
    // Commands other than New Place get the default handling.
    return EventHandler::ProcessCommand(command, modifiers);
}

void PlacesPanel::UserSelectedThisTab() {
    VerticalLayout::UserSelectedThisTab();
    mList.GrabKeyboardFocus();
}

} // namespace Vantrell::Merrow::Interface
