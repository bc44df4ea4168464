// A popup menu of the data set's places in alphabetical order, optionally
// after the fixed entries "All places" (ID 1) and "Anywhere" (ID 0), with one
// place possibly left out. It rebuilds itself as places change and follows a
// chosen place that goes away to its replacement.
#pragma once

#include "Engine/PlaceMonitor.h"
#include "Interface/Controls/PopupButton.h"

#include <Carbon/Menus.h>
#include <CoreFoundation/CFBase.h>

#include <cstdint>

class Context;

namespace Vantrell::Merrow::Interface {

class PlacesPopupButton : public MacFramework::PopupButton, private PlaceMonitor {
public:
    enum : unsigned short {
        kAllPlacesEntry = 1, // "All places", ID 1
        kAnywhereEntry = 2,  // "Anywhere", ID 0
        kSmallVersion = 8,
    };
    static constexpr UInt32 kCommandID = 'PPch';

    // The excluded place (0: none) is left out of the menu. Failing menu
    // and control calls throw ErrorCodeException.
    PlacesPopupButton(MacFramework::Control& parent, Context& context, unsigned short flags,
                      CFStringRef title, PlaceID excluded);
    ~PlacesPopupButton() override;

    // Chooses the place's item. An ID that has no item (a place that does
    // not exist, or the excluded one) is kept but the menu shows the
    // previous choice.
    void SetPlaceID(PlaceID id);
    PlaceID GetPlaceID() const { return mPlaceID; }

    // Reads the chosen item back, then passes the command on so that the
    // owner handles it next.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;

private:
    void RebuildMenu();
    void UpdatePlaceID();

    void CreatedPlace(PlaceRecord* place) override;
    void RenamedPlace(PlaceRecord* place) override;
    void DeletedPlace(PlaceID oldPlace, PlaceID substitute) override;
    void ChangedPlaces() override;

    Context& mContext;
    unsigned short mFlags;
    PlaceID mExcluded;
    MenuRef mMenu = nullptr;
    MenuItemIndex mAllPlacesIndex = 0;
    MenuItemIndex mAnywhereIndex = 0;
    MenuItemIndex mFirstPlaceIndex = 0;
    // The item of the first place after the excluded one; from there the
    // items run one behind the alphabetical positions.
    MenuItemIndex mShiftIndex = 65535;
    PlaceID mPlaceID = 0;
};

} // namespace Vantrell::Merrow::Interface
