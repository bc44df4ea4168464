// The data set's abstract transaction on a SQLite database: Commit commits
// the nested SQLite transaction, Rollback marks it failed so that the
// outermost scope rolls back.
#pragma once

#include "Engine/Checkpoint.h"
#include "Engine/Transaction.h"
#include "storage/SQLite.h"

#include <optional>
#include <utility>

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

// The checkpoint of a SQLite data set: the file's outermost transaction,
// held from the start of a copy or a synchronisation to its end. Commit
// commits it and throws when COMMIT fails; Rollback rolls it back, after
// which the data set reloads its held records in place from the file.
// Rolling back never throws: a failing ROLLBACK or reload is logged.
class SQLiteCheckpoint : public Vantrell::Merrow::Checkpoint {
public:
    explicit SQLiteCheckpoint(Vantrell::SQLite::Database& database)
        : mTransaction(std::in_place, database) {}
    ~SQLiteCheckpoint() override = default;

    void Commit() override {
        if (mTransaction) {
            mTransaction->Commit();
            mTransaction.reset();
        }
    }
    void Rollback() noexcept override {
        if (mTransaction) {
            mTransaction->Fail();
            mTransaction.reset();
        }
    }

private:
    std::optional<Vantrell::SQLite::Transaction> mTransaction;
};
