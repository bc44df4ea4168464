// ConduitSanityChecker: repairs every problem a consistency check finds and
// reports it in the HotSync log, a run of identical problems as one line
// with its count.
#pragma once

#include "Engine/SanityChecker.h"

#include <cstdint>
#include <optional>
#include <string>

namespace VantConduit {
class ConduitInterface;
}

class ConduitSanityChecker : public SanityChecker {
public:
    // The name of the data set ("desktop" or "Palm") goes in the heading.
    ConduitSanityChecker(VantConduit::ConduitInterface& conduit, const char* name);
    // Writes the line of the last run of problems, if any.
    ~ConduitSanityChecker() override;
    ConduitSanityChecker(const ConduitSanityChecker&) = delete;
    ConduitSanityChecker& operator=(const ConduitSanityChecker&) = delete;

    bool RepairProblem(const char* message) override;
    bool RepairWishProblem(const char* message) override;
    void Stage(const char* description) override;
    void YieldCycles() override;

private:
    void Report(const char* message);

    VantConduit::ConduitInterface& mConduit;
    const char* mName;
    std::optional<std::string> mLastProblem;
    std::int32_t mRepeatCount = 0;
};
