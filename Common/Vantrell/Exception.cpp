/*
 * Formats an error and its source position once, when constructed.
 */
#include "Vantrell/Exception.h"

namespace Vantrell {

// mMessage reads the other three members, so it must stay declared last.
Exception::Exception(int error, std::source_location where)
    : mError(error)
    , mFile(where.file_name())
    , mLine(static_cast<int>(where.line()))
    , mMessage("error " + std::to_string(mError) + ", file " + mFile + ", line " +
               std::to_string(mLine)) {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept {
    return mMessage.c_str();
}

} // namespace Vantrell
