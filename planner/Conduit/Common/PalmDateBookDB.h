// VantConduit::PalmDateBookDB: the handheld's date book as the appointment
// database drives it: reading an event into an appointment, building a
// temporary appointment from an event, deleting and writing events.
#pragma once

#include "Engine/RefcountedReference.h"

#include <cstdint>

class PalmHotSyncApptRecord;
class PalmHotSyncAppointmentDatabase;
namespace Vantrell::Merrow {
class MerrowDataDocument;
}

namespace VantConduit {

class PalmDateBookDB {
public:
    virtual ~PalmDateBookDB() = default;

    // Refreshes the appointment from its event, or deletes the appointment
    // when the event is gone.
    virtual void LoadDataIntoAppointment(PalmHotSyncApptRecord* appointment) = 0;
    // A new appointment of the database, entered nowhere, from the event at
    // the index; null when there is none.
    virtual RefcountedReference<PalmHotSyncApptRecord>
    CreateTemporaryAppointment(PalmHotSyncAppointmentDatabase* database, std::uint32_t index) = 0;
    // Deletes the appointment's event.
    virtual void DeleteRecord(PalmHotSyncApptRecord* appointment) = 0;
    // Writes the appointment's event when it is new or changed; true when
    // an existing event was rewritten.
    virtual bool WriteAppointmentToHandheld(PalmHotSyncApptRecord* appointment,
                                            Vantrell::Merrow::MerrowDataDocument& document) = 0;
    virtual std::uint16_t CountRecords() = 0;

    // Whether the handheld lacks the date book database or it holds no
    // events.
    static bool IsMissingOrEmpty();
};

} // namespace VantConduit
