// The sheet that asks where the references to a place being deleted should
// go (another place or Anywhere) and deletes it as one undoable step.
#pragma once

#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Windows/SheetWindow.h"
#include "Mac/Interface/Places/PlacesPopupButton.h"

class Context;

namespace Vantrell::Merrow::Interface {

class PlaceDeletionSheet : public MacFramework::SheetWindow {
public:
    // Names the context's selected place and shows itself on the parent.
    // Made on the heap; the sheet deletes itself when answered.
    PlaceDeletionSheet(MacFramework::Window& parent, Context& context);

    // 'ok  ' deletes the named place, 'not!' cancels; both close the sheet.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;

    PlacesPopupButton& GetReplacementPopup() { return mReplacement; }

protected:
    ~PlaceDeletionSheet() override;

private:
    Context& mContext;
    // The place the message names. A script or a sync may move the
    // selection while the sheet shows; Delete still acts on this place.
    PlaceID mPlaceID;
    MacFramework::VerticalLayout mLayout;
    MacFramework::StaticText mMessage;
    PlacesPopupButton mReplacement;
    MacFramework::PushButtonRowLayout mButtons;
    MacFramework::PushButton mCancel;
    MacFramework::PushButton mDelete;
};

} // namespace Vantrell::Merrow::Interface
