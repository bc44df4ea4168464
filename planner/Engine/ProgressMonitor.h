// The progress callback of long operations: a new stage begins, one unit of
// work is done. A monitor cancels the operation by throwing UserCanceled,
// which the owner of the operation catches.
#pragma once

#include <exception>

class ProgressMonitor {
public:
    class UserCanceled : public std::exception {
    public:
        const char* what() const noexcept override { return "User canceled"; }
    };

    virtual ~ProgressMonitor() = default;

    virtual void Stage(unsigned short) {}
    virtual void Step() {}
};
