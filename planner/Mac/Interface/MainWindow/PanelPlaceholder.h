// A page of the main window whose panel this program does not have: it
// shows the panel's title, and keeps the panel's saved state as it was read,
// so that a document saved here gives that state back unchanged.
#pragma once

#include "Engine/StorableObject.h"
#include "Interface/StaticText.h"
#include "Interface/VerticalLayout.h"
#include "Platform/String.h"

class PanelPlaceholder : public MacFramework::VerticalLayout, public StorableObject {
public:
    PanelPlaceholder(MacFramework::Control& parent, const MacFramework::String& title);
    ~PanelPlaceholder() override;

private:
    MacFramework::StaticText mTitle;
};
