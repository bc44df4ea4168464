// The work SQLite may do for one file that came from outside (a document
// opened, a file a phone or a server sent): every statement run on the
// file, from mending its indexes through checking and reading it (for a
// received file: reading its rows into a database of our own), draws on
// one count of SQLite's steps in proportion to the file's size.
// A statement that would go past it, or that is running when an end of the
// program is asked for, is stopped within kStepsPerCheck steps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Vantrell::SQLite {

class Budget {
public:
    // How many steps SQLite runs between two looks at the budget.
    static constexpr int kStepsPerCheck = 1000;
    // The longest text or blob a statement on the file may make: a file's
    // definitions could otherwise ask for strings of a gigabyte each.
    static constexpr int kLongestValue = 64 * 1024 * 1024;

    explicit Budget(std::int64_t steps)
        : mAllowed(steps) {}
    // The steps a file of this size may take, whatever it holds: enough for
    // every reading, check and merge of a document of ours that size.
    static Budget ForFile(const std::filesystem::path& file);

    // The steps counted so far: those of every statement that ended or was
    // reset, and those of the one under way.
    std::int64_t GetSteps() const { return mSteps + mInFlight; }
    std::int64_t GetAllowed() const { return mAllowed; }
    // The file asked for more work than its size allows.
    bool IsSpent() const { return mSpent; }

    // The progress callback SQLite calls every kStepsPerCheck steps; the
    // argument is the budget. Nonzero stops the statement.
    static int Progress(void* budget);
    // A statement ended or was reset after taking this many steps since it
    // last did (SQLite calls Progress only every kStepsPerCheck steps of one
    // statement: a short one is counted here alone). Statements SQLite runs
    // inside one of ours (VACUUM's) count by Progress: the larger count is
    // taken.
    void Settle(std::int64_t steps);

    // Whether the file holds objects of another program (tables, indexes,
    // views or triggers none of ours): the refusal then names them as the
    // likely cause. None until said.
    void SetOtherObjects(bool others) { mOtherObjects = others; }

    // Why a file is refused that asked for more work than its size allows,
    // in words that continue "because".
    std::string SpentCause() const;

private:
    std::int64_t mAllowed;
    std::int64_t mSteps = 0;
    // Counted by Progress since the last Settle.
    std::int64_t mInFlight = 0;
    bool mSpent = false;
    bool mOtherObjects = false;
};

} // namespace Vantrell::SQLite
