#include "Platform/EndRequest.h"

#include <atomic>
#include <thread>

namespace {

std::atomic<bool (*)()> sRequested{nullptr};
std::atomic<void (*)()> sEnd{nullptr};
std::thread::id sMainThread;
// How many EndingNow live; only the main thread counts them.
int sEnding = 0;

} // namespace

namespace VantPlatform {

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
