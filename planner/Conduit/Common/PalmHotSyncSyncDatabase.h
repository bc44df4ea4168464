// PalmHotSyncSyncDatabase: the handheld data set's own bookkeeping ("Merrow
// Sync 3"): its identity, its current modification stamp and the flag that
// tells the handheld application that a sync is writing its databases, in
// the application info block; one record per sync partner. Only the record
// of this sync's partner is written back.
#pragma once

#include "Conduit/Common/PalmHotSyncDatabase.h"
#include "Engine/SyncDatabase.h"

#include <cstdint>

class ByteInputStream;
class PalmSyncHandheld;

class PalmHotSyncSyncDatabase : public PalmHotSyncDatabase, public SyncDatabase {
public:
    static constexpr std::uint32_t kCreator = 'Dara';
    static constexpr std::uint32_t kType = 'Snc3';
    // The size of the application info block without and with the flag.
    static constexpr std::uint32_t kInfoSizeV1 = 16;
    static constexpr std::uint32_t kInfoSizeV2 = 17;

    // A new database: info version 2, second version 1, flag clear.
    PalmHotSyncSyncDatabase(Context& context, PalmSyncHandheld& handheld);
    ~PalmHotSyncSyncDatabase() override;

    std::uint16_t GetInfoVersion() const { return mInfoVersion; }
    std::uint16_t GetSecondVersion() const { return mSecondVersion; }
    bool IsSyncInProgress() const { return mSyncInProgress; }
    void SetSyncInProgress(bool inProgress) { mSyncInProgress = inProgress; }

    // Opens (or creates) the database and writes the application info
    // block alone.
    void OpenAndWriteAppInfo();

    // A record of the handheld layout from a ByteInputStream; from any
    // other stream none.
    RefcountedReference<SyncInfoRecord> NewSyncInfoRecord(DataInputStream& stream) override;
    RefcountedReference<SyncInfoRecord> NewSyncInfoRecord(ContextID remote) override;

protected:
    // Reads the versions, the stamp, the identity (a ContextID of 0 is not
    // taken: the data set keeps its own) and, from info version 2, the
    // flag. A block too short is the data-format error.
    void ConvertAppInfo(CDbGenInfo& info) override;
    // Enters the partner's record, replacing an earlier one of the partner.
    void ConvertRawRecord(CRawRecordInfo& record) override;
    using PalmHotSyncDatabase::WriteAppInfo;
    void WriteAppInfo(ByteOutputStream& stream) override;
    // Writes the record of this sync's partner alone; the other partners'
    // records stay as they are.
    void WriteRecords(PalmDBHandle& database) override;

private:
    PalmSyncHandheld& mHandheld;
    std::uint16_t mInfoVersion = 2;
    std::uint16_t mSecondVersion = 1;
    bool mSyncInProgress = false;
};
