#include "planner/Mac/Sources/OutlineLinkDoors.h"

#include "Mac/Sources/MacDocument.h"
#include "Mac/Sources/MacDocumentDelegate.h"
#include "Mac/Sources/MacSanityChecker.h"
#include "Mac/Sources/OpenedDataSet.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SanityChecker.h"
#include "Engine/WishRecord.h"
#include "Platform/DebuggingHooks.h"
#include "STL/AppointmentRecord.h"
#include "network/WebDAVSync.h"
#include "planner/network/WebDAVSyncSupport.h"
#include "planner/support/GeneratedOutlines.h"
#include "planner/support/TestDocument.h"
#include "storage/DesktopContext.h"
#include "storage/InsertExchangeFileAction.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLiteDocumentCopy.h"

#include <Carbon/CarbonEvents.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace TestSupport {

namespace {

// The outline's deepest level: a task below it is shown nowhere.
constexpr int kDeepestShownLevel = 8;

// Aborts the program, naming the door, when a door stays in longer than the
// bound: a walk that goes round never comes back to be failed.
class DoorWatch {
public:
    // Never destroyed: its thread waits on it until the program ends.
    static DoorWatch& Get() {
        static DoorWatch* const watch = new DoorWatch;
        return *watch;
    }

    void Enter(std::string what, std::string details) {
        const std::lock_guard lock(mMutex);
        mWhat = std::move(what);
        mDetails = std::move(details);
        mDeadline = std::chrono::steady_clock::now() + kBound;
        mArmed = true;
        mChanged.notify_one();
    }
    void Leave() {
        const std::lock_guard lock(mMutex);
        mArmed = false;
    }

private:
    static constexpr std::chrono::seconds kBound{60};

    DoorWatch()
        : mThread([this] { Watch(); }) {
        mThread.detach();
    }

    void Watch() {
        std::unique_lock lock(mMutex);
        for (;;) {
            if (!mArmed) {
                mChanged.wait(lock);
                continue;
            }
            if (mChanged.wait_until(lock, mDeadline) == std::cv_status::timeout && mArmed &&
                std::chrono::steady_clock::now() >= mDeadline) {
                std::fprintf(stderr, "%s did not end within %lld seconds, on %s", mWhat.c_str(),
                             static_cast<long long>(kBound.count()), mDetails.c_str());
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    std::string mWhat;
    std::string mDetails;
    std::chrono::steady_clock::time_point mDeadline;
    bool mArmed = false;
    std::thread mThread;
};

// The answer Cancel: the opening's checker ends the check at its first
// repair.
class Declining : public SanityChecker {
public:
    bool RepairProblem(const char*) override { throw MacSanityChecker::UserCanceled(); }
    bool RepairWishProblem(const char*) override { throw MacSanityChecker::UserCanceled(); }
};

class QuietImport : public InsertExchangeFileErrorHandler {
public:
    void XCalError(const MacFramework::String&, const MacFramework::String&,
                   const MacFramework::String&, const MacFramework::String&) override {}
};

// Alerts go nowhere: a failed phone request shows one on the main thread,
// and the door's result says what failed.
class SilentHooks : public DebuggingHooks::Hooks {
public:
    int vsnprintf(char* buffer, std::uint32_t size, const char* format,
                  va_list arguments) override {
        return std::vsnprintf(buffer, size, format, arguments);
    }
    void AssertionFailed(const char*, std::int32_t) override {}
    void DisplayAlert(const char*, const char*, DebuggingHooks::AlertType) override {}
    void Abort(const char*, std::int32_t, const char*, const char*, std::int32_t) override {
        std::abort();
    }
};

std::string Joined(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// What the data set shows a person: the tasks an outline walk from the first
// task meets at a level the outline shows (and the others, as hidden), the
// places and the events that exist.
std::string Brought(Context& context) {
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
    const std::uint32_t count = context.CountWishes();
    std::uint32_t steps = 0;
    for (Wish w = context.FindFirstWish(); w && steps <= count; w = w->Next(), ++steps) {
        if (w->GetRecordExistence() != kRecordExists) {
            continue;
        }
        (w->GetLevel() <= kDeepestShownLevel ? shown : hidden).push_back(w->GetName().to_utf8());
    }
    if (steps > count) {
        hidden.emplace_back("(the outline goes round)");
    }
    std::vector<std::string> places;
    for (auto all = context.AllPlaces(); all->IsValid(); all->Next()) {
        if (all->GetPlace()->GetRecordExistence() == kRecordExists) {
            places.push_back(all->GetPlace()->GetName().to_utf8());
        }
    }
    std::vector<std::string> events;
    for (auto all = context.AllAppointmentsByID(); all->IsValid(); all->Next()) {
        const AppointmentRecord* event = all->GetAppointment();
        if (event->GetExistence() != kRecordExists) {
            continue;
        }
        const Wish task = context.FindWish(event->GetWishID());
        events.push_back((task ? task->GetName().to_utf8() : std::string("?")) + "@" +
                         std::to_string(event->GetStartTime().GetValue()));
    }
    std::string text = "tasks [" + Joined(shown) + "]";
    if (!hidden.empty()) {
        text += " hidden [" + Joined(hidden) + "]";
    }
    return text + " places [" + Joined(places) + "] events [" + Joined(events) + "]";
}

// What the outline was written with, as Brought tells it: every task shown.
std::string Written(const GeneratedOutline& outline) {
    std::vector<std::string> tasks;
    for (std::size_t i = 0; i < outline.mTasks.size(); ++i) {
        tasks.push_back("T" + std::to_string(i + 1));
    }
    std::vector<std::string> places;
    for (std::size_t i = 0; i < outline.mPlaces; ++i) {
        places.push_back("P" + std::to_string(i + 1));
    }
    std::vector<std::string> events;
    for (const GeneratedOutline::Event& event : outline.mEvents) {
        events.push_back("T" + std::to_string(event.mTask + 1) + "@" +
                         std::to_string(event.Start()));
    }
    return "tasks [" + Joined(tasks) + "] places [" + Joined(places) + "] events [" +
           Joined(events) + "]";
}

std::filesystem::path CopyOf(const std::filesystem::path& file, const std::string& name) {
    const std::filesystem::path copy = file.parent_path() / name;
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

std::string OpenSQLite(const std::filesystem::path& file, SanityChecker& checker) {
    const Vantrell::Merrow::SQLiteDocumentCopy copy(file);
    DesktopContext document(false);
    {
        SQLiteContext source(copy.GetPath().c_str(), false);
        source.GetDatabase().Execute("PRAGMA synchronous = OFF");
        Vantrell::Merrow::CopyOpenedDataSet(source, checker, document);
    }
    return Brought(document);
}

std::string Import(const std::filesystem::path& file) {
    DesktopContext document(false);
    QuietImport handler;
    document.Perform(std::make_unique<InsertExchangeFileAction>(document, file, handler));
    return Brought(document);
}

std::string PhoneMerge(const std::filesystem::path& file) {
    TestDocument local("Local.mwd");
    http::server::MacDocumentDelegate delegate(
        []() -> Vantrell::Merrow::SyncedDocument& { throw std::logic_error("no new document"); });
    http::server::MacDocument served(delegate, local.mContext.GetContextID(), "Local.mwd");
    served.SyncWith(CopyOf(file, "posted.mwsql"));
    return Brought(local.mContext);
}

std::string PhoneNewDocument(const std::filesystem::path& file) {
    std::unique_ptr<TestDocument> made;
    http::server::MacDocumentDelegate delegate([&made]() -> Vantrell::Merrow::SyncedDocument& {
        made = std::make_unique<TestDocument>();
        return *made;
    });
    delegate.NewDocument(CopyOf(file, "new.mwsql"));
    if (!made) {
        return "no document";
    }
    return Brought(made->mContext);
}

std::string WebDAVMerge(const std::filesystem::path& file) {
    TestDocument local("Dav.mwd");
    ScriptedServer server;
    std::ifstream in(file, std::ios::binary);
    server.file.assign(std::istreambuf_iterator<char>(in), {});
    server.hasFile = true;
    bool ended = false;
    std::string failure;
    auto* sync = new Vantrell::Merrow::WebDAVSync(server.Connect(), local.mContext,
                                                  "http://dav.example/doc.mwsql",
                                                  [&](Vantrell::Merrow::WebDAVSync& done) {
                                                      ended = true;
                                                      if (!done.Succeeded()) {
                                                          failure = done.GetMessage();
                                                      }
                                                  });
    sync->Start();
    while (!ended) {
        RunCurrentEventLoop(0);
    }
    if (!failure.empty()) {
        return "refused: " + failure;
    }
    return Brought(local.mContext);
}

std::string OpenDesktop(const std::filesystem::path& file, SanityChecker& checker) {
    DesktopContext document(false);
    document.LoadMWDFile(file);
    Vantrell::Merrow::CheckOpenedDataSet(document, checker);
    return Brought(document);
}

struct Door {
    const char* mName;
    std::function<std::string(const std::filesystem::path& sqlite,
                              const std::filesystem::path& desktop)>
        mRun;
};

const std::vector<Door>& AllDoors() {
    static const std::vector<Door> doors = {
        {"open, Repair",
         [](const auto& sqlite, const auto&) {
             SanityChecker repairing;
             return OpenSQLite(sqlite, repairing);
         }},
        {"open, Cancel",
         [](const auto& sqlite, const auto&) {
             Declining declining;
             return OpenSQLite(sqlite, declining);
         }},
        {"File > Import", [](const auto& sqlite, const auto&) { return Import(sqlite); }},
        {"the phone's merge", [](const auto& sqlite, const auto&) { return PhoneMerge(sqlite); }},
        {"the phone's new document",
         [](const auto& sqlite, const auto&) { return PhoneNewDocument(sqlite); }},
        {"the WebDAV merge", [](const auto& sqlite, const auto&) { return WebDAVMerge(sqlite); }},
        {"a desktop document, Repair",
         [](const auto&, const auto& desktop) {
             SanityChecker repairing;
             return OpenDesktop(desktop, repairing);
         }},
        {"a desktop document, Cancel",
         [](const auto&, const auto& desktop) {
             Declining declining;
             return OpenDesktop(desktop, declining);
         }},
    };
    return doors;
}

} // namespace

std::string DoorsThatDiffer(const GeneratedOutline& outline, const std::filesystem::path& folder,
                            const std::string& name) {
    const SilentHooks hooks;
    const std::filesystem::path sqlite = folder / "outline.mwsql";
    const std::filesystem::path desktop = folder / "outline.mwd";
    WriteGeneratedOutline(outline, sqlite);
    WriteGeneratedOutline(outline, desktop);
    const std::string written = Written(outline);
    std::string differences;
    for (const Door& door : AllDoors()) {
        DoorWatch::Get().Enter(name + ", " + door.mName, outline.Describe());
        std::string brought;
        try {
            brought = door.mRun(sqlite, desktop);
        } catch (const std::exception& error) {
            brought = std::string("refused: ") + error.what();
        } catch (...) {
            brought = "refused";
        }
        DoorWatch::Get().Leave();
        if (brought != written) {
            differences += std::string(door.mName) + " brought " + brought + "\n";
        }
    }
    if (!differences.empty()) {
        differences = "written " + written + "\n" + differences;
    }
    return differences;
}

void ExerciseOutlineLinkDoors(const std::uint8_t* data, std::size_t size) {
    ByteOutlineChoices choices(data, size);
    const GeneratedOutline outline = GenerateOutline(choices);
    char pattern[] = "/tmp/merrow-doors-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::abort();
    }
    const std::filesystem::path folder(pattern);
    const std::string differences = DoorsThatDiffer(outline, folder, "the fuzzed outline");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (!differences.empty()) {
        std::fprintf(stderr, "%s%s", outline.Describe().c_str(), differences.c_str());
        std::abort();
    }
}

} // namespace TestSupport
