/*
 * Runs posted jobs one at a time on a thread of its own, one mutex guarding the queue, the urgent
 * count and the idle callback. Jobs and the callback run with the mutex released, so they may post
 * more.
 */
#include "network/document_worker.h"

#include <utility>

namespace http::server {

// The thread may enter run at once; mThread is declared last, so the mutex and queue it uses are
// already built.
document_worker::document_worker()
    : mThread([this] { run(); }) {}

document_worker::~document_worker() {
    {
        const std::lock_guard lock(mMutex);
        mEnding = true;
    }
    mPosted.notify_one();
    mThread.join();
}

void document_worker::post(std::function<void()> job, bool urgent) {
    {
        const std::lock_guard lock(mMutex);
        if (urgent) {
            // With two urgent jobs queued, the new one goes in at index 2, before every ordinary
            // job.
            mJobs.insert(mJobs.begin() + static_cast<std::ptrdiff_t>(mUrgent), std::move(job));
            ++mUrgent;
        } else {
            mJobs.push_back(std::move(job));
        }
    }
    mPosted.notify_one();
}

void document_worker::on_idle(std::function<void()> idle) {
    const std::lock_guard lock(mMutex);
    mOnIdle = std::move(idle);
}

void document_worker::run() {
    std::unique_lock lock(mMutex);
    for (;;) {
        mPosted.wait(lock, [this] { return mEnding || !mJobs.empty(); });
        // An empty queue here means mEnding is set; jobs still queued are run first.
        if (mJobs.empty()) {
            return;
        }
        std::function<void()> job = std::move(mJobs.front());
        mJobs.pop_front();
        if (mUrgent > 0) {
            --mUrgent;
        }
        lock.unlock();
        job();
        // Whatever the job holds goes before the next one begins.
        job = nullptr;
        lock.lock();
        if (mJobs.empty() && mOnIdle) {
            // Copied under the lock, so that on_idle can replace the callback while this one runs.
            const std::function<void()> idle = mOnIdle;
            lock.unlock();
            idle();
            lock.lock();
        }
    }
}

} // namespace http::server
