#include "planner/Mac/Sources/OutlineLinkDoors.h"

#include "Mac/Sources/MacDocument.h"
#include "Mac/Sources/MacDocumentDelegate.h"
#include "Mac/Sources/MacSanityChecker.h"
#include "Mac/Sources/OpenedDataSet.h"
#include "Mac/Sources/SyncServer.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/CompletionRecord.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SanityChecker.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/WishRecord.h"
#include "Interface/Application/ApplicationBase.h"
#include "Interface/Application/InterfaceHooks.h"
#include "Platform/DebuggingHooks.h"
#include "STL/AppointmentRecord.h"
#include "network/WebDAVSync.h"
#include "planner/network/WebDAVSyncSupport.h"
#include "planner/support/AlertHooks.h"
#include "planner/support/DoorResults.h"
#include "planner/support/GeneratedOutlines.h"
#include "planner/support/TestDocument.h"
#include "storage/DesktopContext.h"
#include "storage/InsertExchangeFileAction.h"
#include "storage/SQLite.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLiteDocumentCopy.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Dialogs.h>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace TestSupport {

namespace {

using TestSupport::SilentHooks;

// The person's document the merges also go into: tasks L1 to L8, a place,
// an event and a completion, under identities no generated record has.
constexpr WishID kPersonsIDs = 5000;
constexpr PlaceID kPersonsPlace = 6001;
constexpr AppointmentID kPersonsEvent = 6101;
constexpr std::int32_t kPersonsEventStart = 221500000;

// The generated task the person's document holds too, at its deepest level,
// under the identity the file gives it: the first, unless its identity is
// odd or shared, or its name odd, when the person holds none of the file's
// tasks.
bool PersonHoldsTheFirstTask(const GeneratedOutline& outline) {
    return !outline.mTasks.empty() &&
           outline.mTasks[0].mIdentity.mIdentity == GeneratedOutline::Identity::kPlain &&
           outline.mTasks[0].mName == GeneratedOutline::OddName::kPlain &&
           !outline.TasksShareIdentities();
}

// The names of the person's tasks, as Brought tells them.
std::vector<std::string> PersonsTaskNames(const GeneratedOutline& outline) {
    std::vector<std::string> names;
    for (int level = 1; level <= kDeepestShownLevel; ++level) {
        names.push_back("L" + std::to_string(level));
    }
    if (PersonHoldsTheFirstTask(outline)) {
        names.emplace_back("T1");
    }
    return names;
}

// The identity of the data set the SQLite file holds; 0 when SQLite cannot
// read it (a file every door refuses).
ContextID ContextOfFile(const std::filesystem::path& file) {
    try {
        Vantrell::SQLite::Database database(file.c_str());
        Vantrell::SQLite::Statement read(database, "SELECT value FROM globals WHERE id = 12");
        return read.Step() ? static_cast<ContextID>(read.GetInt64("value")) : 0;
    } catch (const Vantrell::SQLite::Exception&) {
        return 0;
    }
}

// A person's document with a task at every level: L1 to L7 each under the
// one before, then at the eighth level the file's first task (when the
// person holds it) and L8. A task the file places under that first task
// comes in below the eighth level unless the merge moves it up. The person
// holds the file's task from a meeting with it (beside the file written
// first, outline.mwsql), which the document remembers.
void WritePersonsDocument(const GeneratedOutline& outline, const std::filesystem::path& path) {
    struct Entry {
        std::string mName;
        WishID mID;
        short mLevel;
    };
    std::vector<Entry> entries;
    for (short level = 1; level < kDeepestShownLevel; ++level) {
        entries.push_back(
            {"L" + std::to_string(level), kPersonsIDs + static_cast<WishID>(level), level});
    }
    if (PersonHoldsTheFirstTask(outline)) {
        entries.push_back({"T1", static_cast<WishID>(outline.mTasks[0].mID), kDeepestShownLevel});
    }
    entries.push_back({"L8", kPersonsIDs + kDeepestShownLevel, kDeepestShownLevel});
    DesktopContext document(false);
    {
        Context::ToplevelColorBatch colors(document);
        std::vector<Wish> tasks;
        for (const Entry& entry : entries) {
            tasks.push_back(document.CreateBlankWish(entry.mID));
            tasks.back()->SetName(MacFramework::String::UTF8(entry.mName));
        }
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            const short level = entries[i].mLevel;
            tasks[i]->SetNextWish(i + 1 < tasks.size() ? tasks[i + 1].GetWishID() : 0);
            tasks[i]->SetPrevWish(i > 0 ? tasks[i - 1].GetWishID() : 0);
            tasks[i]->SetParentID(level > 1 ? tasks[static_cast<std::size_t>(level - 2)].GetWishID()
                                            : 0);
            tasks[i]->SetNextSectionID(
                level == kDeepestShownLevel && i + 1 < tasks.size() ? tasks[i + 1].GetWishID() : 0);
            tasks[i]->SetWishLevel(level);
            if (level < kDeepestShownLevel) {
                tasks[i]->SetWishBulletType(kBulletExpanded);
            }
        }
        document.SetFirstWishID(tasks.front().GetWishID());
        document.SetLastWishID(tasks.back().GetWishID());
        const Place home = document.CreatePlace(MacFramework::String::UTF8("Home"), kPersonsPlace);
        home->SetNotes(MacFramework::String::UTF8("the person's own"));
        tasks[2]->SetWishPlaceID(home->GetPlaceID());
        document.CreateAppointment(tasks[1].GetWishID(), Time(kPersonsEventStart), true,
                                   kPersonsEvent);
        document.CreateCompletion(1, tasks[3].GetWishID());
    }
    if (PersonHoldsTheFirstTask(outline)) {
        document.LookupSyncInfo(ContextOfFile(path.parent_path() / "outline.mwsql"))
            ->UpdateStamps(1, 1);
    }
    document.WriteMWDFile(path);
}

// The text without the events that start at no instant (0 or never).
std::string WithoutEventsAtNoInstant(const std::string& text) {
    const std::size_t events = text.find(" events [");
    if (events == std::string::npos) {
        return text;
    }
    const std::size_t close = text.find(']', events);
    std::vector<std::string> kept;
    std::istringstream words(text.substr(events + 9, close - events - 9));
    for (std::string word; words >> word;) {
        if (!word.ends_with("@0") && !word.ends_with("@2147483647") && !word.ends_with("@d0") &&
            !word.ends_with("@d1491308")) {
            kept.push_back(word);
        }
    }
    return text.substr(0, events) + " events [" + Joined(kept) + text.substr(close);
}

// The list in brackets after `label` in the text, with the words added
// (each once where `once`), sorted again.
std::string WithWords(const std::string& text, const std::string& label,
                      const std::vector<std::string>& added, bool once) {
    const std::size_t open = text.find(label + " [");
    if (open == std::string::npos) {
        return text;
    }
    const std::size_t from = open + label.size() + 2;
    const std::size_t close = text.find(']', from);
    std::vector<std::string> words;
    std::istringstream in(text.substr(from, close - from));
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    for (const std::string& word : added) {
        if (!once || std::find(words.begin(), words.end(), word) == words.end()) {
            words.push_back(word);
        }
    }
    return text.substr(0, from) + Joined(words) + text.substr(close);
}

// What a door into the person's document brings where one into an empty
// document brings `brought`: the person's tasks, place and event besides;
// a merge holds the task the person and the file share once, an import
// brings it as a new task beside the person's.
std::string WithPersonsTasks(const std::string& brought, const GeneratedOutline& outline,
                             bool merged) {
    if (!brought.starts_with("tasks [")) {
        return brought;
    }
    std::string text = WithWords(brought, "tasks", PersonsTaskNames(outline), merged);
    text = WithWords(text, "places", {"Home"}, false);
    return WithWords(text, "events", {"L2@" + std::to_string(kPersonsEventStart)}, false);
}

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

// Keeps the tasks whose events the import said it left out, by their names
// as the results tell them.
class QuietImport : public InsertExchangeFileErrorHandler {
public:
    void XCalError(const MacFramework::String&, const MacFramework::String&,
                   const MacFramework::String&, const MacFramework::String&) override {}
    void EventLeftOut(const MacFramework::String& task, const MacFramework::String&,
                      const MacFramework::String&, const MacFramework::String& why) override {
        if (!why.to_utf8().empty()) {
            mLeftOut.push_back(NameText(task));
        }
    }
    std::vector<std::string> mLeftOut;
};

std::filesystem::path CopyOf(const std::filesystem::path& file, const std::string& name) {
    const std::filesystem::path copy = file.parent_path() / name;
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

// The person's own records as they are: each task's name, level, place and
// schedule, the place, the event and the completion.
std::string PersonsRecords(Context& context) {
    std::string text;
    for (WishID id = kPersonsIDs + 1; id <= kPersonsIDs + kDeepestShownLevel; ++id) {
        const Wish task = context.FindWish(id);
        if (!task) {
            text += "no task " + std::to_string(id) + "; ";
            continue;
        }
        text += NameText(task->GetName()) + " level " + std::to_string(task->GetLevel()) +
                " existence " + std::to_string(task->GetRecordExistence()) + " place " +
                std::to_string(task->GetPlaceID()) + " schedule " +
                std::to_string(task->GetScheduleType()) + " done " +
                std::to_string(task->IsDone()) + "; ";
    }
    if (const Place home = context.FindPlace(kPersonsPlace)) {
        text += NameText(home->GetName()) + " " + NameText(home->GetNotes()) + " existence " +
                std::to_string(home->GetRecordExistence()) + "; ";
    } else {
        text += "no place; ";
    }
    if (const auto event = context.FindAppointment(kPersonsEvent)) {
        text += "event of " + std::to_string(event->GetWishID()) + " at " +
                std::to_string(event->GetStartTime().GetValue()) + " existence " +
                std::to_string(event->GetExistence()) + "; ";
    } else {
        text += "no event; ";
    }
    const auto completion = context.FindMostRecentCompletion(kPersonsIDs + 4);
    text += completion ? "completed" : "not completed";
    return text;
}

// The person's document, when the door merges into one: read from the file
// WriteDoorFiles wrote beside the outline's. Its own records as they were.
std::string LoadPersonsDocument(TestDocument& document, const std::filesystem::path& file,
                                bool intoPersons) {
    if (!intoPersons) {
        return {};
    }
    document.mContext.LoadMWDFile(file.parent_path() / "person.mwd");
    return PersonsRecords(document.mContext);
}

// The result, with what became of the person's own records where the door
// changed them.
std::string Untouched(const std::string& result, Context& context, const std::string& before) {
    if (before.empty()) {
        return result;
    }
    const std::string after = PersonsRecords(context);
    return after == before ? result
                           : result + " | the person's records changed: " + after + " (they were " +
                                 before + ")";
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

// What the import brought, and after it the tasks whose events it said it
// left out; into an empty document or the person's.
std::string Import(const std::filesystem::path& file, bool intoPersons) {
    DesktopContext document(false);
    std::string before;
    if (intoPersons) {
        document.LoadMWDFile(file.parent_path() / "person.mwd");
        before = PersonsRecords(document);
    }
    QuietImport handler;
    try {
        document.Perform(std::make_unique<InsertExchangeFileAction>(document, file, handler));
    } catch (const std::exception& error) {
        return Untouched(std::string("refused: ") + error.what(), document, before);
    }
    // The events said left out close the result, where PassOverEventsSaid
    // looks for them.
    std::string brought = Untouched(Brought(document), document, before);
    if (!handler.mLeftOut.empty()) {
        brought += " said left out [" + Joined(handler.mLeftOut) + "]";
    }
    return brought;
}

// A result without the events it says it left out, and the expected text
// without one event of each task named there: an event the door leaves out
// in words agrees.
void PassOverEventsSaid(std::string& result, std::string& expected) {
    const std::size_t said = result.find(" said left out [");
    if (said == std::string::npos) {
        return;
    }
    std::istringstream tasks(result.substr(said + 16, result.size() - said - 17));
    result.erase(said);
    const std::size_t events = expected.find(" events [");
    if (events == std::string::npos) {
        return;
    }
    const std::size_t close = expected.find(']', events);
    std::vector<std::string> kept;
    std::istringstream words(expected.substr(events + 9, close - events - 9));
    for (std::string word; words >> word;) {
        kept.push_back(word);
    }
    for (std::string task; tasks >> task;) {
        const auto found = std::find_if(kept.begin(), kept.end(), [&](const std::string& event) {
            return event.starts_with(task + "@");
        });
        if (found != kept.end()) {
            kept.erase(found);
        }
    }
    expected = expected.substr(0, events) + " events [" + Joined(kept) + expected.substr(close);
}

std::string PhoneMerge(const std::filesystem::path& file, bool intoPersons) {
    TestDocument local("Local.mwd");
    const std::string before = LoadPersonsDocument(local, file, intoPersons);
    http::server::MacDocumentDelegate delegate(
        []() -> Vantrell::Merrow::SyncedDocument& { throw std::logic_error("no new document"); });
    http::server::MacDocument served(delegate, local.mContext.GetContextID(), "Local.mwd");
    try {
        served.SyncWith(CopyOf(file, "posted.mwsql"));
    } catch (const std::exception& error) {
        return Untouched(std::string("refused: ") + error.what(), local.mContext, before);
    }
    return Untouched(Brought(local.mContext), local.mContext, before);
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

std::string WebDAVMerge(const std::filesystem::path& file, bool intoPersons,
                        std::uint32_t* movedUp = nullptr) {
    TestDocument local("Dav.mwd");
    const std::string before = LoadPersonsDocument(local, file, intoPersons);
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
                                                      if (movedUp != nullptr) {
                                                          *movedUp = done.GetTasksMovedUp();
                                                      }
                                                      if (!done.Succeeded()) {
                                                          failure = done.GetMessage();
                                                      }
                                                  });
    sync->Start();
    while (!ended) {
        RunCurrentEventLoop(0);
    }
    if (!failure.empty()) {
        return Untouched("refused: " + failure, local.mContext, before);
    }
    return Untouched(Brought(local.mContext), local.mContext, before);
}

std::string OpenDesktop(const std::filesystem::path& file, SanityChecker& checker) {
    DesktopContext document(false);
    document.LoadMWDFile(file);
    Vantrell::Merrow::CheckOpenedDataSet(document, checker);
    return Brought(document);
}

// ---- The phone's port ----

// Alerts held up, as a person who has not come yet leaves them, until the
// door's requests are done; then answered with their fallback button.
class HeldAlerts : public Carbon::AlertPresenter {
public:
    bool PresentAlert(DialogRef alert) override {
        const Carbon::AlertDescription& shown = Carbon::GetAlertDescription(alert);
        mShown.push_back(shown.message + ": " + shown.explanation);
        if (mAnswerAtOnce) {
            Carbon::AnswerAlert(alert, Carbon::GetAlertFallbackButton(alert));
        } else {
            mHeld.push_back(alert);
        }
        return true;
    }
    void DismissAlert(DialogRef alert) override { std::erase(mHeld, alert); }

    void AnswerAll() {
        mAnswerAtOnce = true;
        for (DialogRef alert : std::vector<DialogRef>(mHeld)) {
            Carbon::AnswerAlert(alert, Carbon::GetAlertFallbackButton(alert));
        }
    }
    std::vector<std::string> mShown;
    std::vector<DialogRef> mHeld;
    bool mAnswerAtOnce = false;
};

HeldAlerts* gHeldAlerts = nullptr;
std::atomic<bool> gPeerDone{false};

// Posted by the peer's thread when its requests are done, and run on the
// main thread, inside the loop of any alert held up.
void PeerDone() {
    if (gHeldAlerts != nullptr) {
        gHeldAlerts->AnswerAll();
    }
    gPeerDone = true;
}

// The phone sync server on loopback, over the open test documents; the
// documents the phone posts as new ones are kept here.
class DoorsPort {
public:
    static DoorsPort& Get() {
        if (sPort == nullptr) {
            sPort = new DoorsPort;
        }
        return *sPort;
    }
    static void End() {
        delete sPort;
        sPort = nullptr;
    }

    std::string URL() const { return "http://127.0.0.1:" + std::to_string(mServer->GetPort()); }

    std::vector<std::unique_ptr<TestDocument>> mMade;

private:
    DoorsPort()
        : mDelegate(std::make_shared<http::server::MacDocumentDelegate>(
              [this]() -> Vantrell::Merrow::SyncedDocument& {
                  mMade.push_back(std::make_unique<TestDocument>());
                  return *mMade.back();
              }))
        , mServer(std::make_unique<Vantrell::Merrow::SyncServer>("127.0.0.1", "0", mDelegate)) {}

    std::shared_ptr<http::server::MacDocumentDelegate> mDelegate;
    std::unique_ptr<Vantrell::Merrow::SyncServer> mServer;
    static DoorsPort* sPort;
};

DoorsPort* DoorsPort::sPort = nullptr;

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The file posted to the target by curl, as the phone posts it, while a
// second curl asks for the list of documents; once the post is answered,
// the list is asked for again, while anything the post has to say is up.
// This (the main) thread serves the server's hand-offs and any alert
// meanwhile; the alerts are answered only once every request is done. Each
// request has 20 seconds. Empty when all was answered, else what was not.
std::string PostAsThePhone(const std::filesystem::path& file, const std::string& target,
                           HeldAlerts& alerts) {
    const std::filesystem::path folder = file.parent_path();
    const std::string url = DoorsPort::Get().URL();
    const auto curl = [&](const std::string& options, const std::string& path,
                          const std::string& name) {
        return "curl -sS --http1.0 --max-time 20 " + options + " -o '" + (folder / name).string() +
               "' -w '%{http_code}' '" + url + path + "' > '" +
               (folder / (name + ".status")).string() + "' 2>/dev/null";
    };
    const std::string script = curl("--data-binary '@" + file.string() + "'", target, "posted") +
                               " & " + curl("", "/open/", "during") + "; wait; " +
                               curl("", "/open/", "after");
    gHeldAlerts = &alerts;
    gPeerDone = false;
    std::thread peer([script] {
        const char* arguments[] = {"/bin/sh", "-c", script.c_str(), nullptr};
        pid_t child = 0;
        if (::posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(arguments),
                          environ) == 0) {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }
        MacFramework::ApplicationBase::CallDelegateInMainThread(
            fastdelegate::FastDelegate0<void>(&PeerDone));
    });
    while (!gPeerDone) {
        RunCurrentEventLoop(0.05);
    }
    peer.join();
    gHeldAlerts = nullptr;
    std::string unanswered;
    for (const char* name : {"during", "after"}) {
        const std::string status = ReadText(folder / (std::string(name) + ".status"));
        if (status != "200") {
            unanswered += std::string(" the list asked for ") +
                          (name == std::string("during") ? "during the post" : "after it") +
                          " got " + (status.empty() ? "no answer" : status) + ";";
        }
    }
    return unanswered;
}

// What the post brought into the document: its reply's status decides.
std::string ServedResult(const std::filesystem::path& folder, Context* document,
                         const std::string& unanswered) {
    const std::string status = ReadText(folder / "posted.status");
    std::string result;
    if (status == "200" && document != nullptr) {
        result = Brought(*document);
    } else if (status == "400") {
        result = "refused: " + ReadText(folder / "posted");
    } else {
        result = "failed: " + (status.empty() ? std::string("no answer") : status) + " " +
                 ReadText(folder / "posted");
    }
    return unanswered.empty() ? result : result + " | unanswered:" + unanswered;
}

std::string ServedMerge(const std::filesystem::path& file, bool intoPersons) {
    TestDocument local("Local.mwd");
    const std::string before = LoadPersonsDocument(local, file, intoPersons);
    HeldAlerts alerts;
    const DebuggingHooks::InterfaceHooks shown;
    Carbon::AlertPresenter* const previous = Carbon::GetAlertPresenter();
    Carbon::SetAlertPresenter(&alerts);
    const std::filesystem::path posted = CopyOf(file, "served.mwsql");
    const std::string unanswered =
        PostAsThePhone(posted, "/open/" + std::to_string(local.mContext.GetContextID()), alerts);
    Carbon::SetAlertPresenter(previous);
    return Untouched(ServedResult(file.parent_path(), &local.mContext, unanswered), local.mContext,
                     before);
}

std::string ServedNewDocument(const std::filesystem::path& file) {
    DoorsPort& port = DoorsPort::Get();
    port.mMade.clear();
    HeldAlerts alerts;
    const DebuggingHooks::InterfaceHooks shown;
    Carbon::AlertPresenter* const previous = Carbon::GetAlertPresenter();
    Carbon::SetAlertPresenter(&alerts);
    const std::filesystem::path posted = CopyOf(file, "served.mwsql");
    const std::string unanswered = PostAsThePhone(posted, "/open/", alerts);
    Carbon::SetAlertPresenter(previous);
    const std::string result =
        ServedResult(file.parent_path(),
                     port.mMade.empty() ? nullptr : &port.mMade.back()->mContext, unanswered);
    port.mMade.clear();
    return result;
}

// ---- The doors ----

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
        {"File > Import", [](const auto& sqlite, const auto&) { return Import(sqlite, false); }},
        {"the phone's merge",
         [](const auto& sqlite, const auto&) { return PhoneMerge(sqlite, false); }},
        {"the phone's new document",
         [](const auto& sqlite, const auto&) { return PhoneNewDocument(sqlite); }},
        {"the phone's port, merge",
         [](const auto& sqlite, const auto&) { return ServedMerge(sqlite, false); }},
        {"the phone's port, new document",
         [](const auto& sqlite, const auto&) { return ServedNewDocument(sqlite); }},
        {"the WebDAV merge",
         [](const auto& sqlite, const auto&) { return WebDAVMerge(sqlite, false); }},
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
        {"a desktop document, File > Import",
         [](const auto&, const auto& desktop) { return Import(desktop, false); }},
        {"File > Import, person's document",
         [](const auto& sqlite, const auto&) { return Import(sqlite, true); }},
        {"the phone's merge, person's document",
         [](const auto& sqlite, const auto&) { return PhoneMerge(sqlite, true); }},
        {"the phone's port, merge, person's document",
         [](const auto& sqlite, const auto&) { return ServedMerge(sqlite, true); }},
        {"the WebDAV merge, person's document",
         [](const auto& sqlite, const auto&) { return WebDAVMerge(sqlite, true); }},
    };
    return doors;
}

bool Refused(const std::string& result) {
    return result.starts_with("refused: ");
}

} // namespace

const std::vector<std::string>& DoorNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const Door& door : AllDoors()) {
            all.emplace_back(door.mName);
        }
        return all;
    }();
    return names;
}

void WriteDoorFiles(const GeneratedOutline& outline, const std::filesystem::path& folder) {
    WriteGeneratedOutline(outline, folder / "outline.mwsql");
    WriteGeneratedOutline(outline, folder / "outline.mwd");
    WritePersonsDocument(outline, folder / "person.mwd");
}

std::string WebDAVMergeIntoPersonsDocument(const std::filesystem::path& folder,
                                           std::uint32_t& movedUp) {
    const SilentHooks hooks;
    return WebDAVMerge(folder / "outline.mwsql", true, &movedUp);
}

bool IntoPersonsDocument(const std::string& door) {
    return door.ends_with(", person's document");
}

std::string RunDoor(std::size_t door, const std::filesystem::path& folder) {
    const SilentHooks hooks;
    try {
        return AllDoors().at(door).mRun(folder / "outline.mwsql", folder / "outline.mwd");
    } catch (const std::exception& error) {
        return std::string("refused: ") + error.what();
    } catch (...) {
        return "refused";
    }
}

std::string Disagreements(const GeneratedOutline& outline,
                          const std::vector<std::string>& results) {
    const std::string written = Written(outline, false);
    // Where the first door has no result (a figures run counted it crashed
    // or hung), the others are held to what the file was written with.
    const std::string& oracle = results.front().starts_with("(") ? written : results.front();
    // Where two tasks share an identity, an event that names it belongs to
    // either: the events are then held to the written ones only in number.
    const auto comparable = [&outline](const std::string& text) {
        return WithEventsCountedWhereTasksShare(outline, text);
    };
    std::string differences;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const std::string& doorResult = results[i];
        const std::string name = DoorNames()[i];
        if (i > 0 && doorResult.empty()) {
            continue;
        }
        const bool desktop = name.starts_with("a desktop document");
        // Opening with the repairs made brings every record, unless the
        // file holds a definition of another program it refuses in words;
        // every other door brings what it brings, or refuses the file as
        // it does. The desktop document, which holds no definitions of
        // another program, brings every record.
        const bool toWritten = i == 0 || desktop;
        // A merge into the person's document keeps the person's tasks too.
        std::string expected = desktop  ? Written(outline, true)
                               : i == 0 ? written
                               : IntoPersonsDocument(name)
                                   ? WithPersonsTasks(oracle, outline, !name.starts_with("File"))
                                   : oracle;
        // A declined check leaves an event that starts at no instant as the
        // file holds it: the comparison passes over such events.
        std::string result =
            name.ends_with(", Cancel") ? WithoutEventsAtNoInstant(doorResult) : doorResult;
        PassOverEventsSaid(result, expected);
        // A refusal says in words what the file holds, not in SQLite's.
        const bool refusedInWords = Refused(result) && result.size() > 40 &&
                                    result.find("sqlite3 error") == std::string::npos;
        const bool refusalExpected = i == 0 ? outline.RefusedForForeign() : Refused(expected);
        // Whatever it brings or refuses, a door leaves the person's own
        // records as they were.
        const bool agrees =
            result.find(" | the person's records changed: ") == std::string::npos &&
            (refusalExpected
                 ? refusedInWords
                 : result == expected || (toWritten && comparable(result) == comparable(expected)));
        if (!agrees) {
            differences += name + " brought " + result + "\n";
        }
    }
    if (!differences.empty()) {
        differences = "written " + written + "\n" + differences;
    }
    return differences;
}

std::string DoorsThatDiffer(const GeneratedOutline& outline, const std::filesystem::path& folder,
                            const std::string& name, bool throughThePort) {
    WriteDoorFiles(outline, folder);
    std::vector<std::string> results;
    for (std::size_t door = 0; door < AllDoors().size(); ++door) {
        if (!throughThePort &&
            std::string(AllDoors()[door].mName).starts_with("the phone's port")) {
            results.emplace_back();
            continue;
        }
        DoorWatch::Get().Enter(name + ", " + AllDoors()[door].mName, outline.Describe());
        results.push_back(RunDoor(door, folder));
        DoorWatch::Get().Leave();
    }
    return Disagreements(outline, results);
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

void EndDoorsPort() {
    DoorsPort::End();
}

} // namespace TestSupport
