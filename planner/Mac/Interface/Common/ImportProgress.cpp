/*
 * Stands between the reading of an exchange file and the handler it was given: each report is
 * passed on to that handler, and two of them also feed the progress display. ReadingFile supplies
 * the size against which TaskRead works out a percentage, so it has to come first for one to be
 * shown. TaskRead is also where a stop takes effect, by an exception that unwinds the reading.
 */
#include "Mac/Interface/Common/ImportProgress.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace Vantrell::Merrow::Interface {

// mTitle copies the title before mWork takes it by move. Members are initialized in the order they
// are declared, so mTitle must stay declared ahead of mWork.
ImportProgress::ImportProgress(InsertExchangeFileErrorHandler& handler, MacFramework::String title)
    : mHandler(handler)
    , mTitle(title)
    , mWork(std::move(title),
            MacFramework::String::Localized(
                "Merrow is reading the file. If you stop, the tasks read so far are kept.",
                "what the window of a long import says"),
            WorkProgress::Looks::kWholeLoop) {}

ImportProgress::~ImportProgress() = default;

void ImportProgress::XCalError(const MacFramework::String& wishName,
                               const MacFramework::String& elementName,
                               const MacFramework::String& text,
                               const MacFramework::String& message) {
    mHandler.XCalError(wishName, elementName, text, message);
}

void ImportProgress::PlacesJoined(const MacFramework::String& placeName) {
    mHandler.PlacesJoined(placeName);
}

void ImportProgress::EventLeftOut(const MacFramework::String& wishName,
                                  const MacFramework::String& elementName,
                                  const MacFramework::String& text,
                                  const MacFramework::String& message) {
    mHandler.EventLeftOut(wishName, elementName, text, message);
}

void ImportProgress::ValueRounded(const MacFramework::String& wishName,
                                  const MacFramework::String& elementName,
                                  const MacFramework::String& text,
                                  const MacFramework::String& message) {
    mHandler.ValueRounded(wishName, elementName, text, message);
}

void ImportProgress::NameCut(const MacFramework::String& name) {
    mHandler.NameCut(name);
}

void ImportProgress::TasksMovedUp(std::uint32_t count) {
    mHandler.TasksMovedUp(count);
}

void ImportProgress::ReadingEnded() {
    mHandler.ReadingEnded();
}

void ImportProgress::ReadingFile(std::uint64_t bytes) {
    mFileBytes = bytes;
    mHandler.ReadingFile(bytes);
}

void ImportProgress::TaskRead(std::uint64_t bytesTaken) {
    // Counted before the early return below, so the total includes the tasks after which no look
    // was due.
    ++mTasks;
    mHandler.TaskRead(bytesTaken);
    if (!mWork.LookDue()) {
        return;
    }
    const bool stop = mWork.Look([&] {
        using MacFramework::String;
        // The product comes before the division, as integers would otherwise give 0: 500 of 2000
        // bytes is 50000 / 2000 = 25. At 2000 of 2000 the result of 100 is held at 99. With a size
        // of 0 the text gives the task count alone.
        if (mFileBytes > 0) {
            // Never all of it before the reading ends.
            const auto percent = static_cast<int>(std::min<std::uint64_t>(
                99, bytesTaken * 100 / std::max<std::uint64_t>(mFileBytes, 1)));
            return String::Format(
                mTasks == 1
                    ? String::Localized("%d%% of the file read, 1 task so far",
                                        "how far a long import is: part of the file, a task")
                    : String::Localized("%d%% of the file read, %d tasks so far",
                                        "how far a long import is: part of the file, tasks"),
                percent, static_cast<int>(mTasks));
        }
        return String::Format(
            mTasks == 1
                ? String::Localized("1 task read so far", "how far a long import is: a task")
                : String::Localized("%d tasks read so far", "how far a long import is: tasks"),
            static_cast<int>(mTasks));
    });
    if (stop) {
        // Both flags are set before the throw, so whoever catches it can ask WasStopped and
        // StoppedForQuit.
        mStopped = true;
        mStoppedForQuit = mWork.StopIsQuit();
        std::fprintf(stderr, "Merrow: %s: stopped after %u tasks%s\n", mTitle.to_utf8().c_str(),
                     mTasks, mStoppedForQuit ? ", to quit" : "");
        mWork.TakeDownWindow();
        throw StopInsertingExchangeFile();
    }
}

MacFramework::Window* ImportProgress::GetWindow() const {
    return mWork.GetWindow();
}

} // namespace Vantrell::Merrow::Interface
