// The place database of a desktop document: its records are
// DesktopPlaceRecords.
#pragma once

#include "Engine/PlaceDatabase.h"

class DesktopPlaceDatabase : public PlaceDatabase {
public:
    explicit DesktopPlaceDatabase(Context& context);

protected:
    Place NewPlaceRecord(PlaceID id, MacFramework::String name) override;
    Place NewPlaceRecord(DataInputStream& stream) override;
};
