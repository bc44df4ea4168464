// Copying and synchronising between a desktop data set and a SQLite
// document: the content survives the file, the partners then agree, edits on
// each side merge, and a failing synchronisation leaves both as they were.
#include "Engine/AppointmentEnumerator.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "SQLiteDocumentFixture.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/DataSetDump.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"
#include "storage/SQLiteContext.h"

#include <VantXML/StringInputStream.h>
#include <VantXML/StringOutputStream.h>
#include <VantXML/XMLException.h>
#include <VantXML/XMLReader.h>
#include <VantXML/XMLWriter.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using MacFramework::String;
using TestSupport::DumpDataSet;
using TestSupport::DumpStamps;
using TestSupport::OutlineFixture;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Serialize(DesktopContext& context) {
    VectorOutputStream stream;
    context.Write(stream);
    return stream.GetData();
}

template <typename Enumerator>
int Count(Enumerator enumerator) {
    int n = 0;
    for (; enumerator->IsValid(); enumerator->Next()) {
        ++n;
    }
    return n;
}

class ThrowingMonitor : public ProgressMonitor {
public:
    explicit ThrowingMonitor(int throwAt)
        : mThrowAt(throwAt) {}
    void Step() override {
        if (++mSteps == mThrowAt) {
            throw UserCanceled();
        }
    }
    int mSteps = 0;
    int mThrowAt;
};

class SQLiteRoundTripTest : public SQLiteDocumentFixture {
protected:
    // The shared sample plus records of every state: an archived and a
    // deleted section, an archived place, an appointment with a duration.
    void Fill(DesktopContext& context) {
        OutlineFixture outline(context, "Home1 Paint2 Walls3 Garden2 Work1 Report2 Old1");
        const Place office = context.CreatePlace(String::UTF8("Office"), 0);
        const Place attic = context.CreatePlace(String::UTF8("Attic"), 0);
        outline["Report"]->SetWishPlaceID(office->GetPlaceID());
        outline["Walls"]->SetWishImportance(2.5);
        outline["Old"]->ArchiveSection(false);
        outline["Garden"]->DeleteSection(false);
        attic->Archive(office->GetPlaceID());
        const Context::Appointment meeting =
            context.CreateAppointment(outline["Report"].GetWishID(), mNow + 60, true, 0);
        meeting->SetDuration(45);
    }

    // A new SQLite document copied from the desktop data set, closed.
    void MakeCopy(const std::filesystem::path& path, DesktopContext& desktop) {
        std::filesystem::remove(path);
        SQLiteContext made(path.c_str(), false);
        made.CopyFrom(desktop);
    }

    std::string FileDump(const std::filesystem::path& path) {
        return Sql(path, ".dump\n", "-list");
    }

    const Time mNow = Date(2024, 5, 14, 8, 0);
    FixedClock mClock{mNow};
};

TEST_F(SQLiteRoundTripTest, DesktopToFileAndBackKeepsEverything) {
    DesktopContext desktop(true);
    Fill(desktop);
    const std::string expected = DumpDataSet(desktop);
    const auto path = PathOf("copy.mwsql");
    MakeCopy(path, desktop);

    EXPECT_EQ(One(path, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(One(path, "SELECT count(*) FROM wishes"), std::to_string(Count(desktop.AllWishes())));
    EXPECT_EQ(One(path, "SELECT count(*) FROM places"), std::to_string(Count(desktop.AllPlaces())));
    EXPECT_EQ(One(path, "SELECT count(*) FROM appointments"),
              std::to_string(Count(desktop.AllAppointmentsByID())));

    SQLiteContext reopened(path.c_str(), false);
    EXPECT_EQ(DumpDataSet(reopened), expected);
    DesktopContext back(false);
    back.CopyFrom(reopened);
    EXPECT_EQ(DumpDataSet(back), expected);

    // The partners remembered in the file agree with the desktop's: nothing
    // to exchange either way.
    const std::string stamps = DumpStamps(desktop) + "|" + DumpStamps(reopened);
    desktop.SyncWith(reopened);
    EXPECT_EQ(DumpStamps(desktop) + "|" + DumpStamps(reopened), stamps);
    reopened.SyncWith(desktop);
    EXPECT_EQ(DumpStamps(desktop) + "|" + DumpStamps(reopened), stamps);
}

// A copy writes each task's row once, whole: one INSERT per task and no
// UPDATE of a task row, however many values the task has. (An event's
// copy may change its task afterwards; this outline has none.)
TEST_F(SQLiteRoundTripTest, ACopyInsertsEachTaskOnce) {
    DesktopContext desktop(false);
    const OutlineFixture outline(desktop, "Home1 Paint2 Walls3 Garden2 Work1 Report2 Old1");
    const Place office = desktop.CreatePlace(String::UTF8("Office"), 0);
    outline["Report"]->SetWishPlaceID(office->GetPlaceID());
    outline["Report"]->SetNotes(String::UTF8("by Friday"));
    outline["Walls"]->SetWishImportance(0.25);
    outline["Garden"]->ToggleWishDone(desktop);
    outline["Old"]->ArchiveSection(false);
    outline["Paint"]->DeleteSection(false);
    const auto path = PathOf("once.mwsql");
    std::filesystem::remove(path);
    SQLiteContext file(path.c_str(), false);
    std::map<std::pair<int, std::string>, int> writes;
    sqlite3_update_hook(
        file.GetDatabase().GetHandle(),
        [](void* counts, int operation, const char*, const char* table, sqlite3_int64) {
            ++(*static_cast<std::map<std::pair<int, std::string>, int>*>(
                counts))[{operation, table}];
        },
        &writes);
    file.CopyFrom(desktop);
    sqlite3_update_hook(file.GetDatabase().GetHandle(), nullptr, nullptr);
    const int tasks = Count(desktop.AllWishes());
    EXPECT_EQ((writes[{SQLITE_INSERT, "wishes"}]), tasks);
    EXPECT_EQ((writes[{SQLITE_UPDATE, "wishes"}]), 0);
    EXPECT_EQ(DumpDataSet(file), DumpDataSet(desktop));
}

// An exchange file goes into a SQLite file in one transaction, so a task
// costs no commit of its own; a failed import leaves the file and the
// records the data set holds as they were.
TEST_F(SQLiteRoundTripTest, AnImportIsOneTransaction) {
    DesktopContext desktop(false);
    Fill(desktop);
    VantXML::StringOutputStream output;
    {
        VantXML::XMLWriter writer(output, VantXML::TextEncoding::UTF8());
        desktop.WriteExchangeFile(writer, true);
    }
    const std::string exchange = output.GetText();
    struct IgnoringHandler : InsertExchangeFileErrorHandler {
        void XCalError(const String&, const String&, const String&, const String&) override {}
    };
    const auto import = [](Context& context, const std::string& text) {
        VantXML::StringInputStream input(text);
        VantXML::XMLReader reader(input, VantXML::TextEncoding::UTF8());
        reader.mSkipWhitespace = 1;
        std::vector<Place> places;
        std::vector<Wish> wishes;
        IgnoringHandler handler;
        context.InsertExchangeFile(reader, places, wishes, handler);
    };

    const auto path = PathOf("import.mwsql");
    std::filesystem::remove(path);
    SQLiteContext file(path.c_str(), false);
    const OutlineFixture outline(file, "Keep1 Child2");
    file.Select(outline["Child"]);
    int commits = 0;
    sqlite3_commit_hook(
        file.GetDatabase().GetHandle(),
        [](void* count) {
            ++*static_cast<int*>(count);
            return 0;
        },
        &commits);

    const std::string fileBefore = FileDump(path);
    const std::string heldBefore = DumpDataSet(file);
    EXPECT_THROW(import(file, exchange.substr(0, exchange.rfind("<task"))), VantXML::XMLException);
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(FileDump(path), fileBefore);
    EXPECT_EQ(DumpDataSet(file), heldBefore);
    EXPECT_EQ(TestSupport::DescribeOutline(file), "Keep1 Child2");

    import(file, exchange);
    EXPECT_EQ(commits, 1);
    sqlite3_commit_hook(file.GetDatabase().GetHandle(), nullptr, nullptr);
    DesktopContext expected(false);
    const OutlineFixture same(expected, "Keep1 Child2");
    expected.Select(same["Child"]);
    import(expected, exchange);
    EXPECT_EQ(TestSupport::DescribeOutline(file), TestSupport::DescribeOutline(expected));
    const std::string imported = DumpDataSet(file);
    EXPECT_NE(imported.find("\"Report\""), std::string::npos);
    SQLiteContext reopened(path.c_str(), false);
    EXPECT_EQ(DumpDataSet(reopened), imported);
}

// The same edits merge between the desktop and the file as between the
// desktop and a copy of it on another desktop, in either direction: a
// renamed section, a new one, an importance, a deleted part, a new place,
// and a top-level section renamed on the desktop but deleted in the file.
// The merge settles at once: a second sync changes no record on either side.
TEST_F(SQLiteRoundTripTest, EditsOnEachSideMergeIntoTheFile) {
    const auto syncAgainChangesNothing = [](Context& local, Context& remote) {
        const std::string stamps = DumpStamps(local) + "|" + DumpStamps(remote);
        const std::string records = DumpDataSet(local);
        local.SyncWith(remote);
        EXPECT_EQ(DumpStamps(local) + "|" + DumpStamps(remote), stamps);
        EXPECT_EQ(DumpDataSet(local), records);
        EXPECT_EQ(DumpDataSet(remote), records);
    };
    const auto edit = [](Context& desktop, Context& other) {
        desktop.FindWishByName("Work")->SetName(String::UTF8("Day job"));
        const OutlineFixture added(desktop, "Travel1 Tickets2");
        other.FindWishByName("Report")->SetWishImportance(3.0);
        other.FindWishByName("Paint")->DeleteSection(false);
        other.FindWishByName("Work")->DeleteSection(false);
        other.CreatePlace(String::UTF8("Shop"), 0);
    };
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "the file syncs with the desktop"
                              : "the desktop syncs with the file");
        // The pair of desktops the file must agree with.
        DesktopContext first(false);
        Fill(first);
        DesktopContext second(false);
        second.CopyFrom(first);
        edit(first, second);
        if (fromFile) {
            second.SyncWith(first);
        } else {
            first.SyncWith(second);
        }
        const std::string expected = TestSupport::DescribeOutline(first);
        ASSERT_EQ(TestSupport::DescribeOutline(second), expected);
        EXPECT_NE(expected.find("Day job1 Report2 "), std::string::npos) << expected;
        EXPECT_EQ(DumpDataSet(second), DumpDataSet(first));
        if (fromFile) {
            syncAgainChangesNothing(second, first);
        } else {
            syncAgainChangesNothing(first, second);
        }

        DesktopContext desktop(false);
        Fill(desktop);
        const auto path = PathOf("merge.mwsql");
        MakeCopy(path, desktop);
        std::string merged;
        {
            SQLiteContext file(path.c_str(), false);
            edit(desktop, file);
            if (fromFile) {
                file.SyncWith(desktop);
            } else {
                desktop.SyncWith(file);
            }
            merged = DumpDataSet(desktop);
            EXPECT_EQ(DumpDataSet(file), merged);
            EXPECT_EQ(TestSupport::DescribeOutline(file), expected);
            EXPECT_NE(merged.find("Day job"), std::string::npos);
            EXPECT_NE(merged.find("Travel"), std::string::npos);
            EXPECT_NE(merged.find("Shop"), std::string::npos);
            if (fromFile) {
                syncAgainChangesNothing(file, desktop);
            } else {
                syncAgainChangesNothing(desktop, file);
            }
        }
        EXPECT_EQ(One(path, "PRAGMA integrity_check"), "ok");
        SQLiteContext reopened(path.c_str(), false);
        EXPECT_EQ(DumpDataSet(reopened), merged);
    }
}

// A failure at any step leaves the file and the desktop as they were, the
// records the SQLite data set holds equal to the file, and both still work.
TEST_F(SQLiteRoundTripTest, FailingSyncChangesNeitherSide) {
    for (int direction = 0; direction < 3; ++direction) {
        const char* names[] = {"desktop syncs with file", "file syncs with desktop",
                               "file copies from desktop"};
        for (int n = 1;; ++n) {
            SCOPED_TRACE(std::string(names[direction]) + " failing at step " + std::to_string(n));
            DesktopContext desktop(false);
            Fill(desktop);
            const auto path = PathOf("failing.mwsql");
            MakeCopy(path, desktop);
            SQLiteContext file(path.c_str(), false);
            desktop.FindWishByName("Walls")->SetName(String::UTF8("Walls and ceiling"));
            file.FindWishByName("Paint")->DeleteSection(false);
            file.CreatePlace(String::UTF8("Shop"), 0);
            const Wish report = file.FindWishByName("Report");
            const Place office = file.FindPlace(String::UTF8("Office"));
            const Bytes desktopBefore = Serialize(desktop);
            const std::string fileBefore = FileDump(path);
            const std::string heldBefore = DumpDataSet(file);
            ThrowingMonitor monitor(n);
            try {
                if (direction == 0) {
                    desktop.SyncWith(file, monitor);
                } else if (direction == 1) {
                    file.SyncWith(desktop, monitor);
                } else {
                    file.CopyFrom(desktop, monitor);
                }
            } catch (const ProgressMonitor::UserCanceled&) {
                EXPECT_EQ(Serialize(desktop), desktopBefore);
                EXPECT_EQ(FileDump(path), fileBefore);
                EXPECT_EQ(DumpDataSet(file), heldBefore);
                // Lookups return the very records held before, also after
                // a copy that had replaced them.
                EXPECT_EQ(file.FindWishByName("Report"), report);
                EXPECT_EQ(file.FindPlace(office->GetPlaceID()), office);
                EXPECT_FALSE(file.IsSyncInProgress());
                EXPECT_FALSE(desktop.IsSyncInProgress());
                file.SyncWith(desktop);
                EXPECT_EQ(DumpDataSet(file), DumpDataSet(desktop));
                continue;
            }
            EXPECT_EQ(DumpDataSet(file), DumpDataSet(desktop));
            EXPECT_GT(n, 3);
            break;
        }
    }
}

} // namespace
