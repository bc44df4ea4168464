// VantConduit::PalmRecordInputStream: reads one handheld record in place,
// with its record information at hand.
#pragma once

#include "Engine/ByteIOStream.h"

#include <HotSync/SyncMgr.h>

namespace VantConduit {

class PalmRecordInputStream : public ByteInputStream {
public:
    explicit PalmRecordInputStream(CRawRecordInfo& record);

    CRawRecordInfo& GetRecordInfo() const { return mRecord; }

private:
    CRawRecordInfo& mRecord;
};

} // namespace VantConduit
