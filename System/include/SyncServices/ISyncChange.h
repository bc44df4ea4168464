// One change the engine offers a client during a pull: an added, modified
// or deleted record under the client's own identifier, with the whole
// record as the client sees it (its entity's properties from the client's
// description, relations in the client's identifiers, and the key
// "com.apple.syncservices.RecordEntityName"); a delete has no record.
#pragma once

#include <CoreFoundation/CFBase.h>

using ISyncChangeType = int;
inline constexpr ISyncChangeType ISyncChangeTypeAdd = 1;
inline constexpr ISyncChangeType ISyncChangeTypeModify = 2;
inline constexpr ISyncChangeType ISyncChangeTypeDelete = 3;

class ISyncChange {
public:
    // Takes over the record reference (null for a delete).
    ISyncChange(ISyncChangeType type, CFStringRef recordIdentifier, CFDictionaryRef record);
    ~ISyncChange();
    ISyncChange(const ISyncChange&) = delete;
    ISyncChange& operator=(const ISyncChange&) = delete;

    ISyncChangeType type() const { return mType; }
    // Both live as long as the change.
    CFStringRef recordIdentifier() const { return mRecordIdentifier; }
    CFDictionaryRef record() const { return mRecord; }

private:
    ISyncChangeType mType;
    CFStringRef mRecordIdentifier;
    CFDictionaryRef mRecord;
};
