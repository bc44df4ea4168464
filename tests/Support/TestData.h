// Where a test executable finds its data: CTest sets MERROW_TEST_DATA to the
// data folder beside the tests' sources; run by hand without it, the
// executable looks in ./data.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string_view>

inline std::filesystem::path TestDataFolder() {
    const char* folder = std::getenv("MERROW_TEST_DATA");
    return folder != nullptr && *folder != '\0' ? std::filesystem::path(folder)
                                                : std::filesystem::path("data");
}

// A file or folder in the data folder.
inline std::filesystem::path TestDataPath(std::string_view name) {
    return TestDataFolder() / name;
}
