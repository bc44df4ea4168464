/*
 * Keeps a popup menu in step with the places of a data set and converts between menu items and
 * place IDs. RebuildMenu fills the menu and records where the fixed entries, the first place and
 * the gap left by the excluded place fall. SetPlaceID and UpdatePlaceID both calculate with these
 * indices, in opposite directions, so the three must change together. Place notifications first
 * correct the chosen ID where needed and then rebuild, which selects the item again.
 */
#include "Mac/Interface/Places/PlacesPopupButton.h"

#include "Engine/Context.h"
#include "Engine/PlaceRecord.h"
#include "Interface/Menus/Menu.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Interface/Places/FollowPlaceSubstitutes.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/ButtonControls.h>

namespace Vantrell::Merrow::Interface {

namespace {
// Place names are free text; ignoring metacharacters keeps a name such as "-" an ordinary item
// instead of a divider.
constexpr MenuItemAttributes kPlainText = kMenuItemAttrIgnoreMeta;
constexpr MenuItemAttributes kSeparator = kMenuItemAttrSeparator | kMenuItemAttrDisabled;

// The room the title takes beside the menu: its width in the control's
// font; -1 (none) without a title, so an untitled popup keeps no room.
short TitleWidth(CFStringRef title, unsigned short flags) {
    if (!title || CFStringGetLength(title) == 0) {
        return -1;
    }
    const MacFramework::TextFontStyle font(
        (flags & PlacesPopupButton::kSmallVersion) ? kThemeSmallSystemFont : kThemeSystemFont,
        kThemeTextColorBlack);
    return font.TextWidth(title);
}
} // namespace

PlacesPopupButton::PlacesPopupButton(MacFramework::Control& parent, Context& context,
                                     unsigned short flags, CFStringRef title, PlaceID excluded)
    : MacFramework::PopupButton(parent, static_cast<short>(-12345), true, title,
                                TitleWidth(title, flags), 0, 0, false)
    , mContext(context)
    , mFlags(flags)
    , mExcluded(excluded) {
    if (mFlags & kSmallVersion) {
        SetSize(kControlSizeSmall);
    }
    SetCommandID(kCommandID);
    mMenu = MacFramework::Menu::CreateMenu(MacFramework::Menu::GetUniqueMenuID(), 0);
    // The destructor does not run when a constructor throws, so the menu has to be released here.
    try {
        RebuildMenu();
    } catch (...) {
        ReleaseMenu(mMenu);
        throw;
    }
    // Monitoring starts last, so a place notification finds a finished menu to rebuild.
    MonitorChannel(context.GetPlaceUIChannel());
}

PlacesPopupButton::~PlacesPopupButton() {
    ReleaseMenu(mMenu);
}

void PlacesPopupButton::RebuildMenu() {
    // Deleting from the end keeps the numbers of the remaining items valid; items count from 1.
    for (UInt16 count = CountMenuItems(mMenu); count > 0; --count) {
        ThrowIfError(DeleteMenuItem(mMenu, count));
    }
    // Since items count from 1, index 0 marks an entry that is not in the menu.
    mAllPlacesIndex = mAnywhereIndex = 0;
    if (mFlags & kAllPlacesEntry) {
        ThrowIfError(AppendMenuItemTextWithCFString(
            mMenu, MacFramework::String::Localized("All places", "All places").Get(), kPlainText, 0,
            &mAllPlacesIndex));
    }
    if (mFlags & kAnywhereEntry) {
        ThrowIfError(AppendMenuItemTextWithCFString(
            mMenu, MacFramework::String::Localized("Anywhere", "Anywhere").Get(), kPlainText, 0,
            &mAnywhereIndex));
    }
    // The separator takes up an item as well: with both fixed entries they are items 1 and 2, the
    // separator is 3 and the first place is 4.
    if (mFlags & (kAllPlacesEntry | kAnywhereEntry)) {
        ThrowIfError(AppendMenuItemTextWithCFString(
            mMenu, MacFramework::String::Constant("-").Get(), kSeparator, 0, nullptr));
    }
    mFirstPlaceIndex = 0;
    // Without an excluded place, or when it is the last one, this stays above the item numbers and
    // nothing is shifted.
    mShiftIndex = 65535;
    bool skipped = false;
    const std::uint16_t count = mContext.CountExistingPlaces();
    for (std::uint16_t i = 0; i < count; ++i) {
        const Place place = mContext.FindPlaceByAlphabeticIndex(i);
        if (place->GetPlaceID() == mExcluded) {
            skipped = true;
            continue;
        }
        MenuItemIndex item = 0;
        ThrowIfError(
            AppendMenuItemTextWithCFString(mMenu, place->GetName().Get(), kPlainText, 0, &item));
        if (mFirstPlaceIndex == 0) {
            mFirstPlaceIndex = item;
        }
        // Marks the first item after the gap. With the first place at item 4 and the place at
        // position 2 excluded, positions 0 and 1 become items 4 and 5, position 3 becomes item 6,
        // and mShiftIndex is 6.
        if (skipped) {
            mShiftIndex = item;
            skipped = false;
        }
    }
    SetMenu(mMenu);
    // The old items are gone, so the kept ID has to be selected again at its new index.
    SetPlaceID(mPlaceID);
}

void PlacesPopupButton::SetPlaceID(PlaceID id) {
    mPlaceID = id;
    MenuItemIndex item = 0;
    if (id == 1) {
        item = mAllPlacesIndex;
    } else if (id == 0) {
        item = mAnywhereIndex;
    } else if (id != mExcluded && mFirstPlaceIndex != 0) {
        try {
            // n is the item the place would have without an exclusion. With first item 4 and shift
            // 6, position 1 gives 5 and stays 5, while position 3 gives 7 and becomes 6.
            const unsigned n = mContext.AlphabeticIndexOf(id) + mFirstPlaceIndex;
            item = static_cast<MenuItemIndex>(n < mShiftIndex ? n : n - 1);
        } catch (const std::exception&) {
            // Not an existing place: the menu keeps showing the last choice.
        }
    }
    if (item != 0) {
        SelectMenuItem(item);
    }
}

OSStatus PlacesPopupButton::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    if (command.commandID == GetCommandID()) {
        UpdatePlaceID();
    }
    return MacFramework::EventHandler::ProcessCommand(command, modifiers);
}

void PlacesPopupButton::UpdatePlaceID() {
    const MenuItemIndex value = SelectedMenuItemIndex();
    // This test comes first because a missing fixed entry also has index 0 and would match below.
    if (value == 0) {
        return;
    }
    if (value == mAllPlacesIndex) {
        mPlaceID = 1;
    } else if (value == mAnywhereIndex) {
        mPlaceID = 0;
    } else if (mFirstPlaceIndex != 0 && value >= mFirstPlaceIndex) {
        // Reverses the calculation in SetPlaceID: with first item 4 and shift 6, item 5 gives
        // position 1, and item 6 gives 2 plus 1, position 3.
        const unsigned position = value - mFirstPlaceIndex + (value < mShiftIndex ? 0u : 1u);
        if (const Place place =
                mContext.FindPlaceByAlphabeticIndex(static_cast<std::uint16_t>(position))) {
            mPlaceID = place->GetPlaceID();
        }
    }
}

void PlacesPopupButton::CreatedPlace(PlaceRecord*) {
    RebuildMenu();
}

void PlacesPopupButton::RenamedPlace(PlaceRecord*) {
    RebuildMenu();
}

void PlacesPopupButton::DeletedPlace(PlaceID oldPlace, PlaceID substitute) {
    // The ID moves to the substitute before the rebuild, because the rebuild selects whatever
    // mPlaceID holds.
    if (mPlaceID == oldPlace) {
        mPlaceID = substitute;
    }
    RebuildMenu();
}

void PlacesPopupButton::ChangedPlaces() {
    mPlaceID = FollowPlaceSubstitutes(mContext, mPlaceID);
    RebuildMenu();
}

} // namespace Vantrell::Merrow::Interface
