/*
 * Collects repeated problems before logging them. A line is written when a different message
 * arrives or the checker is destroyed, so the last run stays pending until then. Both repair calls
 * report first and leave the answer to the base class.
 */
#include "Conduit/Common/ConduitSanityChecker.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Platform/DebugBlock.h"

using VantConduit::ConduitInterface;

// The name is kept as a pointer, so its text must outlive the checker.
ConduitSanityChecker::ConduitSanityChecker(ConduitInterface& conduit, const char* name)
    : mConduit(conduit)
    , mName(name) {}

ConduitSanityChecker::~ConduitSanityChecker() {
    if (mLastProblem) {
        ConduitInterface::LogMessage(kActivityWarning, "    %s (%d times)", mLastProblem->c_str(),
                                     static_cast<int>(mRepeatCount));
    }
}

void ConduitSanityChecker::Report(const char* message) {
    YieldCycles();
    const std::string text = message != nullptr ? message : "";
    // Only neighbours are merged. For A, A, B the first A writes the heading, B writes "A (2
    // times)", and the destructor writes "B (1 times)".
    if (mLastProblem && *mLastProblem == text) {
        ++mRepeatCount;
        return;
    }
    if (mLastProblem) {
        ConduitInterface::LogMessage(kActivityWarning, "    %s (%d times)", mLastProblem->c_str(),
                                     static_cast<int>(mRepeatCount));
    } else {
        ConduitInterface::LogMessage(
            kActivityWarning, "The Merrow conduit detected problems in your %s data:", mName);
    }
    mLastProblem = text;
    mRepeatCount = 1;
}

bool ConduitSanityChecker::RepairProblem(const char* message) {
    Report(message);
    return SanityChecker::RepairProblem(message);
}

bool ConduitSanityChecker::RepairWishProblem(const char* message) {
    Report(message);
    return SanityChecker::RepairWishProblem(message);
}

void ConduitSanityChecker::Stage(const char*) {
    { const DebugBlock block('Sani', "Stage"); }
    YieldCycles();
}

void ConduitSanityChecker::YieldCycles() {
    ConduitInterface::YieldCycles();
}
