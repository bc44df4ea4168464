// Whether a task's due date is a day or a time, in a SQLite document: what
// a file of version 2 says (nothing: a due time at the usual start is a
// day), what this version writes, a row an older program changed, and a
// change of the usual start.
#include "Engine/Date.h"
#include "Engine/WishRecord.h"
#include "SQLiteDocumentFixture.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const Time kDay{Date(2025, 1, 17, 0, 0)};

class SQLiteDueFormTest : public SQLiteDocumentFixture {
protected:
    // A document with four tasks due by date: 1 and 2 at the usual start, 3
    // and 4 at 14:30; 1 and 3 days, 2 and 4 times.
    std::filesystem::path Document() {
        const auto path = PathOf("due.mwsql");
        SQLiteContext context(path.c_str(), false);
        mUsual = context.GetDefaultAppointmentStartTime();
        for (WishID id = 1; id <= 4; ++id) {
            const Wish wish = context.CreateBlankWish(id);
            wish->SetWishScheduleType(kScheduleByDueDate);
            wish->SetWishDueDate(kDay + (id <= 2 ? mUsual : Minutes(870)), id % 2 == 1);
        }
        return path;
    }
    static std::string Days(SQLiteContext& context) {
        std::string days;
        for (WishID id = 1; id <= 4; ++id) {
            days += context.FindWish(id)->IsDueDay() ? 'D' : 'T';
        }
        return days;
    }

    Minutes mUsual;
};

TEST_F(SQLiteDueFormTest, TheFormIsKeptAndAFileThatSaysNoneReadsAsBefore) {
    const auto path = Document();
    {
        SQLiteContext context(path.c_str(), false);
        EXPECT_EQ(Days(context), "DTDT");
    }
    // An older program changed the due times of 1 and 4 and wrote nothing
    // of their form: 1 at 14:30 is a time, 4 at the usual start a day.
    Sql(path,
        "UPDATE wishes SET scheduledTime = " + std::to_string((kDay + Minutes(870)).GetValue()) +
            " WHERE wishID = 1; UPDATE wishes SET scheduledTime = " +
            std::to_string((kDay + mUsual).GetValue()) + " WHERE wishID = 4;");
    {
        SQLiteContext context(path.c_str(), false);
        EXPECT_EQ(Days(context), "TTDD");
    }
    // A file of version 2 says no form at all: it gains the columns, and
    // each task reads as that version read it.
    Sql(path, "ALTER TABLE wishes DROP COLUMN dueStatedFor; ALTER TABLE wishes DROP COLUMN "
              "dueIsDay; UPDATE globals SET value = 2 WHERE id = 1;");
    {
        SQLiteContext context(path.c_str(), false);
        EXPECT_EQ(Days(context), "TDTD");
    }
    EXPECT_EQ(One(path, "SELECT value FROM globals WHERE id = 1"), "3");
    EXPECT_EQ(One(path, "SELECT group_concat(dueStatedFor) FROM wishes"), "0,0,0,0");
}

// The usual start changes: each task whose form the file left unsaid keeps
// what it meant, in the file too.
TEST_F(SQLiteDueFormTest, AChangeOfTheUsualStartKeepsWhatEachTaskMeant) {
    const auto path = Document();
    Sql(path, "UPDATE wishes SET dueStatedFor = 0;");
    {
        SQLiteContext context(path.c_str(), false);
        EXPECT_EQ(Days(context), "DDTT");
        context.SetDefaultAppointmentStartTime(Minutes(870), 1);
        EXPECT_EQ(Days(context), "DDTT");
    }
    SQLiteContext context(path.c_str(), false);
    EXPECT_EQ(context.GetDefaultAppointmentStartTime(), Minutes(870));
    EXPECT_EQ(Days(context), "DDTT");
}

} // namespace
