// Vantrell::Merrow::Interface::RecentFilesMenu: the Open Recent submenu. It
// is rebuilt from the user's recent-files list every time it opens, so the
// files it names are those of the list at that moment; its last two items
// (a separator and Clear Menu) stay below them.
#pragma once

#include "Interface/Menus/Menu.h"
#include "Platform/FileSpecification.h"

#include <vector>

namespace Vantrell::Merrow::Interface {

class RecentFilesMenu : public MacFramework::Menu {
public:
    static constexpr MenuCommand kOpenRecentFileCommand = 'ORFi';

    explicit RecentFilesMenu(MenuRef menu);

    // Populate rebuilds the file items; every other event is not handled.
    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;

    // The file of a file item as the submenu last listed it, items counted
    // from 1; -50 for any other item.
    const VantPlatform::FileSpecification& GetFile(UInt16 menuItem) const;

private:
    void Populate();

    EventType mPopulateEvent;
    std::vector<VantPlatform::FileSpecification> mFiles;
};

} // namespace Vantrell::Merrow::Interface
