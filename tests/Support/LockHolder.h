// A process that holds a document's lock (VantPlatform::DocumentLock), as
// another program that has the document open does: forked from the test,
// it holds the lock until it is killed (its lock file left, as after a
// crash) or told to let it go.
#pragma once

#include "Platform/DocumentLock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

// A process that holds the document's lock until it is killed or told to
// let it go; with a start pipe, it reaches for the lock once the pipe is
// closed, else at once.
class LockHolder {
public:
    explicit LockHolder(const std::filesystem::path& document, const int* start = nullptr) {
        int ready[2];
        int end[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(end), 0);
        mPID = ::fork();
        if (mPID == 0) {
            ::close(ready[0]);
            ::close(end[1]);
            char c = 0;
            if (start != nullptr) {
                ::close(start[1]);
                while (::read(start[0], &c, 1) > 0) {
                }
            }
            char answer = 'L';
            std::shared_ptr<VantPlatform::DocumentLock> lock;
            try {
                lock = VantPlatform::DocumentLock::Acquire(document);
                answer = 'W';
            } catch (...) {
            }
            if (::write(ready[1], &answer, 1) != 1) {
                ::_exit(2);
            }
            while (::read(end[0], &c, 1) > 0) {
            }
            lock.reset();
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(end[0]);
        mReady = ready[0];
        mEnd = end[1];
    }
    ~LockHolder() {
        if (mPID > 0) {
            Kill();
        }
        ::close(mReady);
    }
    // Whether it holds the lock, once it has tried.
    bool Holds() {
        if (!mAnswer) {
            char answer = 0;
            mAnswer = ::read(mReady, &answer, 1) == 1 && answer == 'W';
        }
        return *mAnswer;
    }
    pid_t GetPID() const { return mPID; }
    // Lets go as a program that ends well does.
    void LetGo() {
        ::close(mEnd);
        ::waitpid(mPID, nullptr, 0);
        mPID = -1;
    }
    // Ends as a crash does: the lock file stays.
    void Kill() {
        ::kill(mPID, SIGKILL);
        ::waitpid(mPID, nullptr, 0);
        ::close(mEnd);
        mPID = -1;
    }

private:
    pid_t mPID = -1;
    int mReady = -1;
    int mEnd = -1;
    std::optional<bool> mAnswer;
};
