// The XML library's exception.
#include "VantXML/XMLException.h"

namespace VantXML {

// The file name is kept as a bare pointer and must outlive the exception. mMessage stays null, so
// GetMessage returns null for this kind.
XMLException::XMLException(int error, const char* file, std::int32_t line)
    : mError(error)
    , mFile(file)
    , mLine(line) {
    // The text is built here because what() is noexcept and only hands it out. Copies of the
    // exception share the string.
    mText = std::make_shared<const std::string>("XMLException error " + std::to_string(error) +
                                                ", file " + (file != nullptr ? file : "(unknown)") +
                                                ", line " + std::to_string(line));
}

XMLException::XMLException(int error, const char* message)
    : mError(error)
    , mFile(nullptr)
    , mLine(0) {
    // A null message becomes an empty one, so that *mMessage can be used below.
    mMessage = std::make_shared<const std::string>(message != nullptr ? message : "");
    mText = std::make_shared<const std::string>("XMLException error " + std::to_string(error) +
                                                ", " + *mMessage);
}

XMLException::XMLException(int error, const char* message, std::int32_t line, std::int32_t column)
    : mError(error)
    , mFile(nullptr)
    , mLine(line)
    , mColumn(column) {
    mMessage = std::make_shared<const std::string>(message != nullptr ? message : "");
    mText = std::make_shared<const std::string>(
        "XMLException error " + std::to_string(error) + ", " + *mMessage + " at line " +
        std::to_string(line) + ", column " + std::to_string(column));
}

const char* XMLException::what() const noexcept {
    return mText->c_str();
}

// The default argument is evaluated where the call stands, so where names the caller's line and
// not this one.
void ThrowXMLException(int error, std::source_location where) {
    throw XMLException(error, where.file_name(), static_cast<std::int32_t>(where.line()));
}

void ThrowXMLException(int error, const char* message) {
    throw XMLException(error, message);
}

} // namespace VantXML
