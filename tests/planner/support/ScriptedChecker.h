// A consistency checker for tests: it answers each problem as scripted,
// remembers everything it hears in order, and can end the check by throwing
// at a chosen problem, as a user's cancel does.
#pragma once

#include "Engine/SanityChecker.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace TestSupport {

class ScriptedChecker : public SanityChecker {
public:
    // What the checker throws where it was told to.
    class Stop : public std::runtime_error {
    public:
        Stop()
            : std::runtime_error("the scripted checker stopped the check") {}
    };

    // The answer to every problem not scripted otherwise (repair by default).
    void AnswerAll(bool repair) { mDefaultAnswer = repair; }
    // The answer to every problem reported with that text.
    void Answer(const std::string& message, bool repair) { mAnswers[message] = repair; }
    // Throws Stop instead of answering the n-th problem with that text
    // (counting from 1).
    void ThrowAt(const std::string& message, int occurrence = 1);
    // Whether a declined task problem makes UnrepairedWishProblems true, as
    // the document's checker does (on by default). Off, the checker declines
    // without saying so, and every phase runs on.
    void TrackUnrepaired(bool track) { mTrack = track; }
    // UnrepairedWishProblems is true from the start.
    void StartUnrepaired() { mUnrepaired = true; }

    bool RepairProblem(const char* message) override;
    bool RepairWishProblem(const char* message) override;
    void Stage(const char* description) override;
    void YieldCycles() override { ++mYields; }
    bool UnrepairedWishProblems() const override { return mUnrepaired; }

    // The problem texts in the order heard, task problems and others alike.
    const std::vector<std::string>& Problems() const { return mProblems; }
    // The same, joined with "; ".
    std::string ProblemText() const;
    const std::vector<std::string>& Stages() const { return mStages; }
    int Yields() const { return mYields; }

private:
    bool Decide(const std::string& message);

    bool mDefaultAnswer = true;
    std::map<std::string, bool> mAnswers;
    std::string mThrowMessage;
    int mThrowOccurrence = 0;
    bool mTrack = true;
    bool mUnrepaired = false;
    std::vector<std::string> mProblems;
    std::vector<std::string> mStages;
    int mYields = 0;
};

} // namespace TestSupport
