// The XML library's exception: an OS status (or 0 for a document that does
// not have the expected structure) with either the source file and line that
// found it, a message, or a message with the line and column of the
// document where reading failed.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <source_location>
#include <string>

namespace VantXML {

class XMLException : public std::exception {
public:
    XMLException(int error, const char* file, std::int32_t line);
    XMLException(int error, const char* message);
    // A document that is not well formed: what was wrong and where (line and
    // column from 1, columns in UTF-16 units).
    XMLException(int error, const char* message, std::int32_t line, std::int32_t column);

    // "XMLException error <error>, <message>",
    // "XMLException error <error>, <message> at line <line>, column <column>"
    // or "XMLException error <error>, file <file>, line <line>". Each
    // exception keeps its own text.
    const char* what() const noexcept override;

    int GetError() const { return mError; }
    // The source file (as compiled) or null.
    const char* GetFile() const { return mFile; }
    // The source line, or the document's line for a document error.
    std::int32_t GetLine() const { return mLine; }
    // The document's column, 0 when the error is not a document's.
    std::int32_t GetColumn() const { return mColumn; }
    // The message or null.
    const char* GetMessage() const { return mMessage ? mMessage->c_str() : nullptr; }

private:
    int mError;
    const char* mFile;
    std::int32_t mLine;
    std::int32_t mColumn = 0;
    std::shared_ptr<const std::string> mMessage;
    std::shared_ptr<const std::string> mText;
};

// Throws from the caller's file and line.
[[noreturn]] void ThrowXMLException(int error,
                                    std::source_location where = std::source_location::current());
[[noreturn]] void ThrowXMLException(int error, const char* message);

} // namespace VantXML
