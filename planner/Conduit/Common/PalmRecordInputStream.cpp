#include "Conduit/Common/PalmRecordInputStream.h"

#include <algorithm>

namespace VantConduit {

// A record never claims more bytes than its buffer holds.
PalmRecordInputStream::PalmRecordInputStream(CRawRecordInfo& record)
    : ByteInputStream(record.m_pBytes, std::min(record.m_RecSize, record.m_TotalBytes))
    , mRecord(record) {}

} // namespace VantConduit
