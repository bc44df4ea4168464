// The journal beside a database file: the records the handheld application
// stored since the file was last written, one synced entry per call, so
// that storing an event costs an append rather than a whole new file. The
// journal names the file state it follows (modification number and date);
// a journal left from another state of the file is stale and ignored.
#pragma once

#include "Container/PalmDatabaseFile.h"

#include <cstdint>
#include <filesystem>

namespace HotSyncJournal {

// ".<file name>.journal" beside the database file.
std::filesystem::path JournalFile(const std::filesystem::path& database);

// Applies the journal of the database file to the database as read from
// that file; answers the journal's length in bytes of whole entries (0:
// none). A stale journal is removed; a torn last entry (a call that never
// answered) is cut off the file. An entry the database cannot take ends the
// replay there, as a torn one does.
std::uint64_t Replay(const std::filesystem::path& database, HotSyncContainer::PalmDatabase& image);

// Appends the record as the database now holds it, with the database's
// unique-ID seed, and syncs it; a journal of length 0 is made first, for
// the database's present file. False when it could not be written; the
// journal then ends where it did. `length` receives the new length.
bool Append(const std::filesystem::path& database, const HotSyncContainer::PalmDatabase& image,
            const HotSyncContainer::PalmRecord& record, std::uint64_t& length);

// Removes the journal, after the file was written with its records.
void Remove(const std::filesystem::path& database);

} // namespace HotSyncJournal
