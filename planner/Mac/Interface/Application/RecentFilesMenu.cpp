/*
 * Fills the Open Recent submenu from the user preferences each time the populate event arrives,
 * and keeps the same list in mFiles. File items are inserted in the order of mFiles, so GetFile
 * can turn an item number straight into an index.
 */
#include "Mac/Interface/Application/RecentFilesMenu.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "storage/MWUserPrefs.h"

#include <Carbon/Menus.h>

namespace Vantrell::Merrow::Interface {

namespace {

// The separator and Clear Menu below the files.
constexpr MenuItemIndex kFixedItems = 2;

} // namespace

RecentFilesMenu::RecentFilesMenu(MenuRef menu)
    : Menu(menu)
    , mPopulateEvent(*this, kEventClassMenu, kEventMenuPopulate) {}

OSStatus RecentFilesMenu::HandleEvent(EventHandlerCallRef, EventRef event) {
    if (GetEventClass(event) != kEventClassMenu || GetEventKind(event) != kEventMenuPopulate) {
        return eventNotHandledErr;
    }
    Populate();
    return noErr;
}

const VantPlatform::FileSpecification& RecentFilesMenu::GetFile(UInt16 menuItem) const {
    // With three files listed, items 1 to 3 pass, while 0, the separator (4) and Clear Menu (5)
    // throw.
    if (menuItem < 1 || menuItem > mFiles.size()) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, paramErr);
    }
    return mFiles[menuItem - 1];
}

void RecentFilesMenu::Populate() {
    std::vector<VantPlatform::FileSpecification> files;
    MWUserPrefs::Get().GetRecentFiles(files);
    mFiles = std::move(files);
    MenuRef menu = GetMenuRef();
    while (CountMenuItems(menu) > kFixedItems) {
        DeleteMenuItem(menu, 1);
    }
    for (const VantPlatform::FileSpecification& file : mFiles) {
        const MacFramework::String name = file.GetDisplayName();
        // The position is the item to insert after: 2 - 2 = 0 puts the first file on top, 3 - 2 =
        // 1 the next below it.
        InsertMenuItemTextWithCFString(
            menu, name.Get(), static_cast<MenuItemIndex>(CountMenuItems(menu) - kFixedItems), 0,
            kOpenRecentFileCommand);
    }
}

} // namespace Vantrell::Merrow::Interface
