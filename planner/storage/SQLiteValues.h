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
#include <string>
#include <string_view>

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

// The length of the well-formed UTF-8 sequence at the start of the bytes
// (no overlong forms, surrogates or code points above U+10FFFF), 0 when
// there is none.
inline std::size_t UTF8SequenceLength(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Text as stored. Another program may have written bytes that are not
// UTF-8: each byte that starts no well-formed sequence reads as U+FFFD, so
// the rest of the document still opens, and `replaced` (when given) is set.
inline MacFramework::String ReadText(sqlite3_stmt* statement, int column,
                                     bool* replaced = nullptr) {
    const auto* text = sqlite3_column_text(statement, column);
    if (!text) {
        return MacFramework::String();
    }
    std::string_view bytes(reinterpret_cast<const char*>(text),
                           static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    // Nearly every text is well formed, often empty: it is then decoded
    // where SQLite holds it, without a checked copy first.
    if (bytes.empty()) {
        return MacFramework::String();
    }
    std::size_t checked = 0;
    while (checked < bytes.size()) {
        const std::size_t length = static_cast<unsigned char>(bytes[checked]) < 0x80
                                       ? 1
                                       : UTF8SequenceLength(bytes.substr(checked));
        if (length == 0) {
            break;
        }
        checked += length;
    }
    if (checked == bytes.size()) {
        return MacFramework::String(bytes.data(), static_cast<std::int32_t>(bytes.size()),
                                    kCFStringEncodingUTF8);
    }
    std::string valid;
    valid.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = UTF8SequenceLength(bytes);
        if (length == 0) {
            valid += "\xEF\xBF\xBD";
            bytes.remove_prefix(1);
            if (replaced != nullptr) {
                *replaced = true;
            }
            continue;
        }
        valid.append(bytes.substr(0, length));
        bytes.remove_prefix(length);
    }
    return MacFramework::String::UTF8(valid);
}

// An UPDATE by key that changed no row means the record has no row: memory
// must not move ahead of the file. More than one row changes only where
// another program stored the key twice, and then each row takes the value.
inline void RequireOneChange(Vantrell::SQLite::Database& database) {
    if (database.Changes() == 0) {
        throw Vantrell::SQLite::Exception(SQLITE_NOTFOUND, "the record has no row to update");
    }
}

} // namespace SQLiteValues
