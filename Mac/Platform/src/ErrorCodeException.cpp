/*
 * Builds the exception that carries an error code and the place that raised it. The constructors
 * copy the message of the thread's innermost ErrorContext, cut the raiser's path to its file name
 * and compose the description once, so that what() merely returns stored text. Each object holds
 * one counted reference to its debug context, if it has one, and construction, copying, assignment
 * and destruction must keep that count balanced. The ThrowErrorCodeException overloads hand their
 * place to these constructors.
 */
#include "Platform/ErrorCodeException.h"

#include "Platform/DebugBlock.h"
#include "Platform/DebugContext.h"
#include "Platform/ErrorContext.h"

#include <algorithm>
#include <cstdio>

using Vantrell::Debugging::DebugContext;

namespace {
constexpr const char* kUnknownFile = "(Unknown)";
constexpr std::size_t kCompleteDescriptionLimit = 1023;

std::string LocationSuffix(const char* file, std::int32_t line) {
    return ", " + std::string(file) + " line " + my_ltoa(line);
}

// The file name as wide text: UTF-8 (the system encoding), or byte by byte
// when it is not valid UTF-8.
std::wstring WideFileName(const char* file) {
    try {
        return std::wstring(MacFramework::String(file, MacFramework::String::GetSystemEncoding()));
    } catch (const ErrorCodeException&) {
        std::wstring text;
        for (const char* c = file; *c; ++c) {
            // Going through unsigned char keeps a byte above 0x7F from being sign-extended where
            // char is signed: 0xE9 stays 0xE9.
            text += static_cast<wchar_t>(static_cast<unsigned char>(*c));
        }
        return text;
    }
}
} // namespace

// Returns a pointer into the caller's text, not a copy. "src/Import.cpp" gives "Import.cpp", a
// path without a separator comes back whole, and one that ends in a separator gives an empty name.
const char* FilenameOnly(const char* path) {
    if (!path) {
        return kUnknownFile;
    }
    const char* name = path;
    for (const char* c = path; *c; ++c) {
        if (*c == '/' || *c == '\\') {
            name = c + 1;
        }
    }
    return name;
}

std::string my_ltoa(std::int32_t value) {
    // The longest value, -2147483648, takes 11 characters and a closing null.
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
    return text;
}

ErrorCodeException::ErrorCodeException()
    : mContextMessage(ErrorContext::GetCurrentMessage())
    , mMessage("ErrorCodeException")
    , mDescription(mMessage)
    , mFile(kUnknownFile) {
    TakeCurrentDebugContext();
}

// mFile points into the path given here, so that text must live as long as the exception and its
// copies; a string literal does.
ErrorCodeException::ErrorCodeException(const std::string& message, const char* file,
                                       std::int32_t line)
    : mContextMessage(ErrorContext::GetCurrentMessage())
    , mMessage(message)
    , mFile(FilenameOnly(file))
    , mLine(line) {
    mDescription = mMessage + LocationSuffix(mFile, mLine);
    TakeCurrentDebugContext();
}

ErrorCodeException::ErrorCodeException(std::int32_t code, const std::string& message,
                                       const char* file, std::int32_t line)
    : mContextMessage(ErrorContext::GetCurrentMessage())
    , mMessage(message)
    , mErrorCode(code)
    , mFile(FilenameOnly(file))
    , mLine(line) {
    mDescription = mMessage + LocationSuffix(mFile, mLine) + ", error " + my_ltoa(mErrorCode);
    TakeCurrentDebugContext();
}

ErrorCodeException::ErrorCodeException(ErrorType type, std::int32_t code, const char* file,
                                       std::int32_t line)
    : mContextMessage(ErrorContext::GetCurrentMessage())
    , mMessage("ErrorCodeException")
    , mErrorType(type)
    , mErrorCode(code)
    , mFile(FilenameOnly(file))
    , mLine(line) {
    mDescription = mMessage + LocationSuffix(mFile, mLine) + ", type " + ErrorTypeToString(type) +
                   ", error " + my_ltoa(mErrorCode);
    TakeCurrentDebugContext();
}

ErrorCodeException::ErrorCodeException(const ErrorCodeException& other)
    : std::exception(other)
    , mDebugContext(other.mDebugContext)
    , mContextMessage(other.mContextMessage)
    , mMessage(other.mMessage)
    , mDescription(other.mDescription)
    , mErrorType(other.mErrorType)
    , mErrorCode(other.mErrorCode)
    , mFile(other.mFile)
    , mLine(other.mLine) {
    if (mDebugContext) {
        mDebugContext->AddReference();
    }
}

ErrorCodeException& ErrorCodeException::operator=(const ErrorCodeException& other) {
    // The new context gains its reference before the old one loses its own: in a self-assignment
    // both are the same object, and the opposite order could drop its last reference.
    if (other.mDebugContext) {
        other.mDebugContext->AddReference();
    }
    if (mDebugContext) {
        mDebugContext->RemoveReference();
    }
    mDebugContext = other.mDebugContext;
    mContextMessage = other.mContextMessage;
    mMessage = other.mMessage;
    mDescription = other.mDescription;
    mErrorType = other.mErrorType;
    mErrorCode = other.mErrorCode;
    mFile = other.mFile;
    mLine = other.mLine;
    return *this;
}

ErrorCodeException::~ErrorCodeException() {
    if (mDebugContext) {
        mDebugContext->RemoveReference();
    }
}

void ErrorCodeException::TakeCurrentDebugContext() {
    mDebugContext = DebugBlock::GetCurrentDebugContext();
    if (mDebugContext) {
        mDebugContext->AddReference();
    }
}

const char* ErrorCodeException::what() const noexcept {
    return mDescription.c_str();
}

MacFramework::String ErrorCodeException::GetCompleteDescription() const {
    std::wstring text = L"ErrorCodeException " + std::to_wstring(mErrorCode) + L", file " +
                        WideFileName(mFile) + L", line " + std::to_wstring(mLine);
    if (text.size() > kCompleteDescriptionLimit) {
        text.resize(kCompleteDescriptionLimit);
    }
    return MacFramework::String(text);
}

const char* ErrorCodeException::ErrorTypeToString(ErrorType type) {
    static const char* const kNames[] = {"unknown",  "OSStatus", "errno", "HRESULT",
                                         "NTSTATUS", "Winsock",  "Win32", "NetAPI",
                                         "SyncErr",  "PalmErr",  "Vant"};
    // The enum's fixed underlying type can hold a number that has no name, such as 57, which must
    // not index past the table. The table follows the enum's order, so a new kind needs its name
    // in the same position and a new upper bound here.
    if (type < kUnknown || type > kVant) {
        return kNames[kUnknown];
    }
    return kNames[type];
}

void ThrowErrorCodeException(ErrorCodeException::ErrorType type, std::int32_t code,
                             std::source_location where) {
    // The default argument is evaluated where the call is written, which makes the location the
    // caller's.
    throw ErrorCodeException(type, code, where.file_name(),
                             static_cast<std::int32_t>(where.line()));
}

void ThrowErrorCodeException(const std::string& message, std::source_location where) {
    throw ErrorCodeException(message, where.file_name(), static_cast<std::int32_t>(where.line()));
}

void ThrowErrorCodeException(ErrorCodeException::ErrorType type, std::int32_t code,
                             const char* file, std::int32_t line) {
    throw ErrorCodeException(type, code, file, line);
}

void ThrowErrorCodeException(const std::string& message, const char* file, std::int32_t line) {
    throw ErrorCodeException(message, file, line);
}
