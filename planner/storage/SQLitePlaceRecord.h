// A place, or a sync partner's annotation of one, kept in one row of the
// places table with its included places in rows of includedPlaces. Every
// raw store writes the file before memory changes; the included places and
// the key move together with their rows in one transaction.
#pragma once

#include "Engine/PlaceRecord.h"
#include "storage/SQLiteRecord.h"

class SQLitePlaceRecord : public SQLiteRecord<PlaceRecord, &PlaceRecord::GetPlaceID> {
public:
    // Blank, read from the slot form, or with its row key (PlaceID,
    // partner).
    using SQLiteRecord::SQLiteRecord;

    bool LoadFromDatabase();
    void InsertIntoDatabase();
    void DeleteFromDatabase();
    // Rewrites the included-place rows from memory.
    void StoreAllIncludedPlaces();
    void MarkRowGone();

    void Undelete() override;
    void Destroy() override;
    void StoreName(MacFramework::String name) override;
    void StoreNotes(MacFramework::String notes) override;
    void StorePlaceID(PlaceID id) override;
    void StoreHours(const Hours& hours) override;
    void StoreModificationStamp(std::uint32_t stamp) override;
    void StoreExistence(RecordExistence existence) override;
    void StoreSubstitutePlace(PlaceID id) override;
    void StoreCreationStamp(std::uint32_t stamp) override;
    void StoreDeletionStamp(std::uint32_t stamp) override;
    void StoreContextID(ContextID id) override;
    void StoreAdditionalIncludedPlace(PlaceID id) override;
    void StoreRemovedIncludedPlace(PlaceID id) override;
    void StoreIncludedPlaces(const std::set<PlaceID>& places) override;
    void StoreLocation(double latitude, double longitude) override;
    void StoreRadius(double radius) override;

private:
    template <typename Bind>
    void Update(const char* sql, int values, bool placeFirst, Bind bind) {
        SQLiteRecord::Update(
            sql, values, placeFirst ? KeyOrder::kIDThenContext : KeyOrder::kContextThenID, bind);
    }
    void WriteIncludedPlaces(const std::set<PlaceID>& places);
    // In or out of the data set's alphabetic list, by existence and owner.
    void UpdateAlphabeticList();
    void ChangeKey(const char* sql, PlaceID id, ContextID partner);

    SQLiteCacheEntry<SQLitePlaceRecord> mCacheEntry{*this};
};
