// A thin object layer over the SQLite C interface: the connection with its
// cache of prepared statements, statements, one exception type for every
// SQLite error, and nestable transactions of which only the outermost talks
// to SQLite. Everything that reads or writes a SQLite document goes through
// it.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Vantrell::SQLite {

class Budget;
class Transaction;

// An error reported by SQLite: its result code and
// "sqlite3 error <code>: <text>".
class Exception : public std::exception {
public:
    Exception(int code, const char* text);
    Exception(int code, const std::string& text);

    int GetCode() const { return mCode; }
    const char* what() const noexcept override { return mMessage.c_str(); }

private:
    int mCode;
    std::string mMessage;
};

class Database;

class Statement {
public:
    Statement(Database& database, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // True when a row is ready, false when the statement is done.
    bool Step();
    void Reset();
    void ClearBindings();

    void Bind(int index, std::int32_t value);
    void Bind(int index, std::int64_t value);
    void Bind(int index, double value);
    void Bind(int index, const char* text);
    void Bind(int index, const std::string& text);
    void Bind(int index, const char16_t* text);
    void Bind(int index, const void* bytes, int length);
    void BindNull(int index);
    template <typename T>
    void Bind(const char* name, const T& value) {
        Bind(GetParameterIndex(name), value);
    }
    void Bind(const char* name, const void* bytes, int length) {
        Bind(GetParameterIndex(name), bytes, length);
    }
    void BindNull(const char* name) { BindNull(GetParameterIndex(name)); }

    // The first result column of that exact name; 0 for a null name.
    int GetColumnIndex(const char* name) const;
    std::int32_t GetInt(const char* name) const;
    std::int64_t GetInt64(const char* name) const;
    double GetDouble(const char* name) const;
    const char* GetText(const char* name) const;
    int GetTextLength(const char* name) const;
    const char16_t* GetText16(const char* name) const;
    int GetText16Length(const char* name) const;
    const void* GetBlob(const char* name) const;
    int GetBlobLength(const char* name) const;

    sqlite3_stmt* GetHandle() const { return mHandle; }

private:
    friend class Database;
    int GetParameterIndex(const char* name) const;
    void Check(int result) const;
    // Counts the steps taken since the last time in the database's budget.
    void Settle();

    Database& mDatabase;
    sqlite3_stmt* mHandle = nullptr;
    // The next idle statement of the same SQL text, while in the cache.
    Statement* mNextIdle = nullptr;
};

class Database {
public:
    // Told after the outermost transaction rolled back, so that what was
    // read from the file can be read again.
    class RollbackObserver {
    public:
        virtual ~RollbackObserver() = default;
        virtual void RolledBack() = 0;
        // The outermost transaction ended, committed or not.
        virtual void TransactionEnded() = 0;
    };

    // Opens the file at the UTF-8 path, creating it when missing;
    // ":memory:" gives a private in-memory database. Extensions cannot be
    // loaded, the connection is defensive and CHECK constraints (which no
    // document of ours has) are not run: a document is outside input.
    explicit Database(const char* path);
    // The same, for a file from outside: every statement draws on the
    // budget, which must outlive the connection (see SetBudget).
    Database(const char* path, Budget* budget);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Prepares, steps once and finalizes, outside the cache.
    void Execute(const char* sql);

    // The cache is keyed by the address of the SQL text: callers pass the
    // program's constant texts. The most recently given back statement of a
    // text is taken first; its old bindings stay until bound again.
    Statement* AllocateStatement(const char* sql);
    void FreeStatement(const char* sql, Statement* statement);
    void PurgeCachedStatements();
    void Vacuum();
    void SchemaChanged() {}

    static bool IsLibraryAvailable() { return true; }
    static void Initialize(int mode);

    sqlite3* GetHandle() const { return mHandle; }
    // Every statement from now on draws on the budget, and none may make a
    // text or blob longer than Budget::kLongestValue; null takes the
    // budget away. A statement stopped because the budget is spent throws
    // DataFormatError in words; one stopped for an end of the program
    // asked for throws Exception with SQLITE_INTERRUPT.
    void SetBudget(Budget* budget);
    Budget* GetBudget() const { return mBudget; }
    // The exception for a failed call, by its result code.
    [[noreturn]] void ThrowFailure(int result, const std::string& text) const;

    // The rows the last INSERT, UPDATE or DELETE changed.
    int Changes() const;
    const char* GetErrorMessage() const;

    Transaction* GetInnermostTransaction() const { return mInnermost; }
    bool InTransaction() const { return mInnermost != nullptr; }
    void SetRollbackObserver(RollbackObserver* observer) { mObserver = observer; }

private:
    friend class Transaction;

    sqlite3* mHandle = nullptr;
    Budget* mBudget = nullptr;
    Transaction* mInnermost = nullptr;
    std::unordered_map<const char*, Statement*> mCache;
    RollbackObserver* mObserver = nullptr;
};

// Holds a statement of the cache for its life and gives it back at its end.
class PreparedStatement {
public:
    PreparedStatement(Database& database, const char* sql);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    Statement* operator->() const { return mStatement; }
    Statement& operator*() const { return *mStatement; }
    sqlite3_stmt* GetHandle() const { return mStatement->GetHandle(); }

private:
    Database& mDatabase;
    const char* mSQL;
    Statement* mStatement;
};

// A nestable transaction scope. The outermost one begins the SQLite
// transaction; its Commit executes COMMIT and throws when that fails. A
// scope that ends without committing rolls the outermost transaction back:
// an inner one marks its enclosing transaction failed, the outermost one
// executes ROLLBACK. Ending never throws; a failing ROLLBACK is logged.
class Transaction {
public:
    enum State { kPending = 0, kCommitted = 1, kFailed = 2 };

    explicit Transaction(Database& database);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit();
    // Marks the transaction failed, so that the outermost one rolls back.
    void Fail() { mState = kFailed; }
    State GetState() const { return mState; }
    bool IsOutermost() const { return mEnclosing == nullptr; }

private:
    Database& mDatabase;
    Transaction* mEnclosing;
    State mState = kPending;
};

} // namespace Vantrell::SQLite
