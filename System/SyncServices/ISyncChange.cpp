/*
 * Carries one change and takes over the caller's references to the identifier and the record,
 * releasing them when destroyed.
 */
#include <SyncServices/ISyncChange.h>

ISyncChange::ISyncChange(ISyncChangeType type, CFStringRef recordIdentifier, CFDictionaryRef record)
    : mType(type)
    , mRecordIdentifier(recordIdentifier)
    , mRecord(record) {}

ISyncChange::~ISyncChange() {
    if (mRecordIdentifier) {
        CFRelease(mRecordIdentifier);
    }
    if (mRecord) {
        CFRelease(mRecord);
    }
}
