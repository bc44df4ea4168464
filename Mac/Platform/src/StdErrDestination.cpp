/*
 * Formats a log line and writes it to standard error at once. FormatLine takes the system version
 * and the time as arguments, so its result does not depend on the machine or the clock.
 */
#include "Platform/StdErrDestination.h"

#include "Platform/MacOSSystemVersion.h"

#include <cstdio>

namespace Vantrell::Debugging {

StdErrDestination::StdErrDestination(DebugMessageTypes mask, const char* name)
    : DebugDestination(mask)
    , mName(name ? name : "") {
    // Comes after mName is set; the destructor's Unlist is its counterpart.
    List();
}

std::string StdErrDestination::FormatLine(const std::string& line, std::int32_t systemVersion,
                                          std::time_t now) const {
    if (systemVersion >= 0x1050) {
        return line + "\n";
    }
    std::tm local{};
    localtime_r(&now, &local);
    // The stamp takes 19 characters for a four-digit year, well within the buffer.
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%F %T", &local);
    return std::string(stamp) + " " + mName + ": " + line + "\n";
}

void StdErrDestination::WriteLine(DebugMessageTypes, const std::string& line) {
    const std::string text =
        FormatLine(line, MacFramework::MacOSSystemVersion(), std::time(nullptr));
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace Vantrell::Debugging
