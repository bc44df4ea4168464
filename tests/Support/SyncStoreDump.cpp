/*
 * Turns the engine's SQLite store into text that can be compared with a golden file. DumpStore
 * opens the database read-only and passes one query per section to Rows, which formats the result
 * line by line. The queries for lists sort their rows, so equal contents give equal text.
 */
#include "Support/SyncStoreDump.h"

#include "System/SyncServices/PropertyValue.h"

#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>

namespace SyncTest {
namespace {

// Each row's columns joined by blanks, values of the "value" kind described.
std::string Rows(sqlite3* db, const char* sql, const char* prefix, int describedColumn = -1) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        // A query that does not fit the store's tables ends the dump with SQLite's own message.
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    std::string text;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        text += prefix;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            auto value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            std::string cell = value ? value : "null";
            // Columns count from 0, so the default of -1 matches none. An SQL NULL is not
            // described and prints as "null".
            if (column == describedColumn && value) {
                cell = SyncServicesEngine::DescribeValue(cell);
            }
            text += (column ? " " : "") + cell;
        }
        text += "\n";
    }
    sqlite3_finalize(statement);
    return text;
}

} // namespace

std::filesystem::path StorePath() {
    const char* home = std::getenv("XDG_DATA_HOME");
    // Without XDG_DATA_HOME the path is relative to the working directory.
    return std::filesystem::path(home ? home : "") / "Merrow" / "SyncServices" / "truth.sqlite";
}

std::string DumpStore(const std::filesystem::path& store) {
    sqlite3* db = nullptr;
    // Read-only also means that a missing file is an error, not a new empty store.
    if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must be closed;
        // closing null does nothing.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + store.string());
    }
    std::string text =
        Rows(db, "SELECT 'generation', value FROM meta WHERE key = 'generation'", "");
    text += "records\n";
    // Builds each line in SQL as one column, such as "e1 com.apple.calendars.Event v3 deleted".
    text += Rows(db,
                 "SELECT id || ' ' || entity || ' v' || version || "
                 "CASE deleted WHEN 1 THEN ' deleted' ELSE '' END FROM records ORDER BY id",
                 "  ");
    text += "properties\n";
    // Names are quoted because they may contain blanks, which also separate the columns; column 3
    // is the value.
    text += Rows(db,
                 "SELECT record, quote(name), 'v' || version, value FROM properties "
                 "ORDER BY record, name",
                 "  ", 3);
    text += "clients\n";
    text +=
        Rows(db, "SELECT id, filter_class, filter_identifiers FROM clients ORDER BY id", "  ", 2);
    text += "entities\n";
    text += Rows(db,
                 "SELECT client, entity, 'synced=' || synced, 'replace=' || replace, "
                 "'recheck=' || recheck FROM client_entities ORDER BY client, entity",
                 "  ");
    text += "seen\n";
    text +=
        Rows(db, "SELECT client, record, 'v' || version FROM seen ORDER BY client, record", "  ");
    text += "identifiers\n";
    text += Rows(db, "SELECT client, record, local FROM identifiers ORDER BY client, record", "  ");
    sqlite3_close(db);
    return text;
}

} // namespace SyncTest
