// The SQLite access layer on real files: nested transactions, a COMMIT that
// fails, the statement cache and the errors it reports.
#include "Support/ScratchFolder.h"
#include "storage/SQLite.h"
#include "storage/SQLiteTransaction.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

namespace {

using Vantrell::SQLite::Database;
using Vantrell::SQLite::Exception;
using Vantrell::SQLite::PreparedStatement;
using Vantrell::SQLite::Transaction;

constexpr char kInsert[] = "INSERT INTO t (v) VALUES (?)";
constexpr char kCount[] = "SELECT count(*) FROM t";
constexpr char kSelectValue[] = "SELECT ?";

class SQLiteAccessTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        mPath = PathOf("access.mwsql").string();
        mDatabase = std::make_unique<Database>(mPath.c_str());
        mDatabase->Execute("CREATE TABLE t (v INTEGER UNIQUE)");
    }
    void TearDown() override {
        mDatabase.reset();
        ScratchFolder::TearDown();
    }

    void Insert(int value) {
        PreparedStatement statement(*mDatabase, kInsert);
        statement->Bind(1, static_cast<std::int32_t>(value));
        statement->Step();
    }
    int Count() {
        PreparedStatement statement(*mDatabase, kCount);
        statement->Step();
        return sqlite3_column_int(statement.GetHandle(), 0);
    }

    std::string mPath;
    std::unique_ptr<Database> mDatabase;
};

struct NestingCase {
    const char* name;
    std::function<void(Database&, std::function<void()>)> run;
    int rows;
};

TEST_F(SQLiteAccessTest, OnlyTheOutermostTransactionDecides) {
    const NestingCase cases[] = {
        {"both commit",
         [](Database& db, std::function<void()> insert) {
             Transaction outer(db);
             {
                 Transaction inner(db);
                 insert();
                 inner.Commit();
                 EXPECT_FALSE(sqlite3_get_autocommit(db.GetHandle())) << "inner commit issued SQL";
             }
             outer.Commit();
         },
         1},
        {"inner ends uncommitted",
         [](Database& db, std::function<void()> insert) {
             Transaction outer(db);
             {
                 Transaction inner(db);
                 insert();
             }
             outer.Commit();
         },
         0},
        {"outer ends uncommitted",
         [](Database& db, std::function<void()> insert) {
             Transaction outer(db);
             insert();
         },
         0},
        {"rollback then commit",
         [](Database& db, std::function<void()> insert) {
             SQLiteTransaction transaction(db);
             insert();
             transaction.Rollback();
             transaction.Commit();
         },
         0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        mDatabase->Execute("DELETE FROM t");
        row.run(*mDatabase, [this] { Insert(7); });
        EXPECT_EQ(Count(), row.rows);
        EXPECT_TRUE(sqlite3_get_autocommit(mDatabase->GetHandle()));
        EXPECT_FALSE(mDatabase->InTransaction());
    }
}

TEST_F(SQLiteAccessTest, AFailingCommitThrowsAndTheScopeEndsQuietly) {
    Insert(1);
    Database reader(mPath.c_str());
    PreparedStatement reading(reader, kCount);
    reader.Execute("BEGIN");
    ASSERT_TRUE(reading->Step()); // holds a shared lock
    {
        Transaction transaction(*mDatabase);
        Insert(2);
        try {
            transaction.Commit();
            FAIL() << "COMMIT succeeded under a reader's lock";
        } catch (const Exception& error) {
            EXPECT_EQ(error.GetCode(), SQLITE_BUSY);
        }
    }
    reading->Reset();
    reader.Execute("COMMIT");
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(sqlite3_get_autocommit(mDatabase->GetHandle()));
}

TEST_F(SQLiteAccessTest, StatementsAreReusedLastInFirstOutWithTheirOldBindings) {
    Vantrell::SQLite::Statement* first = nullptr;
    Vantrell::SQLite::Statement* second = nullptr;
    {
        PreparedStatement a(*mDatabase, kSelectValue);
        PreparedStatement b(*mDatabase, kSelectValue);
        first = &*a;
        second = &*b;
        EXPECT_NE(first, second);
        a->Bind(1, static_cast<std::int32_t>(42));
        ASSERT_TRUE(a->Step());
    } // b goes back first, a last
    PreparedStatement again(*mDatabase, kSelectValue);
    EXPECT_EQ(&*again, first);
    ASSERT_TRUE(again->Step());
    EXPECT_EQ(sqlite3_column_int(again.GetHandle(), 0), 42);
}

TEST_F(SQLiteAccessTest, ErrorsCarryTheirCodeAndMessage) {
    Insert(1);
    try {
        Insert(1);
        FAIL();
    } catch (const Exception& error) {
        EXPECT_EQ(error.GetCode(), SQLITE_CONSTRAINT);
        EXPECT_EQ(std::string(error.what()).rfind("sqlite3 error 19: ", 0), 0u) << error.what();
    }
    // The failed statement went back to the cache and works again.
    Insert(2);
    EXPECT_EQ(Count(), 2);

    try {
        mDatabase->Execute("SELECT nothing FROM nowhere");
        FAIL();
    } catch (const Exception& error) {
        EXPECT_NE(std::string(error.what())
                      .find(" when preparing statement \"SELECT nothing FROM nowhere\""),
                  std::string::npos)
            << error.what();
    }
    try {
        Database missing(PathOf("no/such/folder.mwsql").c_str());
        FAIL();
    } catch (const Exception& error) {
        EXPECT_EQ(std::string(error.what()).rfind("sqlite3 error ", 0), 0u);
    }
}

TEST_F(SQLiteAccessTest, ColumnsAreFoundByExactName) {
    Vantrell::SQLite::Statement statement(*mDatabase, "SELECT 5 AS five, 'x' AS text");
    ASSERT_TRUE(statement.Step());
    EXPECT_EQ(statement.GetInt("five"), 5);
    EXPECT_STREQ(statement.GetText("text"), "x");
    EXPECT_EQ(statement.GetColumnIndex(nullptr), 0);
    try {
        statement.GetColumnIndex("Five");
        FAIL();
    } catch (const Exception& error) {
        EXPECT_EQ(error.GetCode(), SQLITE_NOTFOUND);
    }
}

} // namespace
