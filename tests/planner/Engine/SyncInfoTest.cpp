// Sync-partner records and their database.
#include "Engine/ByteIOStream.h"
#include "Engine/FixedClock.h"
#include "Engine/SyncInfoEnumerator.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/VectorOutputStream.h"
#include "storage/DesktopContext.h"
#include "storage/DesktopSyncDatabase.h"

#include <gtest/gtest.h>

using MacFramework::String;

namespace {
// Checks sync-partner records singly and through the database that holds them. Lookups go through
// a DesktopContext, which makes a record the first time a partner is asked for. The database tests
// turn one context's records into bytes with Write and load them into a second context with Read,
// so what is found there came from the bytes. This class counts how often a description is really
// stored and otherwise behaves like its base.
class CountingRecord : public SyncInfoRecord {
public:
    using SyncInfoRecord::SyncInfoRecord;
    int mStores = 0;
    void StoreRemoteDescription(const String& description) override {
        ++mStores;
        // Must still reach the base class: the second SetRemoteDescription can recognise the same
        // text only if the first one was stored.
        SyncInfoRecord::StoreRemoteDescription(description);
    }
};

std::vector<unsigned char> Write(StorableObject& object) {
    VectorOutputStream stream;
    object.Write(stream);
    return stream.GetData();
}

void Read(StorableObject& object, const std::vector<unsigned char>& bytes) {
    ByteInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    object.Read(stream);
}
} // namespace

TEST(SyncInfo, LookupMakesOneRecordPerPartner) {
    DesktopContext context(false);
    const auto record = context.LookupSyncInfo(5);
    EXPECT_EQ(record->GetRemoteContextID(), 5u);
    EXPECT_EQ(record->GetLocalStamp(), 0u);
    EXPECT_EQ(record->GetRemoteStamp(), 0u);
    EXPECT_EQ(record->GetLastSyncTime(), Time());
    EXPECT_EQ(context.LookupSyncInfo(5).Get(), record.Get());
    // Once destroyed, the record is no longer found, and the next lookup for partner 5 makes a new
    // one.
    context.GetSyncDB().Destroy(record);
    EXPECT_NE(context.LookupSyncInfo(5).Get(), record.Get());
}

TEST(SyncInfo, UpdateStampsAndPreventsDestruction) {
    // Fixes the time that UpdateStamps records, so it can be compared exactly.
    FixedClock clock(Time(221000000));
    DesktopContext context(false);
    const auto record = context.LookupSyncInfo(5);
    record->UpdateStamps(7, 11);
    EXPECT_EQ(record->GetLastSyncTime(), Time(221000000));
    EXPECT_EQ(record->GetRemoteStamp(), 11u);
    for (std::uint32_t stamp = 3; stamp <= 10; ++stamp) {
        record->StoreLocalStamp(stamp);
        // The first bound is included and the second is not: local stamps 5 to 8 prevent
        // destruction, 4 and 9 do not. The loop runs past both ends of the range.
        EXPECT_EQ(record->PreventsDestruction(5, 9), stamp >= 5 && stamp <= 8) << stamp;
    }
}

TEST(SyncInfo, SameDescriptionIsNotStoredAgain) {
    DesktopContext context(false);
    CountingRecord record(context, 5);
    record.SetRemoteDescription(String::UTF8("phone"));
    record.SetRemoteDescription(String::UTF8("phone"));
    EXPECT_EQ(record.mStores, 1);
}

TEST(SyncInfo, DatabaseRoundTripDropsControlCharacters) {
    DesktopContext context(false);
    // Moves the stamp off its starting value, so the 2 expected below must have come from the
    // bytes.
    context.IncrementCurrentModificationStamp();
    // Partner 9 is created before partner 3, so the ascending order checked at the end cannot be
    // the order of creation.
    context.LookupSyncInfo(9)->SetRemoteDescription(String::UTF8("desk\x01top\tcopy"));
    context.LookupSyncInfo(3)->UpdateStamps(2, 4);
    const std::vector<unsigned char> bytes = Write(context.GetSyncDB());

    DesktopContext other(false);
    Read(other.GetSyncDB(), bytes);
    EXPECT_EQ(other.GetCurrentModificationStamp(), 2u);
    EXPECT_EQ(other.LookupSyncInfo(9)->GetRemoteDescription(), String::UTF8("desktop\tcopy"));
    EXPECT_EQ(other.LookupSyncInfo(3)->GetRemoteStamp(), 4u);
    // Records come in ascending ContextID order.
    const auto partners = other.AllSyncInfo();
    // Stops the test here if there is no record, because the next line dereferences the current
    // one.
    ASSERT_TRUE(partners->IsValid());
    EXPECT_EQ(partners->GetSyncInfo()->GetRemoteContextID(), 3u);
}

TEST(SyncInfo, LaterRecordOfTheSamePartnerWins) {
    DesktopContext context(false);
    // Both records are built directly for partner 4; LookupSyncInfo would return the same record
    // twice.
    CountingRecord first(context, 4);
    first.UpdateStamps(1, 1);
    CountingRecord second(context, 4);
    second.UpdateStamps(2, 2);
    VectorOutputStream stream;
    // The body is put together by hand, since it needs two records of one partner: an 'SDda' slot
    // of 4 bytes holding the modification stamp 6, the two records, and the closing zero.
    stream << std::uint32_t('SDda') << std::uint32_t(4) << std::uint32_t(6);
    first.WriteObject(stream, 'SDSY');
    second.WriteObject(stream, 'SDSY');
    stream << std::uint32_t(0);

    DesktopContext other(false);
    Read(other.GetSyncDB(), stream.GetData());
    EXPECT_EQ(other.LookupSyncInfo(4)->GetLocalStamp(), 2u);
    EXPECT_EQ(other.GetCurrentModificationStamp(), 6u);
}
