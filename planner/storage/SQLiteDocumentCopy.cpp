#include "storage/SQLiteDocumentCopy.h"

#include "Platform/ErrorCodeException.h"
#include "storage/RegularFile.h"

#include <MacErrors.h>

#include <string>
#include <system_error>

namespace Vantrell::Merrow {

SQLiteDocumentCopy::SQLiteDocumentCopy(const std::filesystem::path& document)
    : mCopy("mwsqlcopy") {
    std::error_code error;
    if (!std::filesystem::is_regular_file(document, error)) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, fnfErr);
    }
    const RegularFile file(document);
    if (!file.IsOpen()) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, permErr);
    }
    if (!file.CopyTo(mCopy) || !mCopy.Close()) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, ioErr);
    }
}

SQLiteDocumentCopy::~SQLiteDocumentCopy() {
    std::error_code ignored;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::filesystem::remove(GetPath().string() + suffix, ignored);
    }
}

} // namespace Vantrell::Merrow
