// The handheld context over a fixture handheld made from the sample
// document: loaded, checked and written back unchanged; the To Do database
// only when the handheld application exports to it; the sync-in-progress
// flag around the writes, under a failure of every call of the write; two
// handhelds in turn; a sync rolled back (one that edited and destroyed
// tasks, places and appointments) leaves the handheld's data as it was.
#include "planner/Conduit/HandheldFixture.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmDatabaseInfo.h"
#include "Conduit/Common/PalmHotSyncAppointmentDatabase.h"
#include "Conduit/Common/PalmHotSyncApptRecord.h"
#include "Conduit/Common/PalmHotSyncContext.h"
#include "Conduit/Common/PalmHotSyncMerrowPrefs.h"
#include "Conduit/Common/PalmHotSyncPlaceDatabase.h"
#include "Conduit/Common/PalmHotSyncPlaceRecord.h"
#include "Conduit/Common/PalmHotSyncSyncDatabase.h"
#include "Conduit/Common/PalmHotSyncToDoDatabase.h"
#include "Conduit/Common/PalmHotSyncWishDatabase.h"
#include "Engine/AppointmentEnumerator.h"
#include "Engine/Checkpoint.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"
#include "storage/MerrowDataDocument.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Vantrell::Merrow::MerrowDataDocument;

// Preference 1 of version 12: the To Do List export switch as given, the
// import switch on, import mode 1, tasks without a place exported.
std::string PreferenceOne(bool toDoExport) {
    std::string bytes(1758, '\0');
    bytes[1] = 12;
    bytes[1456] = 1;
    bytes[1457] = toDoExport ? 1 : 0;
    bytes[1746] = 1;
    bytes[1750] = 1;
    return std::string("\0\x0C", 2) + bytes;
}

class ContextHandheld : public HandheldTest {
protected:
    void SetUp() override {
        HandheldTest::SetUp();
        VantConduit::PalmDatabaseInfo::ForgetDirectory();
        mConduit = std::make_unique<VantConduit::ConduitInterface>(nullptr, mProperties);
    }
    void TearDown() override {
        mConduit.reset();
        HandheldTest::TearDown();
    }

    // A new HotSync: the conduit interface of a new sync.
    void NewHotSync() {
        mConduit = std::make_unique<VantConduit::ConduitInterface>(nullptr, mProperties);
    }

    // Writes the application's preferences, then the desktop's copy as the
    // handheld's data.
    void MakeFixture(bool toDoExport) {
        std::filesystem::create_directories(mHandheld / "Preferences");
        Write((mHandheld / "Preferences" / "44617261-1-saved").lexically_relative(mFolder),
              PreferenceOne(toDoExport));
        MakeDateBook();
        PalmHotSyncContext palm(*mConduit, mDesktop.GetContextID());
        palm.LoadPreferences();
        palm.CopyFrom(mDesktop);
        ASSERT_TRUE(palm.WriteDBs(mDesktop));
    }

    // The handheld's own, empty date book, as Palm::Datebook writes it.
    void MakeDateBook() {
        const std::string command = "perl -MPalm::Datebook -e 'Palm::Datebook->new->Write(\"" +
                                    HandheldPath("DatebookDB.pdb").string() + "\")'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // Every database file of the handheld as the peer reads it, without the
    // header lines (whose modification numbers count writes).
    std::string Contents() {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(mHandheld)) {
            if (entry.path().extension() != ".pdb") {
                continue;
            }
            std::istringstream dump(DumpWithPeer(entry.path()));
            text += entry.path().filename().string() + "\n";
            for (std::string line; std::getline(dump, line);) {
                if (!line.starts_with("database ")) {
                    text += line + "\n";
                }
            }
        }
        return text;
    }
    // The sync-in-progress flag of the handheld's sync database: the last
    // byte of its information block; -1 when it cannot be read.
    static int InProgressFlag() {
        auto& manager = Vantrell::HotSync::GetBestSyncManager();
        unsigned char handle = 0;
        if (manager.SyncOpenDB("Merrow Sync 3", 0, handle, kSyncModeRead) != 0) {
            return -1;
        }
        std::array<unsigned char, 64> bytes{};
        CDbGenInfo info{};
        info.m_pBytes = bytes.data();
        info.m_TotalBytes = bytes.size();
        const std::int32_t result = manager.SyncReadDBAppInfoBlock(handle, info);
        manager.SyncCloseDB(handle);
        return result == 0 && info.m_BytesRead == 17 ? bytes[16] : -1;
    }
    // The handheld's databases that do not open.
    std::string Unopenable() const {
        auto& manager = Vantrell::HotSync::GetBestSyncManager();
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(mHandheld)) {
            if (entry.path().extension() != ".pdb") {
                continue;
            }
            unsigned char handle = 0;
            const std::string name = entry.path().stem().string();
            if (manager.SyncOpenDB(name.c_str(), 0, handle, kSyncModeRead) == 0) {
                manager.SyncCloseDB(handle);
            } else {
                names += name + " ";
            }
        }
        return names;
    }

    std::unique_ptr<VantConduit::ConduitInterface> mConduit;
    MerrowDataDocument mDesktop{true};
};

} // namespace

TEST_F(ContextHandheld, AFixtureLoadsChecksCleanAndWritesBackUnchanged) {
    MakeFixture(true);
    const std::string before = Contents();
    ASSERT_NE(before.find("Merrow Outline 3.pdb"), std::string::npos) << before;
    std::filesystem::remove(mHandheld.parent_path() / "HotSync Log");

    NewHotSync();
    PalmHotSyncContext palm(*mConduit, mDesktop.GetContextID());
    palm.LoadDBs();
    EXPECT_NE(palm.GetContextID(), mDesktop.GetContextID());
    EXPECT_EQ(palm.CountWishes(), mDesktop.CountWishes());
    EXPECT_EQ(palm.CountExistingPlaces(), mDesktop.CountExistingPlaces());
    palm.PrepareToSync();
    EXPECT_EQ(HotSyncLog(), "");
    EXPECT_TRUE(palm.WriteDBs(mDesktop));
    EXPECT_EQ(Contents(), before);
    EXPECT_EQ(InProgressFlag(), 0);
}

TEST_F(ContextHandheld, TheToDoListOnlyWhenTheApplicationExportsToIt) {
    for (const bool exported : {false, true}) {
        SCOPED_TRACE(exported);
        std::filesystem::remove_all(mHandheld);
        std::filesystem::create_directories(mHandheld);
        MakeFixture(exported);
        // A To Do item of the first task whose name the handheld changed.
        const Wish first = mDesktop.FindFirstWish();
        const std::string number = std::to_string(first->GetWishID());
        // (written through the peer of the To Do List)
        const std::string command = std::string("perl -MPalm::ToDo -e '") +
                                    "my $p = Palm::ToDo->new; my $r = $p->new_Record;" +
                                    "$r->{description} = \"Old\"; $r->{note} = \"MW" + number +
                                    "\\n\"; $p->append_Record($r); $p->Write(\"" +
                                    HandheldPath("ToDoDB.pdb").string() + "\");'";
        ASSERT_EQ(std::system(command.c_str()), 0);

        NewHotSync();
        PalmHotSyncContext palm(*mConduit, mDesktop.GetContextID());
        palm.LoadDBs();
        EXPECT_EQ(palm.GetToDoDB().GetItems().size(), exported ? 1u : 0u);
        palm.FindWish(first->GetWishID())->SetName(MacFramework::String::UTF8("Renamed"));
        ASSERT_TRUE(palm.WriteDBs(mDesktop));
        const std::string dump = DumpWithPeer(HandheldPath("ToDoDB.pdb"));
        EXPECT_EQ(dump.find(std::string("52656e616d6564")) != std::string::npos, exported) << dump;
    }
}

TEST_F(ContextHandheld, TheFlagStaysSetWhenAnyCallOfTheWriteFails) {
    MakeFixture(true);
    const std::filesystem::path saved = PathOf("saved");
    std::filesystem::copy(mHandheld, saved, std::filesystem::copy_options::recursive);

    // Count the calls of a whole write.
    std::uint32_t calls = 0;
    {
        NewHotSync();
        PalmHotSyncContext palm(*mConduit, mDesktop.GetContextID());
        palm.LoadDBs();
        HandheldHooks::Get().mFailNthCall(0);
        ASSERT_TRUE(palm.WriteDBs(mDesktop));
        calls = HandheldHooks::Get().mCountedCalls();
    }
    ASSERT_GT(calls, 10u);
    bool leftSet = false;
    for (std::uint32_t n = 1; n <= calls; ++n) {
        SCOPED_TRACE(n);
        std::filesystem::remove_all(mHandheld);
        std::filesystem::copy(saved, mHandheld, std::filesystem::copy_options::recursive);
        HandheldHooks::Get().mAttach(mHandheld.c_str());
        NewHotSync();
        PalmHotSyncContext palm(*mConduit, mDesktop.GetContextID());
        palm.LoadDBs();
        HandheldHooks::Get().mFailNthCall(n);
        bool written = false;
        try {
            written = palm.WriteDBs(mDesktop);
        } catch (...) {
        }
        HandheldHooks::Get().mFailNthCall(0);
        const int flag = InProgressFlag();
        leftSet = leftSet || flag == 1;
        if (written) {
            EXPECT_EQ(flag, 0);
        }
        EXPECT_NE(flag, -1);
        EXPECT_EQ(Unopenable(), "");
    }
    EXPECT_TRUE(leftSet);
}

TEST_F(ContextHandheld, TwoHandheldsInTurnEachSeeTheirOwn) {
    MakeFixture(false);
    const std::filesystem::path first = mHandheld;
    const std::uint32_t firstCount = mDesktop.CountWishes();

    AttachHandheld("other");
    MakeDateBook();
    MerrowDataDocument empty(false);
    empty.CreateWish(MacFramework::String::UTF8("Only task"), Wish(), 0);
    {
        NewHotSync();
        PalmHotSyncContext palm(*mConduit, empty.GetContextID());
        palm.CopyFrom(empty);
        ASSERT_TRUE(palm.WriteDBs(empty));
    }

    HandheldHooks::Get().mAttach(first.c_str());
    NewHotSync();
    {
        PalmHotSyncContext palm(*mConduit, mDesktop.GetContextID());
        palm.LoadDBs();
        EXPECT_EQ(palm.CountWishes(), firstCount);
    }
    AttachHandheld("other");
    NewHotSync();
    PalmHotSyncContext palm(*mConduit, empty.GetContextID());
    palm.LoadDBs();
    EXPECT_EQ(palm.CountWishes(), 1u);
}

TEST_F(ContextHandheld, ARolledBackCheckpointLeavesTheHandheldAsItWas) {
    MakeFixture(true);
    const Wish first = mDesktop.FindFirstWish();
    const std::string number = std::to_string(first->GetWishID());
    const std::string command = std::string("perl -MPalm::ToDo -e '") +
                                "my $p = Palm::ToDo->new; my $r = $p->new_Record;" +
                                "$r->{description} = \"Old\"; $r->{note} = \"MW" + number +
                                "\\n\"; $p->append_Record($r); $p->Write(\"" +
                                HandheldPath("ToDoDB.pdb").string() + "\");'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    {
        // The outline database takes the To Do List's categories.
        NewHotSync();
        PalmHotSyncContext palm(*mConduit, mDesktop.GetContextID());
        palm.LoadDBs();
        ASSERT_TRUE(palm.WriteDBs(mDesktop));
    }
    const std::string before = Contents();

    NewHotSync();
    PalmHotSyncContext palm(*mConduit, mDesktop.GetContextID());
    palm.LoadDBs();
    // A task without subtasks or appointments, destroyed for good.
    Wish leaf;
    for (auto wishes = palm.AllWishes(); wishes->IsValid() && !leaf; wishes->Next()) {
        const Wish wish = wishes->GetWish();
        std::vector<Context::Appointment> appointments;
        palm.ExistingAppointmentsForWish(wish->GetWishID(), appointments);
        if (wish->GetNextSectionID() == wish->GetNextWishID() && appointments.empty() &&
            wish->GetWishID() != first->GetWishID()) {
            leaf = wish;
        }
    }
    ASSERT_TRUE(leaf);
    {
        const auto checkpoint = palm.NewCheckpoint();
        palm.FindWish(first->GetWishID())->SetName(MacFramework::String::UTF8("Renamed"));
        palm.FindWish(first->GetWishID())->SetWishIsDone(true);
        leaf->Destroy();
        palm.IncrementCurrentModificationStamp();
        checkpoint->Rollback();
    }
    ASSERT_TRUE(palm.WriteDBs(mDesktop));
    EXPECT_EQ(Contents(), before);
}

// A destroyed place or appointment gives up its handheld record ID and asks
// for the record's deletion; rolled back, the next write keeps the records
// under their IDs and deletes nothing.
TEST_F(ContextHandheld, ARolledBackCheckpointKeepsDestroyedPlacesAndAppointmentsOnTheHandheld) {
    MakeFixture(false);
    const std::string before = Contents();

    NewHotSync();
    PalmHotSyncContext palm(*mConduit, mDesktop.GetContextID());
    palm.LoadDBs();
    Place place;
    for (auto places = palm.GetPlaceDB().AllPlaces(); places->IsValid() && !place; places->Next()) {
        auto* record = dynamic_cast<PalmHotSyncPlaceRecord*>(places->GetPlace());
        if (record != nullptr && record->GetRecordID() != 0 &&
            record->GetPlaceID() != kPlaceAnywhere && record->GetPlaceID() != kPlaceAnyOpen) {
            place = Place(record);
        }
    }
    ASSERT_TRUE(place);
    Context::Appointment appointment;
    for (auto all = palm.GetAppointmentDB().AllAppointmentsAfter(0); all->IsValid() && !appointment;
         all->Next()) {
        auto* record = dynamic_cast<PalmHotSyncApptRecord*>(all->GetAppointment());
        if (record != nullptr && record->GetRecordID() != 0) {
            appointment = Context::Appointment(record);
        }
    }
    ASSERT_TRUE(appointment);
    {
        const auto checkpoint = palm.NewCheckpoint();
        place->Destroy();
        appointment->Destroy();
        palm.IncrementCurrentModificationStamp();
        checkpoint->Rollback();
    }
    ASSERT_TRUE(palm.WriteDBs(mDesktop));
    EXPECT_EQ(Contents(), before);
}

// The consistency check before the sync repairs a task the handheld holds
// out of range; the repair reaches the desktop and is written back to the
// handheld, so that the next HotSync finds nothing to repair.
TEST_F(ContextHandheld, ARepairBeforeTheSyncIsWrittenBackToTheHandheld) {
    MakeFixture(false);
    auto& manager = Vantrell::HotSync::GetBestSyncManager();
    const Wish first = mDesktop.FindFirstWish();
    {
        // The task's importance at 3 (fixed point, at offset 24).
        unsigned char handle = 0;
        ASSERT_EQ(manager.SyncOpenDB("Merrow Outline 3", 0, handle, kSyncModeRead | kSyncModeWrite),
                  0);
        std::vector<unsigned char> bytes(32767);
        CRawRecordInfo record{};
        record.m_FileHandle = handle;
        record.m_pBytes = bytes.data();
        record.m_TotalBytes = static_cast<std::uint32_t>(bytes.size());
        bool found = false;
        for (record.m_RecIndex = 0; !found; ++record.m_RecIndex) {
            ASSERT_EQ(manager.SyncReadRecordByIndex(record), 0);
            WishID id = 0;
            for (int i = 0; i < 8; ++i) {
                id = (id << 8) | bytes[i];
            }
            found = id == first->GetWishID();
        }
        bytes[24] = 0;
        bytes[25] = 0;
        bytes[26] = 6;
        bytes[27] = 0;
        record.m_TotalBytes = record.m_RecSize;
        ASSERT_EQ(manager.SyncWriteRec(record), 0);
        ASSERT_EQ(manager.SyncCloseDB(handle), 0);
    }
    for (int hotSync = 0; hotSync < 2; ++hotSync) {
        SCOPED_TRACE(hotSync);
        std::filesystem::remove(mHandheld.parent_path() / "HotSync Log");
        NewHotSync();
        PalmHotSyncContext palm(*mConduit, mDesktop.GetContextID());
        palm.LoadDBs();
        palm.PrepareToSync();
        mDesktop.SyncWith(palm);
        ASSERT_TRUE(palm.WriteDBs(mDesktop));
        EXPECT_EQ(HotSyncLog().find("importance") != std::string::npos, hotSync == 0)
            << HotSyncLog();
        EXPECT_EQ(mDesktop.FindWish(first->GetWishID())->GetImportance(), 1.0);
    }
}
