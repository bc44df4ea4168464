// The sync engine's error: a short name of what went wrong and a reason in
// words. Every engine call reports its failures by throwing one.
#pragma once

#include <stdexcept>
#include <string>

class ISyncException : public std::runtime_error {
public:
    ISyncException(const std::string& name, const std::string& reason);

    const std::string& name() const { return mName; }
    const std::string& reason() const { return mReason; }

private:
    std::string mName;
    std::string mReason;
};
