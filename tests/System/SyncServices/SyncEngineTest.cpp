// The sync engine between clients: pushes reach the others once and keep
// what they do not sync, filters, slow syncs, refreshes, refused and
// formatted changes, identifiers of the clients' own (also through
// relations), one session at a time, cancelling, alerts on the main loop,
// and the store itself.
#include "Support/ScratchFolder.h"
#include "Support/ScriptedCalendarClient.h"
#include "Support/SyncStoreDump.h"
#include "Support/TestData.h"
#include "System/SyncServices/Engine.h"

#include <SyncServices/ISyncChange.h>
#include <SyncServices/ISyncClient.h>
#include <SyncServices/ISyncException.h>
#include <SyncServices/ISyncFiltering.h>
#include <SyncServices/ISyncManager.h>
#include <SyncServices/ISyncSession.h>

#include <Carbon/CarbonEvents.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include <unistd.h>

using namespace SyncTest;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

std::string Utf8(CFStringRef string) {
    // Describe() puts a string between quotes and leaves the inside unescaped, so dropping the
    // first and last character gives back the text: "C1" is described in four characters and
    // substr(1, 2) keeps C1. An empty string is described as two quotes and comes out empty.
    return Value::Retain(string).Describe().substr(1, Value::Retain(string).Describe().size() - 2);
}

// Keeps events and tasks whose calendar is one of its identifiers.
class CalendarListFilter : public ISyncFiltering {
public:
    explicit CalendarListFilter(std::vector<std::string> calendars)
        : mCalendars(std::move(calendars)) {}
    // The factory gets nothing but the identifiers, so the calendar list has to be the filter's
    // whole state. The name given here must equal what className() returns, since that name is how
    // a filter and its factory are matched.
    static void Register() {
        registerFilterClass("CalendarListFilter", [](const std::vector<std::string>& ids) {
            return std::shared_ptr<ISyncFiltering>(std::make_shared<CalendarListFilter>(ids));
        });
    }
    std::string className() const override { return "CalendarListFilter"; }
    std::vector<std::string> identifiers() const override { return mCalendars; }
    // Compares class name and identifiers, so two separately made filters for C1 are equal. The
    // lists are compared in order: C1, C2 is not equal to C2, C1.
    bool isEqual(const ISyncFiltering& other) const override {
        return other.className() == className() && other.identifiers() == mCalendars;
    }
    // Calendars are not listed, so this filter does not hold them back: a client filtered to C1
    // still receives the calendar record C2.
    std::vector<std::string> supportedEntityNames() const override { return {kEvent, kTask}; }
    // Only the first identifier in "calendar" decides. A record with no calendar, or with an empty
    // list, is kept out, which is why the task T1 does not reach a filtered client.
    bool shouldApplyRecord(CFDictionaryRef record, CFStringRef) const override {
        Value key = Value::String("calendar");
        auto calendar = static_cast<CFArrayRef>(CFDictionaryGetValue(record, key.Get()));
        if (!calendar || CFArrayGetCount(calendar) == 0) {
            return false;
        }
        const std::string id = Utf8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(calendar, 0)));
        return std::find(mCalendars.begin(), mCalendars.end(), id) != mCalendars.end();
    }

private:
    std::vector<std::string> mCalendars;
};

// Runs the calling thread's event loop without waiting until it reports a timeout, so what was
// already queued has been handled when this returns. A return for another reason just starts
// another round.
void RunMainLoop() {
    while (RunCurrentEventLoop(kEventDurationNoWait) != eventLoopTimedOutErr) {
    }
}

// Two scripted clients share one store in a scratch folder. A test edits a client's own records
// with Put, Set and Remove; nothing reaches the store or the other client until Sync() is called,
// first on the one that changed and then on the one that should see it.
class SyncEngine : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        // Has to come before the manager is asked for, because the store is looked for under
        // XDG_DATA_HOME. It also needs mFolder, so the base class is set up first.
        mData.emplace("XDG_DATA_HOME", mFolder.c_str());
        // A failed assertion returns from SetUp here, leaving both clients unmade; the resets in
        // TearDown do nothing on an empty optional.
        ASSERT_NE(ISyncManager::sharedManager(), nullptr);
        mCalendarApp.emplace("com.example.calendar", mFolder);
        mOther.emplace("com.example.other", mFolder);
    }
    // The clients go while XDG_DATA_HOME still names the scratch folder, then the variable is
    // restored, and the base class is torn down last.
    void TearDown() override {
        mCalendarApp.reset();
        mOther.reset();
        mData.reset();
        ScratchFolder::TearDown();
    }

    // A calendar and an event in it, made by the calendar application.
    void PutCalendarAndEvent() {
        // These records are only in the client's own set until it syncs. "calendar" in E1 is a
        // relation holding C1's identifier, and the start date, 3.0e8 seconds after the start of
        // 2001, is 2010-07-05T05:20:00Z.
        mCalendarApp->Put("C1", kCalendar, {{"title", Value::String("Home")}});
        mCalendarApp->Put("E1", kEvent,
                          {{"summary", Value::String("Dentist")},
                           {"location", Value::String("Room 1")},
                           {"start date", Value::Date(3.0e8)},
                           {"calendar", Value::Strings({"C1"})}});
    }

    // Optionals, so that SetUp can make these once the folder exists and TearDown can destroy them
    // in a chosen order.
    std::optional<ScopedEnvironment> mData;
    std::optional<ScriptedCalendarClient> mCalendarApp;
    std::optional<ScriptedCalendarClient> mOther;
};

TEST_F(SyncEngine, ChangesReachOtherClientsOnceAndKeepWhatTheyDoNotSync) {
    PutCalendarAndEvent();
    SessionReport first = mCalendarApp->Sync();
    // The 4 does not count records, as only two were put.
    EXPECT_EQ(first.pushedAll.size(), 4U) << "a client's first session is slow";

    // A client with the planner's description has no "location".
    ScriptedCalendarClient planner("com.example.planner", mFolder,
                                   std::filesystem::path(MERROW_SOURCE_DIR) / "resources" /
                                       "SyncServicesDescription.plist");
    // The calendar comes before the event that refers to it, and ElementsAre checks that order
    // too.
    EXPECT_THAT(planner.Sync().pulled, ElementsAre("add C1", "add E1"));
    EXPECT_EQ(planner.Describe("E1", "location"), "-");
    EXPECT_EQ(planner.Describe("E1", "calendar"), "[\"C1\"]");

    planner.Set("E1", "summary", Value::String("Dentist at 10"));
    EXPECT_THAT(planner.Sync().pulled, IsEmpty()) << "no echo of its own push";
    // The planner pushed E1 without a location it never had. The modification must carry the new
    // summary and leave "Room 1" in place, which the next two expectations check.
    EXPECT_THAT(mCalendarApp->Sync().pulled, ElementsAre("modify E1"));
    EXPECT_EQ(mCalendarApp->Describe("E1", "summary"), "\"Dentist at 10\"");
    EXPECT_EQ(mCalendarApp->Describe("E1", "location"), "\"Room 1\"");
    EXPECT_THAT(mCalendarApp->Sync().pulled, IsEmpty());

    // A change of a property the planner does not sync is not sent to it.
    mCalendarApp->Set("E1", "location", Value::String("Room 2"));
    mCalendarApp->Sync();
    EXPECT_THAT(planner.Sync().pulled, IsEmpty());

    // The later push wins, property by property; absent clears.
    mCalendarApp->Set("E1", "summary", Value::String("Dentist, moved"));
    // This summary is in the store before the planner's session, and the planner has not pulled it
    // when it makes its own edits below.
    mCalendarApp->Sync();
    planner.Set("E1", "start date", Value::Date(3.0e8 + 3600));
    // An empty Value clears the property. As the planner's push comes later, the clearing beats
    // "Dentist, moved", while the location, which the planner does not touch, stays "Room 2".
    planner.Set("E1", "summary", Value());
    planner.Sync();
    // This is the other client's first session, so it sees the merged result as plain additions
    // and none of the steps before. The start is an hour after 05:20, hence 06:20.
    EXPECT_THAT(mOther->Sync().pulled, ElementsAre("add C1", "add E1"));
    EXPECT_EQ(mOther->Describe("E1", "summary"), "-");
    EXPECT_EQ(mOther->Describe("E1", "location"), "\"Room 2\"");
    EXPECT_EQ(mOther->Describe("E1", "start date"), "2010-07-05T06:20:00Z");

    planner.Remove("E1");
    planner.Sync();
    EXPECT_THAT(mCalendarApp->Sync().pulled, ElementsAre("delete E1"));
    EXPECT_EQ(mCalendarApp->Find("E1"), nullptr);
}

TEST_F(SyncEngine, EveryKindOfValueTravelsUnchanged) {
    struct Row {
        const char* name;
        Value value;
        const char* described;
    };
    // Every value travels in "summary", whatever its type, with the row's name as record
    // identifier. The date -1.5 lies one and a half seconds before 2001, at 23:59:58.5, and its
    // description leaves out the half second.
    const Row rows[] = {
        {"text", Value::String("Zürich 🗓 \"quoted\"\nline"),
         "\"Zürich 🗓 \"quoted\"\nline\""},
        {"empty text", Value::String(""), "\"\""},
        {"true", Value::Bool(true), "true"},
        {"false", Value::Bool(false), "false"},
        {"integer", Value::Integer(-42), "-42"},
        {"date", Value::Date(-1.5), "2000-12-31T23:59:58Z"},
        {"calendar date", Value::CalendarDate(86400, "Europe/Berlin"),
         "2001-01-02T00:00:00Z (Europe/Berlin)"},
        {"array", Value::Strings({"a", "", "c"}), "[\"a\", \"\", \"c\"]"},
    };
    for (const Row& row : rows) {
        mCalendarApp->Put(row.name, kEvent, {{"summary", row.value}});
    }
    mCalendarApp->Sync();
    mOther->Sync();
    for (const Row& row : rows) {
        EXPECT_EQ(mOther->Describe(row.name, "summary"), row.described) << row.name;
        // The description alone would miss a lost fraction: -1.5 is shown as 23:59:58 without its
        // half second. CFEqual compares the values themselves, types included.
        EXPECT_TRUE(
            CFEqual(mOther->Find(row.name)->properties.at("summary").Get(), row.value.Get()))
            << row.name;
    }
}

TEST_F(SyncEngine, FilterSendsItsCalendarsAndDeletesWhatLeavesIt) {
    // Registered before the filter is given to a client, so that its class name is known by then.
    CalendarListFilter::Register();
    mCalendarApp->Put("C1", kCalendar, {{"title", Value::String("Home")}});
    mCalendarApp->Put("C2", kCalendar, {{"title", Value::String("Work")}});
    mCalendarApp->Put("E1", kEvent, {{"calendar", Value::Strings({"C1"})}});
    mCalendarApp->Put("E2", kEvent, {{"calendar", Value::Strings({"C2"})}});
    mCalendarApp->Put("T1", kTask, {{"summary", Value::String("no calendar")}});
    mCalendarApp->Sync();

    mOther->Client()->setFilters(
        {std::make_shared<CalendarListFilter>(std::vector<std::string>{"C1"})});
    // C2 arrives because the filter does not cover calendars. E2 belongs to C2 and T1 has no
    // calendar, so both are held back.
    EXPECT_THAT(mOther->Sync().pulled, ElementsAre("add C1", "add C2", "add E1"));

    // E1 still exists in the store after this move. Only the filtered client sees it as deleted,
    // because its first calendar is no longer C1.
    mCalendarApp->Set("E1", "calendar", Value::Strings({"C2"}));
    mCalendarApp->Sync();
    EXPECT_THAT(mOther->Sync().pulled, ElementsAre("delete E1")) << "it left the filter";

    // An equal filter changes nothing; a wider one brings what it lets in.
    mOther->Client()->setFilters(
        {std::make_shared<CalendarListFilter>(std::vector<std::string>{"C1"})});
    EXPECT_THAT(mOther->Sync().pulled, IsEmpty());
    mOther->Client()->setFilters(
        {std::make_shared<CalendarListFilter>(std::vector<std::string>{"C1", "C2"})});
    // No record changed since the last session; the wider filter alone brings these. E1 is an
    // addition again because this client was told to delete it, and T1 stays out for want of a
    // calendar.
    EXPECT_THAT(mOther->Sync().pulled, ElementsAre("add E1", "add E2"));
    ASSERT_EQ(mOther->Client()->filters().size(), 1U);
    EXPECT_EQ(mOther->Client()->filters().front()->identifiers(),
              (std::vector<std::string>{"C1", "C2"}));
}

TEST_F(SyncEngine, SlowSyncMergesAndOffersWhatTheClientDidNotPush) {
    PutCalendarAndEvent();
    mCalendarApp->Put("E2", kEvent, {{"summary", Value::String("Lunch")}});
    mCalendarApp->Sync();
    mOther->Sync();

    // The other client lost E2 and changed E1 meanwhile; it syncs slowly.
    mOther->Remove("E2");
    // The last argument is how many seconds to wait for the session to begin, and the one before
    // it asks for a slow sync.
    mOther->Sync({}, false, 1.0); // the delete travels: E2 leaves the truth
    mCalendarApp->Sync();
    ASSERT_EQ(mCalendarApp->Find("E2"), nullptr);
    mCalendarApp->Put("E2", kEvent, {{"summary", Value::String("Lunch again")}});
    mCalendarApp->Sync();

    // Uses the identifier of mOther but starts with no records, like a client that lost its data.
    // The engine's idea of what this client holds therefore no longer fits what it has.
    ScriptedCalendarClient fresh("com.example.other", mFolder);
    fresh.Put("E1", kEvent, {{"summary", Value::String("Dentist (mine)")}});
    fresh.Put("E3", kEvent, {{"summary", Value::String("Gym")}});
    SessionReport slow = fresh.Sync({}, true);
    EXPECT_EQ(slow.pushedAll.size(), 4U);
    // E1 is not offered, since the client pushed its own version, and E3 came from the client
    // itself. C1 and E2 are in the store but were not pushed, so they are added.
    EXPECT_THAT(slow.pulled, ElementsAre("add C1", "add E2")) << "what it did not push";

    EXPECT_THAT(mCalendarApp->Sync().pulled, ElementsAre("modify E1", "add E3"))
        << "nothing is deleted for not being pushed";
    EXPECT_EQ(mCalendarApp->Describe("E1", "summary"), "\"Dentist (mine)\"");
    // Unlike the planner, this client does sync "location", so an E1 pushed in full without one
    // means that it has none.
    EXPECT_EQ(mCalendarApp->Describe("E1", "location"), "-")
        << "the slow push replaced the client's properties";
}

TEST_F(SyncEngine, RefreshReplacesTheClientsRecords) {
    PutCalendarAndEvent();
    mCalendarApp->Sync();
    mOther->Sync();
    // E9 exists only in this client, so its disappearance below can come only from the
    // replacement.
    mOther->Put("E9", kEvent, {{"summary", Value::String("never pushed")}});

    Value events = Value::Strings({kEvent});
    // Limits the replacement to events. The calendar C1 is therefore neither replaced nor sent
    // again, and the pull shows just the event entity and E1.
    mOther->Client()->setShouldReplaceClientRecords(true, static_cast<CFArrayRef>(events.Get()));
    SessionReport refresh = mOther->Sync();
    EXPECT_THAT(refresh.pulled, ElementsAre("replace com.apple.calendars.Event", "add E1"));
    EXPECT_EQ(mOther->Find("E9"), nullptr);
    EXPECT_THAT(mOther->Sync().pulled, IsEmpty()) << "the next session is fast again";
    // Dropping E9 was local to the refreshed client: it never was in the store, so there is no
    // deletion to pass on.
    EXPECT_THAT(mCalendarApp->Sync().pulled, IsEmpty());
}

TEST_F(SyncEngine, RefusedChangesComeAgainAndFormattedValuesStay) {
    PutCalendarAndEvent();
    mCalendarApp->Sync();

    mOther->mAnswer = [](const ISyncChange& change) {
        Answer answer;
        // Refuses E1 alone; the default answer accepts C1. The refused record stays due and is
        // offered in the next session, while C1 is not repeated.
        answer.refuse = Utf8(change.recordIdentifier()) == "E1";
        return answer;
    };
    EXPECT_THAT(mOther->Sync().pulled, ElementsAre("add C1", "refuse E1"));
    EXPECT_THAT(mOther->Sync().pulled, ElementsAre("refuse E1"));

    // Taken at last, with the start rounded the way the client keeps it.
    mOther->mAnswer = [](const ISyncChange&) {
        Answer answer;
        // Twenty seconds before the pushed start, so 05:20:00 becomes 05:19:40.
        answer.formatted["start date"] = Value::Date(3.0e8 - 20);
        return answer;
    };
    EXPECT_THAT(mOther->Sync().pulled, ElementsAre("add E1"));
    EXPECT_THAT(mOther->Sync().pulled, IsEmpty()) << "a formatted value does not come back";
    // The formatted start went into the store as a change by the accepting client, so the client
    // that made the event now pulls it. The other properties are left as they were.
    EXPECT_THAT(mCalendarApp->Sync().pulled, ElementsAre("modify E1"));
    EXPECT_EQ(mCalendarApp->Describe("E1", "start date"), "2010-07-05T05:19:40Z");
    EXPECT_EQ(mCalendarApp->Describe("E1", "location"), "\"Room 1\"");
}

TEST_F(SyncEngine, ClientIdentifiersTravelThroughRelations) {
    PutCalendarAndEvent();
    mCalendarApp->Put("R1", kRecurrence,
                      {{"frequency", Value::String("weekly")}, {"owner", Value::Strings({"E1"})}});
    // Closes a circle: R1 names E1 as its owner and E1 lists R1. Whichever record is sent first,
    // one of the two relations points at a record still to come.
    mCalendarApp->Set("E1", "recurrences", Value::Strings({"R1"}));
    mCalendarApp->Sync();

    // The other client keeps the calendar and the event under its own names.
    mOther->mAnswer = [](const ISyncChange& change) {
        Answer answer;
        const std::string id = Utf8(change.recordIdentifier());
        if (id == "C1" || id == "E1") {
            answer.newIdentifier = "mine-" + id;
        }
        return answer;
    };
    mOther->Sync();
    // Back to the default answer, so that later pulls are accepted without renaming.
    mOther->mAnswer = nullptr;
    EXPECT_EQ(mOther->Describe("mine-E1", "calendar"), "[\"mine-C1\"]");
    // R1 kept its identifier, yet the relation inside it is rewritten, because the record it
    // points to was renamed.
    EXPECT_EQ(mOther->Describe("R1", "owner"), "[\"mine-E1\"]");

    // Pushed with the client's own name for the calendar. The store has to turn mine-C1 back into
    // C1 before the calendar application sees E5.
    mOther->Put("E5", kEvent, {{"calendar", Value::Strings({"mine-C1"})}});
    mOther->Set("mine-E1", "summary", Value::String("renamed"));
    mOther->Sync();
    EXPECT_THAT(mCalendarApp->Sync().pulled, ElementsAre("modify E1", "add E5"));
    EXPECT_EQ(mCalendarApp->Describe("E5", "calendar"), "[\"C1\"]");
    // The other client pushed E1 after renaming it, and the relation to R1 came through that round
    // trip intact.
    EXPECT_EQ(mCalendarApp->Describe("E1", "recurrences"), "[\"R1\"]");

    mCalendarApp->Set("C1", "title", Value::String("House"));
    mCalendarApp->Sync();
    EXPECT_THAT(mOther->Sync().pulled, ElementsAre("modify mine-C1"));
    mOther->Remove("mine-C1");
    mOther->Sync();
    EXPECT_THAT(mCalendarApp->Sync().pulled, ElementsAre("delete C1"));
}

TEST_F(SyncEngine, ARecordTakenForOneTheClientHadBecomesOne) {
    // The other client had its own "Home" calendar with an event in it; it
    // takes the calendar application's "Home" for it.
    mOther->Put("P-HOME", kCalendar, {{"title", Value::String("Home")}});
    mOther->Put("P-E", kEvent, {{"calendar", Value::Strings({"P-HOME"})}});
    mOther->Sync();
    mCalendarApp->Put("C1", kCalendar, {{"title", Value::String("Home")}});
    // At this point the store holds two calendars titled "Home"; an equal title does not join
    // them.
    EXPECT_THAT(mCalendarApp->Sync().pulled, ElementsAre("add P-HOME", "add P-E"));

    mOther->mAnswer = [](const ISyncChange& change) {
        Answer answer;
        if (Utf8(change.recordIdentifier()) == "C1") {
            // Answers with an identifier this client already uses for another record, which
            // declares C1 and P-HOME to be the same calendar.
            answer.newIdentifier = "P-HOME";
        }
        return answer;
    };
    EXPECT_THAT(mOther->Sync().pulled, ElementsAre("add C1"));
    // The two records are now one, under the name C1. The duplicate goes, and P-E has to be
    // modified along with it or it would point at a deleted calendar.
    EXPECT_THAT(mCalendarApp->Sync().pulled, ElementsAre("delete P-HOME", "modify P-E"));
    EXPECT_EQ(mCalendarApp->Describe("P-E", "calendar"), "[\"C1\"]");
    mOther->mAnswer = nullptr;
    // The other client still calls the calendar P-HOME, so for it nothing changed.
    EXPECT_THAT(mOther->Sync().pulled, IsEmpty());
}

TEST_F(SyncEngine, OneSessionAtATimeAndCancelDropsEverything) {
    PutCalendarAndEvent();
    std::unique_ptr<ISyncSession> held = mCalendarApp->Hold();
    ASSERT_NE(held, nullptr);
    // The held session is not finished, so a wait of 0.1 seconds runs out and the session does not
    // begin.
    EXPECT_FALSE(mOther->Sync({}, false, 0.1).began) << "no session before the date";

    // What the held session pushed goes nowhere when it is cancelled.
    Value record = Value::Adopt([] {
        CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        // The entity name travels inside the record under this key; a push without it is an error,
        // as MisuseIsAnEngineError checks.
        CFDictionarySetValue(dictionary, CFSTR("com.apple.syncservices.RecordEntityName"),
                             CFSTR("com.apple.calendars.Event"));
        CFDictionarySetValue(dictionary, CFSTR("summary"), CFSTR("lost"));
        return dictionary;
    }());
    held->pushChangesFromRecord(static_cast<CFDictionaryRef>(record.Get()), CFSTR("E7"));
    held->cancelSyncing();
    // Cancelling ended the session, so finishing it afterwards must throw instead of committing
    // E7.
    EXPECT_THROW(held->finishSyncing(), ISyncException);

    // A waiting session begins as soon as the running one ends.
    held = mCalendarApp->Hold();
    ASSERT_NE(held, nullptr);
    SessionReport waited;
    SyncServicesEngine::Engine& engine = ISyncManager::sharedManager()->engine();
    // The thread writes the report and the test reads it only after join(), so no lock is needed.
    // The 30 seconds outlast the polling below, which sleeps for about 2000 times 10 ms, or 20
    // seconds.
    std::thread waiter([&] { waited = mOther->Sync({}, false, 30.0); });
    // Bounded: the waiter is queued behind the held session.
    for (int turn = 0; turn < 2000 && engine.WaitingSessions() == 0; ++turn) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(engine.WaitingSessions(), 1U);
    // Must come before join(), or the waiter would stay queued until its own limit ran out.
    held.reset(); // destroying an unfinished session cancels it
    waiter.join();
    EXPECT_TRUE(waited.began);
    // Also shows that E7 was dropped, and that the calendar and event put at the start were never
    // committed.
    EXPECT_THAT(waited.pulled, IsEmpty());
}

TEST_F(SyncEngine, MisuseIsAnEngineError) {
    Value unknown = Value::Strings({"com.example.Unknown"});
    EXPECT_THROW((void)ISyncSession::beginSessionWithClient(
                     mOther->Client(), static_cast<CFArrayRef>(unknown.Get()), nullptr),
                 ISyncException);
    std::unique_ptr<ISyncSession> session = mOther->Hold();
    ASSERT_NE(session, nullptr);
    // No change with this identifier was offered in the session, so there is nothing to accept.
    EXPECT_THROW(
        session->clientAcceptedChangesForRecordWithIdentifier(CFSTR("nothing"), nullptr, nullptr),
        ISyncException);
    Value noEntity = Value::Adopt(CFDictionaryCreate(nullptr, nullptr, nullptr, 0,
                                                     &kCFTypeDictionaryKeyCallBacks,
                                                     &kCFTypeDictionaryValueCallBacks));
    EXPECT_THROW(
        session->pushChangesFromRecord(static_cast<CFDictionaryRef>(noEntity.Get()), CFSTR("X")),
        ISyncException);
}

// Keeps one line of text for each alert, the client's identifier followed by the entity names, so
// a test can compare who was told and about what.
class RecordingHandler : public ISyncAlertHandling {
public:
    void clientWillSyncEntityNames(ISyncClient& client, CFArrayRef entityNames) override {
        std::string text = client.identifier() + ":";
        for (CFIndex i = 0; i < CFArrayGetCount(entityNames); ++i) {
            text += " " + Utf8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(entityNames, i)));
        }
        mAlerts.push_back(text);
        // On Linux the main thread's id equals the process id. Once false the flag stays false,
        // and as it starts out true it means something only when alerts have arrived.
        mOnMainThread = mOnMainThread && ::gettid() == ::getpid();
    }
    std::vector<std::string> mAlerts;
    bool mOnMainThread = true;
};

TEST_F(SyncEngine, OtherClientsAreAlertedOnTheMainLoopAfterACommit) {
    RecordingHandler calendarHandler;
    RecordingHandler otherHandler;
    mCalendarApp->Client()->setSyncAlertHandler(&calendarHandler);
    mOther->Client()->setSyncAlertHandler(&otherHandler);
    PutCalendarAndEvent();
    // Syncs on another thread and joins it, so the commit is complete before the next check. An
    // alert delivered straight from the syncing thread would already be in the list.
    std::thread([&] { mCalendarApp->Sync(); }).join();
    EXPECT_THAT(otherHandler.mAlerts, IsEmpty()) << "only the main loop tells";
    RunMainLoop();
    EXPECT_THAT(otherHandler.mAlerts, ElementsAre("com.example.other: com.apple.calendars.Calendar "
                                                  "com.apple.calendars.Event"));
    EXPECT_TRUE(otherHandler.mOnMainThread);
    EXPECT_THAT(calendarHandler.mAlerts, IsEmpty()) << "not the client that synced";

    // A session that changes nothing, or a cancelled one, alerts nobody.
    mOther->Sync();
    // Neither client has edits to push here: the other one only pulls, and this one has nothing
    // new.
    mCalendarApp->Sync();
    mCalendarApp->Hold().reset();
    RunMainLoop();
    EXPECT_EQ(otherHandler.mAlerts.size(), 1U);
    EXPECT_THAT(calendarHandler.mAlerts, IsEmpty());

    // The handlers are locals that go out of scope before TearDown destroys the clients, so each
    // client's pointer is cleared within the test. This one is cleared early to show that a client
    // without a handler is no longer told.
    mOther->Client()->setSyncAlertHandler(nullptr);
    mCalendarApp->Set("E1", "summary", Value::String("again"));
    mCalendarApp->Sync();
    RunMainLoop();
    EXPECT_EQ(otherHandler.mAlerts.size(), 1U);
    mCalendarApp->Client()->setSyncAlertHandler(nullptr);
}

TEST_F(SyncEngine, ClientValuesAndRegistration) {
    EXPECT_EQ(mOther->Client()->objectForKey(CFSTR("anchor")), nullptr);
    mOther->Client()->setObjectForKey(CFSTR("17"), CFSTR("anchor"));
    // The returned object belongs to the caller, so Adopt takes it over without another retain.
    Value anchor = Value::Adopt(mOther->Client()->objectForKey(CFSTR("anchor")));
    EXPECT_EQ(anchor.Describe(), "\"17\"");

    ISyncManager* manager = ISyncManager::sharedManager();
    EXPECT_EQ(manager->clientWithIdentifier(CFSTR("com.example.other")), mOther->Client());
    // A well-formed property list, but with an empty dictionary that describes no client.
    const std::string broken = Write("broken.plist", "<plist><dict/></plist>").string();
    Value path = Value::String(broken);
    EXPECT_THROW(
        manager->registerClientWithIdentifier(CFSTR("x"), static_cast<CFStringRef>(path.Get())),
        ISyncException);
    // A registration that throws must leave no half-registered client behind.
    EXPECT_EQ(manager->clientWithIdentifier(CFSTR("x")), nullptr);

    manager->unregisterClient(mOther->Client());
    EXPECT_EQ(manager->clientWithIdentifier(CFSTR("com.example.other")), nullptr);

    EXPECT_TRUE(manager->isEnabled());
    ISyncManager::setEnabledForTesting(false);
    EXPECT_FALSE(manager->isEnabled());
    // The switch is static and outlives this test, so it is turned on again for those that follow.
    ISyncManager::setEnabledForTesting(true);
}

TEST_F(SyncEngine, AnUnreadableStoreGivesNoManager) {
    const std::filesystem::path other = PathOf("elsewhere");
    std::filesystem::create_directories(other / "Merrow" / "SyncServices");
    Write("elsewhere/Merrow/SyncServices/truth.sqlite", "this is no database, only text");
    // Overrides the fixture's folder until the end of this test. The manager was available in
    // SetUp, so a null one here shows that the store is looked up by the variable's present value.
    ScopedEnvironment data("XDG_DATA_HOME", other.c_str());
    EXPECT_EQ(ISyncManager::sharedManager(), nullptr);
}

// Compares with a golden file; MERROW_REGENERATE_GOLDEN=1 rewrites it.
void ExpectGolden(const std::string& text, const char* name) {
    const std::filesystem::path path = TestDataPath(name);
    if (std::getenv("MERROW_REGENERATE_GOLDEN") != nullptr) {
        // The temporary stream is closed at the end of this statement, so the read below sees the
        // complete file. When regenerating, the comparison is thus made with the text just
        // written.
        std::ofstream(path, std::ios::binary) << text;
    }
    std::ifstream in(path, std::ios::binary);
    // A golden file that cannot be opened reads as empty, so any non-empty text fails the
    // comparison.
    EXPECT_EQ(text, std::string(std::istreambuf_iterator<char>(in), {})) << "golden file " << path;
}

TEST_F(SyncEngine, StoreDump) {
    CalendarListFilter::Register();
    PutCalendarAndEvent();
    mCalendarApp->Put("T1", kTask,
                      {{"summary", Value::String("Call")},
                       {"calendar", Value::Strings({"C1"})},
                       {"due date", Value::CalendarDate(4.0e8, "America/New_York")}});
    mCalendarApp->Sync();
    mOther->Client()->setFilters(
        {std::make_shared<CalendarListFilter>(std::vector<std::string>{"C1"})});
    mOther->mAnswer = [](const ISyncChange& change) {
        Answer answer;
        if (Utf8(change.recordIdentifier()) == "T1") {
            // T1 gets both a client name and a formatted summary, so one record exercises the two
            // at once.
            answer.newIdentifier = "other-T1";
            answer.formatted["summary"] = Value::String("Call back");
        }
        return answer;
    };
    mOther->Sync();
    mOther->Remove("E1");
    // Pushes the deletion of E1. The calendar application does not sync again before the dump, so
    // it has not yet pulled that deletion or the formatted summary of T1.
    mOther->Sync();
    ExpectGolden(DumpStore(StorePath()), "StoreDump.txt");
}

} // namespace
