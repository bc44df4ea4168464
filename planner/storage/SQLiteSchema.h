// The tables and indexes of a SQLite document, their creation and upgrade,
// and the check a file passes before anything is written to it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Vantrell::SQLite {
class Database;
class Exception;
} // namespace Vantrell::SQLite

namespace SQLiteSchema {

extern const char kCreateGlobals[];

// Returns the file's schema version (0 for a new file). Throws
// StorableObject::DataFormatError unless every table and index of ours that
// the file has (names compared as SQLite does, without regard to case) is
// laid out as that version says, the file holds no trigger and no view and
// no column that SQLite computes in our tables, and its quick check passes
// (of our tables alone where another program's table has SQLite compute a
// column: checking it would run that program's expressions). Tables and
// indexes it does not know are left alone; one of our tables kept without
// row numbers is refused in words. Where a person can
// mend the file, the error says in words what is wrong and what to do: the
// triggers and views it holds, a computed column, an object of another
// program that took the name of one of our indexes, an index made with a
// collation SQLite does not have here. Only reads.
//
// For a file whose rows alone are read (CopyRows), its indexes never used:
// whatever index stands under the name of one of ours is taken, and what
// the check finds of indexes that do not match their tables' rows is no
// fault. An index made with a collation SQLite does not have is named.
enum class Reading { kWhole, kRowsAlone };
int Verify(Vantrell::SQLite::Database& database, Reading reading = Reading::kWhole);

// Why a file is refused whose schema SQLite cannot read (another program
// wrote a definition SQLite here does not take: an expression nested too
// deep, a function it does not allow in a schema), in words that continue
// "because", naming the definition; empty for any other error.
std::string UnreadableSchemaCause(const Vantrell::SQLite::Exception& error);

// Creates the tables of a new file (version 0) or adds what version 1 or 2
// lacks, in the caller's transaction.
void CreateTables(Vantrell::SQLite::Database& database);
void UpgradeFromVersion1(Vantrell::SQLite::Database& database);
void UpgradeFromVersion2(Vantrell::SQLite::Database& database);

// Makes again, by our own statement, every index of ours that the file lays
// out as ours, on key columns its table defines as ours (the layouts the
// check compares, whatever the stored texts say or however the names are
// cased), and builds every other index on the document's tables again by
// its own definition, so that no damaged index (which the quick check does
// not compare with its table) can hide a row from lookups and counts.
//
// A task, place or event stored under an identity none may have (0, which
// names no record, or 1 for a place, "any open place"), or under the
// identity of an earlier one (its key index dropped by another program, or
// not fitting the rows), is given a new identity and named in the log:
// nothing is lost, and the key index can be made. An index that its table's rows still do not fit,
// because a partner's copy of a record is stored twice, is left dropped instead: reading then takes
// each key once and the consistency check repairs the table.
//
// Nothing the file defines is run. An index of another program that
// computes its keys (over an expression, or for the rows a condition
// picks) is left out, dropped and named in the log: its expressions could
// ask for any amount of work. A file with triggers, views or computed
// columns in our tables is left as it is, for the check to refuse in words.
// An index of another program that cannot be built, made with a collation
// SQLite does not have here, is refused with a DataFormatError that names
// it. Writes, in one transaction: only for a file no one else uses (a
// private copy of a document, a received file).
//
// An index of another program that took the name of one of ours (on
// another table, or on ours with other columns, order or uniqueness) is
// first made again by its own definition under a free name (its name with
// "_renamed" after it), or left out when it computes its keys, and ours is
// made under our name; a table, view or trigger of that name stays, for the
// check to refuse in words.
void RebuildIndexes(Vantrell::SQLite::Database& database);

// How many objects of the file's schema (tables, indexes, views,
// triggers) are none of ours: another program's. Only reads.
std::size_t CountOtherObjects(Vantrell::SQLite::Database& database);

// Reads a file from outside into `ours`, a new, empty database: checks the
// file (Verify), then copies, table by table, the rows of our tables,
// columns of ours alone, by plain reads of each table's own rows (no index
// of the file is used, and nothing the file defines runs: its defaults,
// checks, collations, indexes, triggers and views, and another program's
// tables, stay behind). `ours` gets our own tables, made by our
// statements, then our indexes (MakeIndexes). A file of an older version
// is brought to `currentVersion`. Returns the file's version; 0 for a file
// without our tables, which leaves `ours` empty. Only reads the file;
// throws what Verify throws, and a DataFormatError for a file that holds
// our tables but no version, and, in words, for a file of a later version
// than `currentVersion`: what that version added would stay behind, and a
// copy of ours written back would claim its version without it.
int CopyRows(Vantrell::SQLite::Database& file, Vantrell::SQLite::Database& ours,
             int currentVersion);

// Makes our indexes on our tables of a database whose rows were copied in
// without them: a task, place or event stored under an identity none may
// have, or under that of another (the file had no key index), is given a
// new one as RebuildIndexes gives it; an index the rows still do not fit
// (a partner's copy of a record stored twice) is left out, for the
// consistency check to repair the table. In the caller's transaction.
void MakeIndexes(Vantrell::SQLite::Database& ours);

// A record table whose unique key index another program dropped, and
// which then came to hold a key in more than one row.
struct KeyTable {
    const char* mTable;
    const char* mIndex;
};
// The record tables (tasks, places, events) that hold a key in more than
// one row; only a table without its key index can. Only reads.
std::vector<const KeyTable*> TablesWithDuplicateKeys(Vantrell::SQLite::Database& database);
// Keeps the first row of each key of the table and makes its key index
// again, in the caller's transaction.
void KeepOneRowPerKey(Vantrell::SQLite::Database& database, const KeyTable& table);

} // namespace SQLiteSchema
