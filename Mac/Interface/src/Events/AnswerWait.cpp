// Work that waits for an answer: a timer looks for it, then runs the work.
#include "Interface/Events/AnswerWait.h"

#include "Interface/Events/EventHandler.h"

#include <utility>

namespace MacFramework {

namespace {

constexpr double kCheckInterval = 0.05;

} // namespace

AnswerWait::AnswerWait(std::function<bool()> answered)
    : mAnswered(std::move(answered))
    , mTimer(fastdelegate::FastDelegate0<void>(this, &AnswerWait::Check)) {}

void AnswerWait::Then(std::function<void()> work) {
    mWork.push_back(std::move(work));
    if (!mTimer.IsRunning()) {
        mTimer.StartTimer(kCheckInterval, kCheckInterval);
    }
}

void AnswerWait::Drop() {
    mWork.clear();
    mTimer.StopTimer();
}

void AnswerWait::Check() {
    if (mWork.empty()) {
        mTimer.StopTimer();
        return;
    }
    if (!mAnswered()) {
        return;
    }
    mTimer.StopTimer();
    // The work may wait again, or drop this object's owner: it runs from a
    // list of its own.
    const std::vector<std::function<void()>> work = std::exchange(mWork, {});
    for (const std::function<void()>& next : work) {
        try {
            next();
        } catch (...) {
            EventHandler::ReportUnhandledException();
        }
    }
}

} // namespace MacFramework
