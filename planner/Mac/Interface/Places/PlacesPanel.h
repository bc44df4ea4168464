// The page of the main window's Places tab: the place list in a frame with
// its scroll bar, and a New Place button below.
#pragma once

#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/ScrollBar.h"
#include "Interface/Layouts/ListBoxFrame.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Mac/Interface/Places/PlaceList.h"

class MerrowDocument;

namespace Vantrell::Merrow::Interface {

class PlacesPanel : public MacFramework::VerticalLayout {
public:
    static constexpr UInt32 kNewPlaceCommand = 'NewP';

    PlacesPanel(MacFramework::Control& parent, MerrowDocument& document);
    ~PlacesPanel() override;

    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    // The list takes the keyboard focus, so that the place commands of the
    // menus reach it.
    void UserSelectedThisTab() override;

    PlaceList& GetPlaceList() { return mList; }
    MacFramework::ScrollBar& GetScrollBar() { return mScrollBar; }

private:
    MerrowDocument& mDocument;
    MacFramework::ListBoxFrame mFrame;
    MacFramework::ScrollBar mScrollBar;
    PlaceList mList;
    MacFramework::PushButton mNewPlace;
};

} // namespace Vantrell::Merrow::Interface
