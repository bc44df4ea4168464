// Vantrell::Debugging::HotSyncLog: a log destination that adds each line to
// the HotSync log, as a warning when the line reports an assertion or an
// error, else as plain text.
#pragma once

#include "Platform/DebugDestination.h"

namespace Vantrell::Debugging {

class HotSyncLog : public DebugDestination {
public:
    explicit HotSyncLog(DebugMessageTypes mask);
    ~HotSyncLog() override;

protected:
    void WriteLine(DebugMessageTypes type, const std::string& line) override;
};

} // namespace Vantrell::Debugging
