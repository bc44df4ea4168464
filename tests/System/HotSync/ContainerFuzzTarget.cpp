/*
 * Parses bytes as a database header and as a whole database, and aborts the process when accepted
 * data breaks a rule, so that a fuzzer or a test sees a crash.
 */
#include "System/HotSync/ContainerFuzzTarget.h"

#include "System/HotSync/Container/PalmDatabaseFile.h"

#include <cstdlib>
#include <string_view>

using HotSyncContainer::PalmDatabase;

void ExerciseContainerReader(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    PalmDatabase header;
    // The result is ignored, so the header reader also runs on input that the full reader refuses.
    HotSyncContainer::ReadPalmDatabaseHeader(bytes, header);
    PalmDatabase database;
    if (!HotSyncContainer::ReadPalmDatabase(bytes, database)) {
        return;
    }
    std::size_t held = database.mAppInfo.size() + database.mSortInfo.size();
    for (const auto& record : database.mRecords) {
        held += record.mData.size();
    }
    for (const auto& resource : database.mResources) {
        held += resource.mData.size();
    }
    if (held > size) {
        std::abort();
    }
    // What was accepted is stable: written and read again it is the same.
    const std::string written = HotSyncContainer::WritePalmDatabase(database);
    PalmDatabase again;
    // Compares two outputs of the writer, not the output with the input.
    if (!HotSyncContainer::ReadPalmDatabase(written, again) ||
        HotSyncContainer::WritePalmDatabase(again) != written) {
        std::abort();
    }
}
