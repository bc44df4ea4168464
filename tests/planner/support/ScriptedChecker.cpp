#include "planner/support/ScriptedChecker.h"

#include <algorithm>

namespace TestSupport {

void ScriptedChecker::ThrowAt(const std::string& message, int occurrence) {
    mThrowMessage = message;
    mThrowOccurrence = occurrence;
}

bool ScriptedChecker::Decide(const std::string& message) {
    mProblems.push_back(message);
    if (message == mThrowMessage &&
        std::count(mProblems.begin(), mProblems.end(), message) == mThrowOccurrence) {
        throw Stop();
    }
    auto found = mAnswers.find(message);
    return found == mAnswers.end() ? mDefaultAnswer : found->second;
}

bool ScriptedChecker::RepairProblem(const char* message) {
    SanityChecker::RepairProblem(message);
    return Decide(message);
}

bool ScriptedChecker::RepairWishProblem(const char* message) {
    SanityChecker::RepairWishProblem(message);
    const bool repair = Decide(message);
    if (!repair && mTrack) {
        mUnrepaired = true;
    }
    return repair;
}

void ScriptedChecker::Stage(const char* description) {
    SanityChecker::Stage(description);
    mStages.emplace_back(description);
}

std::string ScriptedChecker::ProblemText() const {
    std::string text;
    for (const std::string& problem : mProblems) {
        if (!text.empty()) {
            text += "; ";
        }
        text += problem;
    }
    return text;
}

} // namespace TestSupport
