// MacFramework::AnswerWait, work held back until the program has an answer
// it waits for: a sheet of a window answered, a window modal to the program
// answered and the command that showed it done. Dialogs and sheets tell no
// one when they go, so the wait looks again every 50 ms on the event loop.
#pragma once

#include "Interface/Events/Timer.h"

#include <functional>
#include <vector>

namespace MacFramework {

class AnswerWait {
public:
    // answered() says whether what is waited for has come; it is asked on
    // the event loop only.
    explicit AnswerWait(std::function<bool()> answered);
    AnswerWait(const AnswerWait&) = delete;
    AnswerWait& operator=(const AnswerWait&) = delete;

    // Runs the work once answered() holds (looked at first after 50 ms, so
    // that what the caller does next comes first), after the work waiting
    // already. What the work throws is shown in the "Unhandled exception"
    // alert, and the work after it still runs.
    void Then(std::function<void()> work);
    // The waiting work is dropped.
    void Drop();
    bool IsWaiting() const { return !mWork.empty(); }

private:
    void Check();

    std::function<bool()> mAnswered;
    std::vector<std::function<void()>> mWork;
    Timer mTimer;
};

} // namespace MacFramework
