// A place of a desktop document: the record keeps its database's name and ID
// indexes in step when it is renamed, undeleted or destroyed.
#pragma once

#include "Engine/PlaceRecord.h"

class DesktopContext;
class DesktopPlaceDatabase;

class DesktopPlaceRecord : public PlaceRecord {
public:
    DesktopPlaceRecord(DesktopPlaceDatabase& database, PlaceID id, MacFramework::String name);
    DesktopPlaceRecord(DesktopPlaceDatabase& database, DataInputStream& stream);

    DesktopContext& GetContext() const;
    DesktopPlaceDatabase& GetDatabase() const;

    // Back into the name index, announced as a created place.
    void Undelete() override;
    // Out of the ID index.
    void Destroy() override;
    // Moves the place in the name index before the name changes.
    void StoreName(MacFramework::String name) override;
};
