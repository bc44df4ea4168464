// PalmHotSyncWishDatabase: the handheld's outline database ("Merrow Outline
// 3"), one record per task, loaded into an engine task database so that the
// synchronizers treat it like any other, and written back to the handheld.
// Its application info block carries the outline's ends, the data version
// that decides the record layout and a list of priority pairs.
#pragma once

#include "Conduit/Common/PalmHotSyncDatabase.h"
#include "Engine/WishDatabase.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class ByteInputStream;
class DataOutputStream;
class PalmWishHandheld;

// The application info block of the outline database.
struct WishDBInfoV7 {
    // The size of the block before the priority pairs.
    static constexpr std::uint32_t kSize = 350;
    static constexpr std::uint32_t kCategoryBlockSize = 276;

    std::uint16_t mInfoVersion = 7;
    WishID mFirstWish = 0;
    WishID mLastWish = 0;
    std::int32_t mReserved1 = 0;
    std::int32_t mReserved2 = 0;
    std::uint16_t mDataVersion = 8;
    std::uint16_t mValue16 = 12;
    std::uint32_t mValue32 = 0;
    // The categories of the block, kept as read.
    std::array<unsigned char, kCategoryBlockSize> mCategories{};
    std::array<std::int32_t, 10> mCreationTimes{};

    // Reads the block; fewer bytes than it needs are the data-format error.
    void Read(ByteInputStream& stream);
    void Write(DataOutputStream& stream) const;
};

class PalmHotSyncWishDatabase : public PalmHotSyncDatabase, public WishDatabase {
public:
    static constexpr std::uint32_t kCreator = 'Dara';
    static constexpr std::uint32_t kType = 'Wsh3';

    // An empty database: the defaults of a new block, creation time 0 now.
    // A handheld database of an unknown version throws ErrorCodeException.
    PalmHotSyncWishDatabase(Context& context, PalmWishHandheld& handheld);
    ~PalmHotSyncWishDatabase() override;

    PalmWishHandheld& GetHandheld() const { return mHandheld; }
    const WishDBInfoV7& GetInfo() const { return mInfo; }
    std::uint16_t GetDataVersion() const { return mInfo.mDataVersion; }
    const std::vector<std::pair<double, WishID>>& GetPriorityPairs() const {
        return mPriorityPairs;
    }

    // The copy of the To Do List's categories as of the last sync.
    void
    SetToDoCategories(const std::array<unsigned char, WishDBInfoV7::kCategoryBlockSize>& block) {
        mInfo.mCategories = block;
    }

    // What ties the records to the handheld's: the records to delete and
    // every record's handheld record ID, for a checkpoint.
    struct HandheldState {
        std::vector<std::uint32_t> mDeleteList;
        std::vector<std::pair<Wish, std::uint32_t>> mRecordIDs;
    };
    HandheldState SaveHandheldState();
    // Records stamped from this stamp on are written back: those the
    // HotSync changed, its checks' repairs before the sync included. Unset,
    // those the last sync stamped.
    void SetWriteSince(std::uint32_t stamp) { mWriteSince = stamp; }
    void RestoreHandheldState(HandheldState&& state) noexcept;

    // Creation time i (0 to 9) of the block; 0 outside.
    Time GetCreationTime(int index) const;
    void SetCreationTime(int index, Time time);

    // A record of the handheld layout with its handheld record ID, from a
    // ByteInputStream; from any other stream none.
    Wish NewWishRecord(DataInputStream& stream, std::uint32_t recordID);
    // The handheld record of a destroyed task is deleted on the next write.
    void RecordWishToDestroy(std::uint32_t recordID);

    // The version of the handheld's outline database when it has one; else
    // from the handheld application's version: before 30 gives 0, before 31
    // gives 1, anything else (or none) 2.
    static std::uint16_t DesiredDatabaseVersionNumber();
    // 0, 1 and 2 give the data versions 6, 7 and 8; any other throws
    // ErrorCodeException "Unknown database version".
    static std::uint16_t DatabaseToDataVersion(std::uint16_t version);

    // Whether a priority pair goes: its task is gone or does not exist.
    class RemovePred {
    public:
        explicit RemovePred(const WishDatabase& database)
            : mDatabase(database) {}
        bool operator()(const std::pair<double, WishID>& pair) const;

    private:
        const WishDatabase& mDatabase;
    };

protected:
    void ConvertAppInfo(CDbGenInfo& info) override;
    void ConvertRawRecord(CRawRecordInfo& record) override;
    using PalmHotSyncDatabase::WriteAppInfo;
    void WriteAppInfo(ByteOutputStream& stream) override;
    void WriteRecords(PalmDBHandle& database) override;
    Wish NewWishRecord(WishID id) override;
    // A record of the handheld layout from a ByteInputStream; from any other
    // stream none.
    Wish NewWishRecord(DataInputStream& stream) override;

private:
    PalmWishHandheld& mHandheld;
    WishDBInfoV7 mInfo;
    std::vector<std::pair<double, WishID>> mPriorityPairs;
    std::vector<std::uint32_t> mDeleteList;
    std::optional<std::uint32_t> mWriteSince;
};
