// The SQLite data set on real files, with the sqlite3 program as the other
// side: the schema a new file gets, upgraded, untouched and refused files,
// identifiers and texts as stored, and the data set's caches.
#include "Engine/PlaceRecord.h"
#include "Engine/StorableObject.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Platform/ErrorCodeException.h"
#include "SQLiteDocumentFixture.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

namespace {

// The tests let SQLiteContext build a document, change or read it through the sqlite3 program, and
// open it again to see what the constructor makes of the file. Contexts sit in inner blocks where
// the program has to work on a closed document. Two rows of globals steer much of this: id 1 holds
// the format version and id 13 the repair level.
class SQLiteDocumentTest : public SQLiteDocumentFixture {
protected:
    // Constructing a context on a path with no file creates the document, and the context is
    // destroyed on return, so callers get a closed file. An existing file would be opened instead,
    // so a fresh schema needs an unused name.
    std::filesystem::path NewDocument(const char* name = "doc.mwsql") {
        const auto path = PathOf(name);
        SQLiteContext context(path.c_str(), false);
        return path;
    }
};

TEST_F(SQLiteDocumentTest, ANewFileGetsTheWholeSchema) {
    const auto path = NewDocument();
    EXPECT_EQ(One(path, "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                        "WHERE type = 'table' ORDER BY name)"),
              "appointmentExceptions appointments completions globals includedPlaces places "
              "platforms sync wishes");
    // Indexes that SQLite makes itself for key constraints have a NULL sql column, so the filter
    // leaves those created by a statement.
    EXPECT_EQ(One(path, "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                        "WHERE type = 'index' AND sql IS NOT NULL ORDER BY name)"),
              "appointmentIDs appointmentsByWishID completionsByCompletionTime "
              "completionsByWishID parentAppointmentIDs parentPlaceIDs placeIDs toDoList wishIDs");
    EXPECT_EQ(One(path, "SELECT value FROM globals WHERE id = 1"), "3");
    EXPECT_EQ(One(path, "SELECT value FROM globals WHERE id = 13"), "2");
    EXPECT_NE(One(path, "SELECT value FROM globals WHERE id = 12"), "0");
    // A missing row makes One return empty text, which also differs from 0, so both checks are
    // needed to show a nonzero value.
    EXPECT_NE(One(path, "SELECT value FROM globals WHERE id = 12"), "");
}

TEST_F(SQLiteDocumentTest, AVersionOneFileGainsTheLocationColumns) {
    const auto path = NewDocument();
    // Turns a current document back into version 1: the five later columns go, the version is set
    // to 1 and the repair level is deleted. The place is inserted while the location columns are
    // absent, so its location has to come from the upgrade.
    Sql(path, "ALTER TABLE places DROP COLUMN radius; ALTER TABLE places DROP COLUMN longitude;"
              "ALTER TABLE places DROP COLUMN latitude; ALTER TABLE wishes DROP COLUMN "
              "dueStatedFor; ALTER TABLE wishes DROP COLUMN dueIsDay; UPDATE globals SET value = "
              "1 WHERE id = 1;"
              "DELETE FROM globals WHERE id = 13;"
              "INSERT INTO places (placeID, name, notes, hours) VALUES (5, 'Desk', '', "
              "zeroblob(42));");
    {
        SQLiteContext context(path.c_str(), false);
        EXPECT_TRUE(context.IsRepairNecessary());
        Place desk = context.FindPlace(PlaceID{5});
        ASSERT_TRUE(desk);
        // 1000.0 lies outside the latitude range of -90 to 90, so it cannot be mistaken for a real
        // position.
        EXPECT_EQ(desk->GetLatitude(), 1000.0);
        EXPECT_EQ(desk->GetRadius(), 50.0);
    }
    const auto rows = Rows(path, "SELECT latitude, longitude, radius FROM places");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("latitude"), "1000.0");
    EXPECT_EQ(rows[0].at("longitude"), "1000.0");
    EXPECT_EQ(rows[0].at("radius"), "50.0");
    EXPECT_EQ(One(path, "SELECT value FROM globals WHERE id = 1"), "3");
    // Opening raises the version to 3 but writes no repair level, so the repair reported as
    // necessary above stays pending in the file.
    EXPECT_EQ(One(path, "SELECT count(*) FROM globals WHERE id = 13"), "0");
    EXPECT_EQ(One(path, "SELECT count(*) FROM pragma_table_info('wishes') WHERE name IN "
                        "('dueIsDay', 'dueStatedFor')"),
              "2");
}

// A file that was never repaired gets the consistency check with its repair;
// one repaired once before gets only the desired-credit normalisation.
TEST_F(SQLiteDocumentTest, TheFirstRepairRunsTheConsistencyCheck) {
    for (const char* level : {"0", "1"}) {
        SCOPED_TRACE(std::string("repair level ") + level);
        // Each level has its own file, repair0.mwsql or repair1.mwsql, so the second round does
        // not start from the task repaired in the first.
        const auto path = PathOf(std::string("repair") + level + ".mwsql");
        {
            SQLiteContext context(path.c_str(), false);
            context.CreateWish(MacFramework::String::UTF8("Home"), Wish(), 0);
        }
        // Gives the lone task values that the check corrects. Repaired from level 0 it ends with 1
        // and 1.0; from level 1 it keeps 4 and 7.5, which tells the two paths apart.
        Sql(path, std::string("UPDATE wishes SET level = 4, importance = 7.5;"
                              "UPDATE globals SET value = ") +
                      level + " WHERE id = 13;");
        {
            SQLiteContext context(path.c_str(), false);
            ASSERT_TRUE(context.IsRepairNecessary());
            context.PerformRepair();
            EXPECT_FALSE(context.IsRepairNecessary());
        }
        EXPECT_EQ(One(path, "SELECT level || ' ' || importance FROM wishes"),
                  level[0] == '0' ? "1 1.0" : "4 7.5");
    }
}

TEST_F(SQLiteDocumentTest, ANewerVersionOpensUntouched) {
    const auto path = NewDocument();
    // Version 4 is one above what a new file gets. The extra table and column would vanish from
    // the schema text if opening forced the file into the known shape.
    Sql(path, "UPDATE globals SET value = 4 WHERE id = 1; CREATE TABLE future (x);"
              "ALTER TABLE wishes ADD COLUMN extra INTEGER;");
    const std::string schema = Sql(path, ".schema\n", "-list");
    { SQLiteContext context(path.c_str(), false); }
    EXPECT_EQ(Sql(path, ".schema\n", "-list"), schema);
    EXPECT_EQ(One(path, "SELECT value FROM globals WHERE id = 1"), "4");
}

TEST_F(SQLiteDocumentTest, FilesThatAreNotOursAreRefusedUntouched) {
    struct Case {
        const char* name;
        const char* script;
    };
    // Each script spoils one aspect of a good document. SQLite ignores letter case in names, so
    // WISHIDS is the same index as wishIDs and is refused for its columns too. The version 1 case
    // keeps the location columns, so the stated version and the shape disagree.
    const Case cases[] = {
        {"trigger writing a marker",
         "CREATE TABLE marker (x); CREATE TRIGGER mark AFTER INSERT ON globals BEGIN INSERT INTO "
         "marker VALUES (1); END;"},
        {"view", "CREATE VIEW everything AS SELECT * FROM wishes;"},
        {"renamed column", "ALTER TABLE wishes RENAME COLUMN notes TO remarks;"},
        {"index on other columns",
         "DROP INDEX wishIDs; CREATE UNIQUE INDEX wishIDs ON wishes (wishID);"},
        {"index named in other letters on other columns",
         "DROP INDEX wishIDs; CREATE UNIQUE INDEX WISHIDS ON wishes (wishID);"},
        {"version 1 with version 2 places", "UPDATE globals SET value = 1 WHERE id = 1;"},
        {"globals of another shape",
         "DROP TABLE globals; CREATE TABLE globals (id TEXT, value, modstamp INTEGER);"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto path = NewDocument("refused.mwsql");
        // Sql returns error messages along with output, and -bail stops at the first error, so
        // empty text shows that the whole script ran.
        ASSERT_EQ(Sql(path, row.script), "");
        const std::string before = Read(path);
        EXPECT_THROW(SQLiteContext(path.c_str(), false), StorableObject::DataFormatError);
        EXPECT_EQ(Read(path), before);
        // Otherwise NewDocument would open the refused file in the next round and throw.
        std::filesystem::remove(path);
    }
}

TEST_F(SQLiteDocumentTest, AFileThatIsNoDatabaseFailsWithTheSQLiteError) {
    const auto path = Write("garbage.mwsql", std::string(4096, 'x'));
    try {
        SQLiteContext context(path.c_str(), false);
        FAIL();
    } catch (const Vantrell::SQLite::Exception& error) {
        // 26 is SQLITE_NOTADB: the SQLite error comes through with its code, unlike the
        // DataFormatError for readable databases of the wrong shape.
        EXPECT_EQ(error.GetCode(), 26);
    }
    EXPECT_EQ(Read(path), std::string(4096, 'x'));
}

TEST_F(SQLiteDocumentTest, IdentifiersKeepTheirBitsAndBadTextReadsAsReplacement) {
    const auto path = NewDocument();
    Sql(path, "INSERT INTO wishes (wishID, name) VALUES (-5, 'top'), (1, 'one'), "
              "(2, CAST(X'C328' AS TEXT)), (3, 'no notes');");
    SQLiteContext context(path.c_str(), false);
    auto all = context.AllWishes();
    ASSERT_TRUE(all->IsValid());
    // The 64 bits are kept and read as unsigned, so -5 becomes 2^64 - 5. The walk follows the
    // signed column, which puts this task before 1 although its unsigned identifier is the
    // largest.
    EXPECT_EQ(all->GetWish()->GetWishID(), 0xFFFFFFFFFFFFFFFBull);
    EXPECT_EQ(all->GetWish()->GetName().to_utf8(), "top");
    all->Next();
    EXPECT_EQ(all->GetWish()->GetWishID(), 1u);
    all->Next();
    // C3 opens a two-byte sequence, but 28 is a plain parenthesis and cannot continue it. C3 alone
    // becomes U+FFFD, written EF BF BD, and the parenthesis stays.
    EXPECT_EQ(all->GetWish()->GetName().to_utf8(), "\xEF\xBF\xBD(");
    // A NULL notes column reads as empty.
    EXPECT_EQ(context.FindWish(3)->GetNotes().to_utf8(), "");
    EXPECT_EQ(context.FindWish(0xFFFFFFFFFFFFFFFBull)->GetName().to_utf8(), "top");
}

TEST_F(SQLiteDocumentTest, TasksAreLinkedAndCachedOneObjectPerRow) {
    const auto path = PathOf("tasks.mwsql");
    SQLiteContext context(path.c_str(), false);
    const Wish first = context.CreateBlankWish(11);
    const Wish second = context.CreateBlankWish(12);
    const Wish third = context.CreateBlankWish(13);
    // The context is still open here, and sqlite3 reads through a connection of its own, so the
    // new tasks and their links must already be committed.
    const auto rows =
        Rows(path, "SELECT wishID, nextID, prevID, level FROM wishes ORDER BY wishID");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].at("nextID"), "12");
    EXPECT_EQ(rows[1].at("prevID"), "11");
    EXPECT_EQ(rows[1].at("nextID"), "13");
    EXPECT_EQ(rows[2].at("prevID"), "12");
    EXPECT_EQ(rows[2].at("level"), "1");
    // Rows 8 and 9 of globals hold the two ends of the outline, the first and the last task.
    EXPECT_EQ(One(path, "SELECT value FROM globals WHERE id = 8"), "11");
    EXPECT_EQ(One(path, "SELECT value FROM globals WHERE id = 9"), "13");
    // Compares addresses, not contents: a lookup must return the object that creation handed out,
    // so that a row never has two diverging copies.
    EXPECT_EQ(context.FindWish(12).Get(), second.Get());
    EXPECT_FALSE(context.FindAnnotation(12, 99));
    EXPECT_EQ(context.CountWishes(), 3u);
}

} // namespace
