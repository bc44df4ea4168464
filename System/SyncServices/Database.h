// The engine's SQLite connection: one per store, shared by every thread of
// the process under one mutex, which callers hold only for short runs of
// statements (never while a client's code runs). Statements are prepared
// once and kept; every value travels as a bound parameter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace SyncServicesEngine {

class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* statement)
        : mDatabase(db)
        , mStatement(statement) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1.
    Statement& Bind(int index, const std::string& text);
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, const std::optional<std::string>& textOrNull);
    // A row is ready.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();
    std::string Text(int column) const;
    std::optional<std::string> OptionalText(int column) const;
    std::int64_t Int(int column) const;
    bool IsNull(int column) const;
    // Ready to run again with new parameters.
    void Reset();

private:
    sqlite3* mDatabase;
    sqlite3_stmt* mStatement;
};

class Database {
public:
    // Null when the file cannot be opened as a store of this engine.
    [[nodiscard]] static std::unique_ptr<Database> Open(const std::filesystem::path& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mMutex); }
    // With the lock held: the statement for the text, reset and unbound.
    Statement& Prepare(const std::string& sql);
    void Execute(const char* sql);

    // With the lock held: BEGIN IMMEDIATE ... COMMIT, rolled back when the
    // scope ends without Commit.
    class Transaction {
    public:
        explicit Transaction(Database& database);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void Commit();

    private:
        Database& mDatabase;
        bool mDone = false;
    };

private:
    explicit Database(sqlite3* db)
        : mDatabase(db) {}

    sqlite3* mDatabase;
    std::mutex mMutex;
    std::map<std::string, std::unique_ptr<Statement>> mStatements;
};

// Throws the connection's last error.
[[noreturn]] void ThrowStoreError(sqlite3* db, const char* doing);

} // namespace SyncServicesEngine
