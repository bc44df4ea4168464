// The stop of a phone's work heard in the middle of one long SQLite
// statement (writing the merged outline into the copy that goes back, its
// compaction): the statement stops at once, the work is told in the
// progress's words, and the database's budget looks again once the work
// is done.
#include "Mac/Sources/MacDocumentDelegate.h"

#include "Support/ScratchFolder.h"
#include "storage/SQLite.h"
#include "storage/SQLiteBudget.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Many thousands of SQLite's steps.
constexpr const char* kLongStatement =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
    "SELECT count(*) FROM n";

// Asked to stop at its third look.
class StoppingProgress : public http::server::PhoneWorkProgress {
public:
    StoppingProgress()
        : PhoneWorkProgress(http::server::PhoneWork::kMerge) {}

    int mLooks = 0;

protected:
    std::optional<http::server::PhoneWorkStop> LookAtThePerson() override {
        if (++mLooks < 3) {
            return std::nullopt;
        }
        return http::server::PhoneWorkStop::kStopped;
    }
};

using PhoneWorkStopTest = ScratchFolder;

} // namespace

TEST_F(PhoneWorkStopTest, AStopHeardInALongStatementStopsItInWords) {
    Vantrell::SQLite::Budget budget(1'000'000'000);
    Vantrell::SQLite::Database database(PathOf("received.db").c_str(), &budget);
    StoppingProgress progress;
    try {
        http::server::StopInWords(progress, [&] {
            const http::server::LooksDuringStatements looks(database, progress);
            database.Execute(kLongStatement);
        });
        ADD_FAILURE() << "the statement ran to its end";
    } catch (const http::server::WorkStopped& stopped) {
        EXPECT_EQ(std::string(stopped.what()),
                  http::server::PhoneWorkStoppedText(http::server::PhoneWork::kMerge,
                                                     http::server::PhoneWorkStop::kStopped));
    }
    EXPECT_EQ(progress.mLooks, 3);
    // Its own look again: the budget counts, and the progress is not asked.
    const std::int64_t counted = budget.GetSteps();
    database.Execute(kLongStatement);
    EXPECT_GT(budget.GetSteps(), counted + 100'000);
    EXPECT_EQ(progress.mLooks, 3);
}
