// PalmHotSyncToDoDatabase: the handheld's built-in To Do List as the sync
// sees it. The handheld application files tasks there as To Do items whose
// note carries the task's number; while the sync changes tasks, their items
// follow (name, note, done state, due date, place), and items of tasks that
// are gone or no longer exported are withdrawn. It never creates items. It
// also watches the To Do categories against the copy of the last sync.
#pragma once

#include "Conduit/Common/ExternalRecord.h"
#include "Conduit/Common/PalmHotSyncDatabase.h"
#include "Conduit/Common/PalmToDoHandheld.h"
#include "Engine/RecordTypes.h"

#include <cstdint>
#include <map>
#include <string>

class Context;
class Time;
namespace MacFramework {
class String;
}

class PalmHotSyncToDoDatabase : public PalmHotSyncDatabase {
public:
    static constexpr std::uint32_t kCreator = 'todo';
    static constexpr std::uint32_t kType = 'DATA';
    // The longest description and note the To Do List holds, in bytes.
    static constexpr unsigned long kMaxDescriptionBytes = 256;
    static constexpr unsigned long kMaxNoteBytes = 4000;
    // Room for the notes in the note, leaving the task's number tag room.
    static constexpr unsigned long kMaxNotesTextBytes = 3976;

    // One To Do item that stands for a task.
    class ToDoRecord : public ExternalRecord {
    public:
        enum State : std::int32_t { kActive = 0, kDeleted = 1, kArchived = 2 };
        // The due date value that means none.
        static constexpr std::uint16_t kNoDueDate = 0xFFFF;

        // Reads the item. A deleted item keeps only its ID and attributes.
        // A category above 15, an impossible due date and a description or
        // note without its NUL are the data-format error.
        explicit ToDoRecord(const CRawRecordInfo& record);

        std::uint32_t GetRecordID() const { return mRecordID; }
        State GetState() const { return mState; }
        std::uint16_t GetCategory() const { return mCategory; }
        bool IsChanged() const { return mChanged; }
        bool IsWithdrawn() const { return mWithdrawn; }
        bool IsSecret() const { return mSecret; }
        std::uint16_t GetDueDate() const { return mDueDate; }
        std::uint8_t GetPriority() const { return mPriority; }
        bool IsComplete() const { return (mPriority & 0x80) != 0; }
        const std::string& GetDescription() const { return mDescription; }
        const std::string& GetNote() const { return mNote; }

        // The task number in the note; 0 when none.
        WishID EmbeddedWishID() const;

        // Each stores the value and marks the item changed, only when the
        // value differs.
        void SetComplete(bool complete);
        void SetCategory(std::uint16_t category);
        // The day of the time; a time the To Do List cannot hold (before
        // 1904 or after 2031) gives no due date and a line in the HotSync
        // log. An unset time gives no due date.
        void SetDueDate(Time time);
        void ClearDueDate();
        void SetDescription(std::string description);
        void SetNote(std::string note);
        // State archived, withdrawn.
        void Withdraw();

        // The item's bytes as the To Do List keeps them.
        std::uint32_t WriteContents(unsigned char* buffer, std::uint32_t capacity) const;
        // Writes the item back: dirty when changed, archived when withdrawn
        // or archived, private when secret. A failure throws
        // SyncErrorCodeException. Afterwards it counts as unchanged.
        void WriteRecord(PalmDBHandle& database);

        // The due date of a day: year since 1904 in bits 15-9, month in 8-5,
        // day in 4-0. False for a day outside 1904 to 2031.
        static bool PackDueDate(std::int32_t year, std::int32_t month, std::int32_t day,
                                std::uint16_t& packed);

    private:
        std::uint32_t mRecordID = 0;
        State mState = kActive;
        std::uint16_t mCategory = 0;
        bool mChanged = false;
        bool mWithdrawn = false;
        bool mSecret = false;
        std::uint16_t mDueDate = kNoDueDate;
        std::uint8_t mPriority = 0;
        std::string mDescription;
        std::string mNote;
    };

    using CategoryBlock = PalmToDoHandheld::CategoryBlock;
    using Items = std::map<WishID, ToDoRecord>;

    PalmHotSyncToDoDatabase(Context& context, PalmToDoHandheld& handheld);
    ~PalmHotSyncToDoDatabase() override;

    // The task's item follows the task; nothing for a task without one.
    void UpdateWishName(WishID wish, const MacFramework::String& name);
    void UpdateWishNote(WishID wish, const MacFramework::String& notes);
    void UpdateWishIsDone(WishID wish, bool done);
    void UpdateWishSchedule(WishID wish, ScheduleType type, Time time);
    // Files the item under the place's To Do category, or withdraws it when
    // the place (or, without a place, the handheld's setting) does not
    // export it.
    void UpdateWishPlace(WishID wish, PlaceID place);
    void WithdrawWish(WishID wish);

    // Compares the categories with the copy of the last sync: a category
    // gone or replaced loses its references; names changed on the desktop
    // turn the To Do List import off (import mode 1). Then the copy becomes
    // the current block.
    void UpdateToDoCategories();
    // Clears the category's import rule and moves its places to category 0.
    void RemoveReferencesToCategory(std::uint16_t category);

    // Withdraws the items of tasks that no longer exist, then writes every
    // changed or withdrawn item, in task number order; 0 (failures throw).
    std::int32_t WriteToPalm() override;

    const CategoryBlock& GetCategories() const { return mCategories; }
    const Items& GetItems() const { return mItems; }
    // The items as they stand and back, for a checkpoint.
    Items SaveItems() const { return mItems; }
    void RestoreItems(Items&& items) noexcept { mItems = std::move(items); }

protected:
    // The category block; a database without application info has all
    // categories empty, a block too short to hold them is the data-format
    // error.
    void ConvertAppInfo(CDbGenInfo& info) override;
    // Keeps an item that is not deleted and carries a task number.
    void ConvertRawRecord(CRawRecordInfo& record) override;
    // Never used: WriteToPalm writes only items. Throws 0x4001.
    void WriteRecords(PalmDBHandle& database) override;
    bool MayLackAppInfo() const override { return true; }

private:
    ToDoRecord* Find(WishID wish);

    Context& mContext;
    PalmToDoHandheld& mHandheld;
    CategoryBlock mCategories{};
    Items mItems;
};
