// Fault injection: a wrapping VFS fails the Nth write or sync, for every N,
// while the data set performs an edit, a To Do list update, a repair or
// fills a new file with the sample.
// Afterwards the file passes its integrity check, holds what it held
// before, and the records held in memory equal their rows.
#include "Engine/PlaceRecord.h"
#include "Engine/Transaction.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "SQLiteDocumentFixture.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <functional>

namespace {

// Counts writes and syncs through the default VFS and fails the one whose
// number is set.
struct FaultyVFS {
    static inline sqlite3_vfs* sReal = nullptr;
    static inline sqlite3_vfs sVFS{};
    static inline sqlite3_io_methods sMethods{};
    static inline int sCount = 0;
    static inline int sFailAt = 0;

    struct File {
        sqlite3_file mBase;
        sqlite3_file* mReal;
    };

    static bool Fails() { return sFailAt > 0 && ++sCount == sFailAt; }
    static sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->mReal; }

    static int Close(sqlite3_file* file) {
        const int result = Real(file)->pMethods ? Real(file)->pMethods->xClose(Real(file)) : 0;
        sqlite3_free(Real(file));
        return result;
    }
    static int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
        return Real(f)->pMethods->xRead(Real(f), b, n, o);
    }
    static int WriteBlock(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        return Fails() ? SQLITE_IOERR_WRITE : Real(f)->pMethods->xWrite(Real(f), b, n, o);
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 s) {
        return Real(f)->pMethods->xTruncate(Real(f), s);
    }
    static int Sync(sqlite3_file* f, int flags) {
        return Fails() ? SQLITE_IOERR_FSYNC : Real(f)->pMethods->xSync(Real(f), flags);
    }
    static int FileSize(sqlite3_file* f, sqlite3_int64* s) {
        return Real(f)->pMethods->xFileSize(Real(f), s);
    }
    static int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
    static int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
    static int CheckReservedLock(sqlite3_file* f, int* r) {
        return Real(f)->pMethods->xCheckReservedLock(Real(f), r);
    }
    static int FileControl(sqlite3_file* f, int op, void* a) {
        return Real(f)->pMethods->xFileControl(Real(f), op, a);
    }
    static int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
    static int DeviceCharacteristics(sqlite3_file* f) {
        return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
    }

    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out) {
        auto* wrapper = reinterpret_cast<File*>(file);
        wrapper->mReal = static_cast<sqlite3_file*>(sqlite3_malloc(sReal->szOsFile));
        std::memset(wrapper->mReal, 0, sReal->szOsFile);
        const int result = sReal->xOpen(sReal, name, wrapper->mReal, flags, out);
        wrapper->mBase.pMethods = &sMethods;
        return result;
    }
    static int Delete(sqlite3_vfs*, const char* n, int s) { return sReal->xDelete(sReal, n, s); }
    static int Access(sqlite3_vfs*, const char* n, int f, int* r) {
        return sReal->xAccess(sReal, n, f, r);
    }
    static int FullPathname(sqlite3_vfs*, const char* n, int size, char* out) {
        return sReal->xFullPathname(sReal, n, size, out);
    }
    static int Randomness(sqlite3_vfs*, int n, char* out) {
        return sReal->xRandomness(sReal, n, out);
    }
    static int Sleep(sqlite3_vfs*, int us) { return sReal->xSleep(sReal, us); }
    static int CurrentTime(sqlite3_vfs*, double* t) { return sReal->xCurrentTime(sReal, t); }
    static int LastError(sqlite3_vfs*, int n, char* b) { return sReal->xGetLastError(sReal, n, b); }

    static void Install() {
        if (sReal) {
            return;
        }
        sReal = sqlite3_vfs_find(nullptr);
        sMethods = {1,
                    &Close,
                    &Read,
                    &WriteBlock,
                    &Truncate,
                    &Sync,
                    &FileSize,
                    &Lock,
                    &Unlock,
                    &CheckReservedLock,
                    &FileControl,
                    &SectorSize,
                    &DeviceCharacteristics,
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr};
        sVFS = {1,
                static_cast<int>(sizeof(File)),
                sReal->mxPathname,
                nullptr,
                "faulty",
                nullptr,
                &Open,
                &Delete,
                &Access,
                &FullPathname,
                nullptr,
                nullptr,
                nullptr,
                nullptr,
                &Randomness,
                &Sleep,
                &CurrentTime,
                &LastError,
                nullptr,
                nullptr,
                nullptr,
                nullptr};
        sqlite3_vfs_register(&sVFS, 1);
    }
};

class SQLiteFaultTest : public SQLiteDocumentFixture {
protected:
    void SetUp() override {
        SQLiteDocumentFixture::SetUp();
        FaultyVFS::Install();
        FaultyVFS::sFailAt = 0;
    }

    std::string Dump(const std::filesystem::path& path) {
        return Sql(path, "SELECT * FROM wishes ORDER BY wishID, contextID;"
                         "SELECT * FROM places ORDER BY placeID;"
                         "SELECT * FROM includedPlaces ORDER BY includedPlaceID;"
                         "SELECT * FROM appointments ORDER BY appointmentID, contextID;"
                         "SELECT * FROM appointmentExceptions ORDER BY parentAppointmentID;"
                         "SELECT * FROM completions ORDER BY wishID, completionTime;"
                         "SELECT * FROM globals WHERE id <> 14 ORDER BY id;");
    }

    // Runs the scenario once per write and sync it makes, failing that one.
    // Records the scenario holds across it are let go by release before
    // their data set ends.
    void RunUnderEveryFault(
        const std::function<void(SQLiteContext&)>& prepare,
        const std::function<void(SQLiteContext&)>& scenario,
        const std::function<void()>& release = [] {}) {
        const auto path = PathOf("faults.mwsql");
        for (int failAt = 1;; ++failAt) {
            SCOPED_TRACE(failAt);
            std::filesystem::remove(path);
            SQLiteContext context(path.c_str(), false);
            prepare(context);
            const std::string before = Dump(path);
            FaultyVFS::sCount = 0;
            FaultyVFS::sFailAt = failAt;
            bool failed = false;
            try {
                scenario(context);
            } catch (const std::exception&) {
                failed = true;
            }
            FaultyVFS::sFailAt = 0;
            if (!failed) {
                release();
                EXPECT_GT(failAt, 1) << "the scenario wrote nothing";
                return;
            }
            EXPECT_EQ(One(path, "PRAGMA integrity_check"), "ok");
            EXPECT_EQ(Dump(path), before);
            for (auto all = context.AllWishes(); all->IsValid(); all->Next()) {
                const Wish wish = all->GetWish();
                EXPECT_EQ(
                    One(path, "SELECT name FROM wishes WHERE contextID = 0 AND wishID = " +
                                  std::to_string(static_cast<std::int64_t>(wish->GetWishID()))),
                    wish->GetName().to_utf8());
            }
            release();
            ASSERT_LT(failAt, 200);
        }
    }
};

void TwoTasksAndAPlace(SQLiteContext& context) {
    context.CreateBlankWish(1)->SetName(MacFramework::String::UTF8("One"));
    context.CreateBlankWish(2)->SetName(MacFramework::String::UTF8("Two"));
    context.CreatePlace(MacFramework::String::UTF8("Office"), 10);
}

TEST_F(SQLiteFaultTest, AnEditRollsBackWhole) {
    Wish held;
    RunUnderEveryFault(
        [&](SQLiteContext& context) {
            TwoTasksAndAPlace(context);
            held = context.FindWish(1);
        },
        [&](SQLiteContext& context) {
            auto transaction = context.NewTransaction();
            held->SetName(MacFramework::String::UTF8("Renamed"));
            context.CreateBlankWish(3)->SetName(MacFramework::String::UTF8("Three"));
            context.FindPlace(PlaceID{10})->SetIncludedPlaces({1, 2, 3});
            context.FindPlace(PlaceID{10})->StorePlaceID(11);
            transaction->Commit();
        },
        [&] { held = Wish(); });
}

TEST_F(SQLiteFaultTest, ATodoListUpdateRollsBackWhole) {
    RunUnderEveryFault(TwoTasksAndAPlace, [](SQLiteContext& context) { context.UpdateToDoList(); });
}

TEST_F(SQLiteFaultTest, ARepairRollsBackWhole) {
    RunUnderEveryFault(
        [](SQLiteContext& context) {
            TwoTasksAndAPlace(context);
            context.SetGlobal(SQLiteContext::kRepairLevel, 1);
            context.FindWish(1)->StoreDesiredCredits(5.0);
        },
        [](SQLiteContext& context) { context.PerformRepair(); });
}

TEST_F(SQLiteFaultTest, ASampleThatFailsLeavesNoPartOfItBehind) {
    const auto path = PathOf("sample.mwsql");
    for (int failAt = 1;; ++failAt) {
        SCOPED_TRACE(failAt);
        std::filesystem::remove(path);
        {
            // The file with its schema and nothing else.
            SQLiteContext empty(path.c_str(), false);
        }
        const std::string before = Dump(path);
        FaultyVFS::sCount = 0;
        FaultyVFS::sFailAt = failAt;
        bool failed = false;
        try {
            SQLiteContext context(path.c_str(), true);
        } catch (const std::exception&) {
            failed = true;
        }
        FaultyVFS::sFailAt = 0;
        if (!failed) {
            EXPECT_GT(failAt, 1) << "the sample wrote nothing";
            EXPECT_EQ(One(path, "SELECT count(*) FROM wishes"), "32");
            return;
        }
        EXPECT_EQ(One(path, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(Dump(path), before);
        ASSERT_LT(failAt, 200);
    }
}

} // namespace
