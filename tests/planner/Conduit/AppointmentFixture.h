// A desktop document standing in for the handheld context of the
// appointment database: its tasks are the document's, its appointments
// those of the handheld database. And a fixture with a date book on the
// stand-in handheld.
#pragma once

#include "planner/Conduit/HandheldFixture.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmAppointmentHandheld.h"
#include "Conduit/Common/PalmHotSyncAppointmentDatabase.h"
#include "storage/MerrowDataDocument.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PalmHotSyncApptRecord;

class TestAppointmentHandheld : public Vantrell::Merrow::MerrowDataDocument,
                                public PalmAppointmentHandheld {
public:
    TestAppointmentHandheld();
    ~TestAppointmentHandheld() override;

    Appointment CreateAppointment(WishID wish, Time start, bool specificTime,
                                  AppointmentID id) override;
    Appointment FindAppointment(AppointmentID id) override;
    UIChannel<AppointmentMonitor>& GetAppointmentUIChannel() override;
    std::unique_ptr<AppointmentEnumerator> AppointmentsForWish(WishID wish) override;
    void Destroy(AppointmentRecord* appointment) override;
    void Undestroy(AppointmentRecord* appointment) override;
    std::unique_ptr<AppointmentEnumerator> AllAppointmentsAfter(AppointmentID id) override;
    std::uint32_t CountAllAppointments() override;

    CFStringEncoding GetHandheldEncoding() const override { return mEncoding; }
    int GetMaxLeadBytes() const override { return mLeadBytes; }
    std::uint32_t GetDateBookCreator() const override { return mDateBookCreator; }

    // A task of the document under the ID (0: a fresh one) and name.
    WishID AddTask(const std::string& name, WishID id = 0);
    // The appointment, as a handheld record.
    PalmHotSyncApptRecord* Handheld(AppointmentID id);

    PalmHotSyncAppointmentDatabase mAppointments;
    CFStringEncoding mEncoding;
    int mLeadBytes = 1;
    std::uint32_t mDateBookCreator = 0;
};

class AppointmentHandheldTest : public HandheldTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The date book: "DatebookDB", or with the Calendar the application and
    // "CalendarDB-PDat"; an application info block with category 1 "Work";
    // the default alarm preference unless the advance is -1.
    void MakeDateBook(bool calendar = false, std::int8_t advance = -1, std::uint8_t unit = 0);
    // The date book's file, as the peer reads it with its events.
    std::string DumpDateBook(bool calendar = false) const;

    struct Event {
        std::vector<unsigned char> mBytes;
        std::uint8_t mAttributes = 0;
        std::int16_t mCategory = 0;
        std::int32_t mResult = 0;
    };
    // The date book's event of the unique ID, read back.
    static Event ReadEvent(std::uint32_t id, bool calendar = false);
    // Writes an event under a new unique ID, returned.
    static std::uint32_t AddEvent(const std::vector<unsigned char>& bytes, bool calendar = false);

    std::unique_ptr<VantConduit::ConduitInterface> mConduit;
};
