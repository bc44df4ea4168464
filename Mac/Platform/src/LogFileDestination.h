// A log destination that appends each line to a file. The file is opened at
// the first line; one that cannot be opened is never tried again, and its
// lines are dropped.
#pragma once

#include "Platform/DebugDestination.h"

#include <cstdio>
#include <filesystem>

namespace Vantrell::Debugging {

class LogFileDestination : public DebugDestination {
public:
    LogFileDestination(DebugMessageTypes mask, const std::filesystem::path& path);
    LogFileDestination(DebugMessageTypes mask, const char* path);
    ~LogFileDestination() override;

    // Opens the file (appending, created when missing) on the first call only.
    bool IsOpen();
    const std::filesystem::path& GetPath() const { return mPath; }

protected:
    void WriteLine(DebugMessageTypes type, const std::string& line) override;

private:
    std::filesystem::path mPath;
    bool mOpeningTried = false;
    std::FILE* mFile = nullptr;
};

} // namespace Vantrell::Debugging
