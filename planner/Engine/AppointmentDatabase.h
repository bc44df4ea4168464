// The in-memory store of one data set's appointments: indexed by identity
// and by task, with the per-partner annotations, the occurrence iterator of
// the calendar views, and the slots of the binary format. It is the data
// set's appointment channel. A storage variant makes the records.
#pragma once

#include "Engine/AppointmentEnumerator.h"
#include "Engine/AppointmentMonitor.h"
#include "Engine/MWDatabase.h"
#include "Engine/RangeEnumerator.h"
#include "Engine/RecordTypes.h"
#include "Engine/RefcountedReference.h"
#include "Engine/StorableObject.h"
#include "Engine/Time.h"
#include "Platform/UIChannel.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class AppointmentRecord;
class Context;
class DataInputStream;
class DataOutputStream;
class SanityChecker;

class AppointmentDatabase : public MWDatabase,
                            public UIChannel<AppointmentMonitor>,
                            public StorableObject {
public:
    using Appointment = RefcountedReference<AppointmentRecord>;
    using WishIndex = std::multimap<WishID, Appointment>;
    using IDIndex = std::map<AppointmentID, Appointment>;
    using AnnotationIndex = std::multimap<AppointmentID, Appointment>;

    // Each walks a stretch of one of the indexes.
    using AppointmentsByIDEnumerator =
        RangeEnumerator<AppointmentEnumerator, IDIndex::const_iterator>;
    using AppointmentsByWishIDEnumerator =
        RangeEnumerator<AppointmentEnumerator, WishIndex::const_iterator>;
    using AnnotationsEnumerator =
        RangeEnumerator<AppointmentEnumerator, AnnotationIndex::const_iterator>;

    // Which tasks' appointments an iterator yields.
    class WishFilter {
    public:
        virtual ~WishFilter() = default;
        virtual bool Accepts(WishID wish) = 0;
    };

    // Yields the occurrences that overlap [from, to) in order of start time;
    // occurrences at the same minute in task-index order. An occurrence of
    // zero minutes counts as one minute long.
    class Iterator {
    public:
        Iterator(AppointmentDatabase& database, Time from, Time to, bool effectiveStart);
        Iterator(AppointmentDatabase& database, Time from, Time to, WishFilter& filter);
        // Only the task's appointments; all of them for task 0.
        Iterator(AppointmentDatabase& database, Time from, Time to, WishID wish);

        bool IsValid() const { return static_cast<bool>(mCurrentAppointment); }
        void Next();
        const Appointment& GetAppointment() const { return mCurrentAppointment; }
        // The start of the current occurrence; 0 when invalid.
        Time GetTime() const { return mCurrentTime; }

    private:
        WishFilter* mFilter = nullptr;
        Time mFrom;
        Time mTo;
        Time mCurrentTime;
        WishIndex::const_iterator mPosition;
        WishIndex::const_iterator mEnd;
        Appointment mCurrentAppointment;
        bool mEffectiveStart = true;
    };

    explicit AppointmentDatabase(Context& context);
    ~AppointmentDatabase() override;

    // Lookup and counts.
    Appointment Find(AppointmentID id) const;
    // True for 0, which names no appointment.
    bool IsInUse(AppointmentID id) const;
    bool HasAnnotations(AppointmentID id) const;
    std::uint32_t CountAllAppointments() const;
    std::uint32_t CountExistingAppointments() const;

    // Enumerators; the indexes must not change while one is in use.
    [[nodiscard]] std::unique_ptr<AppointmentEnumerator>
    AllAppointmentsAfter(AppointmentID id) const;
    [[nodiscard]] std::unique_ptr<AppointmentEnumerator> AllAppointmentsByWishID() const;
    [[nodiscard]] std::unique_ptr<AppointmentEnumerator> AppointmentsForWish(WishID wish) const;
    [[nodiscard]] std::unique_ptr<AppointmentEnumerator> FindAnnotations(AppointmentID id) const;
    [[nodiscard]] std::unique_ptr<AppointmentEnumerator> AllAnnotations() const;

    // Creation; each ends with the task's schedule update and a
    // CreatedAppointment broadcast. An ID of 0 asks for a fresh one.
    Appointment CreateAppointment(AppointmentID id, WishID wish, Time start, bool specificTime);
    // Cuts the occurrence out of the series and makes it a single
    // appointment with the series' duration, timing and notes.
    Appointment CreateExceptionAppointment(AppointmentID id, Appointment repeating,
                                           Time occurrence);
    // Ends the series before splitTime and continues it in a copy from there;
    // the copy keeps the series' end and notes.
    Appointment CreateSplitAppointment(AppointmentID id, Appointment repeating, Time splitTime);
    Appointment AttachAppointment(Appointment appointment);

    // Removal and index maintenance; none of these broadcasts except
    // DetachAppointmentsForWish, which announces each removal.
    void DetachAppointmentsForWish(WishID wish);
    void RemoveLinksForWish(WishID) {}
    void AddToAllIndexes(Appointment appointment);
    void RemoveFromAllIndexes(Appointment appointment);

    // Annotations: per-partner shadow copies under the appointment's own ID.
    Appointment AddAnnotation(Appointment source, ContextID partner);
    Appointment FindAnnotation(AppointmentID id, ContextID partner) const;
    void RemoveAnnotation(Appointment annotation, ContextID partner);
    void RemoveFromAnnotationIndex(Appointment appointment);
    void DestroyAnnotationsForContext(ContextID partner);

    // A monthly-by-week rule of several weekdays, a form no longer kept, is
    // read as it stands and becomes one appointment per weekday here. The
    // data set calls this once everything is read, so that the new records
    // and changes carry the document's current modification stamp.
    void SplitRulesOfSeveralWeekdays();
    // The events read naming no task go to the task (given an identity as it
    // was read, for it had none).
    void GiveEventsOfNoTaskTo(WishID wish);

    void DestroyUnnecessaryAppointments(bool force);

    // The indexes as they stand, for a checkpoint to put back.
    struct Indexes {
        WishIndex mWishIndex;
        IDIndex mIDIndex;
        AnnotationIndex mAnnotationIndex;
        std::vector<Appointment> mRulesToSplit;
    };
    Indexes SaveIndexes() const;
    void RestoreIndexes(Indexes&& indexes) noexcept;
    void SanityCheck(SanityChecker& checker);

    // Record factories of the storage variant.
    virtual Appointment NewAppointmentRecord(AppointmentID id, WishID wish, Time start,
                                             bool specificTime) = 0;
    // A copy under a new ID, not an annotation.
    virtual Appointment NewAppointmentRecord(AppointmentID id, const AppointmentRecord& source) = 0;
    virtual Appointment NewAppointmentRecord(DataInputStream& stream) = 0;

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

private:
    // Adds under the task and, unless the ID is taken, under the ID.
    void AddToIndexes(const Appointment& appointment);
    // The same for a record just made, which no index can hold yet: without
    // the search of the task's appointments, which would make adding many
    // to one task quadratic.
    void AddNewToIndexes(const Appointment& appointment);
    // Reads a record and remembers the rules to split.
    void ReadAppointment(DataInputStream& stream);
    void SplitRule(const Appointment& record);
    AppointmentID NewRandomID() const;
    void BroadcastCreated(const Appointment& appointment);

    WishIndex mWishIndex;
    IDIndex mIDIndex;
    AnnotationIndex mAnnotationIndex;
    std::vector<Appointment> mRulesToSplit;
};
