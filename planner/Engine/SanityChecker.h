// The callback through which consistency checks report each problem they find
// and learn whether to repair it. The base counts the problems and always
// answers yes.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class SanityChecker {
public:
    SanityChecker() = default;
    virtual ~SanityChecker() = default;

    virtual bool RepairProblem(const char* message);
    virtual bool RepairWishProblem(const char* message);
    // Announces the start of a stage of checking.
    virtual void Stage(const char* description);
    // Called by long checks between items.
    virtual void YieldCycles() {}
    virtual bool UnrepairedWishProblems() const { return false; }
    virtual bool PerformRepairs() const { return true; }

    std::uint32_t GetProblemCount() const { return mProblems; }
    std::uint32_t GetWishProblemCount() const { return mWishProblems; }

    // Set by the outline check when it has seen, after its repairs, that
    // every outline link is free of cycles: whoever opens the data set then
    // needs no second pass over the links.
    void SetOutlineLinksAcyclic() { mOutlineLinksAcyclic = true; }
    bool OutlineLinksAcyclic() const { return mOutlineLinksAcyclic; }

    // Notes an event that a repair left out because it starts at no
    // instant, by its task's name: the check's own question names no
    // record, so whoever ran the check says these afterwards.
    void NoteEventLeftOut(std::string task) { mEventsLeftOut.push_back(std::move(task)); }
    const std::vector<std::string>& GetEventsLeftOut() const { return mEventsLeftOut; }

private:
    std::vector<std::string> mEventsLeftOut;
    bool mOutlineLinksAcyclic = false;
    std::uint32_t mProblems = 0;
    std::uint32_t mWishProblems = 0;
};
