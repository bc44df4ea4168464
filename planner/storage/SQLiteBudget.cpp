#include "storage/SQLiteBudget.h"

#include "Platform/EndRequest.h"
#include "Platform/String.h"

#include <algorithm>
#include <system_error>

namespace Vantrell::SQLite {

namespace {

// Whatever its size, a file may take this many steps: opening and merging
// a small document of ours takes well under a tenth of it.
constexpr std::int64_t kBaseSteps = 200'000'000;
// And this many for each byte of the file (its journal or log included
// where one is beside it): checking, reading, repairing and merging a
// document of ours takes a few dozen steps a byte.
constexpr std::int64_t kStepsPerByte = 400;

} // namespace

Budget Budget::ForFile(const std::filesystem::path& file) {
    std::int64_t bytes = 0;
    for (const char* suffix : {"", "-journal", "-wal"}) {
        std::error_code error;
        const auto size = std::filesystem::file_size(file.string() + suffix, error);
        if (!error) {
            bytes += static_cast<std::int64_t>(size);
        }
    }
    return Budget(kBaseSteps + kStepsPerByte * bytes);
}

int Budget::Progress(void* argument) {
    auto* budget = static_cast<Budget*>(argument);
    budget->mInFlight += kStepsPerCheck;
    if (VantPlatform::IsEndRequested()) {
        return 1;
    }
    if (budget->GetSteps() > budget->mAllowed) {
        budget->mSpent = true;
        return 1;
    }
    return 0;
}

void Budget::Settle(std::int64_t steps) {
    mSteps += std::max(steps, mInFlight);
    mInFlight = 0;
}

std::string Budget::SpentCause() const {
    if (!mOtherObjects) {
        return MacFramework::String::Localized(
                   "reading it would take far more work than a document of its size needs, "
                   "though it holds nothing that another program added: it may be damaged. "
                   "Open a copy of the document made before it was damaged",
                   "why a SQLite document of ours alone that asks for too much work is refused")
            .to_utf8();
    }
    return MacFramework::String::Localized(
               "checking it would take too much work for a document of its size: another "
               "program may have added to it something that SQLite computes at great cost "
               "(a computed column, an index over an expression). Remove what the other "
               "program added with a SQLite tool (such as sqlite3), or open a copy of the "
               "document without it",
               "why a SQLite document that asks for too much work is refused")
        .to_utf8();
}

} // namespace Vantrell::SQLite
