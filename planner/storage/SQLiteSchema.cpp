#include "storage/SQLiteSchema.h"

#include "Engine/MerrowPrefs.h"
#include "Engine/RecordTypes.h"
#include "Engine/StorableObject.h"
#include "Platform/String.h"
#include "storage/SQLite.h"
#include "storage/SQLiteContext.h"

#include <VantXML/UTF8.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace SQLiteSchema {

const char kCreateGlobals[] =
    "CREATE TABLE IF NOT EXISTS globals (id INTEGER PRIMARY KEY ON CONFLICT REPLACE, value, "
    "modstamp INTEGER)";

namespace {

constexpr const char* kCreateStatements[] = {
    "CREATE TABLE wishes (wishID INTEGER NOT NULL, name TEXT NOT NULL, notes TEXT, nextID INTEGER "
    "NOT NULL DEFAULT 0, prevID INTEGER NOT NULL DEFAULT 0, importance REAL NOT NULL DEFAULT 1.0, "
    "level INTEGER NOT NULL DEFAULT 1, isDone INTEGER NOT NULL DEFAULT 0, isStaged INTEGER NOT "
    "NULL DEFAULT 0, bulletType INTEGER NOT NULL DEFAULT 0, scheduleType INTEGER NOT NULL DEFAULT "
    "0, placeID INTEGER NOT NULL DEFAULT 0, scheduledTime INTEGER NOT NULL DEFAULT 0, lastDone "
    "INTEGER NOT NULL DEFAULT 0, prevDone INTEGER NOT NULL DEFAULT 0, leadTime INTEGER NOT NULL "
    "DEFAULT 480, period INTEGER NOT NULL DEFAULT 1440, credits REAL NOT NULL DEFAULT 0.0, "
    "creditsBaseTime INTEGER NOT NULL DEFAULT 0, prevCredits REAL NOT NULL DEFAULT 0.0, "
    "prevCreditsBaseTime INTEGER NOT NULL DEFAULT 0, desiredCredits REAL NOT NULL DEFAULT 1.0, "
    "parentID INTEGER NOT NULL DEFAULT 0, nextSectionID INTEGER NOT NULL DEFAULT 0, "
    "creditIncrement REAL NOT NULL DEFAULT 1.0, hue INTEGER NOT NULL DEFAULT 0, hueIsUserDefined "
    "INTEGER NOT NULL DEFAULT 0, modificationStamp INTEGER NOT NULL DEFAULT 0, existence INTEGER "
    "NOT NULL DEFAULT 0, creationStamp INTEGER NOT NULL DEFAULT 0, deletionStamp INTEGER NOT NULL "
    "DEFAULT 0, structuralModificationStamp INTEGER NOT NULL DEFAULT 0, contextID INTEGER NOT "
    "NULL DEFAULT 0, dueFlag INTEGER NOT NULL DEFAULT 0, priority REAL NOT NULL DEFAULT 0.0, "
    "priorityTime INTEGER NOT NULL DEFAULT 0, priorityOrder INTEGER NOT NULL DEFAULT 0, dueIsDay "
    "INTEGER NOT NULL DEFAULT 0, dueStatedFor INTEGER NOT NULL DEFAULT 0)",
    "CREATE UNIQUE INDEX wishIDs ON wishes (wishID, contextID)",
    "CREATE INDEX toDoList ON wishes (priority DESC, priorityTime, priorityOrder)",
    "CREATE TABLE platforms (platformIndex INTEGER PRIMARY KEY ON CONFLICT REPLACE, creationTime "
    "INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE places (placeID INTEGER NOT NULL, contextID INTEGER NOT NULL DEFAULT 0, name "
    "TEXT NOT NULL, notes TEXT NOT NULL, hours BLOB NOT NULL, modificationStamp INTEGER NOT NULL "
    "DEFAULT 0, existence INTEGER NOT NULL DEFAULT 0, substitutePlace INTEGER NOT NULL DEFAULT 0, "
    "creationStamp INTEGER NOT NULL DEFAULT 0, deletionStamp INTEGER NOT NULL DEFAULT 0, latitude "
    "REAL NOT NULL DEFAULT 1000.0, longitude REAL NOT NULL DEFAULT 1000.0, radius REAL NOT NULL "
    "DEFAULT 50.0)",
    "CREATE TABLE includedPlaces (parentPlaceID INTEGER NOT NULL, parentContextID INTEGER NOT "
    "NULL DEFAULT 0, includedPlaceID INTEGER NOT NULL)",
    "CREATE UNIQUE INDEX placeIDs ON places (placeID, contextID)",
    "CREATE INDEX parentPlaceIDs ON includedPlaces (parentPlaceID, parentContextID)",
    "CREATE TABLE appointments (appointmentID INTEGER NOT NULL, contextID INTEGER NOT NULL "
    "DEFAULT 0, wishID INTEGER NOT NULL, startTime INTEGER NOT NULL, duration INTEGER NOT NULL "
    "DEFAULT 60, specificTime INTEGER NOT NULL default 1, repeatType INTEGER NOT NULL DEFAULT 0, "
    "repeatLastTime INTEGER NOT NULL DEFAULT 0, repeatFrequency INTEGER NOT NULL DEFAULT 1, "
    "repeatDaysOfWeek INTEGER NOT NULL DEFAULT 0, repeatStartOfWeek INTEGER NOT NULL DEFAULT 0, "
    "repeatOccurrence INTEGER NOT NULL DEFAULT 0, notes TEXT NOT NULL, modificationStamp INTEGER "
    "NOT NULL DEFAULT 0, existence INTEGER NOT NULL DEFAULT 0, creationStamp INTEGER NOT NULL "
    "DEFAULT 0, deletionStamp INTEGER NOT NULL DEFAULT 0, previousRepeatType INTEGER NOT NULL "
    "DEFAULT 1)",
    "CREATE UNIQUE INDEX appointmentIDs ON appointments (appointmentID, contextID)",
    "CREATE INDEX appointmentsByWishID ON appointments (wishID, contextID)",
    "CREATE TABLE appointmentExceptions (parentAppointmentID INTEGER NOT NULL, parentContextID "
    "INTEGER NOT NULL DEFAULT 0, exception INTEGER NOT NULL)",
    "CREATE INDEX parentAppointmentIDs ON appointmentExceptions (parentAppointmentID, "
    "parentContextID)",
    "CREATE TABLE sync (remoteContextID INTEGER NOT NULL PRIMARY KEY, remoteDescription TEXT NOT "
    "NULL DEFAULT 0, localStamp INTEGER NOT NULL DEFAULT 0, remoteStamp INTEGER NOT NULL DEFAULT "
    "0, lastSyncTime INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE completions (modStamp INTEGER NOT NULL, wishID INTEGER NOT NULL, "
    "completionTime INTEGER NOT NULL)",
    "CREATE INDEX completionsByWishID ON completions (wishID)",
    "CREATE INDEX completionsByCompletionTime ON completions (completionTime)",
};

constexpr const char* kUpgradeStatements[] = {
    "ALTER TABLE places ADD COLUMN latitude REAL NOT NULL DEFAULT 1000.0",
    "ALTER TABLE places ADD COLUMN longitude REAL NOT NULL DEFAULT 1000.0",
    "ALTER TABLE places ADD COLUMN radius REAL NOT NULL DEFAULT 50.0",
};
// The columns version 1's places table lacks, all at its end.
constexpr std::size_t kVersion1MissingPlaceColumns = std::size(kUpgradeStatements);
// Whether a task's due date is a day, and the due time that was said of:
// what versions 1 and 2 lack, at the end of the tasks' table.
constexpr const char* kUpgradeFromVersion2Statements[] = {
    "ALTER TABLE wishes ADD COLUMN dueIsDay INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE wishes ADD COLUMN dueStatedFor INTEGER NOT NULL DEFAULT 0",
};
constexpr std::size_t kVersion2MissingWishColumns = std::size(kUpgradeFromVersion2Statements);

// The columns of our table that a file of that version lacks, at its end.
std::size_t MissingColumns(const std::string& name, int version) {
    if (name == "places" && version == 1) {
        return kVersion1MissingPlaceColumns;
    }
    if (name == "wishes" && (version == 1 || version == 2)) {
        return kVersion2MissingWishColumns;
    }
    return 0;
}

constexpr char kSelectVersion[] = "SELECT value FROM globals WHERE id = 1";
constexpr char kSelectObjects[] = "SELECT type, name, tbl_name FROM sqlite_master";
constexpr char kSelectDefinitions[] =
    "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name";
constexpr char kSelectColumns[] =
    "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)";
constexpr char kSelectIndexColumns[] =
    "SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno";
// Every index of every table, in one pass over the schema: whether it is
// unique, and whether building it runs an expression of the file's (a
// condition on the rows it holds, or a key that is an expression).
constexpr char kSelectIndexFacts[] =
    "SELECT i.name, i.\"unique\", i.partial OR EXISTS (SELECT 1 FROM pragma_index_xinfo(i.name) "
    "WHERE key = 1 AND cid = -2) FROM sqlite_master AS t, pragma_index_list(t.name) AS i WHERE "
    "t.type = 'table'";
// The tables for which SQLite computes a column whenever a row is read.
constexpr char kSelectComputingTables[] =
    "SELECT name FROM sqlite_master AS t WHERE type = 'table' AND EXISTS (SELECT 1 FROM "
    "pragma_table_xinfo(t.name) WHERE hidden IN (2, 3))";

std::string Text(sqlite3_stmt* statement, int column) {
    const auto* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string("\x01null");
}

// SQLite compares the names of tables and indexes without regard to the
// case of ASCII letters ("WISHIDS" is the index wishIDs), and so do we.
std::string Folded(std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name;
}

// The name as an SQL identifier, whatever it holds.
std::string QuotedIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

// The name as an identifier of the main database: `REINDEX name` alone
// would take a collation's name for the collation.
std::string QualifiedIdentifier(const std::string& name) {
    return "main." + QuotedIdentifier(name);
}

// One object's layout as text rows, so that two layouts compare as
// vectors; its table's name folded, its own as stored.
struct Layout {
    std::string mType;
    std::string mTable;
    std::string mName;
    std::vector<std::string> mRows;
    // For an index: building it would run an expression of the file's (a
    // key that is an expression, or a condition on the rows it holds).
    // Such an index of another program is left out, never built: its
    // expressions could ask for any amount of work (a string of a billion
    // characters for each row), and a function it names may not exist here.
    bool mComputesKeys = false;
};

std::vector<std::string> Rows(Vantrell::SQLite::Database& database, const char* sql,
                              const std::string& name, int columns) {
    Vantrell::SQLite::Statement statement(database, sql);
    statement.Bind(1, name);
    std::vector<std::string> rows;
    while (statement.Step()) {
        std::string row;
        for (int i = 0; i < columns; ++i) {
            row += Text(statement.GetHandle(), i) + '\x1f';
        }
        rows.push_back(row);
    }
    return rows;
}

// A trigger or a view, which a document of ours never holds.
struct ForeignObject {
    std::string mType;
    std::string mName;
};

// The layouts by folded name; the triggers and views go to the list too.
// Only the objects under the names of ours are read column by column (all
// of them without that list): a file may hold any number of others, and
// each is read in the one pass over the schema.
std::map<std::string, Layout> ReadLayouts(Vantrell::SQLite::Database& database,
                                          std::vector<ForeignObject>& triggersAndViews,
                                          const std::map<std::string, Layout>* ours = nullptr) {
    std::map<std::string, Layout> layouts;
    triggersAndViews.clear();
    struct IndexFacts {
        std::string mUnique;
        bool mComputesKeys;
    };
    std::map<std::string, IndexFacts> facts;
    {
        Vantrell::SQLite::Statement indexes(database, kSelectIndexFacts);
        while (indexes.Step()) {
            facts[Folded(Text(indexes.GetHandle(), 0))] = {
                Text(indexes.GetHandle(), 1), sqlite3_column_int(indexes.GetHandle(), 2) != 0};
        }
    }
    {
        Vantrell::SQLite::Statement objects(database, kSelectObjects);
        while (objects.Step()) {
            const std::string name = Text(objects.GetHandle(), 1);
            Layout layout{
                Text(objects.GetHandle(), 0), Folded(Text(objects.GetHandle(), 2)), name, {}};
            if (layout.mType == "trigger" || layout.mType == "view") {
                triggersAndViews.push_back({layout.mType, name});
            }
            layouts.emplace(Folded(name), std::move(layout));
        }
    }
    for (auto& [name, layout] : layouts) {
        const auto fact = facts.find(name);
        if (layout.mType == "index") {
            layout.mComputesKeys = fact != facts.end() && fact->second.mComputesKeys;
        }
        if (ours != nullptr && !ours->contains(name)) {
            continue;
        }
        if (layout.mType == "table") {
            layout.mRows = Rows(database, kSelectColumns, layout.mName, 5);
        } else if (layout.mType == "index") {
            layout.mRows = Rows(database, kSelectIndexColumns, layout.mName, 2);
            layout.mRows.push_back(fact != facts.end() ? fact->second.mUnique : "?");
        }
    }
    return layouts;
}

// Every object's kind, names and defining text, in name order.
std::vector<std::string> Definitions(Vantrell::SQLite::Database& database) {
    Vantrell::SQLite::Statement statement(database, kSelectDefinitions);
    std::vector<std::string> rows;
    while (statement.Step()) {
        std::string row;
        for (int i = 0; i < 4; ++i) {
            row += Text(statement.GetHandle(), i) + '\x1f';
        }
        rows.push_back(row);
    }
    return rows;
}

// A scratch database built by the same statements as a new file.
void BuildScratch(Vantrell::SQLite::Database& scratch) {
    scratch.Execute(kCreateGlobals);
    for (const char* sql : kCreateStatements) {
        scratch.Execute(sql);
    }
}

// Our own layout, read back from the scratch database.
const std::map<std::string, Layout>& ExpectedLayouts() {
    static const std::map<std::string, Layout> layouts = [] {
        Vantrell::SQLite::Database scratch(":memory:");
        BuildScratch(scratch);
        std::vector<ForeignObject> unused;
        return ReadLayouts(scratch, unused);
    }();
    return layouts;
}

const std::vector<std::string>& ExpectedDefinitions() {
    static const std::vector<std::string> definitions = [] {
        Vantrell::SQLite::Database scratch(":memory:");
        BuildScratch(scratch);
        return Definitions(scratch);
    }();
    return definitions;
}

bool Matches(const Layout& expected, const Layout& actual, const std::string& name, int version) {
    if (expected.mType != actual.mType || expected.mTable != actual.mTable) {
        return false;
    }
    std::vector<std::string> rows = expected.mRows;
    if (expected.mType == "table") {
        rows.resize(rows.size() - MissingColumns(name, version));
    }
    // A newer version may have added columns at the end of our tables.
    if (version > SQLiteContext::kCurrentSchemaVersion && expected.mType == "table" &&
        actual.mRows.size() > rows.size()) {
        return std::equal(rows.begin(), rows.end(), actual.mRows.begin());
    }
    return rows == actual.mRows;
}

// Whether the file's table defines the index's key columns as ours does.
bool KeyColumnsMatch(const Layout& expectedTable, const Layout& actualTable,
                     const Layout& expectedIndex) {
    if (actualTable.mType != "table") {
        return false;
    }
    const auto rowOf = [](const Layout& table, const std::string& column) -> const std::string* {
        for (const std::string& row : table.mRows) {
            if (row.starts_with(column)) {
                return &row;
            }
        }
        return nullptr;
    };
    // The index's rows are a column's name and order each, then whether it
    // is unique.
    for (std::size_t i = 0; i + 1 < expectedIndex.mRows.size(); ++i) {
        const std::string& key = expectedIndex.mRows[i];
        const std::string column = key.substr(0, key.find('\x1f') + 1);
        const std::string* expected = rowOf(expectedTable, column);
        const std::string* found = rowOf(actualTable, column);
        if (expected == nullptr || found == nullptr || *expected != *found) {
            return false;
        }
    }
    return true;
}

using MacFramework::String;

// The most objects a refusal names: a file may hold thousands.
constexpr std::size_t kObjectsNamed = 3;
// The longest name a refusal gives whole, in bytes; a longer one is cut
// (at a character's start) and ends in an ellipsis.
constexpr std::size_t kLongestNameShown = 60;

// Characters that would change how the words around a name read rather
// than show themselves: line breaks and other controls, the marks and
// overrides of writing direction, and the invisible ones.
bool ChangesTheWords(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB);
}

// The name as a refusal shows it: a character that would change how the
// words around it read, or a byte that is no character, is written out as
// its number ("\u{202E}", "\x0A"), so that the words reach the person or
// the phone as they were written. A longer name than kLongestNameShown is
// cut (at a character's start) and ends in an ellipsis.
String ShownName(const std::string& name) {
    std::string_view rest = name;
    bool cut = false;
    if (rest.size() > kLongestNameShown) {
        std::size_t end = kLongestNameShown;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
            --end;
        }
        rest = rest.substr(0, end);
        cut = true;
    }
    std::string shown;
    while (!rest.empty()) {
        const auto* text = reinterpret_cast<const unsigned char*>(rest.data());
        char32_t c = 0;
        std::size_t length = 0;
        if (VantXML::DecodeUTF8(text, text + rest.size(), c, length) !=
            VantXML::UTF8Status::kCharacter) {
            length = 0;
        }
        char number[16];
        if (length == 0 || (length == 1 && ChangesTheWords(c))) {
            std::snprintf(number, sizeof number, "\\x%02X", static_cast<unsigned char>(rest[0]));
            shown += number;
            rest.remove_prefix(1);
        } else if (ChangesTheWords(c)) {
            std::snprintf(number, sizeof number, "\\u{%04X}", static_cast<unsigned>(c));
            shown += number;
            rest.remove_prefix(length);
        } else {
            shown += rest.substr(0, length);
            rest.remove_prefix(length);
        }
    }
    return String::UTF8(cut ? shown + "\u2026" : shown);
}

// "the trigger “a”" or "the view “b”".
String NamedObject(const ForeignObject& object) {
    const String what =
        object.mType == "trigger"
            ? String::Localized("the trigger \u201C%@\u201D", "a trigger a document holds")
            : String::Localized("the view \u201C%@\u201D", "a view a document holds");
    return String::Format(what, ShownName(object.mName));
}

// "2 triggers and 10000 views", as counted.
String CountedObjects(std::size_t triggers, std::size_t views) {
    const String t = triggers == 1
                         ? String::Localized("1 trigger", "one trigger a document holds")
                         : String::Format(String::Localized("%@ triggers", "triggers counted"),
                                          String::UTF8(std::to_string(triggers)));
    const String v = views == 1 ? String::Localized("1 view", "one view a document holds")
                                : String::Format(String::Localized("%@ views", "views counted"),
                                                 String::UTF8(std::to_string(views)));
    if (views == 0) {
        return t;
    }
    if (triggers == 0) {
        return v;
    }
    return String::Format(String::Localized("%@ and %@", "triggers and views counted"), t, v);
}

// Why the file is refused for the triggers and views it holds, and what to
// do; in words that continue "because". However many it holds, the words
// stay short: the counts, and the names of the first few.
std::string TriggersAndViewsCause(const std::vector<ForeignObject>& objects) {
    std::size_t triggers = 0;
    for (const ForeignObject& object : objects) {
        triggers += object.mType == "trigger" ? 1 : 0;
    }
    const std::size_t views = objects.size() - triggers;
    // Why each kind is refused: what a trigger does, what a view does.
    const String why =
        views == 0 ? String::Localized("A trigger would run whenever Merrow changes the document",
                                       "why a SQLite document with triggers is refused")
        : triggers == 0
            ? String::Localized("A view is a query that another program stored in the "
                                "document, which SQLite would work out, at whatever cost it "
                                "asks, whenever the document's tables are read",
                                "why a SQLite document with views is refused")
            : String::Localized("A trigger would run whenever Merrow changes the document, and "
                                "a view is a query that SQLite would work out, at whatever cost "
                                "it asks, whenever the document's tables are read",
                                "why a SQLite document with triggers and views is refused");
    const String cause =
        objects.size() == 1
            ? String::Localized("it holds %@, which Merrow did not make. %@, so Merrow opens no "
                                "document that holds triggers or views. Remove it with a SQLite "
                                "tool (such as sqlite3), or open a copy of the document without "
                                "it",
                                "why a SQLite document with a trigger or a view is refused")
            : String::Localized("it holds %@, which Merrow did not make. %@, so Merrow opens no "
                                "document that holds triggers or views. Remove them with a "
                                "SQLite tool (such as sqlite3), or open a copy of the document "
                                "without them",
                                "why a SQLite document with triggers or views is refused");
    if (objects.size() == 1) {
        return String::Format(cause, NamedObject(objects.front()), why).to_utf8();
    }
    const std::size_t named = std::min(objects.size(), kObjectsNamed);
    std::string names;
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0) {
            names += i + 1 < named || named < objects.size()
                         ? ", "
                         : String::Localized(" and ", "before the last of a list").to_utf8();
        }
        names += NamedObject(objects[i]).to_utf8();
    }
    const String list =
        named == objects.size()
            ? String::UTF8(names)
            : String::Format(String::Localized("%@, among them %@",
                                               "counted triggers and views, the first named"),
                             CountedObjects(triggers, views), String::UTF8(names));
    return String::Format(cause, list, why).to_utf8();
}

// Why the file is refused when another object has taken the name of one of
// our indexes (its own index on another table, say), and what to do.
std::string NameTakenCause(const Layout& ours, const Layout& theirs, const std::string& table) {
    const bool index = theirs.mType == "index";
    const String what =
        index ? String::Format(String::Localized("an index named \u201C%@\u201D on the table "
                                                 "\u201C%@\u201D",
                                                 "another program's index of a document"),
                               ShownName(theirs.mName), ShownName(table))
              : String::Format(String::Localized("a table named \u201C%@\u201D",
                                                 "another program's table of a document"),
                               ShownName(theirs.mName));
    const String kind = index ? String::Localized("index", "what to rename in a document")
                              : String::Localized("table", "what to rename in a document");
    return String::Format(
               String::Localized(
                   "it holds %@, which Merrow did not make. Merrow keeps an index of that name "
                   "on its table \u201C%@\u201D and cannot make it while the name is taken. "
                   "Give the other %@ another name with a SQLite tool (such as sqlite3), then "
                   "open the document again",
                   "why a SQLite document whose index name is taken is refused"),
               what, String::UTF8(ours.mName), kind)
        .to_utf8();
}

// The columns of one of our tables that another program made SQLite compute
// from the others: each read or write of the row would run an expression of
// the file's. The table's layout, as the check compares it, hides them.
std::vector<std::string> ComputedColumns(Vantrell::SQLite::Database& database,
                                         const std::string& table) {
    Vantrell::SQLite::Statement statement(
        database, "SELECT name FROM pragma_table_xinfo(?) WHERE hidden <> 0 ORDER BY cid");
    statement.Bind(1, table);
    std::vector<std::string> columns;
    while (statement.Step()) {
        columns.push_back(Text(statement.GetHandle(), 0));
    }
    return columns;
}

// Why the file is refused for a computed column of one of our tables, and
// what to do.
std::string ComputedColumnCause(const std::string& table, const std::string& column) {
    return String::Format(
               String::Localized(
                   "its table \u201C%@\u201D holds a column (\u201C%@\u201D) that another "
                   "program made for SQLite to compute whenever the table is read or changed. "
                   "Merrow runs nothing a document defines, so it opens no document with such "
                   "a column. Remove the column with a SQLite tool (such as sqlite3), or open a "
                   "copy of the document without it",
                   "why a SQLite document with a computed column is refused"),
               ShownName(table), ShownName(column))
        .to_utf8();
}

// Whether the table keeps its rows without row numbers ("WITHOUT ROWID"),
// as ours never do: every record of ours is read and changed by its row
// number.
bool WithoutRowNumbers(Vantrell::SQLite::Database& database, const std::string& table) {
    Vantrell::SQLite::Statement statement(
        database, "SELECT wr FROM pragma_table_list WHERE schema = 'main' AND name = ?");
    statement.Bind(1, table);
    return statement.Step() && sqlite3_column_int(statement.GetHandle(), 0) != 0;
}

// Why the file is refused for one of our tables made again without row
// numbers, and what to do.
std::string WithoutRowNumbersCause(const std::string& table) {
    return String::Format(
               String::Localized(
                   "another program made its table \u201C%@\u201D again in a form that keeps "
                   "no row numbers (\u201CWITHOUT ROWID\u201D), which Merrow cannot read or "
                   "change. Open the document with the program that changed it and make the "
                   "table again in its first form, or open a copy of the document made before "
                   "the change",
                   "why a SQLite document whose table keeps no row numbers is refused"),
               ShownName(table))
        .to_utf8();
}

// Whether one of our tables in the file holds a computed column: the check
// refuses such a file.
bool HoldsComputedColumns(Vantrell::SQLite::Database& database,
                          const std::map<std::string, Layout>& actual) {
    for (const auto& [name, layout] : ExpectedLayouts()) {
        const auto found = actual.find(name);
        if (layout.mType == "table" && found != actual.end() && found->second.mType == "table" &&
            !ComputedColumns(database, found->second.mName).empty()) {
            return true;
        }
    }
    return false;
}

// Leaves out an index of another program that computes its keys, with a
// line in the log that says so.
void LeaveOut(Vantrell::SQLite::Database& database, const std::string& index) {
    std::fprintf(stderr,
                 "Merrow: left out the index \u201C%s\u201D of another program: it computes its "
                 "keys with expressions the document defines, which Merrow does not run\n",
                 index.c_str());
    database.Execute(("DROP INDEX " + QualifiedIdentifier(index)).c_str());
}

// A record table of ours: its key, the column that names a record for the
// log, the words for one of its records, the identities none of its records
// may have (0 names no record; 1 is "any open place", no place record), and
// the rows elsewhere that belong to a record by its identity.
struct RecordTable {
    struct Child {
        const char* mTable;
        const char* mKey;
        const char* mPartner; // null for rows that no partner's copy has
    };
    const char* mTable;
    const char* mKey;
    const char* mName;
    const char* mKind;
    const char* mReserved;
    std::vector<Child> mChildren;
};

const std::vector<RecordTable>& RecordTables() {
    static const std::vector<RecordTable> tables = {
        {"wishes",
         "wishID",
         "name",
         "task",
         "(0)",
         {{"appointments", "wishID", "contextID"}, {"completions", "wishID", nullptr}}},
        {"places",
         "placeID",
         "name",
         "place",
         "(0, 1)",
         {{"includedPlaces", "parentPlaceID", "parentContextID"}}},
        {"appointments",
         "appointmentID",
         "notes",
         "event",
         "(0)",
         {{"appointmentExceptions", "parentAppointmentID", "parentContextID"}}},
    };
    return tables;
}

const RecordTable* RecordTableWithKeyIndex(const std::string& index) {
    const std::string folded = Folded(index);
    for (const auto& [name, table] :
         {std::pair{"wishids", 0}, std::pair{"placeids", 1}, std::pair{"appointmentids", 2}}) {
        if (folded == name) {
            return &RecordTables()[static_cast<std::size_t>(table)];
        }
    }
    return nullptr;
}

// An identity that no record of the table has, nor may have.
std::int64_t FreeIdentity(Vantrell::SQLite::Database& database, const RecordTable& table) {
    const std::string sql =
        std::string("SELECT 1 FROM ") + table.mTable + " WHERE " + table.mKey + " = ?";
    for (;;) {
        const auto id = static_cast<std::int64_t>(MerrowPrefs::GetRandomNumber());
        if (id == 0 || id == static_cast<std::int64_t>(kPlaceAnyOpen)) {
            continue;
        }
        Vantrell::SQLite::Statement taken(database, sql.c_str());
        taken.Bind(1, id);
        if (!taken.Step()) {
            return id;
        }
    }
}

// Gives each record of the table (not a partner's copy) that cannot keep its
// identity a new one that no row has, and names it in the log: a record
// stored under an identity none may have, which nothing could find, takes
// the rows that belong to that identity with it (the first such record,
// where several share it); a record stored under the identity of an
// earlier one leaves them, and the links and references that
// name the identity, to that one. Either way no record is lost: the reading
// and the check place it. Returns how many were given one.
// Which records GiveRecordsIdentities looks at: those under an identity none
// may have, or those too that share one with an earlier record (a walk over
// the whole table).
enum class Which { kReserved, kAll };

std::size_t GiveRecordsIdentities(Vantrell::SQLite::Database& database, const RecordTable& table,
                                  Which which) {
    const std::string tableName = table.mTable;
    const std::string key = table.mKey;
    struct Row {
        std::int64_t rowid;
        std::int64_t id;
        std::string name;
        bool reserved;
    };
    std::vector<Row> rows;
    {
        const std::string reserved = key + " IN " + table.mReserved;
        const std::string shared = which == Which::kAll
                                       ? " OR rowid NOT IN (SELECT min(rowid) FROM " + tableName +
                                             " WHERE contextID = 0 GROUP BY " + key + ")"
                                       : std::string();
        const std::string sql = "SELECT rowid, " + key + ", " + table.mName + ", " + reserved +
                                " FROM " + tableName + " WHERE contextID = 0 AND (" + reserved +
                                shared + ") ORDER BY rowid";
        Vantrell::SQLite::Statement statement(database, sql.c_str());
        while (statement.Step()) {
            rows.push_back({sqlite3_column_int64(statement.GetHandle(), 0),
                            sqlite3_column_int64(statement.GetHandle(), 1),
                            Text(statement.GetHandle(), 2),
                            sqlite3_column_int(statement.GetHandle(), 3) != 0});
        }
    }
    // The reserved identities whose rows a record has taken.
    std::set<std::int64_t> taken;
    for (const Row& row : rows) {
        const std::int64_t id = FreeIdentity(database, table);
        {
            const std::string sql = "UPDATE " + tableName + " SET " + key + " = ? WHERE rowid = ?";
            Vantrell::SQLite::Statement update(database, sql.c_str());
            update.Bind(1, id);
            update.Bind(2, row.rowid);
            update.Step();
        }
        // The first record under an identity none may have takes what
        // belongs to it, as the first of records sharing an identity keeps
        // it.
        if (row.reserved && taken.insert(row.id).second) {
            for (const RecordTable::Child& child : table.mChildren) {
                const std::string sql =
                    std::string("UPDATE ") + child.mTable + " SET " + child.mKey + " = ? WHERE " +
                    child.mKey + " = ?" +
                    (child.mPartner != nullptr ? std::string(" AND ") + child.mPartner + " = 0"
                                               : std::string());
                Vantrell::SQLite::Statement update(database, sql.c_str());
                update.Bind(1, id);
                update.Bind(2, row.id);
                update.Step();
            }
        }
        std::fprintf(stderr,
                     row.reserved ? "Merrow: the %s \u201C%s\u201D was stored under the "
                                    "identity %lld, which no %s may have; it is kept under a "
                                    "new one\n"
                                  : "Merrow: the %s \u201C%s\u201D was stored under the "
                                    "identity %lld of another %s; it is kept under a new one\n",
                     table.mKind, row.name.c_str(), static_cast<long long>(row.id), table.mKind);
    }
    return rows.size();
}

// The name SQLite gives after the text in its error message, up to what
// follows it; empty when the message does not have the text.
std::string NamedAfter(const std::string& message, const std::string& text) {
    const std::size_t at = message.find(text);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = at + text.size();
    return message.substr(start, message.find_first_of(" (", start) - start);
}

// Why an index of another program cannot be kept, when SQLite does not know
// the collation or the function it was made with, and what to do; empty for
// any other error. The index is named when known.
std::string UnknownRoutineCause(const Vantrell::SQLite::Exception& error,
                                const std::string& index) {
    if ((error.GetCode() & 0xff) != SQLITE_ERROR) {
        return {};
    }
    const std::string message = error.what();
    const std::string collation = NamedAfter(message, "no such collation sequence: ");
    std::string function = NamedAfter(message, "unknown function: ");
    if (function.empty()) {
        function = NamedAfter(message, "no such function: ");
    }
    String routine;
    if (!collation.empty()) {
        routine = String::Format(String::Localized("a way of sorting text (\u201C%@\u201D)",
                                                   "an unknown collation of an index"),
                                 ShownName(collation));
    } else if (!function.empty()) {
        routine = String::Format(
            String::Localized("a function (\u201C%@\u201D)", "an unknown function of an index"),
            ShownName(function));
    } else {
        return {};
    }
    const String which =
        index.empty() ? String::Localized("an index", "an index of another program, not named")
                      : String::Format(String::Localized("the index \u201C%@\u201D",
                                                         "an index of another program"),
                                       ShownName(index));
    return String::Format(
               String::Localized(
                   "it holds %@ that another program made with %@ that Merrow does not have, "
                   "so Merrow cannot keep the index up to date. Remove the index with a SQLite "
                   "tool (such as sqlite3), or open the document with the program that made it "
                   "and remove it there, then open the document again",
                   "why a SQLite document with an index Merrow cannot build is refused"),
               which, routine)
        .to_utf8();
}

// Whether the byte may stand in an SQL identifier written without quotes.
bool IsBareIdentifierByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// The index's defining text with its name replaced by the new one; empty
// when the text is not of the form SQLite stores ("CREATE INDEX " or
// "CREATE UNIQUE INDEX ", then the name as written, then the rest) or the
// name written there is not the index's.
std::string RenamedDefinition(const std::string& sql, const std::string& name,
                              const std::string& newName) {
    std::size_t start = std::string::npos;
    for (const char* prefix : {"CREATE INDEX ", "CREATE UNIQUE INDEX "}) {
        if (sql.starts_with(prefix)) {
            start = std::string(prefix).size();
        }
    }
    if (start == std::string::npos || start >= sql.size()) {
        return {};
    }
    std::string written;
    std::size_t end = start;
    const char open = sql[start];
    if (open == '"' || open == '`' || open == '\'' || open == '[') {
        const char close = open == '[' ? ']' : open;
        for (end = start + 1; end < sql.size(); ++end) {
            if (sql[end] != close) {
                written += sql[end];
            } else if (close != ']' && end + 1 < sql.size() && sql[end + 1] == close) {
                // A doubled quote stands for one.
                written += close;
                ++end;
            } else {
                break;
            }
        }
        if (end == sql.size()) {
            return {};
        }
        ++end;
    } else {
        while (end < sql.size() && IsBareIdentifierByte(sql[end])) {
            written += sql[end++];
        }
    }
    if (Folded(written) != Folded(name)) {
        return {};
    }
    return sql.substr(0, start) + QuotedIdentifier(newName) + sql.substr(end);
}

// A name no object of the file has, made from the index's own.
std::string FreeIndexName(const std::map<std::string, Layout>& layouts, const std::string& name) {
    std::string free = name + "_renamed";
    for (int n = 2; layouts.contains(Folded(free)); ++n) {
        free = name + "_renamed" + std::to_string(n);
    }
    return free;
}

// The index bearing the name of one of ours, made by another program, is
// made again under a free name by its own definition and the name given
// back to us. Returns the new name, empty when its definition cannot be
// read for the name (the check then refuses the file in words). Throws
// the words of an index that cannot be built here; one that its table's
// rows no longer fit (a unique key stored twice) is left dropped, as any
// other index of another program.
std::string RenameIndex(Vantrell::SQLite::Database& database,
                        std::map<std::string, Layout>& layouts, const Layout& theirs) {
    if (theirs.mComputesKeys) {
        const std::string name = theirs.mName;
        LeaveOut(database, name);
        layouts.erase(Folded(name));
        return name;
    }
    std::string sql;
    {
        Vantrell::SQLite::Statement definition(
            database, "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?");
        definition.Bind(1, theirs.mName);
        if (definition.Step() && sqlite3_column_type(definition.GetHandle(), 0) == SQLITE_TEXT) {
            sql = Text(definition.GetHandle(), 0);
        }
    }
    const std::string newName = FreeIndexName(layouts, theirs.mName);
    const std::string renamed = RenamedDefinition(sql, theirs.mName, newName);
    if (renamed.empty()) {
        return {};
    }
    database.Execute(("DROP INDEX " + QualifiedIdentifier(theirs.mName)).c_str());
    try {
        database.Execute(renamed.c_str());
    } catch (const Vantrell::SQLite::Exception& error) {
        if (const std::string cause = UnknownRoutineCause(error, theirs.mName); !cause.empty()) {
            throw StorableObject::DataFormatError(cause);
        }
        if ((error.GetCode() & 0xff) != SQLITE_CONSTRAINT) {
            throw;
        }
    }
    Layout moved = theirs;
    moved.mName = newName;
    layouts.erase(Folded(theirs.mName));
    layouts.emplace(Folded(newName), std::move(moved));
    return newName;
}

// Whether a line of the check's report is about an index whose entries do
// not match its table's rows, not about the file's pages or a table's
// rows.
bool IndexContentFault(const std::string& line) {
    return line.find(" index ") != std::string::npos &&
           (line.starts_with("row ") || line.starts_with("rowid ") ||
            line.starts_with("wrong # of entries") || line.starts_with("non-unique entry"));
}

// The first index made with the collation SQLite did not have, by the
// error; empty when none is found.
std::string IndexWithCollationOf(Vantrell::SQLite::Database& database,
                                 const Vantrell::SQLite::Exception& error) {
    const std::string collation = NamedAfter(error.what(), "no such collation sequence: ");
    if (collation.empty()) {
        return {};
    }
    Vantrell::SQLite::Statement statement(
        database, "SELECT i.name FROM sqlite_master AS i WHERE i.type = 'index' AND EXISTS "
                  "(SELECT 1 FROM pragma_index_xinfo(i.name) WHERE coll = ? COLLATE NOCASE) "
                  "ORDER BY i.name LIMIT 1");
    statement.Bind(1, collation);
    return statement.Step() ? Text(statement.GetHandle(), 0) : std::string();
}

// The column's name from a table's layout row.
std::string ColumnOf(const std::string& row) {
    return row.substr(0, row.find('\x1f'));
}

// Why the file is refused when one of our tables or indexes is laid out
// otherwise than ours (another program widened a table, changed a
// column's type, made an index over other columns), naming what differs
// and what to do; in words that continue "because".
std::string LayoutCause(const Layout& expected, const Layout& theirs, const std::string& name,
                        int version) {
    const String what = String::Localized(
        ". Merrow reads only documents laid out as it lays them out: open a copy of the "
        "document made before another program changed it",
        "what to do with a SQLite document laid out otherwise");
    if (expected.mType != "table" || theirs.mType != "table") {
        return String::Format(String::Localized("its index \u201C%@\u201D is not made as Merrow "
                                                "makes it%@",
                                                "why a SQLite document with another index is "
                                                "refused"),
                              ShownName(theirs.mName), what)
            .to_utf8();
    }
    const std::size_t columns = expected.mRows.size() - MissingColumns(name, version);
    if (theirs.mRows.size() != columns) {
        return String::Format(
                   String::Localized("its table \u201C%@\u201D has %@ columns, where Merrow's "
                                     "has %@%@",
                                     "why a SQLite document with a table of other columns is "
                                     "refused"),
                   ShownName(theirs.mName), String::UTF8(std::to_string(theirs.mRows.size())),
                   String::UTF8(std::to_string(columns)), what)
            .to_utf8();
    }
    std::size_t differs = 0;
    while (differs + 1 < columns && expected.mRows[differs] == theirs.mRows[differs]) {
        ++differs;
    }
    return String::Format(
               String::Localized("the column \u201C%@\u201D of its table \u201C%@\u201D is not "
                                 "as Merrow makes it%@",
                                 "why a SQLite document with a changed column is refused"),
               ShownName(ColumnOf(theirs.mRows[differs])), ShownName(theirs.mName), what)
        .to_utf8();
}

// Why the file is refused whose check found it damaged, from the first
// fault the check named and how many it found; in words that continue
// "because".
std::string DamageCause(const std::string& first, std::size_t faults) {
    const bool loop = first.find("2nd reference to page") != std::string::npos ||
                      first.find("verflow list length") != std::string::npos;
    const String found =
        loop ? String::Localized("a chain of its pages leads back to a page it passed already, so "
                                 "what it holds there cannot be read",
                                 "a SQLite document with pages that go round")
             : String::Localized("part of it is damaged and cannot be read",
                                 "a SQLite document found damaged");
    // The check names no more than this many.
    constexpr std::size_t kFaultsNamed = 100;
    const String count =
        faults == 1
            ? String::Localized("one fault", "faults a check found")
            : String::Format(faults >= kFaultsNamed
                                 ? String::Localized("%@ faults or more", "faults a check found")
                                 : String::Localized("%@ faults", "faults a check found"),
                             String::UTF8(std::to_string(faults)));
    return String::Format(String::Localized("%@ (SQLite's check of it found %@). Open a copy of "
                                            "the document made before it was damaged",
                                            "why a damaged SQLite document is refused"),
                          found, count)
        .to_utf8();
}

} // namespace

int Verify(Vantrell::SQLite::Database& database, Reading reading) {
    int version = 0;
    const auto readVersion = [&] {
        Vantrell::SQLite::Statement read(database, kSelectVersion);
        if (read.Step()) {
            version = sqlite3_column_int(read.GetHandle(), 0);
        }
    };
    // A file this version or a later one made holds exactly the objects
    // our statements define, which their stored texts show at once; any
    // other file gets the comparison column by column.
    if (Definitions(database) == ExpectedDefinitions()) {
        readVersion();
    }
    if (version < 2) {
        version = 0;
        std::vector<ForeignObject> triggersAndViews;
        const auto actual = ReadLayouts(database, triggersAndViews, &ExpectedLayouts());
        if (!triggersAndViews.empty()) {
            throw StorableObject::DataFormatError(TriggersAndViewsCause(triggersAndViews));
        }
        for (const auto& [name, expected] : ExpectedLayouts()) {
            const auto found = actual.find(name);
            if (expected.mType != "table" || found == actual.end() ||
                found->second.mType != "table") {
                continue;
            }
            if (const auto computed = ComputedColumns(database, found->second.mName);
                !computed.empty()) {
                throw StorableObject::DataFormatError(
                    ComputedColumnCause(found->second.mName, computed.front()));
            }
        }
        if (auto globals = actual.find("globals"); globals != actual.end()) {
            if (!Matches(ExpectedLayouts().at("globals"), globals->second, "globals", 2)) {
                throw StorableObject::DataFormatError();
            }
            readVersion();
        }
        for (const auto& [name, expected] : ExpectedLayouts()) {
            auto found = actual.find(name);
            if (found == actual.end() || Matches(expected, found->second, name, version)) {
                continue;
            }
            const Layout& theirs = found->second;
            // An index is never read when the rows alone are: ours are made
            // anew.
            if (reading == Reading::kRowsAlone && expected.mType == "index" &&
                theirs.mType == "index") {
                continue;
            }
            if (expected.mType == "index" &&
                (theirs.mType != "index" || theirs.mTable != expected.mTable)) {
                const auto table = actual.find(theirs.mTable);
                throw StorableObject::DataFormatError(
                    NameTakenCause(ExpectedLayouts().at(expected.mTable), theirs,
                                   table != actual.end() ? table->second.mName : theirs.mTable));
            }
            if (expected.mType == "table" && theirs.mType == "table" &&
                WithoutRowNumbers(database, theirs.mName)) {
                throw StorableObject::DataFormatError(WithoutRowNumbersCause(theirs.mName));
            }
            throw StorableObject::DataFormatError(LayoutCause(expected, theirs, name, version));
        }
    }
    // The check reads every column of every row, and so computes every
    // column that another program's table has SQLite compute: an expression
    // of the file's, at whatever cost it asks. Where the file holds such a
    // table, only our own tables (which hold no computed column, or were
    // refused above) are checked, one by one; the other program's are left
    // to it, and named in the log.
    std::vector<std::string> computing;
    {
        Vantrell::SQLite::Statement tables(database, kSelectComputingTables);
        while (tables.Step()) {
            computing.push_back(Text(tables.GetHandle(), 0));
        }
    }
    std::vector<std::string> checks;
    if (computing.empty()) {
        checks.emplace_back("PRAGMA quick_check");
    } else {
        for (const std::string& table : computing) {
            std::fprintf(stderr,
                         "Merrow: left the table \u201C%s\u201D of another program out of the "
                         "check: SQLite computes some of its columns with expressions the "
                         "document defines, which Merrow does not run\n",
                         table.c_str());
        }
        std::set<std::string> present;
        {
            Vantrell::SQLite::Statement objects(database, kSelectObjects);
            while (objects.Step()) {
                if (Text(objects.GetHandle(), 0) == "table") {
                    present.insert(Folded(Text(objects.GetHandle(), 1)));
                }
            }
        }
        for (const auto& [name, layout] : ExpectedLayouts()) {
            if (layout.mType == "table" && present.contains(name)) {
                checks.push_back("PRAGMA main.quick_check(" + QuotedIdentifier(layout.mName) + ")");
            }
        }
    }
    std::string firstFault;
    std::size_t faults = 0;
    try {
        for (const std::string& sql : checks) {
            Vantrell::SQLite::Statement check(database, sql.c_str());
            while (check.Step()) {
                const std::string row = Text(check.GetHandle(), 0);
                if (row == "ok" || (reading == Reading::kRowsAlone && IndexContentFault(row))) {
                    continue;
                }
                if (faults++ == 0) {
                    firstFault = row;
                }
            }
        }
    } catch (const Vantrell::SQLite::Exception& error) {
        if (const std::string cause =
                UnknownRoutineCause(error, IndexWithCollationOf(database, error));
            !cause.empty()) {
            throw StorableObject::DataFormatError(cause);
        }
        throw;
    }
    if (faults > 0) {
        std::fprintf(stderr,
                     "Merrow: the check of a SQLite document found %zu faults; the first: %s\n",
                     faults, firstFault.c_str());
        throw StorableObject::DataFormatError(DamageCause(firstFault, faults));
    }
    return version;
}

void RebuildIndexes(Vantrell::SQLite::Database& database) {
    // Decided by the layouts the check compares, not by the stored texts: a
    // file the check accepts may spell a type in other letters, part words
    // with tabs, name an index in other letters or, made by a later
    // version, add columns. Each index of ours is made again by our own
    // statement, so that building it evaluates nothing a file could have
    // written into its text (a partial index's condition).
    std::vector<ForeignObject> triggersAndViews;
    std::map<std::string, Layout> actual =
        ReadLayouts(database, triggersAndViews, &ExpectedLayouts());
    if (!triggersAndViews.empty() || HoldsComputedColumns(database, actual)) {
        // The check refuses the file.
        return;
    }
    Vantrell::SQLite::Transaction transaction(database);
    // First the other indexes on the document's tables, so that nothing
    // below (a record given a new identity) writes through one of them.
    // An index that computes its keys is left out: each write to its table
    // would run its expressions. Any other (a person's own, one that
    // another program made) may be damaged, and a lookup or count may go
    // through it: it is built again where it stands, by its own definition,
    // so that the person keeps it; one that the rows no longer fit (a
    // unique index over a value stored twice) is dropped, as ours is. One
    // under the name of one of ours is dealt with below.
    std::set<std::string> ourTables;
    for (const auto& [name, layout] : ExpectedLayouts()) {
        if (layout.mType == "table") {
            ourTables.insert(name);
        }
    }
    std::set<std::string> leftOut;
    std::vector<std::string> others;
    for (const auto& [name, layout] : actual) {
        if (layout.mType != "index" || !ourTables.contains(layout.mTable)) {
            continue;
        }
        if (layout.mComputesKeys) {
            LeaveOut(database, layout.mName);
            leftOut.insert(name);
        } else if (!ExpectedLayouts().contains(name)) {
            others.push_back(layout.mName);
        }
    }
    for (const std::string& name : leftOut) {
        actual.erase(name);
    }
    for (const std::string& name : others) {
        const std::string identifier = QualifiedIdentifier(name);
        try {
            database.Execute(("REINDEX " + identifier).c_str());
        } catch (const Vantrell::SQLite::Exception& error) {
            if (const std::string cause = UnknownRoutineCause(error, name); !cause.empty()) {
                throw StorableObject::DataFormatError(cause);
            }
            if ((error.GetCode() & 0xff) != SQLITE_CONSTRAINT) {
                throw;
            }
            database.Execute(("DROP INDEX " + identifier).c_str());
        }
    }
    for (const char* sql : kCreateStatements) {
        const std::string statement(sql);
        if (!statement.starts_with("CREATE ") || statement.find(" INDEX ") == std::string::npos) {
            continue;
        }
        const std::size_t nameStart = statement.find(" INDEX ") + 7;
        const std::string name =
            Folded(statement.substr(nameStart, statement.find(' ', nameStart) - nameStart));
        const Layout& expected = ExpectedLayouts().at(name);
        const auto index = actual.find(name);
        const auto table = actual.find(expected.mTable);
        const bool tableOurs =
            table != actual.end() &&
            KeyColumnsMatch(ExpectedLayouts().at(expected.mTable), table->second, expected);
        const RecordTable* records = RecordTableWithKeyIndex(name);
        if (index == actual.end() && leftOut.contains(name)) {
            // An index of another program under our name, left out above:
            // ours takes the name.
            if (!tableOurs) {
                continue;
            }
        } else if (index == actual.end()) {
            // Another program dropped the key index, and may have stored a
            // record twice since.
            if (records != nullptr && tableOurs) {
                GiveRecordsIdentities(database, *records, Which::kAll);
            }
            continue;
        } else if (!Matches(expected, index->second, name, 2)) {
            // An index of another program took the name (on another table,
            // or on ours with other columns, order or uniqueness): it moves
            // to a free name, so that ours can be made. Any other object
            // keeps the name, and the check refuses the file in words.
            if (index->second.mType != "index") {
                continue;
            }
            const std::string newName = RenameIndex(database, actual, index->second);
            if (newName.empty() || !tableOurs) {
                continue;
            }
        } else if (tableOurs) {
            database.Execute(("DROP INDEX " + QualifiedIdentifier(index->second.mName)).c_str());
        } else {
            continue;
        }
        try {
            try {
                database.Execute(sql);
            } catch (const Vantrell::SQLite::Exception& error) {
                // Records that share an identity take new ones; then the
                // index fits, unless a partner's copy is stored twice.
                if ((error.GetCode() & 0xff) != SQLITE_CONSTRAINT || records == nullptr ||
                    GiveRecordsIdentities(database, *records, Which::kAll) == 0) {
                    throw;
                }
                database.Execute(sql);
            }
        } catch (const Vantrell::SQLite::Exception& error) {
            // A partner's copy of a record stored twice: the index stays
            // dropped, and the check keeps the first.
            if ((error.GetCode() & 0xff) != SQLITE_CONSTRAINT) {
                throw;
            }
        }
        // Records under an identity none may have, found through the index
        // when it was made.
        if (records != nullptr) {
            GiveRecordsIdentities(database, *records, Which::kReserved);
        }
    }
    transaction.Commit();
    database.SchemaChanged();
}

std::string UnreadableSchemaCause(const Vantrell::SQLite::Exception& error) {
    const std::string message = error.what();
    const std::string text = "malformed database schema (";
    const std::size_t at = message.find(text);
    if ((error.GetCode() & 0xff) != SQLITE_CORRUPT || at == std::string::npos) {
        return {};
    }
    const std::size_t start = at + text.size();
    const std::size_t end = message.find(')', start);
    const std::string name =
        message.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return String::Format(
               String::Localized(
                   "it holds a definition named \u201C%@\u201D that another program wrote and "
                   "that SQLite cannot read, so nothing of the document can be read. Open the "
                   "document with the program that made the definition and remove it there, "
                   "or open a copy of the document without it",
                   "why a SQLite document whose schema cannot be read is refused"),
               ShownName(name))
        .to_utf8();
}

void CreateTables(Vantrell::SQLite::Database& database) {
    for (const char* sql : kCreateStatements) {
        database.Execute(sql);
    }
    database.SchemaChanged();
}

void UpgradeFromVersion1(Vantrell::SQLite::Database& database) {
    for (const char* sql : kUpgradeStatements) {
        database.Execute(sql);
    }
    UpgradeFromVersion2(database);
}

void UpgradeFromVersion2(Vantrell::SQLite::Database& database) {
    for (const char* sql : kUpgradeFromVersion2Statements) {
        database.Execute(sql);
    }
    database.SchemaChanged();
}

namespace {

const KeyTable kKeyTables[] = {
    {"wishes", "wishIDs"},
    {"places", "placeIDs"},
    {"appointments", "appointmentIDs"},
};

// The statement that makes the table's key index.
std::string CreateIndexStatement(const KeyTable& table) {
    const std::string prefix = std::string("CREATE UNIQUE INDEX ") + table.mIndex + " ON ";
    for (const char* sql : kCreateStatements) {
        if (std::string(sql).starts_with(prefix)) {
            return sql;
        }
    }
    return {};
}

// The key columns, as the index lists them.
std::string KeyColumns(const KeyTable& table) {
    const std::string create = CreateIndexStatement(table);
    const std::size_t open = create.find('(');
    return create.substr(open + 1, create.find(')') - open - 1);
}

} // namespace

std::vector<const KeyTable*> TablesWithDuplicateKeys(Vantrell::SQLite::Database& database) {
    std::vector<const KeyTable*> tables;
    for (const KeyTable& table : kKeyTables) {
        Vantrell::SQLite::Statement index(
            database,
            "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE");
        index.Bind(1, table.mIndex);
        if (index.Step() && sqlite3_column_int(index.GetHandle(), 0) != 0) {
            continue;
        }
        const std::string sql = std::string("SELECT 1 FROM ") + table.mTable + " GROUP BY " +
                                KeyColumns(table) + " HAVING count(*) > 1 LIMIT 1";
        Vantrell::SQLite::Statement duplicates(database, sql.c_str());
        if (duplicates.Step()) {
            tables.push_back(&table);
        }
    }
    return tables;
}

void KeepOneRowPerKey(Vantrell::SQLite::Database& database, const KeyTable& table) {
    const std::string sql = std::string("DELETE FROM ") + table.mTable +
                            " WHERE rowid NOT IN (SELECT min(rowid) FROM " + table.mTable +
                            " GROUP BY " + KeyColumns(table) + ")";
    database.Execute(sql.c_str());
    database.Execute(CreateIndexStatement(table).c_str());
    database.SchemaChanged();
}

std::size_t CountOtherObjects(Vantrell::SQLite::Database& database) {
    std::size_t others = 0;
    Vantrell::SQLite::Statement objects(database, "SELECT name FROM sqlite_master");
    while (objects.Step()) {
        others += ExpectedLayouts().contains(Folded(Text(objects.GetHandle(), 0))) ? 0 : 1;
    }
    return others;
}

namespace {

// Why a file a later version of Merrow made is refused, in words that
// continue "because".
std::string LaterVersionCause(int version, int currentVersion) {
    return String::Format(
               String::Localized(
                   "a later version of Merrow made it (in its format %@; this Merrow knows the "
                   "formats up to %@), and it may hold what only that version keeps, which a "
                   "merge here would leave out of the copy sent back. Update Merrow on this "
                   "computer, then sync again",
                   "why a SQLite document of a later version is refused for a merge"),
               String::UTF8(std::to_string(version)), String::UTF8(std::to_string(currentVersion)))
        .to_utf8();
}

// The file's tables by folded name, each under its name as stored.
std::map<std::string, std::string> TablesOf(Vantrell::SQLite::Database& database) {
    std::map<std::string, std::string> tables;
    Vantrell::SQLite::Statement statement(database,
                                          "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (statement.Step()) {
        const std::string name = Text(statement.GetHandle(), 0);
        tables.emplace(Folded(name), name);
    }
    return tables;
}

// The folded names of the table's columns in the file: those SQLite
// computes are not among them.
std::set<std::string> ColumnsOf(Vantrell::SQLite::Database& database, const std::string& table) {
    std::set<std::string> columns;
    Vantrell::SQLite::Statement statement(database, "SELECT name FROM pragma_table_info(?)");
    statement.Bind(1, table);
    while (statement.Step()) {
        columns.insert(Folded(Text(statement.GetHandle(), 0)));
    }
    return columns;
}

// Copies the rows of the file's table into ours, the columns named alone.
// The file's table is read in its own order, by no index ("NOT INDEXED"):
// a damaged or foreign index can hide no row, and a read of its own rows
// runs nothing the file defines.
void CopyTable(Vantrell::SQLite::Database& file, const std::string& fileTable,
               Vantrell::SQLite::Database& ours, const std::string& table,
               const std::vector<std::string>& columns) {
    std::string names;
    std::string values;
    for (const std::string& column : columns) {
        names += (names.empty() ? "" : ", ") + QuotedIdentifier(column);
        values += values.empty() ? "?" : ", ?";
    }
    const std::string select =
        "SELECT " + names + " FROM " + QualifiedIdentifier(fileTable) + " NOT INDEXED";
    const std::string insert =
        "INSERT INTO main." + QuotedIdentifier(table) + " (" + names + ") VALUES (" + values + ")";
    Vantrell::SQLite::Statement read(file, select.c_str());
    Vantrell::SQLite::Statement write(ours, insert.c_str());
    const int count = static_cast<int>(columns.size());
    while (read.Step()) {
        for (int i = 0; i < count; ++i) {
            const int result = sqlite3_bind_value(write.GetHandle(), i + 1,
                                                  sqlite3_column_value(read.GetHandle(), i));
            if (result != SQLITE_OK) {
                ours.ThrowFailure(result, ours.GetErrorMessage());
            }
        }
        write.Step();
        write.Reset();
    }
}

} // namespace

int CopyRows(Vantrell::SQLite::Database& file, Vantrell::SQLite::Database& ours,
             int currentVersion) {
    const int version = Verify(file, Reading::kRowsAlone);
    if (version > currentVersion) {
        throw StorableObject::DataFormatError(LaterVersionCause(version, currentVersion));
    }
    const std::map<std::string, std::string> tables = TablesOf(file);
    if (version == 0) {
        // Our tables without the version they were made by cannot be read
        // as any version's.
        for (const auto& [name, layout] : ExpectedLayouts()) {
            if (layout.mType == "table" && name != "globals" && tables.contains(name)) {
                throw StorableObject::DataFormatError();
            }
        }
        return 0;
    }
    Vantrell::SQLite::Transaction transaction(ours);
    ours.Execute(kCreateGlobals);
    for (const char* sql : kCreateStatements) {
        if (std::string(sql).starts_with("CREATE TABLE ")) {
            ours.Execute(sql);
        }
    }
    // The globals first, then the record tables in the order they are made.
    std::vector<std::string> order{"globals"};
    for (const char* sql : kCreateStatements) {
        const std::string statement(sql);
        if (statement.starts_with("CREATE TABLE ")) {
            const std::size_t start = std::string("CREATE TABLE ").size();
            order.push_back(Folded(statement.substr(start, statement.find(' ', start) - start)));
        }
    }
    for (const std::string& name : order) {
        const auto found = tables.find(name);
        if (found == tables.end()) {
            continue;
        }
        const Layout& layout = ExpectedLayouts().at(name);
        const std::set<std::string> present = ColumnsOf(file, found->second);
        std::vector<std::string> columns;
        for (const std::string& row : layout.mRows) {
            if (const std::string column = ColumnOf(row); present.contains(Folded(column))) {
                columns.push_back(column);
            }
        }
        if (!columns.empty()) {
            CopyTable(file, found->second, ours, layout.mName, columns);
        }
    }
    if (version < currentVersion) {
        Vantrell::SQLite::Statement update(ours, "UPDATE globals SET value = ? WHERE id = 1");
        update.Bind(1, currentVersion);
        update.Step();
    }
    MakeIndexes(ours);
    transaction.Commit();
    return version;
}

void MakeIndexes(Vantrell::SQLite::Database& ours) {
    for (const char* sql : kCreateStatements) {
        const std::string statement(sql);
        if (!statement.starts_with("CREATE ") || statement.find(" INDEX ") == std::string::npos) {
            continue;
        }
        const std::size_t nameStart = statement.find(" INDEX ") + 7;
        const RecordTable* records = RecordTableWithKeyIndex(
            statement.substr(nameStart, statement.find(' ', nameStart) - nameStart));
        try {
            try {
                ours.Execute(sql);
            } catch (const Vantrell::SQLite::Exception& error) {
                // Records that share an identity take new ones; then the
                // index fits, unless a partner's copy is stored twice.
                if ((error.GetCode() & 0xff) != SQLITE_CONSTRAINT || records == nullptr ||
                    GiveRecordsIdentities(ours, *records, Which::kAll) == 0) {
                    throw;
                }
                ours.Execute(sql);
            }
        } catch (const Vantrell::SQLite::Exception& error) {
            // A partner's copy of a record stored twice: the index is left
            // out, and the check keeps the first.
            if ((error.GetCode() & 0xff) != SQLITE_CONSTRAINT) {
                throw;
            }
        }
        if (records != nullptr) {
            GiveRecordsIdentities(ours, *records, Which::kReserved);
        }
    }
    ours.SchemaChanged();
}

} // namespace SQLiteSchema
