#include "storage/SQLite.h"

#include "Platform/DataFormatError.h"
#include "Platform/DebugBlock.h"
#include "storage/SQLiteBudget.h"

#include <sqlite3.h>

#include <cstring>
#include <limits>

namespace Vantrell::SQLite {

namespace {

std::string Describe(int code, const std::string& text) {
    return "sqlite3 error " + std::to_string(code) + ": " + text;
}

// A second failure while a first one unwinds, or while a scope ends, must
// not throw: it goes to the debug log.
void LogQuietly(const char* what, const char* message) {
    DebugBlock::Print((std::string(what) + ": " + message).c_str());
}

} // namespace

Exception::Exception(int code, const char* text)
    : Exception(code, std::string(text ? text : "")) {}

Exception::Exception(int code, const std::string& text)
    : mCode(code)
    , mMessage(Describe(code, text)) {}

// Statement.

Statement::Statement(Database& database, const char* sql)
    : mDatabase(database) {
    const int result = sqlite3_prepare_v2(database.GetHandle(), sql,
                                          static_cast<int>(std::strlen(sql)), &mHandle, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(mHandle);
        mHandle = nullptr;
        database.ThrowFailure(result, std::string(database.GetErrorMessage()) +
                                          " when preparing statement \"" + sql + "\"");
    }
}

Statement::~Statement() {
    Settle();
    sqlite3_finalize(mHandle);
}

void Statement::Settle() {
    if (Budget* budget = mDatabase.GetBudget(); budget != nullptr && mHandle != nullptr) {
        budget->Settle(sqlite3_stmt_status(mHandle, SQLITE_STMTSTATUS_VM_STEP, 1));
    }
}

void Statement::Check(int result) const {
    if (result != SQLITE_OK) {
        mDatabase.ThrowFailure(result, mDatabase.GetErrorMessage());
    }
}

bool Statement::Step() {
    const int result = sqlite3_step(mHandle);
    if (result == SQLITE_ROW) {
        return true;
    }
    Settle();
    if (result == SQLITE_DONE) {
        return false;
    }
    mDatabase.ThrowFailure(result, mDatabase.GetErrorMessage());
}

void Statement::Reset() {
    Settle();
    Check(sqlite3_reset(mHandle));
}

void Statement::ClearBindings() {
    Check(sqlite3_clear_bindings(mHandle));
}

void Statement::Bind(int index, std::int32_t value) {
    Check(sqlite3_bind_int(mHandle, index, value));
}

void Statement::Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(mHandle, index, value));
}

void Statement::Bind(int index, double value) {
    Check(sqlite3_bind_double(mHandle, index, value));
}

void Statement::Bind(int index, const char* text) {
    Check(sqlite3_bind_text(mHandle, index, text, static_cast<int>(std::strlen(text)),
                            SQLITE_TRANSIENT));
}

void Statement::Bind(int index, const std::string& text) {
    Check(sqlite3_bind_text(mHandle, index, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
}

void Statement::Bind(int index, const char16_t* text) {
    const std::size_t units = std::char_traits<char16_t>::length(text);
    Check(sqlite3_bind_text16(mHandle, index, text, static_cast<int>(units * 2), SQLITE_TRANSIENT));
}

void Statement::Bind(int index, const void* bytes, int length) {
    Check(sqlite3_bind_blob(mHandle, index, bytes, length, SQLITE_TRANSIENT));
}

void Statement::BindNull(int index) {
    Check(sqlite3_bind_null(mHandle, index));
}

int Statement::GetParameterIndex(const char* name) const {
    return sqlite3_bind_parameter_index(mHandle, name);
}

int Statement::GetColumnIndex(const char* name) const {
    if (!name) {
        return 0;
    }
    const int count = sqlite3_column_count(mHandle);
    for (int i = 0; i < count; ++i) {
        const char* column = sqlite3_column_name(mHandle, i);
        if (column && std::strcmp(column, name) == 0) {
            return i;
        }
    }
    throw Exception(SQLITE_NOTFOUND, mDatabase.GetErrorMessage());
}

std::int32_t Statement::GetInt(const char* name) const {
    return sqlite3_column_int(mHandle, GetColumnIndex(name));
}

std::int64_t Statement::GetInt64(const char* name) const {
    return sqlite3_column_int64(mHandle, GetColumnIndex(name));
}

double Statement::GetDouble(const char* name) const {
    return sqlite3_column_double(mHandle, GetColumnIndex(name));
}

const char* Statement::GetText(const char* name) const {
    return reinterpret_cast<const char*>(sqlite3_column_text(mHandle, GetColumnIndex(name)));
}

int Statement::GetTextLength(const char* name) const {
    return sqlite3_column_bytes(mHandle, GetColumnIndex(name));
}

const char16_t* Statement::GetText16(const char* name) const {
    return static_cast<const char16_t*>(sqlite3_column_text16(mHandle, GetColumnIndex(name)));
}

int Statement::GetText16Length(const char* name) const {
    return sqlite3_column_bytes16(mHandle, GetColumnIndex(name)) / 2;
}

const void* Statement::GetBlob(const char* name) const {
    return sqlite3_column_blob(mHandle, GetColumnIndex(name));
}

int Statement::GetBlobLength(const char* name) const {
    return sqlite3_column_bytes(mHandle, GetColumnIndex(name));
}

// Database.

Database::Database(const char* path) {
    // A connection is used by one thread at a time (the one that owns its
    // data set), so it needs no mutex of its own: in the library's default
    // serialized mode, every step and every column read would take and
    // give back one.
    const int result = sqlite3_open_v2(
        path, &mHandle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK || !mHandle) {
        const std::string message =
            mHandle ? sqlite3_errmsg(mHandle) : "Error creating SQLite database: out of memory";
        sqlite3_close(mHandle);
        mHandle = nullptr;
        throw Exception(result != SQLITE_OK ? result : SQLITE_NOMEM, message);
    }
    sqlite3_extended_result_codes(mHandle, 0);
    sqlite3_db_config(mHandle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(mHandle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(mHandle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // A document of ours has no CHECK constraint: one that another program
    // added would run an expression of the file's at every write and every
    // check of the file, at whatever cost it asks.
    sqlite3_exec(mHandle, "PRAGMA ignore_check_constraints = ON", nullptr, nullptr, nullptr);
    // A To Do update touches every task row and reading the list back seeks
    // its rows in list order: with SQLite's default 2 MB page cache a large
    // document is read from the file again and again, and a long
    // transaction spills changed pages early. The cache grows only as pages
    // are read, up to this bound.
    sqlite3_exec(mHandle, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
}

Database::Database(const char* path, Budget* budget)
    : Database(path) {
    SetBudget(budget);
}

void Database::SetBudget(Budget* budget) {
    mBudget = budget;
    if (budget != nullptr) {
        sqlite3_progress_handler(mHandle, Budget::kStepsPerCheck, &Budget::Progress, budget);
        sqlite3_limit(mHandle, SQLITE_LIMIT_LENGTH, Budget::kLongestValue);
    } else {
        sqlite3_progress_handler(mHandle, 0, nullptr, nullptr);
        // Raised as far as the library allows: its own bound.
        sqlite3_limit(mHandle, SQLITE_LIMIT_LENGTH, std::numeric_limits<int>::max());
    }
}

void Database::ThrowFailure(int result, const std::string& text) const {
    // What a file from outside asked for beyond its budget is said in
    // words; SQLite's own go to the log.
    if (mBudget != nullptr && (((result & 0xff) == SQLITE_INTERRUPT && mBudget->IsSpent()) ||
                               (result & 0xff) == SQLITE_TOOBIG)) {
        LogQuietly("A file from outside asked for too much work", text.c_str());
        throw DataFormatError(mBudget->SpentCause());
    }
    throw Exception(result, text);
}

Database::~Database() {
    PurgeCachedStatements();
    sqlite3_close(mHandle);
}

const char* Database::GetErrorMessage() const {
    return sqlite3_errmsg(mHandle);
}

int Database::Changes() const {
    return sqlite3_changes(mHandle);
}

void Database::Execute(const char* sql) {
    Statement statement(*this, sql);
    statement.Step();
}

Statement* Database::AllocateStatement(const char* sql) {
    auto found = mCache.find(sql);
    if (found != mCache.end() && found->second) {
        Statement* statement = found->second;
        found->second = statement->mNextIdle;
        statement->mNextIdle = nullptr;
        // A reset reports the error of an earlier failed step; that error
        // was thrown then, so the statement is ready for use now.
        sqlite3_reset(statement->mHandle);
        return statement;
    }
    return new Statement(*this, sql);
}

void Database::FreeStatement(const char* sql, Statement* statement) {
    statement->Settle();
    sqlite3_reset(statement->mHandle);
    Statement*& head = mCache[sql];
    statement->mNextIdle = head;
    head = statement;
}

void Database::PurgeCachedStatements() {
    for (auto& [sql, head] : mCache) {
        while (head) {
            Statement* next = head->mNextIdle;
            delete head;
            head = next;
        }
    }
    mCache.clear();
}

void Database::Vacuum() {
    PurgeCachedStatements();
    Execute("VACUUM");
}

void Database::Initialize(int mode) {
    if (mode > 0) {
        sqlite3_config(mode);
    }
    sqlite3_initialize();
}

// PreparedStatement.

PreparedStatement::PreparedStatement(Database& database, const char* sql)
    : mDatabase(database)
    , mSQL(sql)
    , mStatement(database.AllocateStatement(sql)) {}

PreparedStatement::~PreparedStatement() {
    mDatabase.FreeStatement(mSQL, mStatement);
}

// Transaction.

Transaction::Transaction(Database& database)
    : mDatabase(database)
    , mEnclosing(database.mInnermost) {
    if (!mEnclosing) {
        database.Execute("BEGIN");
    }
    database.mInnermost = this;
}

void Transaction::Commit() {
    if (mState != kPending) {
        return;
    }
    if (mEnclosing) {
        mState = kCommitted;
        return;
    }
    try {
        mDatabase.Execute("COMMIT");
    } catch (...) {
        mState = kFailed;
        throw;
    }
    mState = kCommitted;
}

Transaction::~Transaction() {
    mDatabase.mInnermost = mEnclosing;
    if (mEnclosing) {
        if (mState != kCommitted) {
            mEnclosing->mState = kFailed;
        }
        return;
    }
    const bool rolledBack = mState != kCommitted;
    if (rolledBack && !sqlite3_get_autocommit(mDatabase.GetHandle())) {
        try {
            mDatabase.Execute("ROLLBACK");
        } catch (const std::exception& error) {
            LogQuietly("ROLLBACK failed", error.what());
        } catch (...) {
            LogQuietly("ROLLBACK failed", "unknown error");
        }
    }
    if (!mDatabase.mObserver) {
        return;
    }
    try {
        if (rolledBack) {
            mDatabase.mObserver->RolledBack();
        }
    } catch (const std::exception& error) {
        LogQuietly("Reloading after a rollback failed", error.what());
    } catch (...) {
        LogQuietly("Reloading after a rollback failed", "unknown error");
    }
    mDatabase.mObserver->TransactionEnded();
}

} // namespace Vantrell::SQLite
