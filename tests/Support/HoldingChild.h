// A forked copy of the test that takes something up (a file it holds while
// it works on it), tells the test what it took and keeps it until the test
// kills it, as another running program would, or a program killed in the
// middle of its work leaves it. Killed and reaped when the object goes.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

class HoldingChild {
public:
    // What `hold` calls once it holds what it takes up, with the words that
    // reach Taken(): the child then waits there, holding it, to be killed.
    using Tell = std::function<void(const std::string&)>;

    // Runs `hold` in the child. A child whose `hold` returns or throws
    // without telling ends, and Taken() is empty.
    explicit HoldingChild(const std::function<void(const Tell&)>& hold) {
        int ready[2] = {-1, -1};
        EXPECT_EQ(::pipe(ready), 0);
        mPID = ::fork();
        EXPECT_GE(mPID, 0);
        if (mPID == 0) {
            ::close(ready[0]);
            try {
                hold([&ready](const std::string& taken) {
                    if (::write(ready[1], taken.data(), taken.size()) ==
                        static_cast<ssize_t>(taken.size())) {
                        ::close(ready[1]);
                        for (;;) {
                            ::pause();
                        }
                    }
                    std::_Exit(1);
                });
            } catch (...) {
            }
            std::_Exit(1);
        }
        ::close(ready[1]);
        char buffer[4096];
        ssize_t length = 0;
        while ((length = ::read(ready[0], buffer, sizeof buffer)) > 0) {
            mTaken.append(buffer, static_cast<std::size_t>(length));
        }
        ::close(ready[0]);
        EXPECT_FALSE(mTaken.empty()) << "the child took nothing up";
    }
    ~HoldingChild() { Kill(); }
    HoldingChild(const HoldingChild&) = delete;
    HoldingChild& operator=(const HoldingChild&) = delete;

    const std::string& Taken() const { return mTaken; }

    // Ends the child at once, as a program is killed.
    void Kill() {
        if (mPID > 0) {
            ::kill(mPID, SIGKILL);
            ::waitpid(mPID, nullptr, 0);
            mPID = -1;
        }
    }

private:
    pid_t mPID = -1;
    std::string mTaken;
};
