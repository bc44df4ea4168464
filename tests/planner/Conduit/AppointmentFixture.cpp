#include "planner/Conduit/AppointmentFixture.h"

#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/PalmDatabaseInfo.h"
#include "Conduit/Common/PalmHotSyncApptRecord.h"
#include "Engine/WishRecord.h"
#include "Platform/String.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <gtest/gtest.h>

using Vantrell::HotSync::GetBestSyncManager;

// Members are built in declaration order, so mAppointments receives its two references before
// mEncoding, mLeadBytes and mDateBookCreator have values.
TestAppointmentHandheld::TestAppointmentHandheld()
    : MerrowDataDocument(false)
    , mAppointments(*this, *this)
    , mEncoding(kCFStringEncodingWindowsLatin1) {}

TestAppointmentHandheld::~TestAppointmentHandheld() = default;

Context::Appointment TestAppointmentHandheld::CreateAppointment(WishID wish, Time start,
                                                                bool specificTime,
                                                                AppointmentID id) {
    return mAppointments.CreateAppointment(id, wish, start, specificTime);
}

Context::Appointment TestAppointmentHandheld::FindAppointment(AppointmentID id) {
    return mAppointments.Find(id);
}

UIChannel<AppointmentMonitor>& TestAppointmentHandheld::GetAppointmentUIChannel() {
    return mAppointments;
}

std::unique_ptr<AppointmentEnumerator> TestAppointmentHandheld::AppointmentsForWish(WishID wish) {
    return mAppointments.AppointmentsForWish(wish);
}

// Only the indexes change here. The record itself is left alone, so Undestroy can put the same
// object back.
void TestAppointmentHandheld::Destroy(AppointmentRecord* appointment) {
    mAppointments.RemoveFromAllIndexes(Appointment(appointment));
}

void TestAppointmentHandheld::Undestroy(AppointmentRecord* appointment) {
    mAppointments.AddToAllIndexes(Appointment(appointment));
}

std::unique_ptr<AppointmentEnumerator>
TestAppointmentHandheld::AllAppointmentsAfter(AppointmentID id) {
    return mAppointments.AllAppointmentsAfter(id);
}

std::uint32_t TestAppointmentHandheld::CountAllAppointments() {
    return mAppointments.CountAllAppointments();
}

// The ID is read back from the wish, because with 0 the document picks it.
WishID TestAppointmentHandheld::AddTask(const std::string& name, WishID id) {
    const Wish wish = CreateBlankWish(id);
    wish->SetName(MacFramework::String::UTF8(name));
    return wish->GetWishID();
}

// Gives null when nothing is found or the record is of another type. The handle from Find is a
// temporary, so the returned pointer holds no reference of its own.
PalmHotSyncApptRecord* TestAppointmentHandheld::Handheld(AppointmentID id) {
    return dynamic_cast<PalmHotSyncApptRecord*>(mAppointments.Find(id).Get());
}

void AppointmentHandheldTest::SetUp() {
    HandheldTest::SetUp();
    // The directory is shared by the whole process; without this a lookup could still answer from
    // an earlier test's handheld.
    VantConduit::PalmDatabaseInfo::ForgetDirectory();
    mConduit = std::make_unique<VantConduit::ConduitInterface>(nullptr, mProperties);
}

void AppointmentHandheldTest::TearDown() {
    // The conduit was built on mProperties of the base fixture, so it goes first.
    mConduit.reset();
    HandheldTest::TearDown();
}

void AppointmentHandheldTest::MakeDateBook(bool calendar, std::int8_t advance, std::uint8_t unit) {
    auto& manager = GetBestSyncManager();
    if (calendar) {
        PalmDBHandle application("Calendar", 'pdmE', 'aexo', 0);
    }
    PalmDBHandle dateBook(calendar ? "CalendarDB-PDat" : "DatebookDB", calendar ? 'PDat' : 'date',
                          'DATA', 0);
    // The category part (renamed mask, 16 names, 16 IDs, last ID, pad),
    // then the date book's own start of week and pad.
    std::vector<unsigned char> block(276 + 2, 0);
    const std::string names[] = {"Unfiled", "Work"};
    // Names sit in 16-byte slots from offset 2, so "Unfiled" starts at 2 and "Work" at 18. The IDs
    // start at 2 + 16 * 16 = 258. Bytes left at zero end the names and leave the other slots
    // empty.
    for (std::size_t i = 0; i < 2; ++i) {
        std::copy(names[i].begin(), names[i].end(), block.begin() + 2 + 16 * i);
        block[258 + i] = static_cast<unsigned char>(i);
    }
    // The last ID given out, matching the highest one stored above.
    block[274] = 1;
    CDbGenInfo info{};
    info.m_pBytes = block.data();
    info.m_TotalBytes = info.m_BytesRead = static_cast<std::uint32_t>(block.size());
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(manager.SyncWriteDBAppInfoBlock(dateBook.GetHandle(), info), 0);
    dateBook.CloseAfterChanges();
    if (advance != -1) {
        // Only byte 4 (advance) and byte 5 (unit) vary between callers.
        std::vector<unsigned char> prefs = {0,    8, 0, 17, static_cast<unsigned char>(advance),
                                            unit, 0, 0};
        CRawPreferenceInfo preference{};
        preference.m_creator = calendar ? 'PDat' : 'date';
        preference.m_prefId = 1;
        preference.m_backedUp = 1;
        preference.m_pBytes = prefs.data();
        preference.m_reqBytes = static_cast<std::uint16_t>(prefs.size());
        ASSERT_EQ(manager.SyncWriteAppPreference(preference), 0);
    }
    // The directory may have been read before the date book existed; forgetting it lets the next
    // lookup list the new database.
    VantConduit::PalmDatabaseInfo::ForgetDirectory();
}

std::string AppointmentHandheldTest::DumpDateBook(bool calendar) const {
    return DumpWithPeer(HandheldPath(calendar ? "CalendarDB-PDat.pdb" : "DatebookDB.pdb"),
                        "--events");
}

AppointmentHandheldTest::Event AppointmentHandheldTest::ReadEvent(std::uint32_t id, bool calendar) {
    PalmDBHandle dateBook(calendar ? "CalendarDB-PDat" : "DatebookDB");
    std::vector<unsigned char> buffer(32767);
    CRawRecordInfo record{};
    record.m_FileHandle = dateBook.GetHandle();
    record.m_RecId = id;
    record.m_pBytes = buffer.data();
    record.m_TotalBytes = static_cast<std::uint32_t>(buffer.size());
    Event event;
    // The result is handed back, not asserted, so a test can check for a missing event. On failure
    // the other fields keep their zero or empty defaults.
    event.mResult = GetBestSyncManager().SyncReadRecordById(record);
    if (event.mResult == 0) {
        event.mBytes.assign(buffer.begin(), buffer.begin() + record.m_RecSize);
        event.mAttributes = record.m_Attribs;
        event.mCategory = record.m_CatId;
    }
    return event;
}

std::uint32_t AppointmentHandheldTest::AddEvent(const std::vector<unsigned char>& bytes,
                                                bool calendar) {
    PalmDBHandle dateBook(calendar ? "CalendarDB-PDat" : "DatebookDB");
    // The record structure takes a pointer to writable bytes, hence the copy of the const
    // argument.
    std::vector<unsigned char> copy = bytes;
    CRawRecordInfo record{};
    record.m_FileHandle = dateBook.GetHandle();
    record.m_pBytes = copy.data();
    record.m_RecSize = record.m_TotalBytes = static_cast<std::uint32_t>(copy.size());
    // ASSERT needs a void function, so this is an EXPECT. The ID starts at 0 and is read from the
    // same structure after the write.
    EXPECT_EQ(GetBestSyncManager().SyncWriteRec(record), 0);
    dateBook.CloseAfterChanges();
    return record.m_RecId;
}
