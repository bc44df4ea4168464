// The data set's abstract transaction on a SQLite database: Commit commits
// the nested SQLite transaction, Rollback marks it failed so that the
// outermost scope rolls back.
#pragma once

#include "Engine/Transaction.h"
#include "storage/SQLite.h"

class SQLiteTransaction : public Vantrell::Merrow::Transaction {
public:
    explicit SQLiteTransaction(Vantrell::SQLite::Database& database)
        : mTransaction(database) {}
    ~SQLiteTransaction() override = default;

    void Commit() override { mTransaction.Commit(); }
    void Rollback() override { mTransaction.Fail(); }

private:
    Vantrell::SQLite::Transaction mTransaction;
};
