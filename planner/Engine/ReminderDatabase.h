// The pending reminders of a document, one per task at most, indexed by task
// and by due date (earlier first, then higher priority). The reminder update
// runs the priority computation with a client of its own that keeps, creates
// or drops reminders and answers whether the reminder window is to be shown.
// The database follows the data set's task channel so that a section that
// stops existing takes its reminders with it.
#pragma once

#include "Engine/IncludedPlaceFilter.h"
#include "Engine/Prioritizer.h"
#include "Engine/RecordTypes.h"
#include "Engine/RefcountedReference.h"
#include "Engine/ReminderMonitor.h"
#include "Engine/ReminderRecord.h"
#include "Engine/StorableObject.h"
#include "Engine/Time.h"
#include "Engine/WishMonitor.h"
#include "Platform/UIChannel.h"

#include <cstddef>
#include <iterator>
#include <map>
#include <set>
#include <type_traits>
#include <vector>

class Context;

class ReminderDatabase : public WishMonitor,
                         public UIChannel<ReminderMonitor>,
                         public StorableObject {
public:
    using Reminder = RefcountedReference<ReminderRecord>;

    struct WishIDCompare {
        bool operator()(WishID a, WishID b) const { return a < b; }
    };
    // Earlier due date first; on equal due dates the higher priority. A
    // priority that is not a number (from a damaged file) comes last among
    // its due date, so the order stays strict.
    struct DueDatePriorityCompare {
        bool operator()(const Reminder& a, const Reminder& b) const;
    };

    using WishIDIndex = std::map<WishID, Reminder, WishIDCompare>;
    using DueDatePriorityIndex = std::multiset<Reminder, DueDatePriorityCompare>;

    // Yields the records of an index.
    template <typename BaseIterator>
    class RecordIterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = ReminderRecord*;
        using difference_type = std::ptrdiff_t;
        using pointer = ReminderRecord**;
        using reference = ReminderRecord*;

        RecordIterator() = default;
        explicit RecordIterator(BaseIterator it)
            : mIterator(it) {}
        ReminderRecord* operator*() const;
        RecordIterator& operator++() {
            ++mIterator;
            return *this;
        }
        RecordIterator& operator--() {
            --mIterator;
            return *this;
        }
        friend bool operator==(const RecordIterator& a, const RecordIterator& b) {
            return a.mIterator == b.mIterator;
        }

    private:
        BaseIterator mIterator;
    };
    using WishIDIterator = RecordIterator<WishIDIndex::const_iterator>;
    using DueDatePriorityIterator = RecordIterator<DueDatePriorityIndex::const_iterator>;

    // The client of one reminder update.
    class UpdateClient : public Prioritizer::Client {
    public:
        explicit UpdateClient(ReminderDatabase& database);

        void SetWishIsParent(Wish wish) override;
        void SetWishIsHidden(Wish wish, double priority) override;
        void SetWishPriority(Wish wish, double priority, Time start, Time due) override;

        bool WasAdded() const { return mAdded; }
        Time GetNow() const { return mNow; }
        Time GetWindowStart() const { return mWindowStart; }
        Time GetWindowEnd() const { return mWindowEnd; }

    private:
        ReminderDatabase& mDatabase;
        Context& mContext;
        bool mAdded = false;
        Time mNow;
        Time mWindowStart;
        Time mWindowEnd;
        Vantrell::Merrow::IncludedPlaceFilter mFilter;
    };

    explicit ReminderDatabase(Context& context);
    ReminderDatabase(const ReminderDatabase&) = delete;
    ReminderDatabase& operator=(const ReminderDatabase&) = delete;
    ~ReminderDatabase() override;

    Context& GetContext() const { return mContext; }

    // The task's reminder, or null; no reference is added.
    ReminderRecord* Find(WishID wish) const;
    // The n-th reminder in due-date order, or null.
    ReminderRecord* FindByIndex(std::size_t index) const;
    std::size_t Count() const { return mWishIDIndex.size(); }

    WishIDIterator BeginWishIDIterator() const { return WishIDIterator(mWishIDIndex.begin()); }
    WishIDIterator EndWishIDIterator() const { return WishIDIterator(mWishIDIndex.end()); }
    DueDatePriorityIterator BeginDueDatePriorityIterator() const {
        return DueDatePriorityIterator(mDueDateIndex.begin());
    }
    DueDatePriorityIterator EndDueDatePriorityIterator() const {
        return DueDatePriorityIterator(mDueDateIndex.end());
    }

    // A record for a task that already has one replaces it in both indexes.
    void AddToWishIDIndex(ReminderRecord* record);
    void AddToDueDatePriorityIndex(ReminderRecord* record);
    void RemoveFromWishIDIndex(ReminderRecord* record);
    // Removes this very record, not another with the same keys.
    void RemoveFromDueDatePriorityIndex(ReminderRecord* record);
    // Out of both indexes; nothing for null.
    void RemoveRecord(ReminderRecord* record);

    // Refreshes every reminder and answers whether the reminder window is to
    // be shown now.
    bool UpdateReminders();
    // Removes the reminders whose task no longer exists.
    void PruneNonexistentRecords();

    // The indexes as they stand, for a checkpoint to put back.
    struct Indexes {
        WishIDIndex mWishIDIndex;
        DueDatePriorityIndex mDueDateIndex;
        bool mModified = false;
    };
    Indexes SaveIndexes() const;
    void RestoreIndexes(Indexes&& indexes) noexcept;

    bool IsModified() const { return mModified; }
    void SetModified(bool modified) { mModified = modified; }

    void ChangedWishSectionExistence(Wish section, RecordExistence from,
                                     RecordExistence to) override;

protected:
    // One 'RDRM' per reminder.
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

private:
    void RemoveAll(const std::vector<ReminderRecord*>& records);

    Context& mContext;
    WishIDIndex mWishIDIndex;
    DueDatePriorityIndex mDueDateIndex;
    bool mModified = false;
};

template <typename BaseIterator>
ReminderRecord* ReminderDatabase::RecordIterator<BaseIterator>::operator*() const {
    if constexpr (std::is_same_v<BaseIterator, WishIDIndex::const_iterator>) {
        return mIterator->second.Get();
    } else {
        return mIterator->Get();
    }
}
