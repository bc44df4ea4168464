// PalmToDoHandheld: what the handheld To Do database needs of the handheld
// context around it: the handheld's text encoding, the places' export
// settings, the handheld application's To Do settings and the copy of the
// To Do categories that the outline database keeps between syncs.
#pragma once

#include "Engine/RecordTypes.h"

#include <CoreFoundation/CFString.h>

#include <array>
#include <cstdint>

class PalmToDoHandheld {
public:
    // The Palm category block: a renamed mask, 16 names of 16 bytes, 16 IDs,
    // the last ID given and a pad byte.
    using CategoryBlock = std::array<unsigned char, 276>;

    virtual ~PalmToDoHandheld() = default;

    // The encoding of the handheld's text.
    virtual CFStringEncoding GetHandheldEncoding() const = 0;

    // Whether the handheld has the place; when it has, whether tasks there
    // are exported to the To Do List and under which category (0 to 15).
    virtual bool FindPlaceToDoExport(PlaceID place, bool& exported, std::uint16_t& category) = 0;
    // Every place filed under the To Do category moves to category 0.
    virtual void RemovePlacesFromToDoCategory(std::uint16_t category) = 0;

    // Whether the handheld application's preferences were read; the
    // settings below mean something only then.
    virtual bool HasToDoPreferences() const = 0;
    // Whether tasks without a place are exported, and under which category.
    virtual bool GetNoPlaceToDoExport(std::uint16_t& category) const = 0;
    // The import mode of the handheld application (1: the desktop's
    // category names are watched).
    virtual std::uint8_t GetToDoImportMode() const = 0;
    virtual bool IsToDoImportOn() const = 0;
    virtual void TurnToDoImportOff() = 0;
    // The import rule of the category gives no task and no place.
    virtual void ClearToDoImportMapping(std::uint16_t category) = 0;

    // The To Do categories as they were after the last sync.
    virtual CategoryBlock GetSyncedToDoCategories() const = 0;
    virtual void SetSyncedToDoCategories(const CategoryBlock& block) = 0;
};
