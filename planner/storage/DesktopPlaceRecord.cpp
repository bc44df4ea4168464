/*
 * Pairs the engine's place operations with updates of the place database's indexes, reached
 * through the context narrowed to DesktopContext.
 */
#include "storage/DesktopPlaceRecord.h"

#include "storage/DesktopContext.h"
#include "storage/DesktopPlaceDatabase.h"

DesktopPlaceRecord::DesktopPlaceRecord(DesktopPlaceDatabase& database, PlaceID id,
                                       MacFramework::String name)
    : PlaceRecord(database.GetContext(), id, name) {}

DesktopPlaceRecord::DesktopPlaceRecord(DesktopPlaceDatabase& database, DataInputStream& stream)
    : PlaceRecord(database.GetContext(), stream) {}

DesktopContext& DesktopPlaceRecord::GetContext() const {
    return static_cast<DesktopContext&>(PlaceRecord::GetContext());
}

DesktopPlaceDatabase& DesktopPlaceRecord::GetDatabase() const {
    return GetContext().GetPlaceDB();
}

void DesktopPlaceRecord::Undelete() {
    PlaceRecord::Undelete();
    GetDatabase().AddPlaceToIndex(this);
}

void DesktopPlaceRecord::Destroy() {
    // The ID index may hold the last handle.
    Place self(this);
    // The ID is still read after this call, and dropping the index's handle could otherwise delete
    // the record in mid-method.
    PlaceRecord::Destroy();
    GetDatabase().RemoveFromPlaceIDIndex(GetPlaceID());
}

void DesktopPlaceRecord::StoreName(MacFramework::String name) {
    // Rename runs while the record still carries its old name; the base stores the new one only
    // afterwards.
    GetDatabase().Rename(this, name);
    PlaceRecord::StoreName(name);
}
