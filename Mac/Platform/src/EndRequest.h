// The program asked from outside to end (SIGTERM, SIGHUP, SIGINT), heard by
// long work on the main thread. The event loop answers such a request at
// once; work that keeps the main thread for seconds without returning to
// the loop (the undo of a large import, a copy of a data set, a check, a
// save) asks at its safe points, where the data it works on is whole, and
// ends the program there as the loop would: what the program installed
// saves the changes aside and ends the process. The layers below the
// windows know nothing of signals: the program installs the two calls.
#pragma once

#include <functional>

namespace VantPlatform {

// Whether an end was asked for and not yet answered, on the main thread;
// false on every other thread, while the program is already ending, and
// when nothing is installed.
bool IsEndRequested();
// At a safe point: when IsEndRequested, ends the program as it ends at the
// request, and does not return; returns at once otherwise. An installed
// end that returns (a test's) lets the work go on from here.
void EndIfRequested();
// Ends the program as at the request that IsEndRequested reported, for
// work that first put its data back in a whole state; as EndIfRequested
// otherwise.
void EndAsRequested();

// For a test of an end asked for in the middle of long work, at one of its
// safe points, whatever the speed of the build: when the environment
// variable is "1", the first time (in the process) the work passes here it
// says so on standard error, in a line that names the variable, and waits
// (up to a minute) until an end is asked for; the work's next safe point
// answers it. Nothing happens when the variable is not set or holds
// anything else ("0", "", "yes").
void WaitHereForAnEndIfAsked(const char* variable, const char* work);

// Installs the program's answer, on its main thread: requested tells
// whether a request waits, end saves what must be saved and ends the
// process. Null for either removes both.
void SetEndRequestHandling(bool (*requested)(), void (*end)());

// Work that changes the person's data in place, and puts it back when it
// cannot finish (a merge under a checkpoint), registers how while it runs:
// an end of the program answered in a loop the work runs meanwhile (a
// button held down still hears one) puts it back, latest first, before the
// changes are saved aside, so that what is saved is never half of the
// work. The put-back must not throw. Main thread.
class PutBackOnEnd {
public:
    explicit PutBackOnEnd(std::function<void()> putBack);
    ~PutBackOnEnd();
    PutBackOnEnd(const PutBackOnEnd&) = delete;
    PutBackOnEnd& operator=(const PutBackOnEnd&) = delete;

private:
    std::function<void()> mPutBack;
};
// Whether such work is under way.
bool IsWorkUnfinished();
// Puts back the work under way, each once; what ends the program calls it
// before it saves.
void PutBackUnfinishedWork();

// While one lives, the program is ending: safe points do not end it again
// (ending saves the changes aside, and that saving has safe points too).
class EndingNow {
public:
    EndingNow();
    ~EndingNow();
    EndingNow(const EndingNow&) = delete;
    EndingNow& operator=(const EndingNow&) = delete;
};

} // namespace VantPlatform
