#include "planner/support/RefusedDocuments.h"

#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace TestSupport {

namespace {

int CompareWeirdly(void*, int aLength, const void* a, int bLength, const void* b) {
    const int common = std::memcmp(a, b, static_cast<std::size_t>(std::min(aLength, bLength)));
    return common != 0 ? -common : bLength - aLength;
}

void Twice(sqlite3_context* context, int, sqlite3_value** values) {
    sqlite3_result_value(context, values[0]);
}

constexpr const char* kRemoveIt =
    "Remove the index with a SQLite tool (such as sqlite3), or open the document with the "
    "program that made it and remove it there, then open the document again";

} // namespace

const std::vector<RefusedDocument>& RefusedDocuments() {
    static const std::string sortedWeirdly =
        std::string("it holds the index \u201Cweird\u201D that another program made with a way "
                    "of sorting text (\u201Cweird\u201D) that Merrow does not have, so Merrow "
                    "cannot keep the index up to date. ") +
        kRemoveIt;
    static const std::string ownTable =
        std::string("it holds the index \u201Codd\u201D that another program made with a way "
                    "of sorting text (\u201Cweird\u201D) that Merrow does not have, so Merrow "
                    "cannot keep the index up to date. ") +
        kRemoveIt;
    static const std::vector<RefusedDocument> documents = {
        {"a trigger", "CREATE TRIGGER wipe AFTER UPDATE ON wishes BEGIN DELETE FROM wishes; END",
         "it holds the trigger \u201Cwipe\u201D, which Merrow did not make. A trigger would run "
         "whenever Merrow changes the document, so Merrow opens no document that holds "
         "triggers or views. Remove it with a SQLite tool (such as sqlite3), or open a copy of "
         "the document without it"},
        {"a view and a trigger",
         "CREATE VIEW everything AS SELECT * FROM wishes; CREATE TABLE marker (x); "
         "CREATE TRIGGER mark AFTER INSERT ON globals BEGIN INSERT INTO marker VALUES (1); END",
         "it holds the view \u201Ceverything\u201D and the trigger \u201Cmark\u201D, which "
         "Merrow did not make. A trigger would run whenever Merrow changes the document, and a "
         "view is a query that SQLite would work out, at whatever cost it asks, whenever the "
         "document's tables are read, so Merrow opens no document that holds triggers or views. "
         "Remove them with a SQLite tool (such as sqlite3), or open a copy of the document "
         "without them"},
        {"a table of another program under the tasks' index name",
         "DROP INDEX wishIDs; CREATE TABLE wishIDs (a)",
         "it holds a table named \u201CwishIDs\u201D, which Merrow did not make. Merrow keeps an "
         "index of that name on its table \u201Cwishes\u201D and cannot make it while the name is "
         "taken. Give the other table another name with a SQLite tool (such as sqlite3), then "
         "open the document again"},
        {"a view under the tasks' index name",
         "DROP INDEX wishIDs; CREATE VIEW WishIDs AS SELECT name FROM wishes",
         "it holds the view \u201CWishIDs\u201D, which Merrow did not make. A view is a query "
         "that another program stored in the document, which SQLite would work out, at whatever "
         "cost it asks, whenever the document's tables are read, so Merrow opens no document "
         "that holds triggers or views. Remove it with a SQLite tool (such as sqlite3), or open "
         "a copy of the document without it"},
        {"a trigger under the tasks' index name",
         "CREATE TRIGGER wishIDs AFTER UPDATE ON wishes BEGIN SELECT 1; END",
         "it holds the trigger \u201CwishIDs\u201D, which Merrow did not make. A trigger would "
         "run whenever Merrow changes the document, so Merrow opens no document that holds "
         "triggers or views. Remove it with a SQLite tool (such as sqlite3), or open a copy of "
         "the document without it"},
        {"an index on the tasks with a collation Merrow lacks",
         "CREATE INDEX weird ON wishes (name COLLATE weird)", sortedWeirdly.c_str()},
        {"a computed column in the tasks' table",
         "ALTER TABLE wishes ADD COLUMN doubled AS (twice(name))",
         "its table \u201Cwishes\u201D holds a column (\u201Cdoubled\u201D) that another "
         "program made for SQLite to compute whenever the table is read or changed. Merrow "
         "runs nothing a document defines, so it opens no document with such a column. "
         "Remove the column with a SQLite tool (such as sqlite3), or open a copy of the "
         "document without it"},
        {"a definition SQLite cannot read",
         "CREATE INDEX deep ON wishes (abs(level)); PRAGMA writable_schema = ON; "
         "UPDATE sqlite_master SET sql = 'CREATE INDEX deep ON wishes (' || "
         "(WITH RECURSIVE n(i, t) AS (SELECT 0, 'level' UNION ALL SELECT i + 1, 'abs(' || t || "
         "')' FROM n WHERE i < 1100) SELECT t FROM n WHERE i = 1100) || ')' WHERE name = "
         "'deep'; PRAGMA writable_schema = OFF",
         "it holds a definition named \u201Cdeep\u201D that another program wrote and that "
         "SQLite cannot read, so nothing of the document can be read. Open the document with "
         "the program that made the definition and remove it there, or open a copy of the "
         "document without it"},
        {"an index on a table of another program with a collation Merrow lacks",
         "CREATE TABLE mine (a); INSERT INTO mine VALUES ('x'), ('y'); "
         "CREATE INDEX odd ON mine (a COLLATE weird)",
         ownTable.c_str()},
    };
    return documents;
}

void WriteRefusedDocument(const std::filesystem::path& path, const RefusedDocument& document) {
    std::filesystem::remove(path);
    { SQLiteContext made(path.c_str(), true); }
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
    sqlite3_create_collation(database, "weird", SQLITE_UTF8, nullptr, CompareWeirdly);
    sqlite3_create_function(database, "twice", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            Twice, nullptr, nullptr);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(database, document.mStatements, nullptr, nullptr, &error), SQLITE_OK)
        << (error != nullptr ? error : "");
    sqlite3_free(error);
    sqlite3_close(database);
}

} // namespace TestSupport
