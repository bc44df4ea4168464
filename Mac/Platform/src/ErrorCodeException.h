// ErrorCodeException, the system's exception: an error code and the kind of
// code it is, the source file and line that raised it, a short message, a
// one-line description (what()), the debug blocks it was made in and the
// message of the thread's innermost ErrorContext.
#pragma once

#include "Platform/String.h"

#include <cstdint>
#include <exception>
#include <source_location>
#include <string>

namespace Vantrell::Debugging {
class DebugContext;
}

class ErrorCodeException : public std::exception {
public:
    // The kind of code; ErrorTypeToString names each.
    enum ErrorType : std::int32_t {
        kUnknown = 0,
        kOSStatus = 1,
        kErrno = 2,
        kHRESULT = 3,
        kNTSTATUS = 4,
        kWinsock = 5,
        kWin32 = 6,
        kNetAPI = 7,
        kSyncErr = 8,
        kPalmErr = 9,
        kVant = 10,
    };

    ErrorCodeException();
    ErrorCodeException(const std::string& message, const char* file, std::int32_t line);
    ErrorCodeException(std::int32_t code, const std::string& message, const char* file,
                       std::int32_t line);
    ErrorCodeException(ErrorType type, std::int32_t code, const char* file, std::int32_t line);
    // Copies share the debug context.
    ErrorCodeException(const ErrorCodeException& other);
    ErrorCodeException& operator=(const ErrorCodeException& other);
    ~ErrorCodeException() override;

    const char* what() const noexcept override;
    // "ErrorCodeException <code>, file <file>, line <line>", for last-resort
    // alerts.
    MacFramework::String GetCompleteDescription() const;
    static const char* ErrorTypeToString(ErrorType type);

    ErrorType GetErrorType() const { return mErrorType; }
    std::int32_t GetErrorCode() const { return mErrorCode; }
    // The file-name part of the raiser's path; "(Unknown)" for none.
    const char* GetFile() const { return mFile; }
    std::int32_t GetLine() const { return mLine; }
    const std::string& GetMessage() const { return mMessage; }
    const MacFramework::String& GetContextMessage() const { return mContextMessage; }
    // The innermost debug block's context where the exception was made, or
    // null.
    Vantrell::Debugging::DebugContext* GetDebugContext() const { return mDebugContext; }

protected:
    // For subclasses that name themselves; the description stays as built.
    void SetMessage(const std::string& message) { mMessage = message; }

private:
    void TakeCurrentDebugContext();

    Vantrell::Debugging::DebugContext* mDebugContext = nullptr;
    MacFramework::String mContextMessage;
    std::string mMessage;
    std::string mDescription;
    ErrorType mErrorType = kUnknown;
    std::int32_t mErrorCode = 0;
    const char* mFile;
    std::int32_t mLine = 0;
};

// Throw from the caller's file and line.
[[noreturn]] void
ThrowErrorCodeException(ErrorCodeException::ErrorType type, std::int32_t code,
                        std::source_location where = std::source_location::current());
[[noreturn]] void
ThrowErrorCodeException(const std::string& message,
                        std::source_location where = std::source_location::current());
// Throw from a place the caller names, for errors whose reported place is
// fixed whatever the build.
[[noreturn]] void ThrowErrorCodeException(ErrorCodeException::ErrorType type, std::int32_t code,
                                          const char* file, std::int32_t line);
[[noreturn]] void ThrowErrorCodeException(const std::string& message, const char* file,
                                          std::int32_t line);

// The text after the last "/" or "\" of the path; "(Unknown)" for null.
const char* FilenameOnly(const char* path);
// The decimal text of the number.
std::string my_ltoa(std::int32_t value);
