// libFuzzer entry for SQLite documents; its seeds are small documents
// (512-byte pages) in data/SQLiteDocumentCorpus.
#include "planner/storage/SQLiteDocumentFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ExerciseSQLiteDocument(data, size);
    return 0;
}
