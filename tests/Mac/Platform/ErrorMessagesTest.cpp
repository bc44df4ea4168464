// The error sentences for each kind of cause.
#include "Platform/ErrorMessages.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using MacFramework::String;

namespace {
class AppleEventLikeException : public ErrorCodeException {
public:
    AppleEventLikeException()
        : ErrorCodeException(ErrorCodeException::kOSStatus, -1728, "AEObject.cpp", 40) {
        SetMessage("");
    }
};

const std::string kPermission =
    "Merrow was unable to open the document because a file permission error occurred. You may be "
    "able to fix this problem by going to the Finder and using the Get Info command to make sure "
    "that the document is unlocked and you have read/write access to it.\r\r";
const std::string kGeneral =
    "Merrow was unable to open the document because an error occurred.\r\r";
} // namespace

TEST(ErrorMessages, OneSentencePerKindOfCause) {
    struct Row {
        const char* name;
        const std::exception& error;
        std::string sentence;
    };
    const ErrorCodeException permission(ErrorCodeException::kUnknown, -54, "src/File.cpp", 7);
    const ErrorCodeException denied(ErrorCodeException::kUnknown, -5000, "File.cpp", 8);
    const ErrorCodeException notFound(ErrorCodeException::kUnknown, -43, "Find.cpp", 9);
    const std::bad_alloc memory;
    const std::runtime_error other("disk on fire");
    const AppleEventLikeException subclass;
    const Row rows[] = {
        {"-54", permission, kPermission + "[File.cpp line 7, error code -54]"},
        {"-5000", denied, kPermission + "[File.cpp line 8, error code -5000]"},
        {"-43", notFound, kGeneral + "[Find.cpp line 9, error code -43]"},
        {"bad_alloc", memory,
         "Merrow was unable to open the document because it ran out of memory."},
        {"runtime_error", other, kGeneral + "The error message was: disk on fire"},
        {"subclass", subclass, kGeneral + "[AEObject.cpp line 40, error code -1728]"},
    };
    const String action = String::UTF8("open the document");
    for (const Row& row : rows) {
        EXPECT_EQ(Vantrell::CreateErrorMessage(action, row.error).to_utf8(), row.sentence)
            << row.name;
    }
}
