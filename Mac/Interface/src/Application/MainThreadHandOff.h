// A blocking hand-off to the main thread: Run posts the work through
// CallDelegateInMainThread (or runs it at once on the main thread), waits
// for it to end and rethrows its exception in the caller. Abandon lets a
// waiting caller go, for when the main thread will not run the work any
// more (it is tearing down the caller's owner): a work not yet started then
// does nothing. The state the two threads share lives on the heap, owned by
// the hand-off and by each posted work, so either side may end first.
#pragma once

#include <exception>
#include <functional>
#include <memory>

namespace MacFramework {

// What Run throws when the hand-off was abandoned before the work ran.
class HandOffAbandoned : public std::exception {
public:
    const char* what() const noexcept override;
};

class MainThreadHandOff {
public:
    MainThreadHandOff();
    // Abandons.
    ~MainThreadHandOff();
    MainThreadHandOff(const MainThreadHandOff&) = delete;
    MainThreadHandOff& operator=(const MainThreadHandOff&) = delete;

    // Runs the work on the main thread and returns when it has ended;
    // rethrows what it threw. Throws HandOffAbandoned when the hand-off is
    // (or becomes) abandoned before the work started; a work that has
    // started is waited for. Failures to post throw ErrorCodeException.
    void Run(std::function<void()> work);
    // From any thread; lasts: later Run calls throw HandOffAbandoned at once.
    void Abandon();
    bool IsAbandoned() const;

    struct State;

private:
    std::shared_ptr<State> mState;
};

} // namespace MacFramework
