// The client layer over the sync engine, with the scripted calendar
// application on the other side: registration from the bundle's
// description, the session's sequence (slow and fast pushes, pulled
// changes accepted, formatted, re-keyed or refused, anchors stored only
// after a stored sync), failures, the alert handler and the calendar filter.
#include "Vantrell/SyncServices/SyncSession.h"
#include "Support/ScratchFolder.h"
#include "Support/ScriptedCalendarClient.h"
#include "Support/SyncStoreDump.h"
#include "Vantrell/SyncServices/ICalCalendarFilter.h"
#include "Vantrell/SyncServices/SyncAlertHandler.h"
#include "Vantrell/SyncServices/SyncClient.h"

#include "Platform/CFDate.h"
#include "Platform/Dictionary.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"

#include <SyncServices/ISyncClient.h>
#include <SyncServices/ISyncSession.h>

#include <Carbon/CarbonEvents.h>
#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFString.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>

using namespace Vantrell::SyncServices;
using SyncTest::Value;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Sync() names the entities to the session in this order, and the expected call lists below have
// the push callbacks arriving in the same order, so a change here must be carried into those
// lists.
const char* const kEntities[] = {SyncTest::kCalendar, SyncTest::kEvent, SyncTest::kTask,
                                 SyncTest::kRecurrence};

MacFramework::String S(const char* text) {
    return MacFramework::String::UTF8(text);
}
std::string Text(CFStringRef string) {
    return MacFramework::String::Retain(string).to_utf8();
}

// Plays the data set on the client's side of a session. Each callback becomes one line in mCalls,
// such as "Add E1" or "Finished", so a test can compare a whole session with a list. Two members
// script its behaviour: mRecords holds what it pushes when asked for an entity, and mOnRecord
// reacts to pulled records.
class RecordingCallbacks : public SyncSession::Callbacks {
public:
    void RemoveAllRecordsForEntity(CFStringRef entity) override { Log("RemoveAll", entity); }
    void PushAllRecordsForEntity(CFStringRef entity) override {
        Log("PushAll", entity);
        // The request is logged before anything is pushed, so it stays in mCalls even when a push
        // throws.
        Push(entity);
    }
    void PushChangedRecordsForEntity(CFStringRef entity) override {
        Log("PushChanged", entity);
        Push(entity);
    }
    void AddRecord(CFStringRef recordID, CFDictionaryRef record) override {
        Log("Add", recordID);
        // Logging comes first, so a hook that throws still leaves its record in mCalls. The test
        // for an empty hook is needed because calling an empty std::function throws
        // std::bad_function_call, which would look like a failing callback.
        if (mOnRecord) {
            mOnRecord(Text(recordID), MacFramework::Dictionary::Retain(record));
        }
    }
    void ModifyRecord(CFStringRef recordID, CFDictionaryRef record) override {
        Log("Modify", recordID);
        if (mOnRecord) {
            mOnRecord(Text(recordID), MacFramework::Dictionary::Retain(record));
        }
    }
    void DeleteRecord(CFStringRef recordID) override { Log("Delete", recordID); }
    void SyncStarted() override { mCalls.push_back("Started"); }
    void SyncFinished() override { mCalls.push_back("Finished"); }
    void SyncCanceled() override { mCalls.push_back("Canceled"); }

    std::vector<std::string> mCalls;
    // Records pushed for their entity: identifier and dictionary.
    std::vector<std::pair<std::string, MacFramework::MutableDictionary>> mRecords;
    // Runs inside AddRecord and ModifyRecord, while the session is handing over that record. This
    // is why a hook can call RefuseRecord, SetRecordIdentifier or FormatRecordProperty without
    // saying which record it means. Deletions do not reach it.
    std::function<void(const std::string&, const MacFramework::Dictionary&)> mOnRecord;

private:
    void Log(const char* what, CFStringRef subject) {
        std::string text = Text(subject);
        // rfind with position 0 can match only at the start, which makes it a prefix test. The
        // prefix is 20 characters long, so "com.apple.calendars.Event" is logged as "Event", while
        // a record identifier such as "C1" has no prefix and is logged whole.
        if (text.rfind("com.apple.calendars.", 0) == 0) {
            text = text.substr(20);
        }
        mCalls.push_back(std::string(what) + " " + text);
    }
    void Push(CFStringRef entity) {
        // Offers only the records whose own entity name matches the one asked for, so mRecords may
        // mix entities and each record goes out during its own entity's turn. Nothing is removed
        // after a push: a second request for the entity would push the same records again.
        for (auto& [id, record] : mRecords) {
            MacFramework::String name;
            record.Get("com.apple.syncservices.RecordEntityName", name);
            // The two names are separate string objects, so their contents are compared and not
            // their pointers.
            if (CFStringCompare(name.Get(), entity, 0) == kCFCompareEqualTo) {
                PushChanges(S(id.c_str()).Get(), record);
            }
        }
    }
};

// The smallest task the tests push: entity name, summary and calendar. The entity name is
// required, since RecordingCallbacks::Push selects by it. The calendar is set as a relation and
// not as a plain string; the calendar application later shows it as a list, ["C1"].
MacFramework::MutableDictionary TaskRecord(const char* summary, const char* calendar) {
    MacFramework::MutableDictionary record;
    record.Set("com.apple.syncservices.RecordEntityName", S(SyncTest::kTask));
    record.Set("summary", S(summary));
    record.SetRelation("calendar", S(calendar).Get());
    return record;
}

class ClientLayer : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        // Set before either client is constructed and, in TearDown, released only after both are
        // gone, so both work with the scratch folder for their whole lives.
        mData.emplace("XDG_DATA_HOME", mFolder.c_str());
        mCalendarApp.emplace("com.example.calendar", mFolder);
        mCalendarApp->Put("C1", SyncTest::kCalendar, {{"title", Value::String("Home")}});
        mCalendarApp->Put(
            "E1", SyncTest::kEvent,
            {{"summary", Value::String("Dentist")}, {"calendar", Value::Strings({"C1"})}});
        // Hands C1 and E1 to the engine, so that the first session of the client under test has
        // something to pull.
        mCalendarApp->Sync();
        mClient.emplace(CFSTR("com.vantrell.merrow.document:42"), CFSTR("SyncServicesDescription"),
                        CFSTR("2"));
    }
    void TearDown() override {
        mClient.reset();
        mCalendarApp.reset();
        mData.reset();
        ScratchFolder::TearDown();
    }

    // One sync as the planner runs it: every entity with the anchor.
    void Sync(RecordingCallbacks& callbacks, std::uint32_t previous, std::uint32_t next) {
        // The session lives only for this call. It is destroyed before Sync returns or lets an
        // exception out, so what a test checks afterwards is the state left behind by a finished
        // session.
        SyncSession session(*mClient, callbacks);
        for (const char* entity : kEntities) {
            session.SyncEntityName(S(entity).Get(), previous);
        }
        // The previous anchor given above is matched against the one stored for the entity, and
        // next replaces it only on success. With 7 stored, Sync(callbacks, 7, 8) asks for changed
        // records and leaves 8; with nothing stored, Sync(callbacks, 5, 7) asks for all records
        // and leaves 7.
        session.PerformSync(next);
    }

    std::optional<ScopedEnvironment> mData;
    std::optional<SyncTest::ScriptedCalendarClient> mCalendarApp;
    std::optional<SyncClient> mClient;
};

TEST_F(ClientLayer, RegistersFromTheBundleAndAgainWhenTheVersionChanges) {
    ASSERT_NE(mClient->GetClient(), nullptr);
    EXPECT_EQ(mClient->GetString(CFSTR("DescriptionVersion")).to_utf8(), "2");
    EXPECT_EQ(mClient->GetString(CFSTR("no such key")).to_utf8(), "");

    // Makes the stored version look older than the "2" of SetUp. A client created with a null
    // version leaves that "1" alone, while one created with "2" sees the difference and registers
    // again, which brings the value back to "2".
    mClient->SetValue(CFSTR("DescriptionVersion"), CFSTR("1"));
    SyncClient unversioned(CFSTR("com.vantrell.merrow.document:42"),
                           CFSTR("SyncServicesDescription"), nullptr);
    EXPECT_EQ(unversioned.GetString(CFSTR("DescriptionVersion")).to_utf8(), "1");
    SyncClient again(CFSTR("com.vantrell.merrow.document:42"), CFSTR("SyncServicesDescription"),
                     CFSTR("2"));
    EXPECT_EQ(again.GetString(CFSTR("DescriptionVersion")).to_utf8(), "2");

    EXPECT_THROW(SyncClient(CFSTR("com.vantrell.merrow.document:43"), CFSTR("NoSuchDescription"),
                            CFSTR("2")),
                 ErrorCodeException);
    EXPECT_TRUE(SyncClient::IsEnabled());
    EXPECT_TRUE(SyncSession::SyncServicesAreEnabled());

    SyncClient::Unregister(CFSTR("com.vantrell.merrow.document:42"));
    // The second call finds no such client any more and must pass without an exception.
    SyncClient::Unregister(CFSTR("com.vantrell.merrow.document:42"));
    // Created with a null version so that the registration writes no DescriptionVersion itself; an
    // empty value then shows that the old one is gone.
    SyncClient fresh(CFSTR("com.vantrell.merrow.document:42"), CFSTR("SyncServicesDescription"),
                     nullptr);
    EXPECT_EQ(fresh.GetString(CFSTR("DescriptionVersion")).to_utf8(), "")
        << "unregistering forgot the stored values";
}

TEST_F(ClientLayer, ASessionPushesPullsAndThenStoresTheAnchors) {
    RecordingCallbacks callbacks;
    callbacks.mRecords.emplace_back("T1", TaskRecord("Call", "C1"));
    std::string calendarOfEvent;
    callbacks.mOnRecord = [&](const std::string& id, const MacFramework::Dictionary& record) {
        if (id == "C1") {
            // Gives the calendar a new identifier for this client alone. C1 is pulled before E1,
            // so by the time the event arrives its relation can already name "planner-C1".
            callbacks.SetRecordIdentifier(S("planner-C1"));
        } else if (id == "E1") {
            MacFramework::String calendar;
            record.GetRelation("calendar", calendar);
            calendarOfEvent = calendar.to_utf8();
            callbacks.FormatRecordProperty("summary", S("Dentist (formatted)"));
        }
    };
    // Nothing stored yet against the caller's anchor 5: every entity resets.
    Sync(callbacks, 5, 7);
    // T1 was pushed in this same session and does not come back as "Add T1": a client is not
    // handed its own changes.
    EXPECT_THAT(callbacks.mCalls,
                ElementsAre("PushAll Calendar", "PushAll Event", "PushAll Task",
                            "PushAll Recurrence", "Add C1", "Add E1", "Finished"));
    EXPECT_EQ(calendarOfEvent, "planner-C1") << "relations follow the new identifier";
    for (const char* entity : kEntities) {
        EXPECT_EQ(mClient->GetString(S(entity).Get()).to_utf8(), "7");
    }
    // The callbacks object outlives the session, so it must not keep pointing at it.
    EXPECT_EQ(callbacks.GetSession(), nullptr);

    // Formatting the summary reaches the application as a modification of E1. Re-keying C1 does
    // not show up at all, since the application goes on using its own identifier.
    EXPECT_THAT(mCalendarApp->Sync().pulled, ElementsAre("modify E1", "add T1"));
    EXPECT_EQ(mCalendarApp->Describe("E1", "summary"), "\"Dentist (formatted)\"");
    EXPECT_EQ(mCalendarApp->Describe("T1", "calendar"), "[\"C1\"]");

    // Matching anchors: a fast sync with nothing to pull.
    RecordingCallbacks fast;
    Sync(fast, 7, 8);
    EXPECT_THAT(fast.mCalls, ElementsAre("PushChanged Calendar", "PushChanged Event",
                                         "PushChanged Task", "PushChanged Recurrence", "Finished"));
}

TEST_F(ClientLayer, RefusedRecordsComeAgainAndAFailingCallbackCancels) {
    RecordingCallbacks refusing;
    // The first session refuses only E1. The second is given the matching anchor 1, and E1 must
    // still come, as an "Add" and not a "Modify", because the client never accepted it.
    refusing.mOnRecord = [&](const std::string& id, const MacFramework::Dictionary&) {
        if (id == "E1") {
            refusing.RefuseRecord();
        }
    };
    Sync(refusing, 0, 1);
    RecordingCallbacks again;
    Sync(again, 1, 2);
    EXPECT_THAT(again.mCalls, testing::Contains("Add E1"));

    // A callback that throws: the session is cancelled, nothing it pushed
    // is stored and the anchors stay.
    mCalendarApp->Set("E1", "summary", Value::String("changed"));
    // Without this change there would be nothing to pull in the failing session, and the throwing
    // hook would never run.
    mCalendarApp->Sync();
    RecordingCallbacks failing;
    failing.mRecords.emplace_back("T2", TaskRecord("lost", "C1"));
    failing.mOnRecord = [](const std::string&, const MacFramework::Dictionary&) {
        ThrowErrorCodeException("the data set refused");
    };
    EXPECT_THROW(Sync(failing, 2, 3), ErrorCodeException);
    EXPECT_EQ(failing.mCalls.back(), "Canceled");
    // The anchor 2 was stored by the second session; the failed one would have made it 3.
    EXPECT_EQ(mClient->GetString(S(SyncTest::kEvent).Get()).to_utf8(), "2");
    EXPECT_THAT(mCalendarApp->Sync().pulled, IsEmpty());
}

TEST_F(ClientLayer, AStoreThatCannotTakeTheSessionFailsItAndKeepsTheAnchors) {
    RecordingCallbacks first;
    // Stores anchor 1 for every entity, so that both the blocked session and its retry count as
    // fast syncs.
    Sync(first, 0, 1);
    // Another connection holds the store's write lock past the engine's
    // patience.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(SyncTest::StorePath().c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once. A plain BEGIN would wait for the first statement and
    // leave the store free for the session to write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    RecordingCallbacks blocked;
    blocked.mRecords.emplace_back("T3", TaskRecord("kept for later", "C1"));
    EXPECT_THROW(Sync(blocked, 1, 2), ErrorCodeException);
    EXPECT_EQ(blocked.mCalls.back(), "Canceled");
    // Releases the lock, without which the retry and the application's sync below would be blocked
    // as well.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(mClient->GetString(S(SyncTest::kTask).Get()).to_utf8(), "1");

    // The retry is a plain fast sync that stores what the failed one lost.
    RecordingCallbacks retry;
    retry.mRecords = blocked.mRecords;
    Sync(retry, 1, 2);
    EXPECT_EQ(retry.mCalls.front(), "PushChanged Calendar");
    EXPECT_THAT(mCalendarApp->Sync().pulled, ElementsAre("add T3"));
}

TEST_F(ClientLayer, NoSessionWithinTheTimeoutCallsNothing) {
    // The timeout is a static setting that outlasts this test, hence the call at the end that sets
    // it to 5 seconds for the tests that follow. The short value keeps the wait on the held
    // session brief.
    SyncSession::SetBeginSessionTimeout(0.1);
    {
        auto held = mCalendarApp->Hold();
        ASSERT_NE(held, nullptr);
        RecordingCallbacks callbacks;
        {
            SyncSession session(*mClient, callbacks);
            session.SyncEntityName(S(SyncTest::kEvent).Get(), 0U);
            session.PerformSync(1U);
            // Running out of time is no error here: PerformSync returns normally, and the state is
            // how a caller can tell that no session took place.
            EXPECT_EQ(session.GetState(), 0);
        }
        // Checked after the inner scope has ended, so it also covers the session's destructor,
        // which must not report a cancellation for a session that never began.
        EXPECT_THAT(callbacks.mCalls, IsEmpty());
        EXPECT_EQ(mClient->GetString(S(SyncTest::kEvent).Get()).to_utf8(), "");
    }
    SyncSession::SetBeginSessionTimeout(5.0);
}

TEST_F(ClientLayer, EngineErrorsComeOutAsErrorCodeExceptions) {
    // A pushed record of an entity the session does not sync.
    struct Pusher : RecordingCallbacks {
        // Replaces the logging version, so the request itself leaves no line in mCalls and
        // "Canceled" is the only entry expected at the end. The session syncs tasks only, which
        // makes the pushed event a misuse.
        void PushAllRecordsForEntity(CFStringRef) override {
            MacFramework::MutableDictionary event;
            event.Set("com.apple.syncservices.RecordEntityName", S(SyncTest::kEvent));
            PushChanges(CFSTR("X"), event);
        }
    } pusher;
    {
        SyncSession session(*mClient, pusher);
        session.SyncEntityName(S(SyncTest::kTask).Get(), 0U);
        // Written as try and catch because the exception's contents are examined too; ADD_FAILURE
        // covers the case where nothing is thrown. The engine's own error name must survive in the
        // message.
        try {
            session.PerformSync(1U);
            ADD_FAILURE() << "no exception";
        } catch (const ErrorCodeException& error) {
            EXPECT_THAT(error.GetMessage(), testing::HasSubstr("ISyncSessionMisuse"));
            EXPECT_STREQ(error.GetFile(), "SyncSession.cpp");
        }
    }
    EXPECT_THAT(pusher.mCalls, ElementsAre("Canceled"));
}

TEST_F(ClientLayer, CallbacksDoNothingWithoutASession) {
    RecordingCallbacks callbacks;
    MacFramework::MutableDictionary record = TaskRecord("stray", "C1");
    callbacks.PushChanges(CFSTR("T9"), record);
    callbacks.PushDeleteRecord(CFSTR("E1"));
    callbacks.RefuseRecord();
    callbacks.SetRecordIdentifier(S("x"));
    callbacks.FormatRecordProperty("summary", S("x"));
    // Covers the overload that takes a date, next to the one for strings above.
    callbacks.FormatRecordProperty("start date", Vantrell::CFDate::Now());
    EXPECT_EQ(callbacks.GetSession(), nullptr);
    EXPECT_THAT(mCalendarApp->Sync().pulled, IsEmpty());
}

class RecordingAlertHandler : public SyncAlertHandler {
public:
    void ClientWillSyncEntityNames(ISyncClient* client, CFArrayRef entityNames) override {
        // One alert becomes the identifier of the client being told, a space and the number of
        // entities, as in "com.vantrell.merrow.document:42 1".
        mAlerts.push_back(client->identifier() + " " +
                          std::to_string(CFArrayGetCount(entityNames)));
    }
    std::vector<std::string> mAlerts;
};

// Alerts are delivered through the event loop, so a test must run it before looking at them. Each
// pass handles what is waiting without blocking, and the time-out result means that the queue is
// empty.
void RunMainLoop() {
    while (RunCurrentEventLoop(kEventDurationNoWait) != eventLoopTimedOutErr) {
    }
}

TEST_F(ClientLayer, TheAlertHandlerHearsOfOtherClientsSyncs) {
    RecordingAlertHandler handler;
    handler.InstallAlertHandler(mClient->GetClient());
    mCalendarApp->Set("E1", "summary", Value::String("changed"));
    mCalendarApp->Sync();
    RunMainLoop();
    // The identifier is that of the client listening, not of the application that synced. The
    // count is 1 because only an event changed.
    EXPECT_THAT(handler.mAlerts, ElementsAre("com.vantrell.merrow.document:42 1"));

    handler.RemoveAlertHandler();
    mCalendarApp->Set("E1", "summary", Value::String("changed again"));
    mCalendarApp->Sync();
    // The loop runs again after the removal, so that an alert still being delivered would show up
    // as a second entry.
    RunMainLoop();
    EXPECT_EQ(handler.mAlerts.size(), 1U);
}

std::shared_ptr<ICalCalendarFilter> Filter(std::vector<std::string> ids) {
    return std::make_shared<ICalCalendarFilter>(std::move(ids));
}

TEST(ICalCalendarFilterTest, EqualityIgnoresOrder) {
    struct Row {
        std::vector<std::string> a;
        std::vector<std::string> b;
        bool equal;
    };
    // The pair {"A", "B"} and {"A"} is tried both ways round, so a comparison that only checks
    // whether one list contains the other fails one of the rows.
    const Row rows[] = {
        {{"A", "B"}, {"B", "A"}, true}, {{"A", "B"}, {"A"}, false},
        {{"A"}, {"A", "B"}, false},     {{}, {}, true},
        {{"A"}, {"B"}, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Filter(row.a)->isEqual(*Filter(row.b)), row.equal)
            << testing::PrintToString(row.a) << " " << testing::PrintToString(row.b);
    }
}

TEST(ICalCalendarFilterTest, AppliesToRecordsOfItsCalendarsOnly) {
    auto filter = Filter({"A", "B"});
    EXPECT_THAT(filter->supportedEntityNames(),
                ElementsAre("com.apple.calendars.Event", "com.apple.calendars.Task"));
    struct Row {
        const char* name;
        std::vector<std::string> calendar; // empty: no "calendar" key
        bool hasKey;
        bool applies;
    };
    // Only the first calendar of the relation decides. With the filter holding A and B, {"B", "Z"}
    // applies but {"Z", "A"} does not, although A is in it. A missing key and an empty list both
    // mean that the record does not apply.
    const Row rows[] = {
        {"no calendar", {}, false, false},
        {"empty relation", {}, true, false},
        {"first is one of them", {"B", "Z"}, true, true},
        {"only a later one is", {"Z", "A"}, true, false},
    };
    for (const Row& row : rows) {
        MacFramework::MutableDictionary record;
        if (row.hasKey) {
            record.Set("calendar", Value::Strings(row.calendar).Get());
        }
        EXPECT_EQ(filter->shouldApplyRecord(record, CFSTR("E")), row.applies) << row.name;
    }
}

TEST_F(ClientLayer, TheFilterIsKeptWithTheClient) {
    auto filter = std::make_shared<ICalCalendarFilter>();
    filter->addCalendarID(CFSTR("C1"));
    mClient->SetFilter(filter);
    auto kept = mClient->GetClient()->filters();
    ASSERT_EQ(kept.size(), 1U);
    // Compared by value, so the test does not depend on the client keeping the very same object.
    EXPECT_TRUE(kept.front()->isEqual(*filter));

    // Only events of the filter's calendars reach the client.
    mCalendarApp->Put("C2", SyncTest::kCalendar, {{"title", Value::String("Work")}});
    mCalendarApp->Put("E2", SyncTest::kEvent, {{"calendar", Value::Strings({"C2"})}});
    mCalendarApp->Sync();
    RecordingCallbacks callbacks;
    Sync(callbacks, 0, 1);
    // Looks only for the two events, since the filter supports events and tasks and says nothing
    // about the calendar records that are pulled alongside them.
    EXPECT_THAT(callbacks.mCalls, testing::Contains("Add E1"));
    EXPECT_THAT(callbacks.mCalls, testing::Not(testing::Contains("Add E2")));
}

} // namespace
