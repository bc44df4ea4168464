#include "Platform/EndRequest.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::atomic<bool (*)()> sRequested{nullptr};
std::atomic<void (*)()> sEnd{nullptr};
std::thread::id sMainThread;
// How many EndingNow live; only the main thread counts them.
int sEnding = 0;

// The put-backs of the work under way, latest last.
std::vector<std::function<void()>*> sPutBacks;

} // namespace

namespace VantPlatform {

PutBackOnEnd::PutBackOnEnd(std::function<void()> putBack)
    : mPutBack(std::move(putBack)) {
    sPutBacks.push_back(&mPutBack);
}

PutBackOnEnd::~PutBackOnEnd() {
    std::erase(sPutBacks, &mPutBack);
}

bool IsWorkUnfinished() {
    return !sPutBacks.empty();
}

void PutBackUnfinishedWork() {
    while (!sPutBacks.empty()) {
        std::function<void()>* putBack = sPutBacks.back();
        sPutBacks.pop_back();
        (*putBack)();
    }
}

bool IsEndRequested() {
    bool (*requested)() = sRequested.load();
    return requested != nullptr && sEnd.load() != nullptr && sEnding == 0 &&
           std::this_thread::get_id() == sMainThread && requested();
}

void EndIfRequested() {
    if (IsEndRequested()) {
        EndAsRequested();
    }
}

void EndAsRequested() {
    void (*end)() = sEnd.load();
    if (end == nullptr || sEnding != 0 || std::this_thread::get_id() != sMainThread) {
        return;
    }
    const EndingNow ending;
    end();
}

void WaitHereForAnEndIfAsked(const char* variable, const char* work) {
    static bool waited = false;
    if (waited) {
        return;
    }
    // Only "1" turns the hold on: "0", an empty value or any other word
    // leaves the program as it always is, so that a variable left set by
    // chance never stops a person's program for a minute.
    const char* set = std::getenv(variable);
    if (set == nullptr || std::strcmp(set, "1") != 0) {
        return;
    }
    waited = true;
    std::fprintf(stderr, "Merrow: %s: %s waits for an end\n", variable, work);
    std::fflush(stderr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!IsEndRequested() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SetEndRequestHandling(bool (*requested)(), void (*end)()) {
    if (requested == nullptr || end == nullptr) {
        sRequested.store(nullptr);
        sEnd.store(nullptr);
        return;
    }
    sMainThread = std::this_thread::get_id();
    sRequested.store(requested);
    sEnd.store(end);
}

EndingNow::EndingNow() {
    if (std::this_thread::get_id() == sMainThread) {
        ++sEnding;
    }
}

EndingNow::~EndingNow() {
    if (std::this_thread::get_id() == sMainThread) {
        --sEnding;
    }
}

} // namespace VantPlatform
