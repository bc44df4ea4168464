/*
 * Defines the shared record members here, because the header only forward-declares SQLiteContext.
 * The constructors accept no other kind of context for the engine base, which is why GetContext
 * can cast the base's reference back down. A cache entry adds its record when constructed and
 * removes it when destroyed.
 */
#include "storage/SQLiteRecord.h"

#include "storage/SQLiteContext.h"
#include "storage/SQLitePlaceRecord.h"
#include "storage/SQLiteWishRecord.h"

template <typename Base, auto GetID>
SQLiteRecord<Base, GetID>::SQLiteRecord(SQLiteContext& context)
    : Base(context) {}

template <typename Base, auto GetID>
SQLiteRecord<Base, GetID>::SQLiteRecord(SQLiteContext& context, DataInputStream& stream)
    : Base(context, stream) {}

template <typename Base, auto GetID>
SQLiteRecord<Base, GetID>::SQLiteRecord(SQLiteContext& context, std::uint64_t id,
                                        std::uint64_t owner)
    : Base(context, id, owner) {}

template <typename Base, auto GetID>
SQLiteContext& SQLiteRecord<Base, GetID>::GetContext() const {
    return static_cast<SQLiteContext&>(Base::GetContext());
}

template <typename Base, auto GetID>
Vantrell::SQLite::Database& SQLiteRecord<Base, GetID>::GetDatabase() const {
    return GetContext().GetDatabase();
}

template <typename Record>
SQLiteCacheEntry<Record>::SQLiteCacheEntry(Record& record)
    : mRecord(record) {
    record.GetContext().AddToCache(&record);
}

template <typename Record>
SQLiteCacheEntry<Record>::~SQLiteCacheEntry() {
    mRecord.GetContext().RemoveFromCache(&mRecord);
}

// Other sources see only the declarations of these templates, so a further record class must be
// instantiated here too, or it will not link.
template class SQLiteRecord<WishRecord, &WishRecord::GetWishID>;
template class SQLiteRecord<PlaceRecord, &PlaceRecord::GetPlaceID>;
template class SQLiteCacheEntry<SQLiteWishRecord>;
template class SQLiteCacheEntry<SQLitePlaceRecord>;
