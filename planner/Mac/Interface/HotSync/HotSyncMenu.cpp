/*
 * Keeps the user part of the HotSync menu in step with the user library. The constructor notes
 * where the nib's fixed items end, and each populate event goes through HandleEvent to Populate,
 * which clears all items past that mark and lists the users again. mUsers runs parallel to those
 * items, so GetPalmUser finds a user by the item's distance from mFirstUserItem. Items and mUsers
 * must therefore be changed together.
 */
#include "Mac/Interface/HotSync/HotSyncMenu.h"

#include "Interface/Menus/NibReference.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"

#include <CoreFoundation/CFString.h>

#include <cstdio>
#include <exception>
#include <iterator>

namespace Vantrell::Merrow {

namespace {

constexpr EventTypeSpec kEventTypes[] = {{kEventClassMenu, kEventMenuPopulate}};
// Metacharacters of a user's name ("-", ";", "(") are shown as typed.
constexpr MenuItemAttributes kIgnoreMetacharacters = 256;

} // namespace

// Menu items count from 1, so with three fixed items the first user item is 4. The count must be
// taken here, before Populate adds anything.
HotSyncMenu::HotSyncMenu()
    : Menu(MacFramework::NibReference(CFSTR("MWMenus")), CFSTR("HotSync"))
    , mEventTypes(*this, static_cast<UInt32>(std::size(kEventTypes)), kEventTypes)
    , mFirstUserItem(static_cast<MenuItemIndex>(CountMenuItems(GetMenuRef()) + 1)) {
    SetTitle(MacFramework::String::Localized("HotSync", "name of HotSync menu").Get());
}

Palm::User HotSyncMenu::GetPalmUser(unsigned short item) const {
    // With mFirstUserItem at 4, item 5 gives mUsers[1]. The size of mUsers is checked as well as
    // the item count, because Populate appends the item before it stores the user, and a failure
    // between the two leaves an item without one.
    if (item < mFirstUserItem || item > CountMenuItems(GetMenuRef()) ||
        item - mFirstUserItem >= static_cast<int>(mUsers.size())) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, paramErr);
    }
    return mUsers[item - mFirstUserItem];
}

OSStatus HotSyncMenu::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    if (GetEventClass(event) != kEventClassMenu || GetEventKind(event) != kEventMenuPopulate) {
        return Menu::HandleEvent(callRef, event);
    }
    Populate();
    return noErr;
}

void HotSyncMenu::Populate() {
    MenuRef menu = GetMenuRef();
    // Deleting from the end means that no remaining item is renumbered, and the fixed items are
    // never reached.
    while (CountMenuItems(menu) >= mFirstUserItem) {
        DeleteMenuItem(menu, CountMenuItems(menu));
    }
    mUsers.clear();
    std::uint16_t count = 0;
    try {
        count = Palm::User::Count();
    } catch (const std::exception&) {
        return; // no usable user library: only the fixed items
    }
    const MacFramework::String ellipsis =
        MacFramework::String::Localized("ELLIPSIS", "menu item ellipsis");
    try {
        for (std::uint16_t index = 0; index < count; ++index) {
            const Palm::User user(index);
            const MacFramework::String text =
                MacFramework::String::Format(CFSTR("%@%@"), user.Name(), ellipsis);
            AppendItem(text.Get(), kIgnoreMetacharacters, kUserCommand);
            mUsers.push_back(user);
        }
    } catch (const std::exception& e) {
        // The users listed so far stay.
        std::fprintf(stderr, "HotSyncMenu: listing the HotSync users failed: %s\n", e.what());
    }
}

} // namespace Vantrell::Merrow
