/*
 * Wraps one SQLite connection: opening checks or creates the schema, and statements are compiled
 * once and looked up again by their text. SQLite's errors come out as ISyncException, except in
 * Open, which turns them into a null result. Callers take the lock first, then prepare, bind, step
 * and read, and reset a statement they leave before its last row. Changes that belong together go
 * inside a Transaction.
 */
#include "Database.h"

#include <SyncServices/ISyncException.h>

#include <sqlite3.h>

namespace SyncServicesEngine {
namespace {

// Kept in the file's user_version. It must not be 0, which Open takes for a new file, and a store
// with another number is refused, since nothing here converts one.
constexpr int kSchemaVersion = 1;

// The store's tables. Records and their properties (each with the
// generation it last changed in); per client: its description and filter,
// the values it stored, per entity whether it ever completed a session,
// whether its records are to be replaced and whether its filter changed
// since its last pull (so every record is looked at again), the generation of each record it
// has seen, and its own identifiers where they differ from the truth's.
constexpr const char* kSchema = R"(
CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);
INSERT INTO meta VALUES('generation', 0);
CREATE TABLE records(id TEXT PRIMARY KEY, entity TEXT NOT NULL, version INTEGER NOT NULL,
                     deleted INTEGER NOT NULL DEFAULT 0);
CREATE INDEX records_by_entity ON records(entity);
CREATE TABLE properties(record TEXT NOT NULL, name TEXT NOT NULL, value TEXT,
                        version INTEGER NOT NULL, PRIMARY KEY(record, name)) WITHOUT ROWID;
CREATE TABLE clients(id TEXT PRIMARY KEY, description TEXT NOT NULL, filter_class TEXT,
                     filter_identifiers TEXT);
CREATE TABLE client_values(client TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL,
                           PRIMARY KEY(client, key)) WITHOUT ROWID;
CREATE TABLE client_entities(client TEXT NOT NULL, entity TEXT NOT NULL,
                             synced INTEGER NOT NULL DEFAULT 0, replace INTEGER NOT NULL DEFAULT 0,
                             recheck INTEGER NOT NULL DEFAULT 0,
                             PRIMARY KEY(client, entity)) WITHOUT ROWID;
CREATE TABLE seen(client TEXT NOT NULL, record TEXT NOT NULL, version INTEGER NOT NULL,
                  PRIMARY KEY(client, record)) WITHOUT ROWID;
CREATE TABLE identifiers(client TEXT NOT NULL, record TEXT NOT NULL, local TEXT NOT NULL,
                         PRIMARY KEY(client, record), UNIQUE(client, local)) WITHOUT ROWID;
)";

} // namespace

// The message is that of the connection's latest call, so call this right after the failure and
// with the lock still held.
void ThrowStoreError(sqlite3* db, const char* doing) {
    throw ISyncException("ISyncStoreError", std::string(doing) + ": " + sqlite3_errmsg(db));
}

Statement::~Statement() {
    sqlite3_finalize(mStatement);
}

Statement& Statement::Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may be gone by the time
    // the statement runs.
    if (sqlite3_bind_text(mStatement, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        ThrowStoreError(mDatabase, "binding a value");
    }
    return *this;
}

Statement& Statement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(mStatement, index, value) != SQLITE_OK) {
        ThrowStoreError(mDatabase, "binding a value");
    }
    return *this;
}

Statement& Statement::Bind(int index, const std::optional<std::string>& textOrNull) {
    if (textOrNull) {
        return Bind(index, *textOrNull);
    }
    if (sqlite3_bind_null(mStatement, index) != SQLITE_OK) {
        ThrowStoreError(mDatabase, "binding a value");
    }
    return *this;
}

bool Statement::Step() {
    const int status = sqlite3_step(mStatement);
    if (status == SQLITE_ROW) {
        return true;
    }
    if (status == SQLITE_DONE) {
        return false;
    }
    // The statement is kept for later use and must not stay in its failed run. Resetting reports
    // the same error again, so the message below is still the right one.
    sqlite3_reset(mStatement);
    ThrowStoreError(mDatabase, "running a statement");
}

void Statement::Run() {
    // Rows, if there are some, are passed over. The statement is not reset here; the next Prepare
    // of the same text does that.
    while (Step()) {
    }
}

std::string Statement::Text(int column) const {
    // The text is asked for before its size, so that the size counts the UTF-8 form. Using the
    // size also keeps zero bytes inside the text. NULL reads as empty; OptionalText tells the two
    // apart.
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(mStatement, column));
    if (!text) {
        return {};
    }
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(mStatement, column))};
}

std::optional<std::string> Statement::OptionalText(int column) const {
    if (IsNull(column)) {
        return std::nullopt;
    }
    return Text(column);
}

std::int64_t Statement::Int(int column) const {
    // SQLite gives 0 for NULL, so use IsNull where the difference matters.
    return sqlite3_column_int64(mStatement, column);
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(mStatement, column) == SQLITE_NULL;
}

void Statement::Reset() {
    // Also ends the read that a statement stopped at a row keeps open. A reset alone leaves the
    // old parameters bound, so they are cleared separately.
    sqlite3_reset(mStatement);
    sqlite3_clear_bindings(mStatement);
}

std::unique_ptr<Database> Database::Open(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    const int status =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite can return a handle even when opening fails. Giving it to the Database first gets it
    // closed on the early return too. NOMUTEX above means that SQLite does not guard the
    // connection itself; the lock does.
    std::unique_ptr<Database> database(db ? new Database(db) : nullptr);
    if (status != SQLITE_OK) {
        return nullptr;
    }
    // Waits up to 5 seconds for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db, 5000);
    try {
        // Being inside the try block, the lock is released before the Database that holds its
        // mutex can be destroyed.
        auto lock = database->Lock();
        Statement& version = database->Prepare("PRAGMA user_version");
        const std::int64_t found = version.Step() ? version.Int(0) : -1;
        version.Reset();
        // SQLite gives a new file the version 0. A file at 0 that already has tables is some other
        // database and is left untouched.
        if (found == 0) {
            Statement& tables = database->Prepare("SELECT count(*) FROM sqlite_master");
            const std::int64_t count = tables.Step() ? tables.Int(0) : -1;
            tables.Reset();
            if (count != 0) {
                return nullptr;
            }
            // The tables and the version number are written together, so an interrupted start
            // leaves an empty file at 0 and not half a schema.
            Transaction transaction(*database);
            database->Execute(kSchema);
            database->Execute(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
            transaction.Commit();
        } else if (found != kSchemaVersion) {
            return nullptr;
        }
        // Every table must be there and readable.
        Statement& check = database->Prepare(
            "SELECT (SELECT count(*) FROM meta), (SELECT count(*) FROM records), "
            "(SELECT count(*) FROM properties), (SELECT count(*) FROM clients), "
            "(SELECT count(*) FROM client_values), (SELECT count(*) FROM client_entities), "
            "(SELECT count(*) FROM seen), (SELECT count(*) FROM identifiers)");
        // A missing table already fails in Prepare; a damaged one may fail here. Both end in the
        // catch below as null.
        check.Step();
        check.Reset();
    } catch (const ISyncException&) {
        return nullptr;
    }
    return database;
}

Database::~Database() {
    // sqlite3_close refuses to close a connection that still has statements, so they are finalized
    // first.
    mStatements.clear();
    sqlite3_close(mDatabase);
}

// The same text gives the same Statement: preparing it again while a caller still reads its rows
// would reset that caller's run. The reference stays good until the Database goes, since entries
// are not removed earlier.
Statement& Database::Prepare(const std::string& sql) {
    auto found = mStatements.find(sql);
    if (found != mStatements.end()) {
        found->second->Reset();
        return *found->second;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(mDatabase, sql.c_str(), static_cast<int>(sql.size()), &statement,
                           nullptr) != SQLITE_OK) {
        ThrowStoreError(mDatabase, "preparing a statement");
    }
    // The entry is made only after compiling succeeded, so a failure leaves no null statement to
    // be found later.
    auto& kept = mStatements[sql];
    kept = std::make_unique<Statement>(mDatabase, statement);
    return *kept;
}

void Database::Execute(const char* sql) {
    if (sqlite3_exec(mDatabase, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        ThrowStoreError(mDatabase, "running statements");
    }
}

Database::Transaction::Transaction(Database& database)
    : mDatabase(database) {
    // IMMEDIATE takes the write lock now, so waiting for another process happens here and not
    // halfway through the changes.
    mDatabase.Execute("BEGIN IMMEDIATE");
}

Database::Transaction::~Transaction() {
    if (!mDone) {
        // Calls SQLite directly because Execute may throw, and a destructor that throws while an
        // exception is under way ends the program.
        sqlite3_exec(mDatabase.mDatabase, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Database::Transaction::Commit() {
    mDatabase.Execute("COMMIT");
    // Set only after COMMIT succeeded; when it throws, the destructor still rolls back.
    mDone = true;
}

} // namespace SyncServicesEngine
