// One task of the outline: its name and notes, its place in the outline, its
// schedule, its effort credits, its existence and its modification stamps.
// Every storage derives its own record class and overrides the raw Store
// operations to write through; everything else is written once here.
//
// Changes go through notifying setters: a setter does nothing for an
// unchanged value; otherwise it stamps the record with the data set's
// current modification stamp (attaching the old stamp to the performing
// undo action), stores the value through the raw Store operation and
// broadcasts the change on the data set's wish channel. Readers of stored
// data, synchronisation and copying use the raw stores, which neither stamp
// nor notify.
//
// The outline is one sequence of records in outline order, linked by
// WishIDs (next, previous, parent, next section) with a level per record; a
// section is a record with every deeper record that follows it, and
// existence is set on a section's head only.
#pragma once

#include "Engine/Credits.h"
#include "Engine/Place.h"
#include "Engine/RecordTypes.h"
#include "Engine/RefcountedObject.h"
#include "Engine/StorableObject.h"
#include "Engine/Time.h"
#include "Engine/Wish.h"
#include "Platform/FileSystemAlias.h"
#include "Platform/Minutes.h"
#include "Platform/String.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class Context;
class InsertExchangeFileErrorHandler;
class SanityChecker;
namespace VantXML {
class XMLReader;
class XMLWriter;
} // namespace VantXML

namespace VantPlatform {
class DebugFormat;
}

class WishRecord : public RefcountedObject, public StorableObject {
public:
    // Saves the record's place; its Restore sets it back (WishRecordMementos.h).
    class PlaceMemento;

    explicit WishRecord(Context& context);
    // An annotation (a sync partner's shadow copy) when the owner is not 0.
    WishRecord(Context& context, WishID id, ContextID owner);
    // Reads the record's slots from the stream.
    WishRecord(Context& context, DataInputStream& stream);
    ~WishRecord() override;

    Context& GetContext() const { return mContext; }

    // Fields.
    const MacFramework::String& GetName() const { return mName; }
    const MacFramework::String& GetNotes() const { return mNotes; }
    WishID GetWishID() const { return mWishID; }
    WishID GetNextWishID() const { return mNextWish; }
    WishID GetPrevWishID() const { return mPrevWish; }
    WishID GetParentID() const { return mParent; }
    WishID GetNextSectionID() const { return mNextSection; }
    double GetImportance() const { return mImportance; }
    // Importance runs from 0 (none) to 1 (essential). The value the
    // consistency check repairs an importance to; the importance action
    // stores the same, so no edit leaves a value the check would change.
    double ValidImportance(double importance) const;
    // A level read from a file is one of 16 bits; one the outline's links
    // make (a chain of parents) can be deeper.
    int GetLevel() const { return mLevel; }
    // The level as the files' 16-bit field holds it: a deeper one is held
    // as the deepest the field can hold, never wrapped round.
    std::int16_t GetStoredLevel() const;
    bool IsDone() const { return mDone; }
    bool IsStaged() const { return mStaged; }
    BulletType GetBulletType() const { return mBulletType; }
    ScheduleType GetScheduleType() const { return mScheduleType; }
    PlaceID GetPlaceID() const { return mPlace; }
    Time GetScheduledTime() const { return mScheduledTime; }
    Time GetLastDone() const { return mLastDone; }
    Time GetPrevDone() const { return mPrevDone; }
    Minutes GetLeadTime() const { return mLeadTime; }
    Minutes GetPeriod() const { return mPeriod; }
    const Credits& GetCredits() const { return mCredits; }
    const Credits& GetPrevCredits() const { return mPrevCredits; }
    double GetDesiredCredits() const { return mDesiredCredits; }
    double GetCreditIncrement() const { return mCreditIncrement; }
    std::uint16_t GetHue() const { return mHue; }
    bool GetHueIsUserDefined() const { return mHueIsUserDefined; }
    // The picture shown for the task; none by default.
    const VantPlatform::FileSystemAlias& GetGraphicAlias() const { return mGraphicAlias; }
    std::uint32_t GetModificationStamp() const { return mModificationStamp; }
    RecordExistence GetRecordExistence() const { return mExistence; }
    std::uint32_t GetCreationStamp() const { return mCreationStamp; }
    std::uint32_t GetDeletionStamp() const { return mDeletionStamp; }
    std::uint32_t GetStructuralModificationStamp() const { return mStructuralModificationStamp; }
    // The partner whose annotation this is; 0 for an ordinary record.
    ContextID GetContextID() const { return mOwner; }
    DueFlag GetDueFlag() const { return mDueFlag; }
    // Whether the due date is a day or a time, as the task holds it; a task
    // read from an older file may say neither (see IsDueDay).
    DueForm GetDueForm() const { return mDueForm; }
    // Whether the task is due on a day rather than at a time: as the task
    // says, or, where it says neither, while its due time stands at the
    // usual start of an appointment (the time the planner gives a day).
    // False for a task not due by date.
    bool IsDueDay() const;
    // The form a file is written with: the task's own, or for a task due by
    // date that says neither, the one IsDueDay gives now.
    DueForm GetSettledDueForm() const;
    // The form of a due time a person enters for the task: a day while the
    // time of day stays that of the task's due date, which keeps its form
    // (only the date moved), else a day where it stands at the usual start
    // of an appointment, and a time anywhere else.
    bool IsEnteredDueDay(Time entered) const;
    // A due date and its form, as an undoable edit sets and restores them.
    struct DueValue {
        Time time;
        DueForm form = kDueFormUnstated;
        bool operator==(const DueValue&) const = default;
    };
    DueValue GetDueValue() const { return {mScheduledTime, mDueForm}; }
    double GetPriority() const { return mPriority; }
    Time GetPriorityTime() const { return mPriorityTime; }
    std::int32_t GetPriorityOrder() const { return mPriorityOrder; }

    // Notifying setters.
    virtual void SetWishIsDone(bool done);
    virtual void SetName(MacFramework::String name);
    virtual void SetWishImportance(double importance);
    // Always stores; no stamp, no broadcast.
    virtual void SetWishLevel(int level);
    // No stamp, no broadcast.
    virtual void SetWishBulletType(BulletType bullet);
    virtual void SetWishPlaceID(PlaceID place);
    // Broadcasts the change but leaves the stamp alone.
    virtual void SetWishPlaceIDWithoutModification(PlaceID place);
    virtual void SetNotes(MacFramework::String notes);
    virtual void SetWishScheduleType(ScheduleType type);
    virtual void SetWishPeriod(Minutes period);
    virtual void SetWishLeadTime(Minutes leadTime);
    // Stamps only a task scheduled by due date. The due date keeps its form.
    virtual void SetWishScheduledTime(Time time);
    // Stamps and broadcasts a change of what the form means for a task due
    // by date; a form that only states what the task already meant (one an
    // older file left unsaid) is stored without either.
    virtual void SetDueForm(DueForm form);
    // Both, the time first.
    void SetWishDueValue(DueValue value);
    // A due date and whether it is a day.
    void SetWishDueDate(Time time, bool day);
    // States the form of a task due by date that says none, as it reads
    // now, before what it is read by (the usual start) changes. No stamp,
    // no broadcast: the task means what it meant.
    void SettleDueForm();
    virtual void SetWishLastDone(Time time);
    virtual void SetWishPrevDone(Time time);
    virtual void SetWishCredits(const Credits& credits);
    virtual void SetWishPrevCredits(const Credits& credits);
    virtual void SetDesiredCredits(double desired);
    virtual void SetCreditIncrement(double increment);
    virtual void SetDueFlag(DueFlag flag);
    virtual void SetWishIsStaged(bool staged);
    virtual bool IsHueSupported() const;
    virtual void SetHue(std::uint16_t hue);
    virtual void SetHueIsUserDefined(bool userDefined);
    virtual void UpdateStructuralModificationStamp();
    virtual void SetRecordExistence(RecordExistence existence);
    virtual void UpdateModificationStamp();
    virtual void MakeAnnotation(ContextID owner);
    virtual bool NameIsMaximumLength() const;
    virtual bool NoteIsMaximumLength() const;
    virtual void SetWishNoChildren();
    // A task without children becomes a collapsed parent; a parent keeps its
    // bullet.
    virtual void SetWishHasChildren();
    virtual void SetNextWish(WishID id);
    virtual void SetPrevWish(WishID id);
    virtual void SetParentID(WishID id);
    virtual void SetNextSectionID(WishID id);
    virtual void SetDeletionStamp(std::uint32_t stamp);
    // Keeps a copy of the picture's alias; stamps and broadcasts always.
    void SetGraphicAlias(const VantPlatform::FileSystemAlias& alias);
    // The priority computation's cache; no stamp, no broadcast.
    void SetPriority(double priority, Time time, std::int32_t order);

    // Raw stores: each assigns its field and does nothing else; a storage
    // overrides them to write through.
    virtual void StoreName(const MacFramework::String& name);
    virtual void StoreNotes(const MacFramework::String& notes);
    virtual void StoreWishID(WishID id);
    virtual void StoreNextWishID(WishID id);
    virtual void StorePrevWishID(WishID id);
    virtual void StoreImportance(double importance);
    virtual void StoreLevel(int level);
    virtual void StoreBulletType(BulletType bullet);
    virtual void StoreIsDone(bool done);
    virtual void StoreIsStaged(bool staged);
    virtual void StoreScheduleType(ScheduleType type);
    virtual void StorePlaceID(PlaceID place);
    virtual void StoreScheduledTime(Time time);
    virtual void StoreLastDone(Time time);
    virtual void StorePrevDone(Time time);
    virtual void StoreLeadTime(Minutes leadTime);
    virtual void StorePeriod(Minutes period);
    virtual void StoreCredits(const Credits& credits);
    virtual void StorePrevCredits(const Credits& credits);
    virtual void StoreDesiredCredits(double desired);
    virtual void StoreParentID(WishID id);
    virtual void StoreNextSectionID(WishID id);
    virtual void StoreCreditIncrement(double increment);
    virtual void StoreHue(std::uint16_t hue);
    virtual void StoreHueIsUserDefined(bool userDefined);
    virtual void StoreModificationStamp(std::uint32_t stamp);
    virtual void StoreRecordExistence(RecordExistence existence);
    virtual void StoreCreationStamp(std::uint32_t stamp);
    virtual void StoreDeletionStamp(std::uint32_t stamp);
    virtual void StoreStructuralModificationStamp(std::uint32_t stamp);
    virtual void StoreContextID(ContextID owner);
    virtual void StoreDueFlag(DueFlag flag);
    virtual void StoreDueForm(DueForm form);
    virtual void StorePriority(double priority, Time time, std::int32_t order);

    // Cuts the section out of the outline, takes every record of it out of
    // the data set and marks it destroyed. An annotation only leaves the
    // annotation index; a destroyed record is left alone.
    virtual void Destroy();

    // The task's own fields: importance within 0 to 1, valid credits, a
    // place that exists, a known schedule type. Each problem goes to the
    // checker's RepairWishProblem and is repaired when it answers true.
    virtual void SanityCheck(SanityChecker& checker);
    // Whether a storage's SanityCheck also looks at the outline around the
    // record: the check at open then asks it only once the outline is
    // sound, never while the links may still go round.
    virtual bool SanityCheckReadsOutline() const { return false; }

    // Queries.
    // The exchange file's "task" element with the task's subtree; with the
    // head flag, inherited values are written in full.
    void WriteXML(VantXML::XMLWriter& writer, std::uint32_t flags) const;
    // Reads the "task" element the reader stands on, with every task nested
    // in it, into this new task; places it names that do not exist are
    // created and appended. Reads iteratively, so depth costs no stack;
    // tasks nested below the deepest level become siblings there, and their
    // number is returned. A name longer than `longestName` units is cut
    // and reported. ownFile: the file carries this program's product
    // identifier (see AppointmentRecord::ReadXML).
    std::uint32_t ReadXML(VantXML::XMLReader& reader, std::vector<Place>& places,
                          InsertExchangeFileErrorHandler& handler, bool ownFile,
                          std::size_t longestName);
    bool IsToplevel() const { return mLevel == 1; }
    bool Exists() const;
    bool IsCompletelyDone() const;
    bool HasAnnotation() const;
    // The ordinary record that this annotation shadows.
    Wish GetAnnotatedWish() const;
    double CreditsAsOf(Time now, Minutes halfLife) const;
    double PrevCreditsAsOf(Time now, Minutes halfLife) const;
    // Record-synchronizer status codes: 6 exists, 18 archived, 10 any other
    // existence, one less when modified after the stamp.
    int GetSyncStatus(std::uint32_t stamp) const;
    // 5 when the outline position changed after the stamp, else 6.
    int GetStructuralSyncStatus(std::uint32_t stamp) const;
    // Moves the record from the old place to the new one, recording the old
    // place for undo.
    void ReplaceReferencesToPlace(PlaceID oldPlace, PlaceID newPlace);
    // Copies the source's data (not its placement, bullet, due flag,
    // picture, existence or stamps) through the setters; a due date comes
    // with its form as the source reads it.
    void CopyDataFrom(Wish source);

    // Merging two copies of one task held by two data sets.
    // Takes the other copy's parent and previous sibling where this data set
    // has them, never moving the task into its own section.
    void CopyLocationFrom(Wish source);
    // CopyDataFrom, then CopyLocationFrom.
    void CopyAndPlaceFrom(Wish source);
    // Where CopyLocationFrom of the source leaves a new task under the
    // source's ID that the data set has just made, as CreateBlankWish makes
    // it, after the last task of an outline that holds together (each level
    // one below the parent's, the sections of the last task and of its
    // ancestors running to the end); `top` is the last top-level task.
    // Worked out without making the task, and without climbing from the
    // last task to the top. Set when the task stays at the end of the
    // outline, after the last task; empty when it goes elsewhere.
    struct PlacementAtEnd {
        int mLevel;
        // Whether CopyLocationFrom moves the task (to a deeper level).
        bool mMoves;
    };
    static std::optional<PlacementAtEnd> LocateAtEnd(Context& context, const Wish& source,
                                                     const Wish& last, const Wish& top);
    // Merges the completion state by the later last-done time; when the data
    // differ, each data set keeps an annotation of the other's copy. True
    // when data or outline structure differ.
    bool SyncIfNeeded(Wish other);
    // Takes the data of a task received from another device and moves the
    // task under the received parent.
    void CopyFromBeamedWish(WishRecord* beamed);
    // Whether the task, a descendant or one of their appointments changed
    // after the stamp.
    bool ContainsModificationsSince(std::uint32_t stamp) const;
    // One debug line per changed task of the section, with its appointments.
    void DescribeChangesSince(std::uint32_t stamp) const;

    // Navigation: every result is null when there is none.
    Wish Next() const;
    Wish Prev() const;
    Wish Parent() const;
    Wish NextSection() const;
    // The head of the previous section at this record's level, or the
    // parent.
    Wish PrevSection() const;
    // The ancestor (or this record) at the level; level 1 or more.
    Wish Ancestor(int level) const;
    bool IsInSection(const Wish& section) const;
    Wish LastWishInSection() const;
    Wish LastExistingWishInSection() const;
    // The next record whose governing existence is 0: a section that does
    // not exist is skipped whole.
    Wish NextExisting() const;
    Wish NextExistingSection() const;
    Wish PrevExisting() const;
    bool HasAnyChildren() const;
    bool HasExistingChildren() const;
    bool HasUncheckedDescendents() const;
    std::uint32_t CountExistingDescendents() const;
    int LevelsInSection() const;
    // The record's own existence if not 0, else the first non-zero one of
    // its ancestors.
    RecordExistence GetGoverningExistence() const;
    bool IsVisible() const;
    bool IsVisibleInSection(WishID section) const;

    // Structure changes.
    void SpliceOut();
    // Inserts the cut-out section after the record (at the start when null)
    // with its head at the level.
    void SpliceIn(Wish after, int level);
    // Inserts the cut-out section under the parent, before the sibling when
    // it is one of the parent's children, else as its last child.
    void SpliceIn(Wish parent, Wish before);
    // Sets the next-section link on the record and on its ancestors down to
    // the level.
    static void SetNextSectionBefore(int level, Wish wish, WishID id);
    // Completes the linking of a new task just put after the last one (null
    // when the outline was empty) at the end of the outline, as a storage's
    // CreateBlankWishAtEnd does: at the level, as SpliceIn puts it after the
    // last task, which ends the sections of the last task and of its
    // ancestors down to that level.
    static void JoinOutlineEnd(const Wish& wish, const Wish& last, int level);
    // Moves the section after the record at the level; a section dropped
    // into itself stays where it is.
    void PlaceAfter(Wish after, int level);
    // Where a section dragged to the level after this record must go, so
    // that no other section is split.
    Wish CorrectDropPosition(Wish moved, int level) const;
    // Keeps the records the next, previous and parent links lead to, as
    // found by a caller that resolved the links itself, so that the first
    // walk after it need not look them up. Each must be the record the
    // context's FindWish gives for the link now; a link is kept only when
    // the record's ID is the link's (or, for null, the link is 0).
    void KeepLinkedRecords(WishRecord* next, WishRecord* prev, WishRecord* parent);
    // Asks the processor for the fields a walk reads (they lie together at
    // the start of the record), for a walk that reaches the record a few
    // steps later: records of a large data set are scattered in memory.
    void PrefetchWalkedFields() const {
        const char* first = reinterpret_cast<const char*>(this);
        const char* last = reinterpret_cast<const char*>(&mLinked[kNextSectionLink + 1]) - 1;
        for (const char* line = first; line < last; line += 64) {
            __builtin_prefetch(line);
        }
        __builtin_prefetch(last);
    }
    // Copies the placement links of the other record, without splicing.
    void CopyRawPlacementFrom(Wish other);
    // Copies the existing part of the section after it; returns the copy of
    // the head.
    Wish Duplicate();

    // Existence of a section.
    void DeleteSection(bool transferCredits);
    void ArchiveSection(bool transferCredits);
    void Undelete(bool removeCredits);
    void MarkAsDeleted();
    void MarkAsArchived();
    void MarkAsUndeleted();
    // Destroys, from the end of the section back, every record that has no
    // children left and that the data set allows to go.
    void DestroyIfPossible(bool force);
    // Whether every record of the section after this one is a child of the
    // nearest record before it one level up, with its previous link on the
    // record before it, and the section ends where LastWishInSection says.
    bool SectionFollowsParents() const;

    // Appointments of the record and of its section.
    void DeleteAppointments();
    void ArchiveAppointments();
    void DestroyAppointments();
    void DeleteAndDestroyAppointments();
    void DeleteAppointmentsInSection();
    void ArchiveAppointmentsInSection();
    void DeleteAndDestroyAppointmentsInSection();

    // Completion, credits and schedule.
    // Checks the task off, or unchecks it; the four changes are broadcast
    // together at the end.
    void ToggleWishDone(Context& context);
    // Adds the section's decayed credits to the parent's credits and
    // previous credits.
    void TransferCreditsToParent(Minutes halfLife);
    // Takes them away again, down to 0.
    void RemoveCreditsFromParent(Minutes halfLife);
    // The decayed credits of the existing part of the section, the head's
    // included.
    double TotalActualCredits(Time now) const;
    void UpdateScheduledTime();
    // What UpdateScheduledTime does for a task scheduled by calendar, with
    // the next occurrence its caller found among the task's appointments
    // (Context::NextOccurrence over them); nothing for another task.
    void SetCalendarScheduledTime(Time next);
    // Moves a routine or calendar task's next due time past the present
    // without checking it off.
    void CatchUp();
    // Brings a last-done time outside 1998-08-01 to 2002-08-01 to the
    // present.
    void ResetScheduledTime();
    // The task whose schedule governs this one: the nearest scheduled
    // record, climbing until a done record or the top.
    Wish GetWishGoverningSchedule() const;
    // The governing scheduled time and the moment from which the task is
    // shown; both 0 when nothing governs.
    void GetEffectiveDueDate(Time& start, Time& due) const;

protected:
    // 'WIda', 'WIma', 'WIdf' and 'WIbt'; other tags are kept.
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

private:
    // The outline links a record keeps the targets of (see LinkedRecord).
    // The links a walk down the outline follows come first (see mLinked).
    enum OutlineLink : unsigned char {
        kNextLink,
        kNextSectionLink,
        kPrevLink,
        kParentLink,
        kOutlineLinkCount
    };
    // The record the link's ID names: the one kept from the last time, when
    // the context's outline link generation has not moved since and the
    // link has not changed, else the one FindWish gives, which is then kept.
    Wish LinkedRecord(OutlineLink link, WishID id) const;
    Wish FindLinkedRecord(OutlineLink link, WishID id) const;
    void ForgetLinkedRecord(OutlineLink link) {
        mLinkedKnown &= static_cast<std::uint8_t>(~(1u << link));
    }

    void ReadDataSlot(DataInputStream& stream, std::uint32_t end);
    // IsDueDay, were the task's due form this one.
    bool IsDueDayWith(DueForm form) const;
    // The start of the task's "task" element and all it holds but the
    // tasks nested in it; the element is left open.
    void WriteOwnXML(VantXML::XMLWriter& writer, std::uint32_t flags) const;
    // The task's existing appointments, each as an xCal "vevent" element.
    void WriteEventsXML(VantXML::XMLWriter& writer, std::uint32_t flags) const;
    void ChangeSectionExistence(RecordExistence to, bool transferCredits);
    // Stores a recomputed scheduled time that differs, recording the old one
    // for undo, and broadcasts the change.
    void ChangeScheduledTime(Time next);
    // The existing descendants' and this record's decayed credits.
    double SectionCredits(Time now, Minutes halfLife) const;

    Context& mContext;
    MacFramework::String mName;
    // The fields the To Do computation and the outline walks read of every
    // record lie together here, right after the bases and the name, so that
    // a walk over a large data set touches two or three cache lines of a
    // record rather than all of them; the rest follow.
    WishID mWishID = 0;
    double mImportance = 1.0;
    Credits mCredits;
    // What LinkedRecord keeps: the generation the kept records were found
    // under, one bit per link whose record is known, and the records (null
    // for none), the next and next-section links first. The ID fields stay
    // what is stored and compared.
    mutable std::uint64_t mLinkedGeneration = 0;
    ScheduleType mScheduleType = kScheduleNone;
    // Next to the schedule type, where an 8-byte field would leave a hole.
    DueFlag mDueFlag = kDueFlagNone;
    RecordExistence mExistence = kRecordExists;
    Time mScheduledTime;
    Minutes mLeadTime = 480;
    int mLevel = 1;
    bool mDone = false;
    bool mStaged = false;
    DueForm mDueForm = kDueFormUnstated;
    mutable std::uint8_t mLinkedKnown = 0;
    mutable WishRecord* mLinked[kOutlineLinkCount] = {};
    MacFramework::String mNotes;
    WishID mNextWish = 0;
    WishID mPrevWish = 0;
    BulletType mBulletType = kBulletNoChildren;
    PlaceID mPlace = kPlaceAnywhere;
    Time mLastDone;
    Time mPrevDone;
    Minutes mPeriod = 1440;
    std::uint16_t mHue = 0;
    bool mHueIsUserDefined = false;
    Credits mPrevCredits;
    double mDesiredCredits = 1.0;
    WishID mParent = 0;
    WishID mNextSection = 0;
    double mCreditIncrement = 1.0;
    VantPlatform::FileSystemAlias mGraphicAlias;
    std::uint32_t mModificationStamp = 0;
    std::uint32_t mCreationStamp = 0;
    std::uint32_t mDeletionStamp = 0;
    std::uint32_t mStructuralModificationStamp = 0;
    ContextID mOwner = 0;
    double mPriority = 0.0;
    Time mPriorityTime;
    std::int32_t mPriorityOrder = 0;
};

// The record's name; nothing for null.
const VantPlatform::DebugFormat& operator<<(const VantPlatform::DebugFormat& format,
                                            const WishRecord* wish);
