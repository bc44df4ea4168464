#include "Interface/Application/MainThreadHandOff.h"

#include "Interface/Application/ApplicationBase.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace MacFramework {

struct MainThreadHandOff::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool abandoned = false;
};

namespace {

// One posted work. The event carries only a plain pointer to it, so a
// registry owns it until the main thread takes it: an event that is never
// delivered leaves it owned, never dangling.
class PostedWork {
public:
    PostedWork(std::shared_ptr<MainThreadHandOff::State> state, std::function<void()> work)
        : mState(std::move(state))
        , mWork(std::move(work)) {}

    void Fire();
    // Waits until the work has ended, or the hand-off was abandoned while
    // the work had not started; true when the work ran.
    bool Wait();
    // What the work threw, taken out of the shared state.
    std::exception_ptr TakeException();

private:
    std::shared_ptr<MainThreadHandOff::State> mState;
    std::function<void()> mWork;
    bool mRunning = false;
    bool mDone = false;
    std::exception_ptr mException;
};

std::mutex sRegistryMutex;
std::map<PostedWork*, std::shared_ptr<PostedWork>>& Registry() {
    static auto* sRegistry = new std::map<PostedWork*, std::shared_ptr<PostedWork>>;
    return *sRegistry;
}

void PostedWork::Fire() {
    std::shared_ptr<PostedWork> self;
    {
        const std::lock_guard lock(sRegistryMutex);
        const auto found = Registry().find(this);
        if (found == Registry().end()) {
            return;
        }
        self = std::move(found->second);
        Registry().erase(found);
    }
    {
        const std::lock_guard lock(mState->mutex);
        if (mState->abandoned) {
            return;
        }
        mRunning = true;
    }
    std::exception_ptr exception;
    try {
        mWork();
    } catch (...) {
        exception = std::current_exception();
    }
    // Handed over, not shared: the main thread keeps no reference, so the
    // waiting thread alone reads the exception and frees it.
    const std::lock_guard lock(mState->mutex);
    mException = std::move(exception);
    mRunning = false;
    mDone = true;
    mState->changed.notify_all();
}

bool PostedWork::Wait() {
    std::unique_lock lock(mState->mutex);
    mState->changed.wait(lock, [&] { return mDone || (mState->abandoned && !mRunning); });
    return mDone;
}

std::exception_ptr PostedWork::TakeException() {
    const std::lock_guard lock(mState->mutex);
    return std::move(mException);
}

bool OnMainThread() {
    return GetCurrentEventLoop() == GetMainEventLoop();
}

} // namespace

const char* HandOffAbandoned::what() const noexcept {
    return "The work handed to the main thread was abandoned.";
}

MainThreadHandOff::MainThreadHandOff()
    : mState(std::make_shared<State>()) {}

MainThreadHandOff::~MainThreadHandOff() {
    Abandon();
}

void MainThreadHandOff::Run(std::function<void()> work) {
    if (IsAbandoned()) {
        throw HandOffAbandoned();
    }
    if (OnMainThread()) {
        work();
        return;
    }
    auto posted = std::make_shared<PostedWork>(mState, std::move(work));
    PostedWork* key = posted.get();
    {
        const std::lock_guard lock(sRegistryMutex);
        Registry().emplace(key, posted);
    }
    try {
        ApplicationBase::CallDelegateInMainThread(
            fastdelegate::FastDelegate0<void>(key, &PostedWork::Fire));
    } catch (...) {
        const std::lock_guard lock(sRegistryMutex);
        Registry().erase(key);
        throw;
    }
    if (!posted->Wait()) {
        throw HandOffAbandoned();
    }
    if (std::exception_ptr exception = posted->TakeException()) {
        std::rethrow_exception(exception);
    }
}

void MainThreadHandOff::Abandon() {
    const std::lock_guard lock(mState->mutex);
    mState->abandoned = true;
    mState->changed.notify_all();
}

bool MainThreadHandOff::IsAbandoned() const {
    const std::lock_guard lock(mState->mutex);
    return mState->abandoned;
}

} // namespace MacFramework
