// What a reader of the binary encoding throws when the bytes cannot be what
// was written: a count past the end, a slot that overruns its body. A reader
// that can tell a person what is wrong with the file, and what to do, gives
// that as the cause.
#pragma once

#include <exception>
#include <string>
#include <utility>

class DataFormatError : public std::exception {
public:
    DataFormatError() = default;
    // In words that continue "because", without a closing full stop.
    explicit DataFormatError(std::string cause)
        : mCause(std::move(cause)) {}

    const char* what() const noexcept override {
        return mCause.empty() ? "Data format error" : mCause.c_str();
    }
    // Empty when the reader could say no more than that the data is wrong.
    const std::string& GetCause() const noexcept { return mCause; }

private:
    std::string mCause;
};
