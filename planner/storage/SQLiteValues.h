// How the SQLite document stores values: identifiers and stamps as their
// bit patterns in 64- and 32-bit integers, text as UTF-8 (a NULL reads as
// empty), and the update rule of every record: an UPDATE by key must change
// exactly its row.
#pragma once

#include "Engine/Time.h"
#include "Platform/String.h"
#include "storage/SQLite.h"

#include <sqlite3.h>

#include <cstdint>

namespace SQLiteValues {

inline void BindID(Vantrell::SQLite::Statement& statement, int index, std::uint64_t id) {
    statement.Bind(index, static_cast<std::int64_t>(id));
}

inline void BindU32(Vantrell::SQLite::Statement& statement, int index, std::uint32_t value) {
    statement.Bind(index, static_cast<std::int32_t>(value));
}

inline void BindTime(Vantrell::SQLite::Statement& statement, int index, Time time) {
    statement.Bind(index, time.GetValue());
}

inline void BindText(Vantrell::SQLite::Statement& statement, int index,
                     const MacFramework::String& text) {
    statement.Bind(index, text.to_utf8());
}

inline std::uint64_t ReadID(sqlite3_stmt* statement, int column) {
    return static_cast<std::uint64_t>(sqlite3_column_int64(statement, column));
}

inline std::uint32_t ReadU32(sqlite3_stmt* statement, int column) {
    return static_cast<std::uint32_t>(sqlite3_column_int(statement, column));
}

inline Time ReadTime(sqlite3_stmt* statement, int column) {
    return Time(sqlite3_column_int(statement, column));
}

// Text that is not UTF-8 throws the string's own error.
inline MacFramework::String ReadText(sqlite3_stmt* statement, int column) {
    const auto* text = sqlite3_column_text(statement, column);
    if (!text) {
        return MacFramework::String();
    }
    return MacFramework::String::UTF8(reinterpret_cast<const char*>(text));
}

// An UPDATE by key that changed no row means the record has no row: memory
// must not move ahead of the file.
inline void RequireOneChange(Vantrell::SQLite::Database& database) {
    if (database.Changes() != 1) {
        throw Vantrell::SQLite::Exception(SQLITE_NOTFOUND, "the record has no row to update");
    }
}

} // namespace SQLiteValues
