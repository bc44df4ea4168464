// Vantrell::Exception: a system error number and the place in the source
// that raised it, thrown by the pipes and child processes.
#pragma once

#include <exception>
#include <source_location>
#include <string>

namespace Vantrell {

class Exception : public std::exception {
public:
    // The error (an errno value) and the raising code's file and line.
    explicit Exception(int error, std::source_location where = std::source_location::current());
    ~Exception() override;
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;

    // "error <number>, file <file>, line <line>".
    const char* what() const noexcept override;

    int GetError() const { return mError; }
    const char* GetFile() const { return mFile; }
    int GetLine() const { return mLine; }

private:
    int mError;
    const char* mFile;
    int mLine;
    std::string mMessage;
};

} // namespace Vantrell
