// The error sentences for each kind of cause.
#include "Platform/ErrorMessages.h"
#include "Platform/DataFormatError.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ErrorContext.h"
#include "Platform/String.h"

#include <VantXML/XMLException.h>

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <stdexcept>

using MacFramework::String;

namespace {
// A derived exception with its message blanked. It reaches the sentence builder as a
// std::exception reference, must still be recognised by its base class, and must yield the
// unexpected-error sentence instead of an empty cause.
class AppleEventLikeException : public ErrorCodeException {
public:
    AppleEventLikeException()
        : ErrorCodeException(ErrorCodeException::kOSStatus, -1728, "AEObject.cpp", 40) {
        SetMessage("");
    }
};

// Shared by the codes -54 and -5000, which call for the same action from the user.
const std::string kPermission =
    "Merrow was unable to open the document because a file permission error occurred. Make sure "
    "that the file is not locked and that you may read and change it and the folder it is in.";
// Shared by the causes a user can do nothing about: -50 with or without a raiser's message, and
// the subclass above.
const std::string kUnexpected =
    "Merrow was unable to open the document because an unexpected error occurred. If it happens "
    "again, read the details in the terminal Merrow was started from.";
} // namespace

// No sentence names a source file, a line or a bare error code: a code
// that means something a person can act on is said in words, any other is
// an unexpected error.
TEST(ErrorMessages, OneSentencePerKindOfCause) {
    struct Row {
        const char* name;
        // Held by reference to keep the dynamic type, since copying into a std::exception would
        // slice off the code and the message. The exceptions must therefore be named objects that
        // outlive the rows.
        const std::exception& error;
        std::string sentence;
    };
    // The codes from here to -192 all carry kUnknown as their type, so the sentence has to be
    // chosen by the code alone.
    const ErrorCodeException permission(ErrorCodeException::kUnknown, -54, "src/File.cpp", 7);
    const ErrorCodeException denied(ErrorCodeException::kUnknown, -5000, "File.cpp", 8);
    const ErrorCodeException notFound(ErrorCodeException::kUnknown, -43, "Find.cpp", 9);
    const ErrorCodeException full(ErrorCodeException::kUnknown, -34, "Write.cpp", 10);
    const ErrorCodeException damaged(ErrorCodeException::kUnknown, -39, "Read.cpp", 11);
    const ErrorCodeException resource(ErrorCodeException::kUnknown, -192, "URL.cpp", 34);
    const ErrorCodeException parameter(ErrorCodeException::kOSStatus, -50, "Picker.cpp", 29);
    // The message is technical, so it must not reach the user; the expected sentence is the plain
    // unexpected one.
    const ErrorCodeException worded(-50, "CFStringCreateWithBytes returned nil", "String.cpp", 3);
    const std::bad_alloc memory;
    // An exception of no known kind is the case where what() is shown word for word, after a
    // general sentence and two carriage returns.
    const std::runtime_error other("disk on fire");
    const AppleEventLikeException subclass;
    const VantXML::XMLException malformed(0, "the document ends inside an element", 1, 26);
    const VantXML::XMLException unreadable(3, "Reader.cpp", 40);
    // The text is spliced straight after "because" and a full stop is added behind it, so a data
    // format error has to be worded as a clause in lower case without its own full stop.
    const DataFormatError explained("it holds the trigger \u201Cwipe\u201D");
    const Row rows[] = {
        {"-54", permission, kPermission},
        {"-5000", denied, kPermission},
        {"-43", notFound,
         "Merrow was unable to open the document because the file or folder could not be found. "
         "It may have been moved, renamed or deleted."},
        {"-34", full,
         "Merrow was unable to open the document because the disk is full. Make room on it and "
         "try again."},
        {"-39", damaged,
         "Merrow was unable to open the document because the file ended sooner than expected. It "
         "may be damaged, or it may not be a Merrow document."},
        {"-192, the program's files in place", resource,
         "Merrow was unable to open the document because one of its own files is missing from "
         "where Merrow was installed. Install Merrow again."},
        {"-50", parameter, kUnexpected},
        {"a raiser's message", worded, kUnexpected},
        {"bad_alloc", memory,
         "Merrow was unable to open the document because it ran out of memory."},
        {"runtime_error", other,
         "Merrow was unable to open the document because an error occurred.\r\rThe error message "
         "was: disk on fire"},
        {"subclass", subclass, kUnexpected},
        {"malformed XML", malformed,
         "Merrow was unable to open the document because the file is not well-formed XML (the "
         "document ends inside an element, on line 1, column 26)."},
        {"unreadable XML", unreadable,
         "Merrow was unable to open the document because the file could not be read as XML."},
        {"a data format error with its cause", explained,
         "Merrow was unable to open the document because it holds the trigger \u201Cwipe\u201D."},
    };
    // The action is a bare verb phrase, because it is set between "Merrow was unable to" and
    // "because".
    const String action = String::UTF8("open the document");
    for (const Row& row : rows) {
        EXPECT_EQ(Vantrell::CreateErrorMessage(action, row.error).to_utf8(), row.sentence)
            << row.name;
    }
}

// The cause alone, for lists of failures and reasons after a colon.
TEST(ErrorMessages, TheCauseAloneIsInWords) {
    struct Row {
        const std::exception& error;
        const char* cause;
    };
    const ErrorCodeException denied(ErrorCodeException::kUnknown, -5000, "File.cpp", 8);
    const ErrorCodeException full(ErrorCodeException::kUnknown, -34, "Write.cpp", 10);
    const ErrorCodeException parameter(ErrorCodeException::kOSStatus, -50, "Picker.cpp", 29);
    const std::runtime_error other("disk on fire");
    // The braced list lives until the loop ends, and its rows refer to the exceptions declared
    // above, so nothing dangles while it runs.
    for (const Row& row :
         {Row{denied, "you may not change the file or the folder it is in"},
          Row{full, "the disk is full. Make room on it and try again"},
          Row{parameter, "an unexpected error occurred"}, Row{other, "disk on fire"}}) {
        // The cause starts in lower case and has no closing full stop, even where it holds two
        // sentences as for the full disk, so a caller can set it inside its own text. A
        // runtime_error gives just its message, without the introduction the full sentence has.
        EXPECT_EQ(Vantrell::DescribeErrorCause(row.error).to_utf8(), row.cause);
    }
}

// The log keeps what the sentence leaves out.
TEST(ErrorMessages, TheLogKeepsTheSourceAndTheCode) {
    // Kept outside the scope below so that the exception is logged after its context has ended.
    // The "(while: ...)" part can then come only from the message stored in the exception.
    std::optional<ErrorCodeException> parameter;
    {
        const ErrorContext context(String::UTF8("reading the half-life"));
        parameter.emplace(ErrorCodeException::kOSStatus, -50, "Picker.cpp", 29);
    }
    // Capturing has to begin before the call that logs; fetching the captured text below also ends
    // it.
    testing::internal::CaptureStderr();
    // Here the action follows "could not". The same -50 that the user sees as an unexpected error
    // is logged with its file, line, type and code, on one line ended by a newline.
    Vantrell::LogError(String::UTF8("save the document"), *parameter);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Merrow: could not save the document: ErrorCodeException, Picker.cpp line 29, type "
              "OSStatus, error -50 (while: reading the half-life)\n");
}
