// The XML library's exception: an OS status (or 0 for a document that does
// not have the expected structure) with either the source file and line that
// found it or a message.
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

    // "XMLException error <error>, <message>" or
    // "XMLException error <error>, file <file>, line <line>". Each exception
    // keeps its own text.
    const char* what() const noexcept override;

    int GetError() const { return mError; }
    // The source file (as compiled) or null.
    const char* GetFile() const { return mFile; }
    std::int32_t GetLine() const { return mLine; }
    // The message or null.
    const char* GetMessage() const { return mMessage ? mMessage->c_str() : nullptr; }

private:
    int mError;
    const char* mFile;
    std::int32_t mLine;
    std::shared_ptr<const std::string> mMessage;
    std::shared_ptr<const std::string> mText;
};

// Throws from the caller's file and line.
[[noreturn]] void ThrowXMLException(int error,
                                    std::source_location where = std::source_location::current());
[[noreturn]] void ThrowXMLException(int error, const char* message);

} // namespace VantXML
