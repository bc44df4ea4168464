// A scope object that says what is being attempted: every ErrorCodeException
// made on the same thread while it lives keeps its message. Contexts nest
// strictly (they are stack objects); each thread has its own.
#pragma once

#include "Platform/String.h"

class ErrorContext {
public:
    explicit ErrorContext(MacFramework::String message);
    ~ErrorContext();
    ErrorContext(const ErrorContext&) = delete;
    ErrorContext& operator=(const ErrorContext&) = delete;

    // The innermost live context's message on this thread; empty when none.
    static MacFramework::String GetCurrentMessage();

private:
    MacFramework::String mMessage;
    ErrorContext* mPreviousContext;
};
