/*
 * Makes places, whether given an ID and name or read from a stream, as desktop records bound to
 * this database.
 */
#include "storage/DesktopPlaceDatabase.h"

#include "storage/DesktopPlaceRecord.h"

DesktopPlaceDatabase::DesktopPlaceDatabase(Context& context)
    : PlaceDatabase(context) {}

Place DesktopPlaceDatabase::NewPlaceRecord(PlaceID id, MacFramework::String name) {
    return Place(new DesktopPlaceRecord(*this, id, name));
}

Place DesktopPlaceDatabase::NewPlaceRecord(DataInputStream& stream) {
    return Place(new DesktopPlaceRecord(*this, stream));
}
