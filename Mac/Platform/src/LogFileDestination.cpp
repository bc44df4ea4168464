#include "Platform/LogFileDestination.h"

namespace Vantrell::Debugging {

LogFileDestination::LogFileDestination(DebugMessageTypes mask, const std::filesystem::path& path)
    : DebugDestination(mask)
    , mPath(path) {}

LogFileDestination::LogFileDestination(DebugMessageTypes mask, const char* path)
    : LogFileDestination(mask, std::filesystem::path(path ? path : "")) {}

LogFileDestination::~LogFileDestination() {
    if (mFile) {
        std::fclose(mFile);
    }
}

bool LogFileDestination::IsOpen() {
    std::lock_guard lock(GetMutex());
    if (!mOpeningTried) {
        mOpeningTried = true;
        // "e": child processes do not inherit the log file.
        mFile = std::fopen(mPath.c_str(), "a+e");
    }
    return mFile != nullptr;
}

void LogFileDestination::WriteLine(DebugMessageTypes, const std::string& line) {
    if (!IsOpen()) {
        return;
    }
    std::fprintf(mFile, "%s\n", line.c_str());
    std::fflush(mFile);
}

} // namespace Vantrell::Debugging
