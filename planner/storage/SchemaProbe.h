// Before a SQLite file from outside is opened here: whether SQLite loads its
// definitions (the tables and indexes its schema lists) within a bound of
// time and memory. SQLite loads them at the first statement on the file, in
// one call that no budget or safe point reaches, at a cost that grows with
// the square of the indexes of one table: a file of 47 MB once held the
// program for many minutes, deaf to the end asked for. A large file is
// first loaded by a helper program under those bounds, which an end of the
// program asked for meanwhile ends at once.
#pragma once

#include <filesystem>

namespace Vantrell::Merrow {

// Returns when the file (with its journal or log) loads within the bounds,
// or is small enough that no definitions it can hold take longer than a
// moment. Throws DataFormatError in words when loading them would take more
// time or memory than the bounds; ErrorCodeException (fnfErr) when the
// helper program cannot be run; and, when an end of the program is asked
// for meanwhile, ends the helper at once and throws what a statement
// stopped for it throws: Vantrell::SQLite::Exception with SQLITE_INTERRUPT.
void RequireLoadableSchema(const std::filesystem::path& file);

} // namespace Vantrell::Merrow
