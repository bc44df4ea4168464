// PalmHotSyncPlaceDatabase: the handheld's place database ("Merrow Places
// 3"), one record per place, loaded into an engine place database so that
// the synchronizers treat it like any other, and written back to the
// handheld. Its application info block names six places the handheld
// application refers to and lists every place in name order.
#pragma once

#include "Conduit/Common/PalmHotSyncDatabase.h"
#include "Engine/PlaceDatabase.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class ByteInputStream;
class PalmPlaceHandheld;

class PalmHotSyncPlaceDatabase : public PalmHotSyncDatabase, public PlaceDatabase {
public:
    static constexpr std::uint32_t kCreator = 'Dara';
    static constexpr std::uint32_t kType = 'Plc3';
    static constexpr int kReferencedPlaceCount = 5;

    // An empty database with the block of a new one: info version 3, the
    // referenced places 0, the further place 1, data version 4.
    PalmHotSyncPlaceDatabase(Context& context, PalmPlaceHandheld& handheld);
    ~PalmHotSyncPlaceDatabase() override;

    PalmPlaceHandheld& GetHandheld() const { return mHandheld; }
    std::uint16_t GetInfoVersion() const { return mInfoVersion; }
    std::uint16_t GetDataVersion() const { return mDataVersion; }
    const std::array<PlaceID, kReferencedPlaceCount>& GetReferencedPlaces() const {
        return mReferencedPlaces;
    }
    PlaceID GetFurtherPlace() const { return mFurtherPlace; }

    // The engine's replacement, then the six places of the block that named
    // the old place name the substitute.
    void ReplaceReferences(PlaceID oldPlace, PlaceID substitute) override;

    // Collects, from the handheld's database as it stands, the To Do
    // category of every exported place. Never fails: what cannot be read
    // ends the collection with what was gathered.
    void SaveToDoExportCategories(std::map<PlaceID, unsigned char>& categories);
    // Every place in the map is exported under its category; every other
    // place is not exported.
    void RestoreToDoExportCategories(const std::map<PlaceID, unsigned char>& categories);
    // The handheld's To Do category was deleted: the places filed under it
    // move to category 0.
    void RemoveReferencesToToDoCategory(std::uint16_t category);
    // The handheld record of a destroyed place is deleted on the next write.
    void RecordPlaceToDestroy(std::uint32_t recordID);

    // What ties the records to the handheld's: the records to delete and
    // every record's handheld record ID, for a checkpoint.
    struct HandheldState {
        std::vector<std::uint32_t> mDeleteList;
        std::vector<std::pair<Place, std::uint32_t>> mRecordIDs;
    };
    HandheldState SaveHandheldState();
    // Records stamped from this stamp on are written back: those the
    // HotSync changed, its checks' repairs before the sync included. Unset,
    // those the last sync stamped.
    void SetWriteSince(std::uint32_t stamp) { mWriteSince = stamp; }
    void RestoreHandheldState(HandheldState&& state) noexcept;

    // A record of the handheld layout with its handheld record ID, from a
    // ByteInputStream; from any other stream none.
    Place NewPlaceRecord(DataInputStream& stream, std::uint32_t recordID);

protected:
    // Reads the block up to the data version; the name order is rebuilt
    // from the records. Fewer bytes than that are the data-format error, an
    // old version the version lines and SyncErrorCodeException 0x400E.
    void ConvertAppInfo(CDbGenInfo& info) override;
    // Enters the record in the ID index, and in the name index when the
    // place exists. A place ID read twice is the data-format error.
    void ConvertRawRecord(CRawRecordInfo& record) override;
    using PalmHotSyncDatabase::WriteAppInfo;
    void WriteAppInfo(ByteOutputStream& stream) override;
    void WriteRecords(PalmDBHandle& database) override;
    Place NewPlaceRecord(PlaceID id, MacFramework::String name) override;
    Place NewPlaceRecord(DataInputStream& stream) override;

private:
    // Place IDs take 8 bytes from info version 3 on, 4 before.
    bool HasWideIDs() const { return mInfoVersion >= 3; }

    PalmPlaceHandheld& mHandheld;
    std::uint16_t mInfoVersion = 3;
    std::array<PlaceID, kReferencedPlaceCount> mReferencedPlaces{};
    PlaceID mFurtherPlace = kPlaceAnyOpen;
    std::uint16_t mDataVersion = 4;
    std::vector<std::uint32_t> mDeleteList;
    std::optional<std::uint32_t> mWriteSince;
};
