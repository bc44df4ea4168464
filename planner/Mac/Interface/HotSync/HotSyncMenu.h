// Vantrell::Merrow::HotSyncMenu: the HotSync menu, its fixed items from the
// menu nib and, below them, one item per HotSync user, rebuilt each time the
// menu is about to open so that users added or removed in the HotSync
// software show without a restart.
#pragma once

#include "Conduit/Common/User.h"
#include "Interface/Menus/Menu.h"

#include <vector>

namespace Vantrell::Merrow {

class HotSyncMenu : public MacFramework::Menu {
public:
    static constexpr MenuCommand kUserCommand = 'Husr';

    // The nib's "HotSync" menu; the user items come with the first opening.
    HotSyncMenu();

    // The user of a user item; -50 for any other item.
    Palm::User GetPalmUser(unsigned short item) const;

    // Populate: the user items rebuilt; a failing user library leaves only
    // the fixed items.
    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;

private:
    void Populate();

    EventTypes mEventTypes;
    MenuItemIndex mFirstUserItem;
    std::vector<Palm::User> mUsers;
};

} // namespace Vantrell::Merrow
