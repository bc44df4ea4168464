// A log destination that collects its lines in memory, each ended by "\n".
#pragma once

#include "Platform/DebugDestination.h"

namespace Vantrell::Debugging {

class StringDestination : public DebugDestination {
public:
    explicit StringDestination(DebugMessageTypes mask);
    ~StringDestination() override { Unlist(); }
    StringDestination(const StringDestination&) = delete;
    StringDestination& operator=(const StringDestination&) = delete;

    std::string GetText();

protected:
    void WriteLine(DebugMessageTypes type, const std::string& line) override;

private:
    std::string mText;
};

} // namespace Vantrell::Debugging
