/*
 * Counts reported problems and answers true to each report. A wish problem raises both counters,
 * so the general count includes it; Stage counts nothing.
 */
#include "Engine/SanityChecker.h"

#include "Platform/DebugBlock.h"

bool SanityChecker::RepairProblem(const char* message) {
    DebugBlock block('Sani', message);
    ++mProblems;
    return true;
}

bool SanityChecker::RepairWishProblem(const char* message) {
    DebugBlock block('Sani', message);
    ++mProblems;
    ++mWishProblems;
    return true;
}

void SanityChecker::Stage(const char* description) {
    DebugBlock block('Sani', description);
}
