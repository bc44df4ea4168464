// The thread on which the server answers the requests that work on the open
// documents, one at a time. That work waits for the main thread, sometimes
// for seconds; done here, it never holds up the server's own thread, which
// goes on accepting, reading, writing and cutting off peers meanwhile.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace http::server {

class document_worker {
public:
    document_worker();
    // Runs what was posted and not begun, then ends the thread.
    ~document_worker();
    document_worker(const document_worker&) = delete;
    document_worker& operator=(const document_worker&) = delete;

    // Runs the job on the worker's thread after those posted before it;
    // an urgent one (a short job) after the urgent ones only, so that it
    // never waits behind more than the job under way.
    void post(std::function<void()> job, bool urgent);
    // Called on the worker's thread each time it has run what was posted
    // and nothing more waits.
    void on_idle(std::function<void()> idle);

private:
    void run();

    std::mutex mMutex;
    std::condition_variable mPosted;
    std::deque<std::function<void()>> mJobs;
    // The urgent jobs at the front of mJobs.
    std::size_t mUrgent = 0;
    bool mEnding = false;
    std::function<void()> mOnIdle;
    std::thread mThread;
};

} // namespace http::server
