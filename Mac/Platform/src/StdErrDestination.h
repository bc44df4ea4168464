// A log destination that writes each line to standard error.
#pragma once

#include "Platform/DebugDestination.h"

#include <ctime>

namespace Vantrell::Debugging {

class StdErrDestination : public DebugDestination {
public:
    // The name is the program's, shown in front of time-stamped lines; it is
    // not copied, so the caller passes a literal.
    StdErrDestination(DebugMessageTypes mask, const char* name);
    ~StdErrDestination() override { Unlist(); }
    StdErrDestination(const StdErrDestination&) = delete;
    StdErrDestination& operator=(const StdErrDestination&) = delete;

    // The line as written: on systems before 0x1050 "date time name: line",
    // on later ones the line alone. The time stamp is local time as "%F %T".
    std::string FormatLine(const std::string& line, std::int32_t systemVersion,
                           std::time_t now) const;

protected:
    void WriteLine(DebugMessageTypes type, const std::string& line) override;

private:
    const char* mName;
};

} // namespace Vantrell::Debugging
