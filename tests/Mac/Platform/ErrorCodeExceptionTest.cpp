// ErrorCodeException's description pieces, its copies and debug context, and
// ErrorContext nesting per thread.
#include "Platform/ErrorCodeException.h"
#include "Platform/DebugBlock.h"
#include "Platform/DebugContext.h"
#include "Platform/ErrorContext.h"
#include "Platform/ThrowIfError.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

using MacFramework::String;

// Each row builds an exception through a different set of constructor arguments and gives the
// exact text for what(). The pieces come in a fixed order: message or class name, file name with
// line, type, code. A piece the constructor was not given is left out, so the row with code and
// message but no type ends "x.cpp line -1, error -50".
TEST(ErrorCodeException, DescriptionsAreBuiltFromTheirPieces) {
    struct Row {
        const char* name;
        ErrorCodeException exception;
        std::string description;
    };
    const Row rows[] = {
        {"type and code",
         ErrorCodeException(ErrorCodeException::kUnknown, -43, "src/io/File.cpp", 12),
         "ErrorCodeException, File.cpp line 12, type unknown, error -43"},
        {"message", ErrorCodeException("CFStringCreateWithBytes returned nil", "a/b.cpp", 3),
         "CFStringCreateWithBytes returned nil, b.cpp line 3"},
        {"code and message", ErrorCodeException(-50, "bad", "x.cpp", -1),
         "bad, x.cpp line -1, error -50"},
        {"backslashes", ErrorCodeException(ErrorCodeException::kVant, 1, "C:\\src\\Win.cpp", 9),
         "ErrorCodeException, Win.cpp line 9, type Vant, error 1"},
        {"path ending in a slash", ErrorCodeException("m", "dir/", 5), "m,  line 5"},
        {"null file", ErrorCodeException("m", nullptr, 5), "m, (Unknown) line 5"},
        {"default", ErrorCodeException(), "ErrorCodeException"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.exception.what(), row.description) << row.name;
    }

    ErrorCodeException plain(ErrorCodeException::kOSStatus, -108, "deep/Memory.cpp", 77);
    EXPECT_EQ(plain.GetFile(), std::string("Memory.cpp"));
    EXPECT_EQ(plain.GetLine(), 77);
    EXPECT_EQ(plain.GetErrorCode(), -108);
    EXPECT_EQ(plain.GetErrorType(), ErrorCodeException::kOSStatus);
    // With no message set, GetMessage falls back to the class name.
    EXPECT_EQ(plain.GetMessage(), "ErrorCodeException");
    EXPECT_EQ(plain.GetCompleteDescription(),
              String::UTF8("ErrorCodeException -108, file Memory.cpp, line 77"));
    // The complete description ignores the message: "m" does not appear, the class name leads, and
    // the code that was never given shows as 0.
    EXPECT_EQ(ErrorCodeException("m", nullptr, 2).GetCompleteDescription(),
              String::UTF8("ErrorCodeException 0, file (Unknown), line 2"));
}

// The helpers are called without file or line, yet the exception must name the place of the call,
// not a place inside the helper's header.
TEST(ErrorCodeException, ThrowHelpersReportTheirCallersPlace) {
    struct Row {
        const char* name;
        std::function<void()> raise;
        // __LINE__ expands to the line it is written on, so each lambda and its __LINE__ have to
        // stay on one source line. A reformat that separates them makes the row fail.
        int line;
        std::int32_t code;
    };
    // Each call sits on the line its row records.
    const Row rows[] = {
        {"ThrowIfError", [] { ThrowIfError(-43); }, __LINE__, -43},
        {"type and code", [] { ThrowErrorCodeException(ErrorCodeException::kErrno, 2); }, __LINE__,
         2},
        {"message", [] { ThrowErrorCodeException("bad"); }, __LINE__, 0},
    };
    for (const Row& row : rows) {
        try {
            row.raise();
            // Without this a helper that simply returned would pass unnoticed. ADD_FAILURE does
            // not leave the test, so the remaining rows still run.
            ADD_FAILURE() << row.name << ": nothing thrown";
        } catch (const ErrorCodeException& e) {
            // This is the base name of the present source file; renaming the file means changing
            // the string too.
            EXPECT_STREQ(e.GetFile(), "ErrorCodeExceptionTest.cpp") << row.name;
            EXPECT_EQ(e.GetLine(), row.line) << row.name;
            EXPECT_EQ(e.GetErrorCode(), row.code) << row.name;
        }
    }
    // Zero means success, so the helper must return quietly.
    EXPECT_NO_THROW(ThrowIfError(0));
}

TEST(ErrorCodeException, TypeNames) {
    EXPECT_STREQ(ErrorCodeException::ErrorTypeToString(ErrorCodeException::kSyncErr), "SyncErr");
    EXPECT_STREQ(ErrorCodeException::ErrorTypeToString(ErrorCodeException::kVant), "Vant");
    // Numbers that match no named type, one positive and one negative, get the same word as
    // kUnknown instead of a null or stray pointer.
    EXPECT_STREQ(ErrorCodeException::ErrorTypeToString(ErrorCodeException::ErrorType(11)),
                 "unknown");
    EXPECT_STREQ(ErrorCodeException::ErrorTypeToString(ErrorCodeException::ErrorType(-1)),
                 "unknown");
    EXPECT_STREQ(FilenameOnly(nullptr), "(Unknown)");
    // The smallest int is written as a subtraction because 2147483648 does not fit an int before
    // the minus is applied. For the same reason a conversion that first negates its argument would
    // overflow here.
    EXPECT_EQ(my_ltoa(-2147483647 - 1), "-2147483648");
}

// The context is read only after both debug blocks have ended, so the exception itself has to keep
// it alive through the reference count.
TEST(ErrorCodeException, CopiesShareTheDebugContextOfTheirOrigin) {
    std::optional<ErrorCodeException> caught;
    {
        DebugBlock outer('test', "Outer");
        DebugBlock inner('test', "Inner");
        try {
            // Thrown while both blocks are open, which fixes the context message as "Outer >
            // Inner", outermost first.
            ThrowErrorCodeException(ErrorCodeException::kUnknown, -43, __FILE__, __LINE__);
        } catch (const ErrorCodeException& e) {
            caught.emplace(e);
        }
    }
    ASSERT_NE(caught->GetDebugContext(), nullptr);
    EXPECT_EQ(caught->GetDebugContext()->GetContextMessage(), "Outer > Inner");
    // Taken as a baseline once the thrown object is gone, so the checks below depend on
    // differences and not on an absolute count.
    std::uint32_t count = caught->GetDebugContext()->GetReferenceCount();
    {
        ErrorCodeException copy(*caught);
        ErrorCodeException assigned;
        assigned = copy;
        // Assigning an exception to itself must neither release the shared context nor count it a
        // second time.
        ErrorCodeException& same = assigned;
        assigned = same;
        // One reference for copy and one for assigned make count + 2; the self-assignment adds
        // none.
        EXPECT_EQ(caught->GetDebugContext()->GetReferenceCount(), count + 2);
        EXPECT_STREQ(assigned.what(), caught->what());
        EXPECT_EQ(assigned.GetLine(), caught->GetLine());
        EXPECT_EQ(assigned.GetDebugContext(), caught->GetDebugContext());
    }
    // Both copies ended with the scope above and must have given back their references.
    EXPECT_EQ(caught->GetDebugContext()->GetReferenceCount(), count);
    EXPECT_EQ(ErrorCodeException().GetDebugContext(), nullptr);
}

// Contexts behave as a stack: the newest one is current, and its destructor brings back the one
// before, down to an empty message when none is left.
TEST(ErrorContext, ContextsNestAndExceptionsKeepTheirMessage) {
    EXPECT_TRUE(ErrorContext::GetCurrentMessage().empty());
    std::optional<ErrorCodeException> made;
    {
        ErrorContext outer(String::UTF8("Palm load failed"));
        {
            ErrorContext inner(String::UTF8("Reading places"));
            EXPECT_EQ(ErrorContext::GetCurrentMessage(), CFSTR("Reading places"));
            // The exception takes the current message as it is constructed. Both contexts have
            // ended by the time it is asked for, so looking the message up late would find an
            // empty one.
            made.emplace("failed", __FILE__, __LINE__);
        }
        EXPECT_EQ(ErrorContext::GetCurrentMessage(), CFSTR("Palm load failed"));
    }
    EXPECT_TRUE(ErrorContext::GetCurrentMessage().empty());
    EXPECT_EQ(made->GetContextMessage(), CFSTR("Reading places"));
}

TEST(ErrorContext, EachThreadHasItsOwn) {
    ErrorContext mainContext(String::UTF8("Saving on the main thread"));
    // Starting from "unset" shows that the worker really stored an empty message; a default string
    // would be empty anyway.
    String seenOnWorker = String::UTF8("unset");
    String exceptionMessage = String::UTF8("unset");
    std::thread worker([&] {
        seenOnWorker = ErrorContext::GetCurrentMessage();
        ErrorContext workerContext(String::UTF8("Syncing calendars"));
        exceptionMessage = ErrorCodeException("sync", __FILE__, __LINE__).GetContextMessage();
    });
    // The worker writes the captured locals by reference, so they may be read only after the join.
    // A thread still joinable when destroyed would also end the program.
    worker.join();
    EXPECT_TRUE(seenOnWorker.empty());
    EXPECT_EQ(exceptionMessage, CFSTR("Syncing calendars"));
    // The worker's context came and went without disturbing the one on this thread.
    EXPECT_EQ(ErrorContext::GetCurrentMessage(), CFSTR("Saving on the main thread"));
}
