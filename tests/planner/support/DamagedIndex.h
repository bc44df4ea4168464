// Indexes of a SQLite document that another program damaged under names
// other than the program's own: an extra index on a record table, or a key
// index stored in other letters. Each is made to lack some rows while its
// stored text says it holds them all, so the quick check passes and only
// the integrity check names the missing rows; a lookup or a count that
// goes through it misses those rows.
#pragma once

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

struct DamagedIndex {
    const char* mCase;
    const char* mTable;   // "wishes", "places" or "appointments"
    const char* mIndex;   // its name as stored
    const char* mColumns; // "(contextID, wishID)"
    bool mUnique;
    const char* mReplaces; // the program's own index it stands for, or null
};

// Every kind, on tasks, places and events.
inline const std::vector<DamagedIndex>& DamagedIndexesOfOtherNames() {
    static const std::vector<DamagedIndex> cases = {
        {"an extra index on tasks", "wishes", "byContext", "(contextID, wishID)", false, nullptr},
        {"the tasks' key index stored as WISHIDS", "wishes", "WISHIDS", "(wishID, contextID)", true,
         "wishIDs"},
        {"an extra index on tasks named as a collation", "wishes", "NoCase", "(contextID, wishID)",
         false, nullptr},
        {"an extra index on tasks with a quote and a blank in its name", "wishes",
         "my \"own\" index", "(contextID, wishID)", false, nullptr},
        {"an extra index on places", "places", "placesByContext", "(contextID, placeID)", false,
         nullptr},
        {"the places' key index stored as PlaceIds", "places", "PlaceIds", "(placeID, contextID)",
         true, "placeIDs"},
        {"an extra index on events", "appointments", "eventsByContext",
         "(contextID, appointmentID)", false, nullptr},
        {"an extra unique index on events", "appointments", "eventKeys",
         "(contextID, appointmentID)", true, nullptr},
    };
    return cases;
}

// The index's statement, its name quoted.
inline std::string CreateStatement(const DamagedIndex& index) {
    std::string name;
    for (const char* c = index.mIndex; *c != '\0'; ++c) {
        name += *c == '"' ? std::string("\"\"") : std::string(1, *c);
    }
    return std::string(index.mUnique ? "CREATE UNIQUE INDEX \"" : "CREATE INDEX \"") + name +
           "\" ON " + index.mTable + " " + index.mColumns;
}

// Makes the index in the file (in place of the program's own it stands
// for) without the rows of its table that `hidden`, an SQL condition,
// selects.
inline void DamageIndex(const std::filesystem::path& file, const DamagedIndex& index,
                        const std::string& hidden) {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &database), SQLITE_OK);
    std::string script;
    if (index.mReplaces != nullptr) {
        script += std::string("DROP INDEX ") + index.mReplaces + ";";
    }
    script += CreateStatement(index) + " WHERE NOT (" + hidden + "); PRAGMA writable_schema = ON;";
    EXPECT_EQ(sqlite3_exec(database, script.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(database);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(database, "UPDATE sqlite_master SET sql = ? WHERE name = ?", -1,
                                 &statement, nullptr),
              SQLITE_OK);
    const std::string create = CreateStatement(index);
    sqlite3_bind_text(statement, 1, create.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, index.mIndex, -1, SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    EXPECT_EQ(sqlite3_changes(database), 1);
    sqlite3_finalize(statement);
    sqlite3_close(database);
}

// What the file's integrity check says: "ok", or the first problem.
inline std::string IntegrityCheck(const std::filesystem::path& file) {
    sqlite3* database = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(database, "PRAGMA integrity_check", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
    return result;
}

// Whether the name is that of one of our key indexes, in any letters: a
// file of ours written back after a merge holds it, and no index of
// another name.
inline bool IsOurKeyIndex(const char* name) {
    return sqlite3_stricmp(name, "wishIDs") == 0 || sqlite3_stricmp(name, "placeIDs") == 0 ||
           sqlite3_stricmp(name, "appointmentIDs") == 0;
}

// Whether the file holds an index of that name (in any letters).
inline bool HasIndex(const std::filesystem::path& file, const char* name) {
    sqlite3* database = nullptr;
    bool found = false;
    if (sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(database,
                               "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ? "
                               "COLLATE NOCASE",
                               -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC);
            found = sqlite3_step(statement) == SQLITE_ROW;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
    return found;
}

} // namespace TestSupport
