/*
 * Keeps a document's appointments in three indexes: by task, by ID, and a separate one for
 * annotations, which carry the ID of the appointment they belong to. New records are put into the
 * indexes first and announced afterwards, so listeners can already find them. The iterator merges
 * the occurrences of many appointments into one sequence ordered by time. Reading files records as
 * they come, gives a new ID where one is missing or taken, and queues rules with several weekdays,
 * which SplitRulesOfSeveralWeekdays later turns into one record for each weekday.
 */
#include "Engine/AppointmentDatabase.h"

#include "Engine/Context.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/MerrowPrefs.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"

#include <algorithm>
#include <bit>
#include <tuple>
#include <utility>
#include <vector>

namespace {
// The two kinds need tags of their own: an annotation has its appointment's ID, so only the tag
// tells ReadSlot which index a record belongs in.
constexpr std::uint32_t kAppointmentSlot = 'ADAP';
constexpr std::uint32_t kAnnotationSlot = 'ADAN';
} // namespace

// The occurrence iterator.

AppointmentDatabase::Iterator::Iterator(AppointmentDatabase& database, Time from, Time to,
                                        bool effectiveStart)
    : mFrom(from)
    , mTo(to)
    , mPosition(database.mWishIndex.begin())
    , mEnd(database.mWishIndex.end())
    , mEffectiveStart(effectiveStart) {
    // With no current time set yet, this finds the first occurrence of the range.
    Next();
}

AppointmentDatabase::Iterator::Iterator(AppointmentDatabase& database, Time from, Time to,
                                        WishFilter& filter)
    : mFilter(&filter)
    , mFrom(from)
    , mTo(to)
    , mPosition(database.mWishIndex.begin())
    , mEnd(database.mWishIndex.end()) {
    Next();
}

AppointmentDatabase::Iterator::Iterator(AppointmentDatabase& database, Time from, Time to,
                                        WishID wish)
    : mFrom(from)
    , mTo(to)
    , mPosition(database.mWishIndex.begin())
    , mEnd(database.mWishIndex.end()) {
    // Task 0 leaves the range at the whole index; it does not select the appointments filed under
    // 0.
    if (wish != 0) {
        std::tie(mPosition, mEnd) = database.mWishIndex.equal_range(wish);
    }
    Next();
}

// Each step looks through the whole range again and picks the earliest occurrence that has not
// been given yet. Appointments at the same time come in index order, so the current appointment
// and its time are all that has to be remembered between steps.
void AppointmentDatabase::Iterator::Next() {
    const AppointmentRecord* current = mCurrentAppointment.Get();
    const Time currentTime = mCurrentTime;
    bool passedCurrent = false;
    Appointment best;
    Time bestTime;
    for (auto entry = mPosition; entry != mEnd; ++entry) {
        const Appointment& appointment = entry->second;
        const bool isCurrent = appointment.Get() == current;
        if (appointment->GetExistence() == kRecordExists &&
            (!mFilter || mFilter->Accepts(entry->first))) {
            // An appointment of no length counts as one minute, so that one starting exactly at
            // the range's start still overlaps it. With the start at 600, length 0 becomes 1, the
            // search begins after 599, and an occurrence at 600 is kept because 601 is greater
            // than 600.
            const Minutes length = std::max<std::int32_t>(appointment->GetDuration(), 1);
            Time after = mFrom - length;
            if (currentTime.IsSet()) {
                // The current appointment and those before it gave their
                // occurrences at the current time already; those after it may
                // still have one there.
                const Time floor = passedCurrent ? currentTime - Minutes(1) : currentTime;
                // With the current occurrence at 600, a later entry searches after 599 and may
                // still give 600, while an earlier entry or the current one searches after 600 and
                // gives 601 at the soonest.
                after = std::max(after, floor);
            }
            const Time occurrence = appointment->NextOccurrence(after, mEffectiveStart);
            // The end is added up in 64 bits so that a time near the top of its range cannot
            // overflow. The strict comparison with the best time keeps the first of several equal
            // ones, which is the order that the floor above counts on.
            if (occurrence.IsSet() &&
                std::int64_t(occurrence.GetValue()) + length.GetValue() > mFrom.GetValue() &&
                occurrence < mTo && (!best || occurrence < bestTime)) {
                best = appointment;
                bestTime = occurrence;
            }
        }
        // Set only after the current entry has been searched, so that it counts among those that
        // already gave their occurrence at this time.
        if (isCurrent) {
            passedCurrent = true;
        }
    }
    mCurrentAppointment = best;
    // An unset time marks the end. It is also the starting condition, so a further call would
    // begin the sequence again.
    mCurrentTime = best ? bestTime : Time();
}

// The database.

AppointmentDatabase::AppointmentDatabase(Context& context)
    : MWDatabase(context) {}

AppointmentDatabase::~AppointmentDatabase() {
    // The records are let go here, while the database object is still whole.
    mAnnotationIndex.clear();
    mIDIndex.clear();
    mWishIndex.clear();
}

AppointmentDatabase::Appointment AppointmentDatabase::Find(AppointmentID id) const {
    const auto found = mIDIndex.find(id);
    return found == mIDIndex.end() ? Appointment() : found->second;
}

bool AppointmentDatabase::IsInUse(AppointmentID id) const {
    // 0 stands for no ID and counts as taken, which keeps NewRandomID from ever handing it out.
    return id == 0 || mIDIndex.contains(id);
}

bool AppointmentDatabase::HasAnnotations(AppointmentID id) const {
    return mAnnotationIndex.contains(id);
}

std::uint32_t AppointmentDatabase::CountAllAppointments() const {
    return static_cast<std::uint32_t>(mIDIndex.size());
}

std::uint32_t AppointmentDatabase::CountExistingAppointments() const {
    return static_cast<std::uint32_t>(
        std::count_if(mIDIndex.begin(), mIDIndex.end(),
                      [](const auto& entry) { return entry.second->GetExistence() == 0; }));
}

std::unique_ptr<AppointmentEnumerator>
AppointmentDatabase::AllAppointmentsAfter(AppointmentID id) const {
    // The given ID itself is left out, so a caller can go on from the last one it saw.
    return std::make_unique<AppointmentsByIDEnumerator>(mIDIndex.upper_bound(id), mIDIndex.end());
}

std::unique_ptr<AppointmentEnumerator> AppointmentDatabase::AllAppointmentsByWishID() const {
    return std::make_unique<AppointmentsByWishIDEnumerator>(mWishIndex.begin(), mWishIndex.end());
}

std::unique_ptr<AppointmentEnumerator> AppointmentDatabase::AppointmentsForWish(WishID wish) const {
    const auto range = mWishIndex.equal_range(wish);
    return std::make_unique<AppointmentsByWishIDEnumerator>(range.first, range.second);
}

std::unique_ptr<AppointmentEnumerator>
AppointmentDatabase::FindAnnotations(AppointmentID id) const {
    const auto range = mAnnotationIndex.equal_range(id);
    return std::make_unique<AnnotationsEnumerator>(range.first, range.second);
}

std::unique_ptr<AppointmentEnumerator> AppointmentDatabase::AllAnnotations() const {
    return std::make_unique<AnnotationsEnumerator>(mAnnotationIndex.begin(),
                                                   mAnnotationIndex.end());
}

void AppointmentDatabase::AddToIndexes(const Appointment& appointment) {
    // A record attached twice is indexed once: the iterator relies on it.
    const auto range = mWishIndex.equal_range(appointment->GetWishID());
    if (std::none_of(range.first, range.second,
                     [&](const auto& entry) { return entry.second == appointment; })) {
        mWishIndex.emplace(appointment->GetWishID(), appointment);
    }
    // An ID that is already filed keeps its earlier record; AddToAllIndexes replaces it instead.
    mIDIndex.emplace(appointment->GetAppointmentID(), appointment);
}

// Skips the search for a duplicate that AddToIndexes makes, so it is only for a record that was
// just created.
void AppointmentDatabase::AddNewToIndexes(const Appointment& appointment) {
    mWishIndex.emplace(appointment->GetWishID(), appointment);
    mIDIndex.emplace(appointment->GetAppointmentID(), appointment);
}

void AppointmentDatabase::BroadcastCreated(const Appointment& appointment) {
    GetContext().BroadcastChangedWishSchedule(appointment);
    Broadcast(&AppointmentMonitor::CreatedAppointment, appointment);
}

AppointmentDatabase::Appointment AppointmentDatabase::CreateAppointment(AppointmentID id,
                                                                        WishID wish, Time start,
                                                                        bool specificTime) {
    if (id == 0) {
        id = GetContext().NewAppointmentID();
    }
    const Appointment appointment = NewAppointmentRecord(id, wish, start, specificTime);
    AddNewToIndexes(appointment);
    BroadcastCreated(appointment);
    return appointment;
}

AppointmentDatabase::Appointment
AppointmentDatabase::CreateExceptionAppointment(AppointmentID id, Appointment repeating,
                                                Time occurrence) {
    if (id == 0) {
        id = GetContext().NewAppointmentID();
    }
    // The series gives up this occurrence before the copy is placed there, so that it does not
    // show twice.
    repeating->AddException(occurrence);
    Appointment copy;
    {
        // The copy starts out as a repeating appointment and is changed field by field. Listeners
        // hear of it once, when it is complete and in the indexes.
        SuppressBroadcasts quiet(*this);
        copy = NewAppointmentRecord(id, *repeating);
        copy->SetRepeatType(kRepeatNone);
        copy->SetStartTime(occurrence);
        copy->SetExceptions({});
        // The copying constructor leaves the notes out, so they are carried over separately.
        copy->SetNotes(repeating->GetNotes());
        AddToIndexes(copy);
    }
    BroadcastCreated(copy);
    return copy;
}

AppointmentDatabase::Appointment AppointmentDatabase::CreateSplitAppointment(AppointmentID id,
                                                                             Appointment repeating,
                                                                             Time splitTime) {
    if (id == 0) {
        id = GetContext().NewAppointmentID();
    }
    Appointment copy;
    {
        SuppressBroadcasts quiet(*this);
        copy = NewAppointmentRecord(id, *repeating);
        copy->SetStartTime(splitTime);
        // Has to be read before the series is cut short below, or the copy would get the shortened
        // end instead of the original one.
        copy->SetRepeatLastTime(repeating->GetRepeatLastTime());
        copy->SetNotes(repeating->GetNotes());
        AddToIndexes(copy);
    }
    // The series ends with its last occurrence before the split, or the day
    // before it when it has none there: an end of 0 would mean no end.
    const Time last = repeating->PrevOccurrence(splitTime);
    repeating->SetRepeatLastTime(last.IsSet() ? last : splitTime.DateOnly() - Minutes(1440));
    BroadcastCreated(copy);
    return copy;
}

AppointmentDatabase::Appointment AppointmentDatabase::AttachAppointment(Appointment appointment) {
    AddToIndexes(appointment);
    BroadcastCreated(appointment);
    return appointment;
}

void AppointmentDatabase::DetachAppointmentsForWish(WishID wish) {
    const auto range = mWishIndex.equal_range(wish);
    // The loop runs over a copy, so it does not depend on the index while listeners are being
    // called.
    const std::vector<std::pair<const WishID, Appointment>> detached(range.first, range.second);
    for (const auto& entry : detached) {
        const Appointment& appointment = entry.second;
        // Announced while the record can still be found by its ID; the entries by task go only
        // after the loop.
        Broadcast(&AppointmentMonitor::DeletingAppointment, appointment);
        const auto found = mIDIndex.find(appointment->GetAppointmentID());
        // The ID may be filed for another record, whose entry has to stay.
        if (found != mIDIndex.end() && found->second == appointment) {
            mIDIndex.erase(found);
        }
    }
    mWishIndex.erase(wish);
}

void AppointmentDatabase::AddToAllIndexes(Appointment appointment) {
    const auto range = mWishIndex.equal_range(appointment->GetWishID());
    const bool indexed = std::any_of(
        range.first, range.second, [&](const auto& entry) { return entry.second == appointment; });
    if (!indexed) {
        mWishIndex.emplace(appointment->GetWishID(), appointment);
    }
    // Takes over the ID even if another record is filed under it, where AddToIndexes would leave
    // that one in place.
    mIDIndex[appointment->GetAppointmentID()] = appointment;
}

void AppointmentDatabase::RemoveFromAllIndexes(Appointment appointment) {
    // The record is looked up under the task it names now, so it has to be removed before its task
    // ID is changed.
    const auto range = mWishIndex.equal_range(appointment->GetWishID());
    const auto entry = std::find_if(range.first, range.second,
                                    [&](const auto& e) { return e.second == appointment; });
    if (entry != range.second) {
        mWishIndex.erase(entry);
    }
    // Only the record itself: an annotation shares its appointment's ID.
    const auto found = mIDIndex.find(appointment->GetAppointmentID());
    if (found != mIDIndex.end() && found->second == appointment) {
        mIDIndex.erase(found);
    }
}

AppointmentDatabase::Appointment AppointmentDatabase::AddAnnotation(Appointment source,
                                                                    ContextID partner) {
    const Appointment annotation = NewAppointmentRecord(source->GetAppointmentID(), *source);
    annotation->SetAnnotationFields(partner);
    // Filed among the annotations only, so that Find goes on returning the appointment itself for
    // the shared ID.
    mAnnotationIndex.emplace(annotation->GetAppointmentID(), annotation);
    return annotation;
}

AppointmentDatabase::Appointment AppointmentDatabase::FindAnnotation(AppointmentID id,
                                                                     ContextID partner) const {
    const auto range = mAnnotationIndex.equal_range(id);
    for (auto entry = range.first; entry != range.second; ++entry) {
        if (entry->second->GetContextID() == partner) {
            return entry->second;
        }
    }
    return Appointment();
}

void AppointmentDatabase::RemoveAnnotation(Appointment annotation, ContextID partner) {
    const auto range = mAnnotationIndex.equal_range(annotation->GetAppointmentID());
    for (auto entry = range.first; entry != range.second; ++entry) {
        // The match is by ID and context, not by record, so another record with the same pair
        // would do as well.
        if (entry->second->GetContextID() == partner) {
            mAnnotationIndex.erase(entry);
            // The erased entry's iterator is no longer valid, so the loop must not go on from it.
            return;
        }
    }
}

void AppointmentDatabase::RemoveFromAnnotationIndex(Appointment appointment) {
    // Takes out the annotations of every context under this ID; RemoveAnnotation takes out just
    // one.
    mAnnotationIndex.erase(appointment->GetAppointmentID());
}

void AppointmentDatabase::DestroyAnnotationsForContext(ContextID partner) {
    std::erase_if(mAnnotationIndex,
                  [&](const auto& entry) { return entry.second->GetContextID() == partner; });
}

AppointmentDatabase::Indexes AppointmentDatabase::SaveIndexes() const {
    // The maps are copied but the records in them are shared, so restoring brings back which
    // records are filed and where, not the values of their fields.
    return Indexes{mWishIndex, mIDIndex, mAnnotationIndex, mRulesToSplit};
}

void AppointmentDatabase::RestoreIndexes(Indexes&& indexes) noexcept {
    // The saved maps are moved rather than copied, so a saved state can be restored only once.
    mWishIndex = std::move(indexes.mWishIndex);
    mIDIndex = std::move(indexes.mIDIndex);
    mAnnotationIndex = std::move(indexes.mAnnotationIndex);
    mRulesToSplit = std::move(indexes.mRulesToSplit);
}

void AppointmentDatabase::DestroyUnnecessaryAppointments(bool force) {
    // Gathered first, because destroying a record may take it out of the index, which would upset
    // a loop running over it.
    std::vector<Appointment> candidates;
    for (const auto& [id, appointment] : mIDIndex) {
        const RecordExistence existence = appointment->GetExistence();
        // Archived records are considered only when forced; existing ones never are.
        if (existence == kRecordDeleted || (force && existence == kRecordArchived)) {
            candidates.push_back(appointment);
        }
    }
    for (const Appointment& appointment : candidates) {
        appointment->DestroyIfPossible(force);
    }
}

void AppointmentDatabase::SanityCheck(SanityChecker& checker) {
    // The checks run over a copy of the list, so one that changes the index does not disturb the
    // loop.
    std::vector<Appointment> all;
    for (const auto& [id, appointment] : mIDIndex) {
        all.push_back(appointment);
    }
    for (const Appointment& appointment : all) {
        appointment->SanityCheck(checker);
    }
}

// Slots.

void AppointmentDatabase::WriteSlots(DataOutputStream& stream) {
    for (const auto& [id, appointment] : mIDIndex) {
        appointment->WriteObject(stream, kAppointmentSlot);
    }
    for (const auto& [id, annotation] : mAnnotationIndex) {
        annotation->WriteObject(stream, kAnnotationSlot);
    }
    StorableObject::WriteSlots(stream);
}

void AppointmentDatabase::ReadSlot(DataInputStream& stream, std::uint32_t tag,
                                   std::uint32_t length) {
    if (tag == kAnnotationSlot) {
        const Appointment annotation = NewAppointmentRecord(stream);
        // Several annotations may share an ID, so none is given a new one here, unlike the
        // appointments in ReadAppointment.
        mAnnotationIndex.emplace(annotation->GetAppointmentID(), annotation);
    } else if (tag == kAppointmentSlot) {
        ReadAppointment(stream);
    } else {
        StorableObject::ReadSlot(stream, tag, length);
    }
}

AppointmentID AppointmentDatabase::NewRandomID() const {
    AppointmentID id = 0;
    do {
        id = MerrowPrefs::GetRandomNumber();
    } while (IsInUse(id));
    return id;
}

void AppointmentDatabase::ReadAppointment(DataInputStream& stream) {
    const Appointment record = NewAppointmentRecord(stream);
    // Under no identity, or under that of an earlier event, nothing could
    // find it, or it would take that one's place: it takes a new one.
    const AppointmentID id = record->GetAppointmentID();
    if (id == 0 || IsInUse(id)) {
        // The new ID is stored before the record is filed, since the index takes its key from the
        // record. The old ID is passed on in the report.
        record->StoreAppointmentID(NewRandomID());
        IdentityGivenOnRead("event", record->GetNotes().to_utf8(), id);
    }
    mWishIndex.emplace(record->GetWishID(), record);
    mIDIndex[record->GetAppointmentID()] = record;
    // Only the low seven bits count as weekdays: 0x22 has two of them set and is queued, 0x02 has
    // one and is not. Splitting waits until later because it draws new IDs, which are checked only
    // against the events read so far.
    if (record->GetExistence() != kRecordDeleted &&
        record->GetRepeatType() == kRepeatMonthlyByWeek &&
        std::popcount(static_cast<unsigned>(record->GetRepeatDaysOfWeek() & 0x7F)) > 1) {
        mRulesToSplit.push_back(record);
    }
}

void AppointmentDatabase::GiveEventsOfNoTaskTo(WishID wish) {
    const auto range = mWishIndex.equal_range(0);
    std::vector<Appointment> events;
    for (auto entry = range.first; entry != range.second; ++entry) {
        events.push_back(entry->second);
    }
    // The old entries go before the new ones are added, and each record is given its task before
    // it is filed, so that key and record agree.
    mWishIndex.erase(range.first, range.second);
    for (const Appointment& event : events) {
        event->StoreWishID(wish);
        mWishIndex.emplace(wish, event);
    }
}

void AppointmentDatabase::SplitRulesOfSeveralWeekdays() {
    // The queue is emptied as it is taken, so a second call finds nothing to split.
    const std::vector<Appointment> rules = std::exchange(mRulesToSplit, {});
    for (const Appointment& rule : rules) {
        SplitRule(rule);
    }
}

void AppointmentDatabase::SplitRule(const Appointment& record) {
    // The first weekday keeps the record; each later one gets a copy, made
    // before the record changes, that keeps what the copying constructor
    // leaves out.
    const std::uint8_t days = record->GetRepeatDaysOfWeek() & 0x7F;
    // At least one weekday must be set, or the search for bits below would not end;
    // ReadAppointment queues only rules with two or more. For 0x2A, with bits 1, 3 and 5, the loop
    // starts at bit 2 and makes copies for 3 and 5, which gives three parts.
    std::vector<Appointment> parts{record};
    for (int bit = std::countr_zero(days) + 1; bit < 7; ++bit) {
        if (days & (1 << bit)) {
            const Appointment copy = NewAppointmentRecord(NewRandomID(), *record);
            copy->StoreRepeatLastTime(record->GetRepeatLastTime());
            copy->StoreNotes(record->GetNotes());
            copy->StoreExistence(record->GetExistence());
            copy->StoreDeletionStamp(record->GetDeletionStamp());
            // The copies are filed without the creation broadcast that the Create methods send.
            AddToAllIndexes(copy);
            parts.push_back(copy);
        }
    }
    int bit = 0;
    // There are as many parts as bits set, so each part finds the next one: for 0x2A the record
    // gets 0x02 and the copies get 0x08 and 0x20.
    for (const Appointment& part : parts) {
        while (!(days & (1 << bit))) {
            ++bit;
        }
        part->SetRepeatDaysOfWeek(static_cast<std::uint8_t>(1 << bit));
        ++bit;
    }
}
