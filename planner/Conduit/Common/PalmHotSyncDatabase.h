// PalmHotSyncDatabase: one named handheld database of the handheld edition,
// loaded into memory from the handheld, written back and purged. The
// concrete databases parse its blocks and records and write them.
#pragma once

#include <HotSync/SyncMgr.h>

#include <cstdint>

class ByteOutputStream;
class PalmDBHandle;

// The size of every block and record buffer of a transfer.
inline constexpr std::uint32_t kPalmTransferBufferSize = 32767;

class PalmHotSyncDatabase {
public:
    PalmHotSyncDatabase(const char* name, std::uint32_t creator, std::uint32_t type,
                        std::uint16_t version);
    virtual ~PalmHotSyncDatabase();
    PalmHotSyncDatabase(const PalmHotSyncDatabase&) = delete;
    PalmHotSyncDatabase& operator=(const PalmHotSyncDatabase&) = delete;

    // Opens the database, reads its application info block and every
    // record. A record the handheld does not have (0x4003) is skipped; any
    // other failure ends the load with SyncErrorCodeException, since
    // merging a partly loaded database would lose or duplicate data.
    virtual void LoadFromPalm();
    // Writes the application info block, the sort info block and the
    // records, creating the database when it does not exist; 0 (failures
    // are thrown, a failed close too: it is where the handheld stores
    // them).
    virtual std::int32_t WriteToPalm();
    // Removes every record of the handheld database.
    virtual void Purge();
    // Whether the database can be opened for reading.
    virtual bool Exists();

    // Writes the two lines that tell the user the handheld's data is of an
    // older version.
    static void LogVersionMismatch(const char* description, std::uint16_t found,
                                   std::uint16_t expected);

    const char* GetName() const { return mName; }
    std::uint32_t GetCreator() const { return mCreator; }
    std::uint32_t GetType() const { return mType; }
    std::uint16_t GetVersion() const { return mVersion; }

protected:
    // Whether a database without application info loads (ConvertAppInfo
    // then sees an empty block) rather than fails with 0x4003.
    virtual bool MayLackAppInfo() const { return false; }
    virtual void ConvertAppInfo(CDbGenInfo& info) = 0;
    virtual void ConvertRawRecord(CRawRecordInfo& record) = 0;
    // Writes the block built by WriteAppInfo(stream); a failure logs
    // "Unexpected error writing Application info." and throws the code.
    virtual void WriteAppInfo(PalmDBHandle& database, CDbGenInfo info);
    virtual void WriteAppInfo(ByteOutputStream& stream);
    virtual void WriteSortInfo(PalmDBHandle& database, CDbGenInfo info);
    virtual void WriteSortInfo(ByteOutputStream& stream);
    virtual void WriteRecords(PalmDBHandle& database) = 0;

private:
    const char* mName;
    std::uint32_t mCreator;
    std::uint32_t mType;
    std::uint16_t mVersion;
};

// Fixed-point numbers of the handheld: the value times 512, rounded, as an
// unsigned 32-bit integer. Values below 0 or NaN give 0, values too large
// the largest integer.
std::uint32_t ToPalmFixedPoint(double value);
double FromPalmFixedPoint(std::uint32_t value);
