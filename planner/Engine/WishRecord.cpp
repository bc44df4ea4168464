// The task record's fields, setters, raw stores, slots and plain queries.
// The outline operations are in WishRecordOutline.cpp, completion, credits
// and schedule in WishRecordCompletion.cpp.
#include "Engine/WishRecord.h"

#include "Engine/Context.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/SlotReading.h"
#include "Engine/TimeStreaming.h"
#include "Engine/WishMonitor.h"
#include "Engine/WishRecordMementos.h"
#include "Platform/ActionQueue.h"
#include "Platform/CFData.h"
#include "Platform/DebugFormat.h"
#include "Platform/DualChannel.h"

#include <CoreFoundation/CFData.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace {
// ReadSlot and WriteSlots share these tags. Data stored under a changed tag would no longer reach
// its case in ReadSlot and would go to the base class instead.
constexpr std::uint32_t kDataSlot = 'WIda';
constexpr std::uint32_t kGraphicAliasSlot = 'WIma';
constexpr std::uint32_t kDueFlagSlot = 'WIdf';
constexpr std::uint32_t kBulletTypeSlot = 'WIbt';
// Fields 1 to 23 of 'WIda'.
constexpr std::uint32_t kDataFixedPart = 127;

// Attaches the memento to the action the record's data set is performing,
// if any.
template <typename MementoType>
void AttachToPerformingAction(Context& context, const Wish& wish) {
    if (Action* action = context.GetActionQueue().GetPerformingAction()) {
        action->AttachMemento(std::make_unique<MementoType>(wish));
    }
}
} // namespace

void RefcountedAddReference(WishRecord* record) {
    record->AddReference();
}

void RefcountedRemoveReference(WishRecord* record) {
    record->RemoveReference();
}

WishID Wish::GetWishID() const {
    // An empty handle gives 0, the same ID a record made without one starts with.
    return Get() ? Get()->GetWishID() : 0;
}

// Moves the handle along the outline and leaves the record alone. An empty handle stays empty, so
// a step past the end does no harm.
Wish& Wish::operator++() {
    if (Get()) {
        *this = Get()->Next();
    }
    return *this;
}

Wish Wish::operator++(int) {
    Wish previous = *this;
    ++*this;
    return previous;
}

Wish& Wish::operator--() {
    if (Get()) {
        *this = Get()->Prev();
    }
    return *this;
}

Wish Wish::operator--(int) {
    Wish previous = *this;
    --*this;
    return previous;
}

WishRecord::WishRecord(Context& context)
    : WishRecord(context, 0, 0) {}

// A nonzero owner makes the record an annotation from the start. The creation and structural
// stamps are copied from mModificationStamp, so that member must stay declared before both of
// them.
WishRecord::WishRecord(Context& context, WishID id, ContextID owner)
    : mContext(context)
    , mWishID(id)
    , mExistence(owner != 0 ? kRecordAnnotation : kRecordExists)
    , mScheduledTime(Time::Now())
    , mModificationStamp(context.GetCurrentModificationStamp())
    , mCreationStamp(mModificationStamp)
    , mStructuralModificationStamp(mModificationStamp)
    , mOwner(owner) {}

// Delegates first so that the fields have values before Read: an older data slot can end early and
// leave the later ones untouched.
WishRecord::WishRecord(Context& context, DataInputStream& stream)
    : WishRecord(context, 0, 0) {
    // Handles made while reading (a broadcast of the recomputed schedule)
    // must not destroy the half-read record when they go.
    const SelfReference reading(*this);
    Read(stream);
}

WishRecord::~WishRecord() = default;

// Setters.

void WishRecord::SetWishIsDone(bool done) {
    // The pattern of most setters: an unchanged value returns with no stamp and no broadcast, so
    // setting it again doesn't make the task look edited. Otherwise the value is stored before the
    // broadcast, and monitors read the new one from the record.
    if (done == mDone) {
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    UpdateModificationStamp();
    StoreIsDone(done);
    channel.Broadcast(&WishMonitor::ChangedWishDone, Wish(this));
}

void WishRecord::SetName(MacFramework::String name) {
    if (name == mName) {
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    // Monitors get the new name as an argument here because the record keeps the old one until
    // StoreName. The second broadcast comes once the record has changed.
    channel.Broadcast(&WishMonitor::RenamingWish, Wish(this), name);
    UpdateModificationStamp();
    StoreName(name);
    channel.Broadcast(&WishMonitor::ChangedWishName, Wish(this));
}

void WishRecord::SetWishImportance(double importance) {
    if (importance == mImportance) {
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    UpdateModificationStamp();
    StoreImportance(importance);
    channel.Broadcast(&WishMonitor::ChangedWishImportance, Wish(this));
}

void WishRecord::SetWishLevel(int level) {
    // The level changes without a modification stamp or a broadcast, as do the bullet type and the
    // outline links set further down.
    StoreLevel(level);
}

void WishRecord::SetWishBulletType(BulletType bullet) {
    if (bullet != mBulletType) {
        StoreBulletType(bullet);
    }
}

void WishRecord::SetWishPlaceID(PlaceID place) {
    if (place == mPlace) {
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    // Kept for the broadcast: a monitor needs both places to tell whether the task entered or left
    // what it shows, as WishPriorityCursor does.
    const PlaceID old = mPlace;
    UpdateModificationStamp();
    StorePlaceID(place);
    channel.Broadcast(&WishMonitor::ChangedWishPlace, Wish(this), old);
}

// Monitors hear of the new place, but the stamp stays, so GetSyncStatus doesn't report the task as
// modified on this account. ReplaceReferencesToPlace relies on that.
void WishRecord::SetWishPlaceIDWithoutModification(PlaceID place) {
    if (place == mPlace) {
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    const PlaceID old = mPlace;
    StorePlaceID(place);
    channel.Broadcast(&WishMonitor::ChangedWishPlace, Wish(this), old);
}

void WishRecord::SetNotes(MacFramework::String notes) {
    if (notes == mNotes) {
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    UpdateModificationStamp();
    StoreNotes(notes);
    channel.Broadcast(&WishMonitor::ChangedWishNotes, Wish(this));
}

void WishRecord::SetWishScheduleType(ScheduleType type) {
    if (type == mScheduleType) {
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    UpdateModificationStamp();
    StoreScheduleType(type);
    // These two types have their time worked out by UpdateScheduledTime; the others start from the
    // present. Either way the old scheduled time is replaced, so a caller that wants a certain
    // time must set it after the type.
    if (type == kScheduleRoutinely || type == kScheduleByCalendar) {
        UpdateScheduledTime();
    } else {
        StoreScheduledTime(Time::Now());
        // The present is a time of day; a form the task held before
        // belongs to a due date it no longer has.
        if (type == kScheduleByDueDate) {
            StoreDueForm(kDueFormTime);
        }
    }
    channel.Broadcast(&WishMonitor::ChangedWishSchedule, Wish(this));
}

void WishRecord::SetWishPeriod(Minutes period) {
    if (period == mPeriod) {
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    UpdateModificationStamp();
    StorePeriod(period);
    channel.Broadcast(&WishMonitor::ChangedWishPeriod, Wish(this));
    // Comes after the broadcast, so a monitor of ChangedWishPeriod still finds the scheduled time
    // from before the new period.
    UpdateScheduledTime();
}

void WishRecord::SetWishLeadTime(Minutes leadTime) {
    if (leadTime == mLeadTime) {
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    UpdateModificationStamp();
    StoreLeadTime(leadTime);
    channel.Broadcast(&WishMonitor::ChangedWishLeadTime, Wish(this));
}

void WishRecord::SetWishScheduledTime(Time time) {
    if (time == mScheduledTime) {
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    StoreScheduledTime(time);
    // Only a due date counts as an edit of the task. Under the other schedule types a new time is
    // broadcast but leaves the modification stamp alone.
    if (mScheduleType == kScheduleByDueDate) {
        UpdateModificationStamp();
    }
    channel.Broadcast(&WishMonitor::ChangedWishSchedule, Wish(this));
}

void WishRecord::SetDueForm(DueForm form) {
    if (form == mDueForm) {
        return;
    }
    // With a default start of 9:00, an unstated form on a task due at 9:00 already means a day.
    // Setting the day form then only writes that down, with no stamp or broadcast, while setting
    // the time form is a real change and goes on below.
    if (mDueForm == kDueFormUnstated && IsDueDayWith(form) == IsDueDay()) {
        // Says what the task meant already.
        StoreDueForm(form);
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    StoreDueForm(form);
    if (mScheduleType == kScheduleByDueDate) {
        UpdateModificationStamp();
    }
    channel.Broadcast(&WishMonitor::ChangedWishSchedule, Wish(this));
}

void WishRecord::SetWishDueValue(DueValue value) {
    // The time goes first because SetDueForm judges an unstated form by the time the record holds.
    // Each call can broadcast, so monitors may hear of two schedule changes, the first with the
    // old form.
    SetWishScheduledTime(value.time);
    SetDueForm(value.form);
}

void WishRecord::SetWishDueDate(Time time, bool day) {
    SetWishDueValue({time, day ? kDueFormDay : kDueFormTime});
}

// Replaces an unstated form by what it means at present. The meaning doesn't change, so there is
// no stamp or broadcast, and a second call finds nothing to do.
void WishRecord::SettleDueForm() {
    const DueForm settled = GetSettledDueForm();
    if (settled != mDueForm) {
        StoreDueForm(settled);
    }
}

bool WishRecord::IsDueDay() const {
    return IsDueDayWith(mDueForm);
}

bool WishRecord::IsDueDayWith(DueForm form) const {
    // Without a due date there is no day to speak of, whatever the form says.
    if (mScheduleType != kScheduleByDueDate || !mScheduledTime.IsSet() ||
        mScheduledTime.IsNever()) {
        return false;
    }
    if (form != kDueFormUnstated) {
        return form == kDueFormDay;
    }
    // An unstated form is read from the time of day. With a default start of 9:00, a task due at
    // 9:00 is due that day and one due at 9:30 at that time. Changing the default changes the
    // answer until the form is settled.
    return mScheduledTime.TimeOnly() == mContext.GetDefaultAppointmentStartTime();
}

DueForm WishRecord::GetSettledDueForm() const {
    // A stated form is returned as it is, and an unstated one stays unstated while the task has no
    // due date to judge it by.
    if (mDueForm != kDueFormUnstated || mScheduleType != kScheduleByDueDate ||
        !mScheduledTime.IsSet() || mScheduledTime.IsNever()) {
        return mDueForm;
    }
    return IsDueDay() ? kDueFormDay : kDueFormTime;
}

bool WishRecord::IsEnteredDueDay(Time entered) const {
    // Entering the same time of day keeps the present meaning, so changing only the date doesn't
    // turn a day into a time. If the task is due as a day at 14:00, another date at 14:00 is still
    // a day, but 15:00 is a time unless it is the default start.
    if (mScheduleType == kScheduleByDueDate && mScheduledTime.IsSet() &&
        !mScheduledTime.IsNever() && entered.TimeOnly() == mScheduledTime.TimeOnly()) {
        return IsDueDay();
    }
    return entered.TimeOnly() == mContext.GetDefaultAppointmentStartTime();
}

void WishRecord::SetWishLastDone(Time time) {
    if (time == mLastDone) {
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    StoreLastDone(time);
    UpdateModificationStamp();
    channel.Broadcast(&WishMonitor::ChangedWishLastDone, Wish(this));
    // The schedule is brought up to date after the last-done broadcast, in the same order as in
    // SetWishPeriod.
    UpdateScheduledTime();
}

void WishRecord::SetWishPrevDone(Time time) {
    if (time == mPrevDone) {
        return;
    }
    StorePrevDone(time);
    UpdateModificationStamp();
}

void WishRecord::SetWishCredits(const Credits& credits) {
    if (credits == mCredits) {
        return;
    }
    // The setters for credits, previous credits, desired credits and the previous completion stamp
    // the record but broadcast nothing, so this call by itself tells no monitor.
    StoreCredits(credits);
    UpdateModificationStamp();
}

void WishRecord::SetWishPrevCredits(const Credits& credits) {
    if (credits == mPrevCredits) {
        return;
    }
    StorePrevCredits(credits);
    UpdateModificationStamp();
}

void WishRecord::SetDesiredCredits(double desired) {
    if (desired == mDesiredCredits) {
        return;
    }
    StoreDesiredCredits(desired);
    UpdateModificationStamp();
}

void WishRecord::SetCreditIncrement(double increment) {
    if (increment == mCreditIncrement) {
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    UpdateModificationStamp();
    StoreCreditIncrement(increment);
    channel.Broadcast(&WishMonitor::ChangedWishEffort, Wish(this));
}

void WishRecord::SetDueFlag(DueFlag flag) {
    if (flag == mDueFlag) {
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    // The flag changes without a modification stamp, so it doesn't mark the task as edited.
    // WriteSlots still saves it, in a slot of its own.
    StoreDueFlag(flag);
    channel.Broadcast(&WishMonitor::ChangedWishDueFlag, Wish(this));
}

void WishRecord::SetWishIsStaged(bool staged) {
    if (staged == mStaged) {
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    StoreIsStaged(staged);
    UpdateModificationStamp();
    channel.Broadcast(&WishMonitor::ChangedWishIsStaged, Wish(this));
}

bool WishRecord::IsHueSupported() const {
    return true;
}

void WishRecord::SetHue(std::uint16_t hue) {
    if (hue == mHue) {
        return;
    }
    auto& channel = mContext.GetWishDualChannel();
    UpdateModificationStamp();
    StoreHue(hue);
    channel.Broadcast(&WishMonitor::ChangedWishHue, Wish(this));
}

void WishRecord::SetHueIsUserDefined(bool userDefined) {
    if (userDefined == mHueIsUserDefined) {
        return;
    }
    // Stamped but not broadcast. CopyDataFrom sets this before the hue, so a monitor of
    // ChangedWishHue already finds the new value.
    UpdateModificationStamp();
    StoreHueIsUserDefined(userDefined);
}

void WishRecord::SetGraphicAlias(const VantPlatform::FileSystemAlias& alias) {
    // There is no test for an equal alias, so each call stamps the record and broadcasts.
    auto& channel = mContext.GetWishDualChannel();
    UpdateModificationStamp();
    mGraphicAlias = alias;
    channel.Broadcast(&WishMonitor::ChangedWishGraphicAlias, Wish(this));
}

void WishRecord::UpdateStructuralModificationStamp() {
    const std::uint32_t current = mContext.GetCurrentModificationStamp();
    // Works like UpdateModificationStamp, but for the stamp that GetStructuralSyncStatus compares.
    if (current != mStructuralModificationStamp) {
        AttachToPerformingAction<WRBStructuralModificationStampMemento>(mContext, Wish(this));
    }
    StoreStructuralModificationStamp(current);
}

void WishRecord::SetRecordExistence(RecordExistence existence) {
    StoreRecordExistence(existence);
}

void WishRecord::UpdateModificationStamp() {
    const std::uint32_t current = mContext.GetCurrentModificationStamp();
    // The memento is attached while the record still holds the old stamp. If that is 41 and the
    // context is at 42, the first setter in an action attaches one and stores 42; later setters
    // find 42 and attach no more.
    if (current != mModificationStamp) {
        AttachToPerformingAction<WRBModificationStampMemento>(mContext, Wish(this));
    }
    StoreModificationStamp(current);
}

void WishRecord::MakeAnnotation(ContextID owner) {
    // The ID stays as it is, because GetAnnotatedWish finds the annotated task by that same ID.
    SetRecordExistence(kRecordAnnotation);
    StoreContextID(owner);
}

bool WishRecord::NameIsMaximumLength() const {
    return false;
}

bool WishRecord::NoteIsMaximumLength() const {
    return false;
}

void WishRecord::SetWishNoChildren() {
    SetWishBulletType(kBulletNoChildren);
}

void WishRecord::SetWishHasChildren() {
    // Only a task marked as childless changes, and it starts out collapsed. Any other bullet type
    // is kept, so gaining another child doesn't fold an open task.
    if (mBulletType == kBulletNoChildren) {
        SetWishBulletType(kBulletCollapsed);
    }
}

void WishRecord::SetNextWish(WishID id) {
    StoreNextWishID(id);
}

void WishRecord::SetPrevWish(WishID id) {
    StorePrevWishID(id);
}

void WishRecord::SetParentID(WishID id) {
    StoreParentID(id);
}

void WishRecord::SetNextSectionID(WishID id) {
    StoreNextSectionID(id);
}

void WishRecord::SetDeletionStamp(std::uint32_t stamp) {
    StoreDeletionStamp(stamp);
}

void WishRecord::SetPriority(double priority, Time time, std::int32_t order) {
    // The three values are replaced together when any of them differs. They carry no stamp or
    // broadcast, and WriteSlots doesn't save them.
    if (priority != mPriority || time != mPriorityTime || order != mPriorityOrder) {
        StorePriority(priority, time, order);
    }
}

// Raw stores.

void WishRecord::StoreName(const MacFramework::String& name) {
    // The raw stores set a field with no comparison, stamp or broadcast; whatever a change needs
    // of these is left to the caller.
    mName = name;
}
void WishRecord::StoreNotes(const MacFramework::String& notes) {
    mNotes = notes;
}
void WishRecord::StoreWishID(WishID id) {
    mWishID = id;
    // Records whose links named this one by its old ID, or name its new ID,
    // must look again.
    mContext.OutlineLinksChanged();
}
void WishRecord::StoreNextWishID(WishID id) {
    mNextWish = id;
    // The record remembered for this link belongs to the old ID. Each store of a link has to
    // forget it, or following the link could still lead to the former task.
    ForgetLinkedRecord(kNextLink);
}
void WishRecord::StorePrevWishID(WishID id) {
    mPrevWish = id;
    ForgetLinkedRecord(kPrevLink);
}
void WishRecord::StoreImportance(double importance) {
    mImportance = importance;
}
void WishRecord::StoreLevel(int level) {
    mLevel = level;
}

std::int16_t WishRecord::GetStoredLevel() const {
    // The level is an int in memory but 16 bits in the data slot. A level of 40000 is saved as
    // 32767, where a bare cast would turn it into -25536.
    return static_cast<std::int16_t>(std::clamp<int>(mLevel,
                                                     std::numeric_limits<std::int16_t>::min(),
                                                     std::numeric_limits<std::int16_t>::max()));
}
void WishRecord::StoreBulletType(BulletType bullet) {
    mBulletType = bullet;
}
void WishRecord::StoreIsDone(bool done) {
    mDone = done;
}
void WishRecord::StoreIsStaged(bool staged) {
    mStaged = staged;
}
void WishRecord::StoreScheduleType(ScheduleType type) {
    mScheduleType = type;
}
void WishRecord::StorePlaceID(PlaceID place) {
    mPlace = place;
}
void WishRecord::StoreScheduledTime(Time time) {
    mScheduledTime = time;
}
void WishRecord::StoreLastDone(Time time) {
    mLastDone = time;
}
void WishRecord::StorePrevDone(Time time) {
    mPrevDone = time;
}
void WishRecord::StoreLeadTime(Minutes leadTime) {
    mLeadTime = leadTime;
}
void WishRecord::StorePeriod(Minutes period) {
    mPeriod = period;
}
void WishRecord::StoreCredits(const Credits& credits) {
    mCredits = credits;
}
void WishRecord::StorePrevCredits(const Credits& credits) {
    mPrevCredits = credits;
}
void WishRecord::StoreDesiredCredits(double desired) {
    mDesiredCredits = desired;
}
void WishRecord::StoreParentID(WishID id) {
    mParent = id;
    ForgetLinkedRecord(kParentLink);
}
void WishRecord::StoreNextSectionID(WishID id) {
    mNextSection = id;
    ForgetLinkedRecord(kNextSectionLink);
}
void WishRecord::StoreCreditIncrement(double increment) {
    mCreditIncrement = increment;
}
void WishRecord::StoreHue(std::uint16_t hue) {
    mHue = hue;
}
void WishRecord::StoreHueIsUserDefined(bool userDefined) {
    mHueIsUserDefined = userDefined;
}
void WishRecord::StoreModificationStamp(std::uint32_t stamp) {
    mModificationStamp = stamp;
}
void WishRecord::StoreRecordExistence(RecordExistence existence) {
    mExistence = existence;
}
void WishRecord::StoreCreationStamp(std::uint32_t stamp) {
    mCreationStamp = stamp;
}
void WishRecord::StoreDeletionStamp(std::uint32_t stamp) {
    mDeletionStamp = stamp;
}
void WishRecord::StoreStructuralModificationStamp(std::uint32_t stamp) {
    mStructuralModificationStamp = stamp;
}
void WishRecord::StoreContextID(ContextID owner) {
    mOwner = owner;
}
void WishRecord::StoreDueFlag(DueFlag flag) {
    mDueFlag = flag;
}
void WishRecord::StoreDueForm(DueForm form) {
    mDueForm = form;
}
void WishRecord::StorePriority(double priority, Time time, std::int32_t order) {
    mPriority = priority;
    mPriorityTime = time;
    mPriorityOrder = order;
}

// Queries.

bool WishRecord::Exists() const {
    // Goes by the governing existence, whereas GetSyncStatus looks at the record's own mExistence.
    return GetGoverningExistence() == kRecordExists;
}

bool WishRecord::IsCompletelyDone() const {
    if (!mDone) {
        return false;
    }
    // A routine task is never finished for good, and a calendar task only once it has no scheduled
    // time left. For the other types the done mark is enough.
    switch (mScheduleType) {
    case kScheduleRoutinely:
        return false;
    case kScheduleByCalendar:
        return !mScheduledTime.IsSet();
    default:
        return true;
    }
}

bool WishRecord::HasAnnotation() const {
    return mContext.HasAnnotations(mWishID);
}

Wish WishRecord::GetAnnotatedWish() const {
    return mContext.FindWish(mWishID);
}

double WishRecord::CreditsAsOf(Time now, Minutes halfLife) const {
    return mCredits.AsOf(now, halfLife);
}

double WishRecord::PrevCreditsAsOf(Time now, Minutes halfLife) const {
    return mPrevCredits.AsOf(now, halfLife);
}

int WishRecord::GetSyncStatus(std::uint32_t stamp) const {
    // The result is one less when the record changed after the given stamp. An existing task
    // modified at 12 gives 5 for stamp 10 but 6 for stamp 12, since an equal stamp counts as
    // unchanged.
    int status = mExistence == kRecordExists ? 6 : mExistence == kRecordArchived ? 18 : 10;
    if (stamp < mModificationStamp) {
        --status;
    }
    return status;
}

int WishRecord::GetStructuralSyncStatus(std::uint32_t stamp) const {
    return stamp < mStructuralModificationStamp ? 5 : 6;
}

void WishRecord::ReplaceReferencesToPlace(PlaceID oldPlace, PlaceID newPlace) {
    if (mPlace != oldPlace) {
        return;
    }
    // Attached before the place changes, while the record still holds the old one.
    AttachToPerformingAction<PlaceMemento>(mContext, Wish(this));
    SetWishPlaceIDWithoutModification(newPlace);
}

void WishRecord::CopyDataFrom(Wish source) {
    // Going through the setters means that only fields that differ stamp this record. Its ID,
    // outline links, level, bullet type, due flag and graphic alias stay its own. The source must
    // not be empty.
    SetCreditIncrement(source->mCreditIncrement);
    SetDesiredCredits(source->mDesiredCredits);
    if (IsHueSupported() && source->IsHueSupported()) {
        SetHueIsUserDefined(source->mHueIsUserDefined);
        SetHue(source->mHue);
    }
    SetNotes(source->mNotes);
    SetWishCredits(source->mCredits);
    SetWishImportance(source->mImportance);
    SetWishIsDone(source->mDone);
    SetWishIsStaged(source->mStaged);
    SetWishLastDone(source->mLastDone);
    SetWishLeadTime(source->mLeadTime);
    SetName(source->mName);
    SetWishPeriod(source->mPeriod);
    SetWishPlaceID(source->mPlace);
    SetWishPrevCredits(source->mPrevCredits);
    SetWishPrevDone(source->mPrevDone);
    // Has to come before the due date, because a change of type resets the scheduled time to the
    // present or works it out anew.
    SetWishScheduleType(source->mScheduleType);
    if (source->mScheduleType == kScheduleByDueDate) {
        SetWishScheduledTime(source->mScheduledTime);
        // The source settles its own form because an unstated one depends on the default start
        // time of its context. A 9:00 that means a day there would read as a time here if this
        // context's default were 8:00.
        SetDueForm(source->GetSettledDueForm());
    }
}

// Slots.

void WishRecord::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    // Where the slot ends. ReadDataSlot measures its optional last fields against this.
    const std::uint32_t end = stream.GetMarker() + length;
    switch (tag) {
    case kDataSlot:
        ReadDataSlot(stream, end);
        break;
    case kGraphicAliasSlot: {
        std::uint32_t size = 0;
        RequireSlotBytes(stream, end, 4);
        stream >> size;
        // The size comes from the stream, so it is checked against the slot's end before a buffer
        // of that size is made.
        RequireSlotBytes(stream, end, size);
        std::vector<unsigned char> bytes(size);
        if (size > 0) {
            stream.ReadData(bytes.data(), size);
        }
        mGraphicAlias = size == 0 ? VantPlatform::FileSystemAlias()
                                  : VantPlatform::FileSystemAlias(Vantrell::CFData(
                                        bytes.data(), static_cast<std::int32_t>(size)));
        break;
    }
    case kDueFlagSlot: {
        std::uint16_t flag = 0;
        stream >> flag;
        mDueFlag = static_cast<DueFlag>(flag);
        break;
    }
    case kBulletTypeSlot: {
        std::uint16_t bullet = 0;
        stream >> bullet;
        mBulletType = static_cast<BulletType>(bullet);
        break;
    }
    default:
        // Tags not handled here belong to the base class, whose slots WriteSlots adds last.
        StorableObject::ReadSlot(stream, tag, length);
        break;
    }
}

void WishRecord::ReadDataSlot(DataInputStream& stream, std::uint32_t end) {
    RequireSlotBytes(stream, end, kDataFixedPart);
    // These are 16 bits wide in the slot and are converted once read. The reserved one takes up
    // the zero that WriteSlots puts before the hue.
    std::int16_t level = 0;
    std::uint16_t scheduleType = 0;
    std::uint16_t reserved = 0;
    // Fields are told apart by position alone, so this order has to match WriteSlots exactly.
    stream >> mWishID >> mNextWish >> mPrevWish >> mImportance >> level >> mDone >> mStaged >>
        scheduleType >> mPlace >> mScheduledTime >> mLastDone >> mPrevDone >> mLeadTime >>
        mPeriod >> mCredits >> mPrevCredits >> mDesiredCredits >> mParent >> mNextSection >>
        mCreditIncrement >> reserved >> mHue >> mHueIsUserDefined;
    mLevel = level;
    mScheduleType = static_cast<ScheduleType>(scheduleType);
    // The ID and every link were read afresh.
    mLinkedKnown = 0;
    // The stream filled the members directly, past StoreWishID and the link stores, so what those
    // do about remembered links is done here at once.
    mContext.OutlineLinksChanged();
    MacFramework::String name;
    MacFramework::String notes;
    stream >> name >> notes;
    mName = name;
    mNotes = notes;
    std::uint16_t existence = 0;
    // Four bytes of modification stamp and two of existence. The name and notes vary in length, so
    // the check on the fixed part couldn't cover these.
    RequireSlotBytes(stream, end, 6);
    stream >> mModificationStamp >> existence;
    mExistence = static_cast<RecordExistence>(existence);
    // From here on a slot may end early. With 8 bytes left, the creation and deletion stamps are
    // read, while the owner and structural stamp keep the values the record had and the due form
    // is unstated.
    if (SlotBytesLeft(stream, end) >= 4) {
        stream >> mCreationStamp;
    }
    if (SlotBytesLeft(stream, end) >= 4) {
        stream >> mDeletionStamp;
    }
    if (SlotBytesLeft(stream, end) >= 8) {
        stream >> mOwner;
    }
    if (SlotBytesLeft(stream, end) >= 4) {
        stream >> mStructuralModificationStamp;
    }
    // Whether the due date is a day or a time; an older slot says neither,
    // and so does a value this version does not know.
    mDueForm = kDueFormUnstated;
    if (SlotBytesLeft(stream, end) >= 1) {
        std::uint8_t form = 0;
        stream >> form;
        if (form == kDueFormTime || form == kDueFormDay) {
            mDueForm = static_cast<DueForm>(form);
        }
    }
    // Comes last, when the fields are all read. Tasks of the other types keep the time from the
    // slot.
    if (mScheduleType == kScheduleRoutinely) {
        UpdateScheduledTime();
    }
}

void WishRecord::WriteSlots(DataOutputStream& stream) {
    {
        // Each slot has its own block, so its SlotWriter is gone before the next one starts. A new
        // data field belongs at the very end, read only if bytes remain; anywhere else it would
        // shift the fields after it in data already saved.
        SlotWriter slot(stream, kDataSlot);
        // The due form is saved settled, so a later change of the default start time can't alter
        // what a saved due date means. The record's own form isn't touched.
        stream << mWishID << mNextWish << mPrevWish << mImportance << GetStoredLevel() << mDone
               << mStaged << std::uint16_t(mScheduleType) << mPlace << mScheduledTime << mLastDone
               << mPrevDone << mLeadTime << mPeriod << mCredits << mPrevCredits << mDesiredCredits
               << mParent << mNextSection << mCreditIncrement << std::uint16_t(0) << mHue
               << mHueIsUserDefined << mName << mNotes << mModificationStamp
               << std::uint16_t(mExistence) << mCreationStamp << mDeletionStamp << mOwner
               << mStructuralModificationStamp << std::uint8_t(GetSettledDueForm());
    }
    {
        SlotWriter slot(stream, kGraphicAliasSlot);
        const Vantrell::CFData bytes = mGraphicAlias.AsCFData();
        // With no alias data only a size of 0 is written, which ReadSlot turns back into an empty
        // alias.
        const auto size = static_cast<std::uint32_t>(bytes ? CFDataGetLength(bytes) : 0);
        stream << size;
        if (size > 0) {
            stream.WriteData(CFDataGetBytePtr(bytes), size);
        }
    }
    {
        SlotWriter slot(stream, kDueFlagSlot);
        stream << std::uint16_t(mDueFlag);
    }
    {
        SlotWriter slot(stream, kBulletTypeSlot);
        stream << std::uint16_t(mBulletType);
    }
    StorableObject::WriteSlots(stream);
}

const VantPlatform::DebugFormat& operator<<(const VantPlatform::DebugFormat& format,
                                            const WishRecord* wish) {
    // A null record adds nothing to the output.
    if (!wish) {
        return format;
    }
    return format << wish->GetName();
}
