// A private copy of a SQLite document, for reading the document without
// writing the user's file: opening a data set may record its identity or
// bring an old schema up to date, and copying or checking it writes stamps,
// a partner record and repairs. All of that lands in the copy, which goes,
// with its journals, when this object ends.
#pragma once

#include "storage/PrivateTemporaryFile.h"

#include <filesystem>

namespace Vantrell::Merrow {

class SQLiteDocumentCopy {
public:
    // Copies the document; throws ErrorCodeException: fnfErr when it is
    // missing or no regular file, permErr when it cannot be opened, ioErr
    // when it cannot be copied.
    explicit SQLiteDocumentCopy(const std::filesystem::path& document);
    ~SQLiteDocumentCopy();
    SQLiteDocumentCopy(const SQLiteDocumentCopy&) = delete;
    SQLiteDocumentCopy& operator=(const SQLiteDocumentCopy&) = delete;

    const std::filesystem::path& GetPath() const { return mCopy.GetPath(); }

private:
    PrivateTemporaryFile mCopy;
};

} // namespace Vantrell::Merrow
