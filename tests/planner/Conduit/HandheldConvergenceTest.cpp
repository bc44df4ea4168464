// A desktop document and a handheld that met by a copy converge: each round
// makes random edits on both sides, the desktop's through the editing
// actions and the handheld's through a small editor that changes the
// handheld's databases as the handheld application does (every change
// stamped with the sync database's current stamp), then HotSyncs (load,
// check, sync, write) until a HotSync changes nothing. The handheld, loaded
// again from its files, then holds what the desktop holds, but for what it
// cannot keep: section colours (and the annotations, completions and
// reminders that these edits never make). One more HotSync changes no record
// on either side.
//
// Within a round no record is edited on both sides (conflicts are tested
// apart), and a deletion claims the parent, whose credits it changes. The
// desktop's importances go up to 5: the handheld's check brings those above
// 1 down to 1, on both sides.
#include "planner/Conduit/AppointmentFixture.h"

#include "Conduit/Common/PalmHotSyncContext.h"
#include "Engine/AppointmentEnumerator.h"
#include "Engine/CheckBoxAction.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/ModifyAppointmentAction.h"
#include "Engine/MoveTaskAction.h"
#include "Engine/NewPlaceAction.h"
#include "Engine/NewWishAction.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"
#include "planner/support/DataSetDump.h"
#include "planner/support/OutlineFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using MacFramework::String;
using Vantrell::Merrow::MerrowDataDocument;

namespace {

// Runs seeded random edits against a desktop document and a handheld, and HotSyncs until both are
// at rest. Generator draws the edits, records which side owns a record for the round and keeps a
// script of what it did. HandheldEditor gives it raw records to change byte by byte and closes
// each database before returning, since opens are exclusive. RunSeed, in the fixture, copies the
// desktop to an empty handheld, then alternates edits and HotSyncs and compares dumps of both
// sides. Its answer is empty on success, else a report with the script.
const Time kNow = Date(2009, 3, 2, 9, 0);
constexpr int kRounds = 4;
// A HotSync counts as quiet only when it matches the one before it, so at least two are needed and
// four allow three comparisons.
constexpr int kMaxHotSyncs = 4;

constexpr const char* kOutline = "Merrow Outline 3";
constexpr const char* kPlaces = "Merrow Places 3";
constexpr const char* kAppointments = "Merrow Appointments 3";

// Offsets in the handheld's records.
constexpr std::size_t kWishImportance = 24;
// The numbers in these records are stored high byte first; levels and attribute words take two
// bytes, importances and stamps four.
constexpr std::size_t kWishLevel = 28;
constexpr std::size_t kWishAttributes = 30;
constexpr std::size_t kWishModification = 100;
// The name ends with a zero byte and the notes follow it directly, so only the name has a fixed
// offset.
constexpr std::size_t kWishName = 116;
constexpr std::size_t kPlaceAttributes = 50;
constexpr std::size_t kPlaceModification = 52;
// A two-byte count, followed by that many eight-byte entries and then the place's name.
constexpr std::size_t kPlaceIncludedCount = 72;
constexpr std::size_t kAppointmentAttributes = 8;
constexpr std::size_t kAppointmentModification = 14;
// Zero here means that the appointment has no event in the date book.
constexpr std::size_t kAppointmentDateBookID = 30;

// Reads high byte first: 00 00 01 02 gives 258. The cast to unsigned char keeps a byte such as
// 0xFF from turning into -1 and filling the upper bits. The caller must know that four bytes exist
// at the offset, as nothing checks it.
std::uint32_t GetU32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// The reverse of GetU32, with shifts of 24, 16, 8 and 0. It overwrites in place, so the record
// must already reach past the offset and keeps its length.
void PutU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
    }
}

std::uint16_t GetU16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                                      static_cast<unsigned char>(bytes[at + 1]));
}

std::uint64_t GetU64(const std::string& bytes, std::size_t at) {
    // The high half is widened before the shift, since a 32-bit value cannot be shifted by 32.
    return (std::uint64_t{GetU32(bytes, at)} << 32) | GetU32(bytes, at + 4);
}

// A copy that no longer depends on an open database: changes to it reach the handheld only through
// HandheldEditor::Write.
struct RawRecord {
    std::uint32_t mID = 0;
    std::uint8_t mAttributes = 0;
    std::int16_t mCategory = 0;
    std::string mBytes;
};

// Edits the handheld's databases through the Sync Manager, as the handheld
// application does.
class HandheldEditor {
public:
    // Reads the whole database, deleted records included, so callers must look at the existence
    // bits themselves. It is closed again before the return, so that a Write can open it next.
    static std::vector<RawRecord> Records(const char* name) {
        auto& manager = Vantrell::HotSync::GetBestSyncManager();
        std::vector<RawRecord> records;
        unsigned char handle = 0;
        EXPECT_EQ(manager.SyncOpenDB(name, 0, handle, kSyncModeRead), 0) << name;
        unsigned short count = 0;
        manager.SyncGetDBRecordCount(handle, count);
        std::vector<unsigned char> buffer(32767);
        for (unsigned short i = 0; i < count; ++i) {
            CRawRecordInfo raw{};
            raw.m_FileHandle = handle;
            raw.m_RecIndex = i;
            raw.m_pBytes = buffer.data();
            raw.m_TotalBytes = static_cast<std::uint32_t>(buffer.size());
            EXPECT_EQ(manager.SyncReadRecordByIndex(raw), 0);
            // The buffer serves every record, so only the first m_RecSize bytes are copied.
            records.push_back({raw.m_RecId, raw.m_Attribs, raw.m_CatId,
                               std::string(buffer.begin(), buffer.begin() + raw.m_RecSize)});
        }
        manager.SyncCloseDB(handle);
        return records;
    }

    // Sends the record back under its own ID, with its attributes and category, so that it takes
    // the place of the one that was read. It returns nothing because ASSERT_EQ needs a void
    // function.
    static void Write(const char* name, const RawRecord& record) {
        auto& manager = Vantrell::HotSync::GetBestSyncManager();
        unsigned char handle = 0;
        ASSERT_EQ(manager.SyncOpenDB(name, 0, handle, kSyncModeRead | kSyncModeWrite), 0);
        // The raw structure wants a pointer to bytes that may change, so a copy is handed over and
        // the caller's record stays const.
        std::string bytes = record.mBytes;
        CRawRecordInfo raw{};
        raw.m_FileHandle = handle;
        raw.m_RecId = record.mID;
        raw.m_Attribs = record.mAttributes;
        raw.m_CatId = record.mCategory;
        raw.m_pBytes = reinterpret_cast<unsigned char*>(bytes.data());
        raw.m_RecSize = raw.m_TotalBytes = static_cast<std::uint32_t>(bytes.size());
        EXPECT_EQ(manager.SyncWriteRec(raw), 0);
        EXPECT_EQ(manager.SyncCloseDB(handle), 0);
    }

    // The sync database's current stamp, which the application gives every
    // record it changes.
    static std::uint32_t CurrentStamp() {
        auto& manager = Vantrell::HotSync::GetBestSyncManager();
        unsigned char handle = 0;
        std::vector<unsigned char> block(64);
        CDbGenInfo info{};
        info.m_pBytes = block.data();
        info.m_TotalBytes = static_cast<std::uint32_t>(block.size());
        EXPECT_EQ(manager.SyncOpenDB("Merrow Sync 3", 0, handle, kSyncModeRead), 0);
        EXPECT_EQ(manager.SyncReadDBAppInfoBlock(handle, info), 0);
        manager.SyncCloseDB(handle);
        // The stamp is the four-byte number at offset 4 of the application info block.
        return GetU32(std::string(block.begin(), block.end()), 4);
    }

    // A task's name replaced; the notes after it kept.
    static void RenameTask(RawRecord& record, const std::string& name) {
        // The name runs from offset 116 to the next zero byte. Putting "Hr1n3" in place of "Mail"
        // makes the record one byte longer and moves the notes along, while the fields before the
        // name stay where they are.
        const std::size_t end = record.mBytes.find('\0', kWishName);
        record.mBytes.replace(kWishName, end - kWishName, name);
    }
    static void SetTaskNotes(RawRecord& record, const std::string& notes) {
        // Notes start after the zero that ends the name and run to the end of the record, so
        // everything from there is replaced and a new terminator added.
        const std::size_t start = record.mBytes.find('\0', kWishName) + 1;
        record.mBytes.replace(start, record.mBytes.size() - start, notes + '\0');
    }
    static void RenamePlace(RawRecord& record, const std::string& name) {
        // The name has no fixed offset: it follows the count and its eight-byte entries. With two
        // entries it starts at 72 + 2 + 16 = 90.
        const std::size_t start = kPlaceIncludedCount + 2 + 8 * GetU16(record.mBytes, 72);
        const std::size_t end = record.mBytes.find('\0', start);
        record.mBytes.replace(start, end - start, name);
    }
};

// The desktop's and the handheld's random edits of one round.
class Generator {
public:
    // One sequence of random numbers serves all rounds, so the seed decides the whole run. Adding
    // or removing a single draw changes all edits after it.
    Generator(unsigned seed, MerrowDataDocument& desktop)
        : mRandom(seed)
        , mDesktop(desktop) {}

    // Ownership lasts for one round. The desktop goes first, so its claims always succeed and
    // serve to keep the handheld off those records. The one to four draws per side are attempts:
    // an edit whose conditions do not hold is dropped and not drawn again.
    void EditRound(int round) {
        mOwner.clear();
        for (int e = Pick(1, 4); e > 0; --e) {
            EditDesktop(round);
        }
        for (int e = Pick(1, 4); e > 0; --e) {
            EditHandheld(round);
        }
    }

    const std::string& Script() const { return mScript; }

private:
    enum Side { kDesktop, kHandheld };

    // Both ends are included, so Pick(0, 2) can give 0, 1 or 2.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(mRandom); }
    template <typename T>
    const T& Any(const std::vector<T>& items) {
        // The list must not be empty: the range would then be 0 to -1, which the distribution does
        // not allow. Callers check first.
        return items[std::size_t(Pick(0, int(items.size()) - 1))];
    }

    // Whether the side may edit the record this round; if so it is the
    // side's for the round.
    bool Claim(Side side, std::uint64_t key) {
        // emplace leaves an existing entry alone, so the first side to ask keeps the record and
        // may ask again. A claim also stays when the edit it was made for is then given up.
        const auto [it, inserted] = mOwner.emplace(key, side);
        return inserted || it->second == side;
    }
    // Appointment IDs share their space with task and place IDs.
    static std::uint64_t AppointmentKey(std::uint64_t id) { return id | (std::uint64_t(1) << 63); }

    std::string NewName(char kind, int round) {
        // The counter never starts over within a run, so no two names are equal and a name in a
        // dump leads to its line in the script: "Tr1n7" is a desktop rename in round 1.
        return std::string(1, kind) + "r" + std::to_string(round) + "n" +
               std::to_string(mCounter++);
    }

    void Log(Side side, const std::string& what) {
        mScript += std::string(side == kDesktop ? "desktop: " : "handheld: ") + what + "\n";
    }

    void Perform(const std::string& what, std::unique_ptr<Action> action) {
        // The text is made up before the action runs, so the script shows a task under the name it
        // had until then.
        Log(kDesktop, what);
        mDesktop.Perform(std::move(action));
    }

    std::vector<Wish> Existing(int minimumLevel) {
        std::vector<Wish> wishes;
        for (Wish w = mDesktop.FindFirstExistingWish(); w; w = w->NextExisting()) {
            if (w->GetLevel() >= minimumLevel) {
                wishes.push_back(w);
            }
        }
        return wishes;
    }

    void EditDesktop(int round) {
        const std::vector<Wish> all = Existing(1);
        // Only tasks from level 2 down are changed, moved or deleted; a top-level section serves
        // at most as the place after which something goes.
        const std::vector<Wish> inner = Existing(2);
        if (inner.empty()) {
            return;
        }
        const Wish any = Any(all);
        // Both tasks are drawn before the edit is chosen, even if it uses only one or neither. The
        // list of all tasks cannot be empty here, since it contains the inner ones.
        const Wish deep = Any(inner);
        const std::string label = " " + deep->GetName().to_utf8();
        switch (Pick(0, 9)) {
        case 0:
            if (Claim(kDesktop, deep.GetWishID())) {
                const std::string name = NewName('T', round);
                Perform("rename" + label + " to " + name,
                        std::make_unique<SetWishNameAction>(deep, String::UTF8(name.c_str())));
            }
            break;
        case 1:
            if (Claim(kDesktop, deep.GetWishID())) {
                Perform("notes" + label, std::make_unique<SetWishNotesAction>(
                                             deep, String::UTF8(NewName('n', round).c_str())));
            }
            break;
        case 2:
            if (Claim(kDesktop, deep.GetWishID())) {
                // Steps of an eighth from 0 to 5: a draw of 13 gives 1.625.
                Perform("importance" + label,
                        std::make_unique<SetWishImportanceAction>(deep, double(Pick(0, 40)) / 8));
            }
            break;
        case 3: {
            // An offset of 0 puts the new task on the level of the other and 1 puts it below.
            // After a top-level section only 1 is allowed, so no new section appears; the check
            // that follows keeps the result within level 8.
            const int offset = any->GetLevel() >= 2 ? Pick(0, 1) : 1;
            if (any->GetLevel() + offset <= 8) {
                const std::string name = NewName('N', round);
                Perform("new task " + name + " after " + any->GetName().to_utf8(),
                        std::make_unique<NewWishAction>(mDesktop, any, String::UTF8(name.c_str()),
                                                        offset));
            }
            break;
        }
        case 4: {
            // A move below the top level, never into its own section.
            if (any->IsInSection(deep)) {
                break;
            }
            // At most one level below the task it follows, and never below level 8.
            const int level = Pick(2, std::min(8, any->GetLevel() + 1));
            const Wish anchor = any->CorrectDropPosition(deep, level);
            // The corrected position may be missing or another task than the one drawn, so the
            // section and level rules are checked again on it. The last condition looks at the
            // deepest task moved: a section three levels deep fits at level 6, where it ends at 8,
            // but not at level 7, where it would end at 9.
            if (!anchor || anchor->IsInSection(deep) || anchor->GetLevel() + 1 < level ||
                deep->LevelsInSection() + level - 1 > 8) {
                break;
            }
            Perform("move" + label + " after " + anchor->GetName().to_utf8(),
                    std::make_unique<MoveTaskAction>(mDesktop, deep, anchor, level));
            break;
        }
        case 5: {
            const Wish parent = deep->Parent();
            // Claims the parent, the task and its events in turn, so that the handheld cannot edit
            // any of them later in the round. A task without a parent needs no claim for one.
            if ((!parent || Claim(kDesktop, parent.GetWishID())) &&
                Claim(kDesktop, deep.GetWishID()) && ClaimEvents(deep)) {
                Perform("delete" + label,
                        std::make_unique<DeleteWishSectionAction>(mDesktop, deep));
            }
            break;
        }
        case 6:
            if (Claim(kDesktop, deep.GetWishID())) {
                Perform("check box" + label, std::make_unique<CheckBoxAction>(mDesktop, deep));
            }
            break;
        case 7: {
            const std::string name = NewName('P', round);
            Perform("new place " + name,
                    std::make_unique<NewPlaceAction>(mDesktop, String::UTF8(name.c_str())));
            break;
        }
        case 8:
            if (Claim(kDesktop, deep.GetWishID())) {
                // Counted in minutes from 9:00: one day and 8 hours give 17:00 on the next day,
                // and 18 hours reach 3:00 on the day after.
                const Time start(kNow.GetValue() + Pick(1, 20) * 1440 + Pick(8, 18) * 60);
                Perform("new event" + label,
                        std::make_unique<CreateAppointmentAction>(mDesktop, deep, start, true));
            }
            break;
        default:
            EditDesktopEvent();
            break;
        }
    }

    bool ClaimEvents(const Wish& wish) {
        for (auto all = mDesktop.AppointmentsForWish(wish.GetWishID()); all->IsValid();
             all->Next()) {
            if (!Claim(kDesktop, AppointmentKey(all->GetAppointment()->GetAppointmentID()))) {
                return false;
            }
        }
        return true;
    }

    void EditDesktopEvent() {
        std::vector<Context::Appointment> events;
        for (auto all = mDesktop.AllAppointmentsByID(); all->IsValid(); all->Next()) {
            // The walk by ID also meets appointments that are already deleted, which must not be
            // edited again.
            if (all->GetAppointment()->GetExistence() == kRecordExists) {
                events.emplace_back(all->GetAppointment());
            }
        }
        if (events.empty()) {
            return;
        }
        const Context::Appointment event = Any(events);
        if (!Claim(kDesktop, AppointmentKey(event->GetAppointmentID()))) {
            return;
        }
        const Time start = event->GetStartTime();
        const std::string label = " of " + std::to_string(event->GetAppointmentID());
        switch (Pick(0, 2)) {
        case 0:
            Perform("event start" + label,
                    std::make_unique<SetAppointmentStartTimeAction>(
                        mDesktop, event, start, Time(start.GetValue() + Pick(-3, 3) * 30), true,
                        kModifyAllOccurrences));
            break;
        case 1:
            Perform("event notes" + label,
                    std::make_unique<SetAppointmentNotesAction>(
                        mDesktop, event, String::UTF8(NewName('e', 0).c_str())));
            break;
        default:
            Perform("delete event" + label, std::make_unique<DeleteAppointmentAction>(
                                                mDesktop, event, start, kModifyAllOccurrences));
            break;
        }
    }

    // The handheld application's edits: a task renamed, its notes or its
    // importance changed; a place renamed; an event moved in the Date Book,
    // which the application notices and stamps.
    void EditHandheld(int round) {
        // Read once for the edit: every record of the application's own databases that is changed
        // below gets this stamp, so a HotSync can tell that it changed.
        const std::uint32_t stamp = HandheldEditor::CurrentStamp();
        switch (Pick(0, 4)) {
        // Three of the five draws go to tasks, one to a place and one to an event.
        case 0:
        case 1:
        case 2: {
            std::vector<RawRecord> tasks;
            for (RawRecord& record : HandheldEditor::Records(kOutline)) {
                // The existence sits in bits 4 to 6 of the attribute word: 0x0010 gives 1.
                const std::uint16_t word = GetU16(record.mBytes, kWishAttributes);
                if (((word >> 4) & 7u) == kRecordExists && GetU16(record.mBytes, kWishLevel) >= 2) {
                    tasks.push_back(std::move(record));
                }
            }
            if (tasks.empty()) {
                return;
            }
            RawRecord task = Any(tasks);
            // Task, place and appointment records all begin with their eight-byte ID, the same one
            // the desktop uses.
            const WishID id = GetU64(task.mBytes, 0);
            const Wish wish = mDesktop.FindWish(id);
            // A task the handheld holds whose section the desktop deleted
            // this round is the desktop's.
            if (!wish || wish->GetGoverningExistence() != kRecordExists || !Claim(kHandheld, id)) {
                return;
            }
            const int what = Pick(0, 2);
            if (what == 0) {
                const std::string name = NewName('H', round);
                HandheldEditor::RenameTask(task, name);
                Log(kHandheld, "rename " + std::to_string(id) + " to " + name);
            } else if (what == 1) {
                HandheldEditor::SetTaskNotes(task, NewName('h', round));
                Log(kHandheld, "notes " + std::to_string(id));
            } else {
                // Multiples of 64 from 0 to 2560, 41 values like the desktop's.
                PutU32(task.mBytes, kWishImportance, std::uint32_t(Pick(0, 40)) * 64);
                Log(kHandheld, "importance " + std::to_string(id));
            }
            // The stamp lies before the name, so its offset still holds after a rename or new
            // notes have changed the record's length.
            PutU32(task.mBytes, kWishModification, stamp);
            HandheldEditor::Write(kOutline, task);
            break;
        }
        case 3: {
            std::vector<RawRecord> places;
            for (RawRecord& record : HandheldEditor::Records(kPlaces)) {
                if (((GetU16(record.mBytes, kPlaceAttributes) >> 4) & 7u) == kRecordExists) {
                    places.push_back(std::move(record));
                }
            }
            if (places.empty()) {
                return;
            }
            RawRecord place = Any(places);
            const PlaceID id = GetU64(place.mBytes, 0);
            // Place IDs are used as they are, since they share one space with task IDs and cannot
            // meet an appointment's key.
            if (!Claim(kHandheld, id)) {
                return;
            }
            const std::string name = NewName('Q', round);
            HandheldEditor::RenamePlace(place, name);
            PutU32(place.mBytes, kPlaceModification, stamp);
            HandheldEditor::Write(kPlaces, place);
            Log(kHandheld, "rename place " + std::to_string(id) + " to " + name);
            break;
        }
        default:
            EditHandheldEvent(stamp);
            break;
        }
    }

    void EditHandheldEvent(std::uint32_t stamp) {
        std::vector<RawRecord> appointments;
        for (RawRecord& record : HandheldEditor::Records(kAppointments)) {
            const std::uint16_t word = GetU16(record.mBytes, kAppointmentAttributes);
            // Turns the word left by three bits, which brings its top three bits down to the
            // bottom: 0x2000 gives 1. Tasks and places keep their existence elsewhere in the word.
            const unsigned existence = ((word << 3) | (word >> 13)) & 7u;
            if (existence == kRecordExists && GetU32(record.mBytes, kAppointmentDateBookID) != 0) {
                appointments.push_back(std::move(record));
            }
        }
        if (appointments.empty()) {
            return;
        }
        RawRecord appointment = Any(appointments);
        const AppointmentID id = GetU64(appointment.mBytes, 0);
        const Context::Appointment desktop = mDesktop.FindAppointment(id);
        // The handheld still lists an event that the desktop deleted this round, so the desktop's
        // own record decides whether it may be edited.
        if (!desktop || desktop->GetExistence() != kRecordExists ||
            !Claim(kHandheld, AppointmentKey(id))) {
            return;
        }
        const std::uint32_t dateBookID = GetU32(appointment.mBytes, kAppointmentDateBookID);
        RawRecord event;
        for (RawRecord& record : HandheldEditor::Records("DatebookDB")) {
            if (record.mID == dateBookID) {
                event = std::move(record);
            }
        }
        // A timed event, an hour later the same day.
        const auto startHour = static_cast<unsigned char>(event.mBytes[0]);
        const auto endHour = static_cast<unsigned char>(event.mBytes[2]);
        if (event.mID == 0 || startHour > 21 || endHour > 21) {
            return;
        }
        // Start and end move together, so the event keeps its length. Hours above 21 were passed
        // over, so the highest result is 22 and the event stays on its day.
        event.mBytes[0] = static_cast<char>(startHour + 1);
        event.mBytes[2] = static_cast<char>(endHour + 1);
        // Added to the bits already there, so other attributes such as a private mark survive.
        event.mAttributes |= kSyncRecordDirty;
        HandheldEditor::Write("DatebookDB", event);
        // The appointment record gets only the stamp. The new hours stand in the date book alone,
        // and the HotSync has to bring them over before the two dumps can agree.
        PutU32(appointment.mBytes, kAppointmentModification, stamp);
        HandheldEditor::Write(kAppointments, appointment);
        Log(kHandheld, "event " + std::to_string(id) + " an hour later");
    }

    std::mt19937 mRandom;
    // Held by reference, so the document must outlive the generator.
    MerrowDataDocument& mDesktop;
    std::map<std::uint64_t, Side> mOwner;
    std::string mScript;
    int mCounter = 0;
};

class HandheldConvergence : public AppointmentHandheldTest {
protected:
    // One HotSync: the handheld's data set loaded, checked, synchronised
    // with the desktop and written back.
    void HotSync(MerrowDataDocument& desktop) {
        // Each HotSync starts with a new conduit and context, so nothing carries over in them from
        // the last one. The context refers to the conduit and is gone when this method returns,
        // before the next call replaces the conduit.
        mConduit = std::make_unique<VantConduit::ConduitInterface>(nullptr, mProperties);
        PalmHotSyncContext palm(*mConduit, desktop.GetContextID());
        palm.LoadDBs();
        // The check comes between loading and syncing, because what it corrects, such as an
        // importance above 1, must reach the desktop in the same HotSync.
        palm.PrepareToSync();
        desktop.SyncWith(palm);
        ASSERT_TRUE(palm.WriteDBs(desktop));
    }

    // The handheld's data set as its files hold it, in the desktop's dump.
    std::string HandheldDump(MerrowDataDocument& desktop) {
        mConduit = std::make_unique<VantConduit::ConduitInterface>(nullptr, mProperties);
        PalmHotSyncContext palm(*mConduit, desktop.GetContextID());
        // Loads but neither checks nor syncs, so the dump shows what is stored and not what a
        // HotSync would make of it. The desktop gives only its context ID.
        palm.LoadDBs();
        return Comparable(TestSupport::DumpDataSet(palm));
    }

    // What the handheld cannot hold left out: the section colours.
    static std::string Comparable(const std::string& dump) {
        // Takes out pieces such as " hue=120!", with or without the mark at the end. Both dumps go
        // through it, so neither side's colours count.
        static const std::regex hue(" hue=[0-9]+!?");
        return std::regex_replace(dump, hue, "");
    }

    // Every record of the handheld's databases and its date book, to show
    // that a HotSync changed none.
    static std::string HandheldRecords() {
        std::ostringstream out;
        for (const char* name : {kOutline, kPlaces, kAppointments, "DatebookDB"}) {
            for (const RawRecord& record : HandheldEditor::Records(name)) {
                // ID, attributes and category are included, so a changed flag shows as well as
                // changed data. The hash stands for the bytes; it is only compared within one run,
                // so its value need not be the same elsewhere.
                out << name << ' ' << record.mID << ' ' << int(record.mAttributes) << ' '
                    << record.mCategory << ' ' << record.mBytes.size() << ' '
                    << std::hash<std::string>()(record.mBytes) << '\n';
            }
        }
        return out.str();
    }

    // Empty when the seed converges, else what went wrong with the script.
    std::string RunSeed(unsigned seed) {
        // Every seed starts from an empty handheld, so none depends on the one before it.
        std::filesystem::remove_all(mHandheld);
        AttachHandheld("user");
        FixedClock clock(kNow);
        MakeDateBook();
        MerrowDataDocument desktop(false);
        TestSupport::OutlineFixture outline(desktop, "Home1 Paint2 Walls3 Doors3 Garden2 Work1 "
                                                     "Report2 Slides3 Mail2 Errands1 Bank2 Shop2");
        for (Wish w = desktop.FindFirstWish(); w; w = w->NextSection()) {
            // Gives the sections colours taken from their IDs, so the desktop holds something that
            // the handheld cannot keep.
            w->SetHue(static_cast<std::uint16_t>(w.GetWishID() & 0xFFFF));
            w->SetHueIsUserDefined(true);
        }
        desktop.CreatePlace(String::UTF8("Office"), 0);
        desktop.CreatePlace(String::UTF8("Town"), 0);
        desktop.Perform(std::make_unique<CreateAppointmentAction>(
            desktop, outline["Walls"], Time(kNow.GetValue() + 1440 + 60), true));
        desktop.Perform(std::make_unique<CreateAppointmentAction>(
            desktop, outline["Slides"], Time(kNow.GetValue() + 2 * 1440 + 120), true));
        {
            mConduit = std::make_unique<VantConduit::ConduitInterface>(nullptr, mProperties);
            PalmHotSyncContext palm(*mConduit, desktop.GetContextID());
            // Only the preferences are loaded here: this is the first copy, and the handheld has
            // no task or place databases to read yet.
            palm.LoadPreferences();
            palm.CopyFrom(desktop);
            if (!palm.WriteDBs(desktop)) {
                return "the copy was not written";
            }
        }

        Generator generator(seed, desktop);
        for (int round = 0; round < kRounds; ++round) {
            // The clock moves on before the edits and again after them, so a round's edits are
            // later than the last HotSync and earlier than the next.
            clock.Advance(60);
            generator.EditRound(round);
            clock.Advance(1);
            // Empty at first, so the first HotSync of a round can never pass as quiet: it is the
            // one that carries the edits over.
            std::string before;
            bool quiet = false;
            for (int hotSync = 0; hotSync < kMaxHotSyncs && !quiet; ++hotSync) {
                HotSync(desktop);
                // Stamps are part of the comparison, so a HotSync that only stamps a record anew
                // is not quiet either.
                const std::string after = TestSupport::DumpStamps(desktop) + HandheldRecords();
                quiet = after == before;
                before = after;
            }
            const std::string expected = Comparable(TestSupport::DumpDataSet(desktop));
            const std::string actual = HandheldDump(desktop);
            // Both conditions are needed: the sides could come to rest while different, or agree
            // while every HotSync still rewrites records.
            if (!quiet || actual != expected) {
                return std::string(quiet ? "different" : "no quiet HotSync") + " after round " +
                       std::to_string(round) + "\nscript:\n" + generator.Script() + "desktop:\n" +
                       expected + "handheld:\n" + actual;
            }
        }
        return std::string();
    }
};

} // namespace

TEST_F(HandheldConvergence, RandomEditsOnBothSidesSettle) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        // The answer is compared with an empty string, so a failure prints the script and both
        // dumps. The assertion stops at the first seed that fails.
        ASSERT_EQ(RunSeed(seed), "") << "seed " << seed;
    }
}
