// PalmHotSyncSyncInfoRecord: what the handheld data set remembers about one
// sync partner, with the handheld record that holds it.
#pragma once

#include "Engine/SyncInfoRecord.h"

#include <CoreFoundation/CFString.h>

#include <cstdint>

class ByteInputStream;
class ByteOutputStream;

class PalmHotSyncSyncInfoRecord : public SyncInfoRecord {
public:
    // The size of the fixed part before the description.
    static constexpr std::uint32_t kFixedSize = 20;
    // The longest description written: what the transfer buffer holds.
    static constexpr unsigned long kMaxDescriptionBytes = 32767 - kFixedSize - 1;

    // A partner new to the handheld.
    PalmHotSyncSyncInfoRecord(Context& context, ContextID remote);
    // Reads the handheld layout. A record shorter than the fixed part is
    // the data-format error; a description without its NUL is logged and
    // read as empty.
    PalmHotSyncSyncInfoRecord(Context& context, ByteInputStream& stream, CFStringEncoding encoding);
    ~PalmHotSyncSyncInfoRecord() override;

    std::uint32_t GetRecordID() const { return mRecordID; }
    void SetRecordID(std::uint32_t id) { mRecordID = id; }

    // Writes the handheld layout.
    void WriteRawRecord(ByteOutputStream& stream, CFStringEncoding encoding) const;

private:
    std::uint32_t mRecordID = 0;
};
