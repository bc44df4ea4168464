// SQLite documents the program refuses, each with what the refusal says is
// in the file and what to do: triggers and views, an index of another
// program under the name of one of the program's own, indexes made with a
// collation the program does not have, a column SQLite computes in one of
// the program's tables, and a definition SQLite cannot read. The files are
// made through the sqlite3 library, as another program would make them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

struct RefusedDocument {
    const char* mName;
    // Run on a new document, with the collation "weird" and the function
    // "twice" known while they run.
    const char* mStatements;
    // What the refusal says, in words that continue "because".
    const char* mCause;
};

const std::vector<RefusedDocument>& RefusedDocuments();

// A new document at the path, changed by the case's statements.
void WriteRefusedDocument(const std::filesystem::path& path, const RefusedDocument& document);

} // namespace TestSupport
