/*
 * Keeps the reminders in a map by task and a multiset by due date, and refreshes both from a
 * priority computation. UpdateReminders prunes, then lets the Prioritizer call back into
 * UpdateClient, which finds, creates or drops records in the database. The handles in the two
 * indexes keep the records alive. Because the multiset compares the records' live fields, a record
 * must leave it before its due date or priority changes and return afterwards; the setters of
 * ReminderRecord do this.
 */
#include "Engine/ReminderDatabase.h"

#include "Engine/Context.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/Prioritizer.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/WishRecord.h"
#include "Platform/DebugBlock.h"

#include <cmath>

namespace {

constexpr std::uint32_t kReminderTag = 'RDRM';

} // namespace

bool ReminderDatabase::DueDatePriorityCompare::operator()(const Reminder& a,
                                                          const Reminder& b) const {
    if (a->GetDueDate() != b->GetDueDate()) {
        return a->GetDueDate() < b->GetDueDate();
    }
    // Comparisons with NaN are false, so without this case NaN would tie with both 1 and 2
    // although those two do not tie, and the multiset would lose its ordering. Here 2 comes before
    // 1, both come before NaN, and two NaNs are equal.
    const bool aNaN = std::isnan(a->GetPriority());
    const bool bNaN = std::isnan(b->GetPriority());
    if (aNaN || bNaN) {
        return !aNaN && bNaN;
    }
    return a->GetPriority() > b->GetPriority();
}

// The update client.

ReminderDatabase::UpdateClient::UpdateClient(ReminderDatabase& database)
    : mDatabase(database)
    , mContext(database.GetContext())
    , mNow(Time::Now())
    , mWindowStart(mNow - mContext.GetLookBack())
    , mWindowEnd(mNow + mContext.GetLookAhead())
    , mFilter(mContext, mContext.GetReminderPlace(), false, mNow, mWindowEnd) {}

void ReminderDatabase::UpdateClient::SetWishIsParent(Wish wish) {
    mDatabase.RemoveRecord(mDatabase.Find(wish.GetWishID()));
}

void ReminderDatabase::UpdateClient::SetWishIsHidden(Wish wish, double) {
    mDatabase.RemoveRecord(mDatabase.Find(wish.GetWishID()));
}

// The span from start to due must touch the window, ends included. With a window from 11:00 to
// 14:00, a task that starts at 13:30 and is due at 15:00 is kept, while one due at 10:30 is
// dropped.
void ReminderDatabase::UpdateClient::SetWishPriority(Wish wish, double priority, Time start,
                                                     Time due) {
    ReminderRecord* record = mDatabase.Find(wish.GetWishID());
    // A priority that is not a number fails the first test.
    const bool keep = priority >= mContext.GetMinimumReminderPriority() && start.IsSet() &&
                      start <= mWindowEnd && due >= mWindowStart &&
                      mFilter.Passes(wish->GetPlaceID());
    if (!keep) {
        mDatabase.RemoveRecord(record);
        return;
    }
    if (record) {
        record->SetNew(false);
    } else {
        // The constructor enters both indexes with priority 0 and a default due date; the setters
        // below then move the record to its real position. The handles in the indexes keep this
        // raw pointer valid.
        record = new ReminderRecord(mDatabase, wish.GetWishID());
        record->SetNew(true);
        mAdded = true;
    }
    record->SetPriority(priority);
    record->SetDueDate(due);
}

// The database.

ReminderDatabase::ReminderDatabase(Context& context)
    : WishMonitor(context.GetWishDataChannel())
    , mContext(context) {}

ReminderDatabase::~ReminderDatabase() {
    // The due-date index orders by the records' fields: empty it before
    // the records can go.
    mDueDateIndex.clear();
    mWishIDIndex.clear();
}

ReminderRecord* ReminderDatabase::Find(WishID wish) const {
    auto it = mWishIDIndex.find(wish);
    return it == mWishIDIndex.end() ? nullptr : it->second.Get();
}

ReminderRecord* ReminderDatabase::FindByIndex(std::size_t index) const {
    if (index >= mDueDateIndex.size()) {
        return nullptr;
    }
    // Multiset iterators cannot jump, so this walks index steps from the front.
    return std::next(mDueDateIndex.begin(), static_cast<std::ptrdiff_t>(index))->Get();
}

void ReminderDatabase::AddToWishIDIndex(ReminderRecord* record) {
    auto [it, inserted] = mWishIDIndex.try_emplace(record->GetWishID(), record);
    if (inserted || it->second.Get() == record) {
        return;
    }
    // A second reminder for the task replaces the first in both indexes.
    Reminder old = it->second;
    RemoveFromDueDatePriorityIndex(old.Get());
    it->second = record;
}

void ReminderDatabase::AddToDueDatePriorityIndex(ReminderRecord* record) {
    mDueDateIndex.insert(Reminder(record));
}

void ReminderDatabase::RemoveFromWishIDIndex(ReminderRecord* record) {
    auto it = mWishIDIndex.find(record->GetWishID());
    // A record already replaced by another for the same task must not evict its successor.
    if (it != mWishIDIndex.end() && it->second.Get() == record) {
        mWishIDIndex.erase(it);
    }
}

void ReminderDatabase::RemoveFromDueDatePriorityIndex(ReminderRecord* record) {
    // The lookup goes by the record's current due date and priority, so these must still be the
    // values it was inserted with. Records with equal keys share the range, and the loop picks the
    // right one by address.
    auto [first, last] = mDueDateIndex.equal_range(Reminder(record));
    for (auto it = first; it != last; ++it) {
        if (it->Get() == record) {
            mDueDateIndex.erase(it);
            return;
        }
    }
}

ReminderDatabase::Indexes ReminderDatabase::SaveIndexes() const {
    return Indexes{mWishIDIndex, mDueDateIndex, mModified};
}

void ReminderDatabase::RestoreIndexes(Indexes&& indexes) noexcept {
    mWishIDIndex = std::move(indexes.mWishIDIndex);
    mDueDateIndex = std::move(indexes.mDueDateIndex);
    mModified = indexes.mModified;
}

void ReminderDatabase::RemoveRecord(ReminderRecord* record) {
    if (!record) {
        return;
    }
    // The indexes may hold the last references. This handle keeps the record readable until both
    // removals are done.
    Reminder keep(record);
    RemoveFromDueDatePriorityIndex(record);
    RemoveFromWishIDIndex(record);
}

void ReminderDatabase::RemoveAll(const std::vector<ReminderRecord*>& records) {
    // Holding every record first: removing one must not free another.
    std::vector<Reminder> held(records.begin(), records.end());
    for (ReminderRecord* record : records) {
        RemoveRecord(record);
    }
    // One broadcast covers the whole batch, and an empty batch sends none.
    if (!records.empty()) {
        Broadcast(&ReminderMonitor::RemindersChanged);
    }
}

void ReminderDatabase::PruneNonexistentRecords() {
    // Collected first, because RemoveAll erases from the map this loop walks.
    std::vector<ReminderRecord*> gone;
    for (const auto& [id, reminder] : mWishIDIndex) {
        Wish wish = mContext.FindWish(id);
        if (!wish || wish->GetGoverningExistence() != kRecordExists) {
            gone.push_back(reminder.Get());
        }
    }
    RemoveAll(gone);
}

void ReminderDatabase::ChangedWishSectionExistence(Wish section, RecordExistence,
                                                   RecordExistence to) {
    if (to == kRecordExists) {
        return;
    }
    std::vector<ReminderRecord*> gone;
    for (const auto& [id, reminder] : mWishIDIndex) {
        Wish wish = mContext.FindWish(id);
        // A reminder whose task cannot be found goes too, whichever section stopped existing.
        if (!wish || wish->IsInSection(section)) {
            gone.push_back(reminder.Get());
        }
    }
    RemoveAll(gone);
}

bool ReminderDatabase::UpdateReminders() {
    DebugBlock block('Remi', "bool ReminderDatabase::UpdateReminders()");
    // Pruning broadcasts when it removes something; the client's own removals below go through
    // RemoveRecord, which does not.
    PruneNonexistentRecords();
    UpdateClient client(*this);
    ProgressMonitor monitor;
    Prioritizer(mContext, client).UpdatePrioritiesNow(monitor, client.GetWindowEnd(), false);

    bool show;
    if (client.WasAdded()) {
        show = true;
    } else if (mWishIDIndex.empty()) {
        show = false;
    } else {
        const Time last = mContext.GetLastReminderDisplay();
        // With a last display at 10:00 and an interval of 15 minutes, the window stays away up to
        // and including 10:15 and shows at the first update after that. If it has never been
        // displayed, it shows at once.
        show = !(last.IsSet() && last + mContext.GetRedisplayInterval() >= client.GetNow());
    }
    if (show) {
        mContext.SetLastReminderDisplay(client.GetNow());
    }
    mModified = true;
    return show;
}

void ReminderDatabase::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    if (tag != kReminderTag) {
        StorableObject::ReadSlot(stream, tag, length);
        return;
    }
    // The record enters both indexes as it is made.
    new ReminderRecord(*this, stream);
}

void ReminderDatabase::WriteSlots(DataOutputStream& stream) {
    // The order written here need not be relied on when reading, as each record finds its position
    // again from its own values.
    for (const Reminder& reminder : mDueDateIndex) {
        reminder->WriteObject(stream, kReminderTag);
    }
    StorableObject::WriteSlots(stream);
}
