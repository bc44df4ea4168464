#include "Mac/Interface/MainWindow/MacWindowedDocumentDelegate.h"

#include "Interface/Windows/Window.h"
#include "Mac/Interface/Common/WorkProgress.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/EndRequest.h"
#include "Platform/String.h"

#include <Carbon/MacWindows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <optional>
#include <thread>
#include <utility>

namespace http::server {

namespace {

using MacFramework::String;
using Vantrell::Merrow::Interface::WorkProgress;

String WorkTitle(PhoneWork work, const std::string& name) {
    return work == PhoneWork::kMerge
               ? String::Format(String::Localized("Syncing \u201C%@\u201D with the Phone",
                                                  "title of the window of a phone's long merge"),
                                String::UTF8(name))
               : String::Localized("Opening the Phone\u2019s Document",
                                   "title of the window of a phone's long new document");
}

String WorkMessage(PhoneWork work) {
    return work == PhoneWork::kMerge
               ? String::Localized("Merrow is merging the changes the phone sent into this "
                                   "document. If you stop, the document stays as it was, and "
                                   "the phone is told that the sync was stopped.",
                                   "what the window of a phone's long merge says")
               : String::Localized("Merrow is copying the document the phone sent into a new "
                                   "window. If you stop, no document is made, and the phone is "
                                   "told that it was stopped.",
                                   "what the window of a phone's long new document says");
}

String KeptMessage(PhoneWork work) {
    return work == PhoneWork::kMerge
               ? String::Localized("The phone\u2019s changes are merged. Merrow is bringing the "
                                   "document\u2019s window up to date, which cannot be stopped.",
                                   "what the window of a phone's long merge says once it is kept")
               : String::Localized("The phone\u2019s document is copied. Merrow is opening its "
                                   "window, which cannot be stopped.",
                                   "what the window of a phone's long new document says once "
                                   "it is kept");
}

String StoppingMessage(PhoneWork work) {
    return work == PhoneWork::kMerge
               ? String::Localized("Stopping: Merrow is putting the document back as it was.",
                                   "what the window of a phone's long merge says as it stops")
               : String::Localized("Stopping: Merrow is putting the copy away.",
                                   "what the window of a phone's long new document says as it "
                                   "stops");
}

// The progress of a phone's work in a window of its own. From the start
// the program's other windows hold their drawing and the document starts
// no calendar sync: the work's looks come half way through its change.
class ShownWorkProgress : public PhoneWorkProgress {
public:
    ShownWorkProgress(PhoneWork work, Vantrell::Merrow::SyncedDocument& document,
                      MacWindowedDocumentDelegate::WorkHold hold)
        : PhoneWorkProgress(work)
        , mDocument(document)
        , mHold(std::move(hold))
        , mWork(WorkTitle(work, document.GetListedName()), WorkMessage(work),
                WorkProgress::Looks::kProgressWindowOnly) {
        Carbon::HoldDrawing();
        mDocument.SetMerging(true);
        if (mHold) {
            mHold(true);
        }
    }

    // The work has ended, or put back what it changed: the windows draw
    // again, and the progress window goes once the screen shows them.
    ~ShownWorkProgress() override {
        mDocument.SetMerging(false);
        Carbon::ReleaseDrawing();
        mWork.TakeDownWindow();
        if (mHold) {
            mHold(false);
        }
    }
    ShownWorkProgress(const ShownWorkProgress&) = delete;
    ShownWorkProgress& operator=(const ShownWorkProgress&) = delete;

protected:
    std::optional<PhoneWorkStop> LookAtThePerson() override {
        if (VantPlatform::IsEndRequested()) {
            return PhoneWorkStop::kEnd;
        }
        if (!mWork.LookDue()) {
            return std::nullopt;
        }
        bool stop = mWork.Look([this] { return HowFar(); });
        if (mWork.GetWindow() != nullptr && !mHeldForTest) {
            mHeldForTest = true;
            stop = HoldForATestIfAsked() || stop;
        }
        // An end asked for while the window was served.
        if (VantPlatform::IsEndRequested()) {
            return PhoneWorkStop::kEnd;
        }
        if (!stop) {
            return std::nullopt;
        }
        const PhoneWorkStop why =
            mWork.StopIsQuit() ? PhoneWorkStop::kQuit : PhoneWorkStop::kStopped;
        std::fprintf(stderr, "Merrow: the phone's %s was stopped%s\n",
                     GetWork() == PhoneWork::kMerge ? "merge" : "new document",
                     why == PhoneWorkStop::kQuit ? ", to quit" : "");
        // Putting back what the work changed may take a moment.
        mWork.CannotStop(StoppingMessage(GetWork()));
        return why;
    }

public:
    void WorkKept() override { mWork.CannotStop(KeptMessage(GetWork())); }

private:
    String HowFar() const {
        return String::Format(
            GetWork() == PhoneWork::kMerge
                ? String::Localized("%d records merged so far", "how far a phone's long merge is")
                : String::Localized("%d records copied so far",
                                    "how far a phone's long new document is"),
            static_cast<int>(GetSteps()));
    }

    // For a test of a stop or an end asked for half way through the work,
    // whatever the speed of the build: when MERROW_HOLD_PHONE_WORK is "1",
    // the first step with the window up says so on standard error and
    // waits there, the window served, until a stop or an end is asked for
    // (a minute at most). Whether a stop was asked for.
    bool HoldForATestIfAsked() {
        const char* set = std::getenv("MERROW_HOLD_PHONE_WORK");
        if (set == nullptr || std::strcmp(set, "1") != 0) {
            return false;
        }
        std::fprintf(stderr, "Merrow: MERROW_HOLD_PHONE_WORK: the phone's work waits\n");
        std::fflush(stderr);
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!VantPlatform::IsEndRequested() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (mWork.LookDue() && mWork.Look([this] { return HowFar(); })) {
                return true;
            }
        }
        return false;
    }

    Vantrell::Merrow::SyncedDocument& mDocument;
    MacWindowedDocumentDelegate::WorkHold mHold;
    WorkProgress mWork;
    bool mHeldForTest = false;
};

} // namespace

MacWindowedDocumentDelegate::MacWindowedDocumentDelegate(DocumentFactory documents,
                                                         WindowFactory windows, WorkHold hold)
    : MacDocumentDelegate(std::move(documents))
    , mWindows(std::move(windows))
    , mHold(std::move(hold)) {}

std::unique_ptr<PhoneWorkProgress>
MacWindowedDocumentDelegate::NewWorkProgress(PhoneWork work,
                                             Vantrell::Merrow::SyncedDocument& document) {
    return std::make_unique<ShownWorkProgress>(work, document, mHold);
}

Vantrell::Merrow::SyncedDocument&
MacWindowedDocumentDelegate::NewDocumentInternal(const std::filesystem::path& path) {
    Vantrell::Merrow::SyncedDocument& document = MacDocumentDelegate::NewDocumentInternal(path);
    if (auto* merrow = dynamic_cast<MerrowDocument*>(&document)) {
        MacFramework::Window& window = mWindows(*merrow, true);
        try {
            window.InitialDisplay(kWindowCascadeOnMainScreen, true);
        } catch (...) {
            // Not shown, it goes with its document.
            window.Close();
            throw;
        }
    }
    return document;
}

} // namespace http::server
