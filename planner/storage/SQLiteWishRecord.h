// A task, or a sync partner's annotation of one, kept in one row of the
// wishes table. Every raw store writes its column of that row before the
// value changes in memory, so a failing write leaves both as they were.
#pragma once

#include "Engine/WishRecord.h"
#include "storage/SQLiteRecord.h"

#include <utility>
#include <vector>

class SanityChecker;

class SQLiteWishRecord : public SQLiteRecord<WishRecord, &WishRecord::GetWishID> {
public:
    // Blank, read from the slot form, or with its row key (WishID, owner).
    using SQLiteRecord::SQLiteRecord;

    // Reads the row into the record without stores or broadcasts; false,
    // and nothing changed, without a row.
    bool LoadFromDatabase();
    // Every task of the data set (not the annotations), read with one
    // statement where not held already, appended to tasks. The same walk
    // appends the keys (ID, partner) of the annotations whose stored
    // priority is not cleared to listedAnnotations.
    static void LoadAllTasks(SQLiteContext& context, std::vector<Wish>& tasks,
                             std::vector<std::pair<WishID, ContextID>>& listedAnnotations);
    void InsertIntoDatabase();
    // A new record whose row is written later, whole: until then stores
    // change memory alone. InsertHeldRow writes it, unless the row was
    // removed meanwhile.
    void HoldRowBack();
    void InsertHeldRow();
    // Removes this row only. Until the row is inserted again, stores change
    // memory alone.
    void DeleteFromDatabase();
    // The file's priorities were cleared by one statement: memory follows.
    void ClearPriority();
    // The To Do list computation's result, which the data set writes for
    // the tasks whose values changed once the computation ends.
    void SetPriorityInMemory(double priority, Time time, std::int32_t order);
    // The links the data set reads in place of a broken stored chain.
    void SetLinksInMemory(WishID next, WishID prev);
    // Marks the record destroyed in memory only: its row is gone.
    void MarkRowGone();
    // The task's own check, then its bullet against its children.
    void SanityCheck(SanityChecker& checker) override;
    bool SanityCheckReadsOutline() const override { return true; }

    void StoreName(const MacFramework::String& name) override;
    void StoreNotes(const MacFramework::String& notes) override;
    void StoreWishID(WishID id) override;
    void StoreNextWishID(WishID id) override;
    void StorePrevWishID(WishID id) override;
    void StoreImportance(double importance) override;
    void StoreLevel(int level) override;
    void StoreBulletType(BulletType bullet) override;
    void StoreIsDone(bool done) override;
    void StoreIsStaged(bool staged) override;
    void StoreScheduleType(ScheduleType type) override;
    void StorePlaceID(PlaceID place) override;
    void StoreScheduledTime(Time time) override;
    void StoreLastDone(Time time) override;
    void StorePrevDone(Time time) override;
    void StoreLeadTime(Minutes leadTime) override;
    void StorePeriod(Minutes period) override;
    void StoreCredits(const Credits& credits) override;
    void StorePrevCredits(const Credits& credits) override;
    void StoreDesiredCredits(double desired) override;
    void StoreParentID(WishID id) override;
    void StoreNextSectionID(WishID id) override;
    void StoreCreditIncrement(double increment) override;
    void StoreHue(std::uint16_t hue) override;
    void StoreHueIsUserDefined(bool userDefined) override;
    void StoreModificationStamp(std::uint32_t stamp) override;
    void StoreRecordExistence(RecordExistence existence) override;
    void StoreCreationStamp(std::uint32_t stamp) override;
    void StoreDeletionStamp(std::uint32_t stamp) override;
    void StoreStructuralModificationStamp(std::uint32_t stamp) override;
    void StoreContextID(ContextID owner) override;
    void StoreDueFlag(DueFlag flag) override;
    void StoreDueForm(DueForm form) override;
    void StorePriority(double priority, Time time, std::int32_t order) override;

private:
    // The values of kSelect's 37 columns, from the row's column 0 on.
    void ReadRow(sqlite3_stmt* row);
    template <typename Bind>
    void Update(const char* sql, int values, Bind bind) {
        SQLiteRecord::Update(sql, values, KeyOrder::kContextThenID, bind);
    }

    SQLiteCacheEntry<SQLiteWishRecord> mCacheEntry{*this};
    bool mRowHeldBack = false;
};
