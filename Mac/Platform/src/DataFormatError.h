// What a reader of the binary encoding throws when the bytes cannot be what
// was written: a count past the end, a slot that overruns its body.
#pragma once

#include <exception>

class DataFormatError : public std::exception {
public:
    const char* what() const noexcept override { return "Data format error"; }
};
