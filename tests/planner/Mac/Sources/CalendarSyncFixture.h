// Calendar syncs of a document as the application will have them: a data
// part that owns its synchronizer, one that logs its callbacks and can fail
// at one of them, and records the threads that read or change its data set;
// and the document paired with the scripted calendar application's calendar
// "Work" across a real engine store in the test's scratch folder.
#pragma once

#include "Mac/Sources/ICalCalendarSynchronizer.h"
#include "Mac/Sources/ICalSyncManager.h"
#include "Support/ScratchFolder.h"
#include "Support/ScriptedCalendarClient.h"

#include "Platform/Dictionary.h"
#include "Platform/String.h"
#include "planner/support/OutlineFixture.h"
#include "storage/ICalCalendar.h"
#include "storage/ICalCalendarDB.h"
#include "storage/MerrowDataDocument.h"
#include "storage/SyncedDocument.h"

#include <Carbon/EventClock.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The synchronizer with a log of its callbacks and a failure at one call.
class LoggingSynchronizer : public Vantrell::Merrow::ICalCalendarSynchronizer {
public:
    using ICalCalendarSynchronizer::ICalCalendarSynchronizer;

    void RemoveAllRecordsForEntity(CFStringRef entity) override {
        Note("replace", entity);
        ICalCalendarSynchronizer::RemoveAllRecordsForEntity(entity);
    }
    void PushAllRecordsForEntity(CFStringRef entity) override {
        Note("push all", entity);
        ICalCalendarSynchronizer::PushAllRecordsForEntity(entity);
    }
    void PushChangedRecordsForEntity(CFStringRef entity) override {
        Note("push changed", entity);
        ICalCalendarSynchronizer::PushChangedRecordsForEntity(entity);
    }
    void AddRecord(CFStringRef recordID, CFDictionaryRef record) override {
        Note("add", recordID);
        ICalCalendarSynchronizer::AddRecord(recordID, record);
    }
    void ModifyRecord(CFStringRef recordID, CFDictionaryRef record) override {
        Note("modify", recordID);
        ICalCalendarSynchronizer::ModifyRecord(recordID, record);
    }
    void DeleteRecord(CFStringRef recordID) override {
        Note("delete", recordID);
        ICalCalendarSynchronizer::DeleteRecord(recordID);
    }

    // Worker thread; under the lock.
    std::vector<std::string> Log() {
        const std::lock_guard lock(mMutex);
        return mLog;
    }
    void ClearLog() {
        const std::lock_guard lock(mMutex);
        mLog.clear();
        mCalls = 0;
    }
    int Calls() {
        const std::lock_guard lock(mMutex);
        return mCalls;
    }

    // The callback of that number (from 1) throws; 0 for none.
    std::atomic<int> mFailAt{0};
    // Runs on the worker before each callback's work.
    std::function<void()> mBeforeCallback;

private:
    void Note(const char* what, CFStringRef name) {
        int call = 0;
        {
            const std::lock_guard lock(mMutex);
            mLog.push_back(std::string(what) + " " + MacFramework::String::Retain(name).to_utf8());
            call = ++mCalls;
        }
        if (mBeforeCallback) {
            mBeforeCallback();
        }
        if (call == mFailAt) {
            throw std::runtime_error("callback failed");
        }
    }

    std::mutex mMutex;
    std::vector<std::string> mLog;
    int mCalls = 0;
};

// A document as the application will have it: a data part that owns its
// synchronizer. It records the threads that read or change its data set.
class CalendarDocument : public Vantrell::Merrow::MerrowDataDocument,
                         public Vantrell::Merrow::SyncedDocument {
public:
    CalendarDocument()
        : MerrowDataDocument(false)
        , mSynchronizer(GetICalCalendarDB(), *this) {}
    ~CalendarDocument() override { Vantrell::Merrow::ICalSyncManager::DocumentClosing(*this); }

    DesktopContext& GetDataSet() override { return *this; }
    std::string GetListedName() override { return "Calendar"; }
    void SuspendAllTimers() override { Record("suspend"); }
    void ResumeAllTimers() override { Record("resume"); }
    Vantrell::Merrow::ICalCalendarSynchronizer* GetICalCalendarSynchronizer() override {
        return &mSynchronizer;
    }

    Wish FindWish(WishID id) override {
        NoteThread();
        return MerrowDataDocument::FindWish(id);
    }
    Appointment FindAppointment(AppointmentID id) override {
        NoteThread();
        return MerrowDataDocument::FindAppointment(id);
    }
    void IncrementCurrentModificationStamp() override {
        NoteThread();
        MerrowDataDocument::IncrementCurrentModificationStamp();
    }

    std::set<std::thread::id> Threads() {
        const std::lock_guard lock(mMutex);
        return mThreads;
    }
    std::vector<std::string> Events() {
        const std::lock_guard lock(mMutex);
        return mEvents;
    }
    void Record(const std::string& event) {
        const std::lock_guard lock(mMutex);
        mEvents.push_back(event);
    }

    LoggingSynchronizer mSynchronizer;

private:
    void NoteThread() {
        const std::lock_guard lock(mMutex);
        mThreads.insert(std::this_thread::get_id());
    }

    std::mutex mMutex;
    std::set<std::thread::id> mThreads;
    std::vector<std::string> mEvents;
};

// The outline's top-level task "Work" is the project of the calendar "Work".
class CalendarSyncFixture : public ScratchFolder {
protected:
    explicit CalendarSyncFixture(const char* outline)
        : mOutlineText(outline) {}

    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::SetEventClock(&mClock);
        mData.emplace("XDG_DATA_HOME", mFolder.c_str());
        mCalendar.emplace("com.example.calendar", mFolder);
        mCalendar->Put("cal-work", SyncTest::kCalendar,
                       {{"title", SyncTest::Value::String("Work")},
                        {"read only", SyncTest::Value::Bool(false)}});
        mCalendar->Sync();
        mDocument = std::make_unique<CalendarDocument>();
        mOutline.emplace(*mDocument, mOutlineText);
        Vantrell::Merrow::ICalCalendarDB& database = Database();
        MacFramework::MutableDictionary calendar;
        calendar.Set("title", MacFramework::String::UTF8("Work"));
        calendar.Set("read only", false);
        const MacFramework::String work = MacFramework::String::UTF8("cal-work");
        database.UpdateCalendarRecord(work.Get(), MacFramework::Dictionary(calendar));
        database.FindCalendar(work.Get())->SetGroupNumber(1);
        database.NewProject(Task("Work").GetWishID(), 1, 0);
        database.SetSyncWithICal(true);
    }
    void TearDown() override {
        mOutline.reset();
        mDocument.reset();
        mCalendar.reset();
        mData.reset();
        Carbon::SetEventClock(nullptr);
        ScratchFolder::TearDown();
    }

    Vantrell::Merrow::ICalCalendarDB& Database() { return mDocument->GetICalCalendarDB(); }
    Wish Task(const std::string& name) { return (*mOutline)[name]; }

    Carbon::ManualEventClock mClock{1000.0};
    std::optional<ScopedEnvironment> mData;
    std::optional<SyncTest::ScriptedCalendarClient> mCalendar;
    std::unique_ptr<CalendarDocument> mDocument;
    std::optional<TestSupport::OutlineFixture> mOutline;

private:
    const char* mOutlineText;
};
