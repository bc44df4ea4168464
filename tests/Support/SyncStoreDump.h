// A readable dump of a sync engine's store, for golden files: the records
// with their properties and the generation each last changed in, then per
// client its entity states, filter, seen generations and the identifiers
// it uses where they differ from the truth's.
#pragma once

#include <filesystem>
#include <string>

namespace SyncTest {

// The store under $XDG_DATA_HOME now.
std::filesystem::path StorePath();
std::string DumpStore(const std::filesystem::path& store);

} // namespace SyncTest
