// A folder the person may not open, with a file in it: its permissions
// taken away for as long as the object lives. An administrator may open any
// folder, so where the tests run as root the effective user is nobody's
// meanwhile; a test looks at the files only while it holds one.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

class BarredFolder {
public:
    BarredFolder(const std::filesystem::path& folder, const std::string& file)
        : mFolder(folder)
        , mFile(folder / file) {
        std::filesystem::create_directories(folder);
        std::ofstream(mFile) << "x";
        std::filesystem::permissions(folder, std::filesystem::perms::none);
        if (::geteuid() == 0) {
            mWasRoot = ::seteuid(kNobody) == 0;
        }
    }
    ~BarredFolder() {
        if (mWasRoot && ::seteuid(0) != 0) {
            return;
        }
        std::error_code ignored;
        std::filesystem::permissions(mFolder, std::filesystem::perms::owner_all, ignored);
    }
    BarredFolder(const BarredFolder&) = delete;
    BarredFolder& operator=(const BarredFolder&) = delete;

    const std::filesystem::path& File() const { return mFile; }

private:
    static constexpr uid_t kNobody = 65534;
    std::filesystem::path mFolder;
    std::filesystem::path mFile;
    bool mWasRoot = false;
};
