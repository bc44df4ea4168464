// The scripted calendar application's calendar "Work" alone, in the test's
// scratch folder, for documents the test makes and opens itself on a clock
// of its choosing.
#pragma once

#include "Mac/Sources/ICalSyncManager.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Support/ScopedTimeZone.h"
#include "Support/ScratchFolder.h"
#include "Support/ScriptedCalendarClient.h"

#include <Carbon/EventClock.h>

#include <map>
#include <optional>
#include <string>

class CalendarOnly : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::SetEventClock(&mClock);
        mData.emplace("XDG_DATA_HOME", mFolder.c_str());
        mCalendar.emplace("com.example.calendar", mFolder);
        mCalendar->Put("cal-work", SyncTest::kCalendar,
                       {{"title", SyncTest::Value::String("Work")},
                        {"read only", SyncTest::Value::Bool(false)}});
    }
    void TearDown() override {
        mCalendar.reset();
        mZone.reset();
        mData.reset();
        Carbon::SetEventClock(nullptr);
        ScratchFolder::TearDown();
    }
    void InZone(const char* zone) {
        mZone.reset();
        mZone.emplace(zone);
    }
    // The document synced with the calendar, and the calendar's side of it.
    void Sync(MerrowDocument& document) {
        Vantrell::Merrow::ICalSyncManager::SyncDocument(
            document, Vantrell::Merrow::ICalSyncManager::kFullSync,
            Vantrell::Merrow::ICalSyncManager::kBlock);
        mCalendar->Sync();
    }
    // Every property of every record the calendar holds, by record and key.
    std::map<std::string, std::string> Properties() const {
        std::map<std::string, std::string> properties;
        for (const auto& [id, record] : mCalendar->Records()) {
            for (const auto& [key, value] : record.properties) {
                properties[id + " " + key] = value ? value.Describe() : "-";
            }
        }
        return properties;
    }

    Carbon::ManualEventClock mClock{1000.0};
    std::optional<ScopedEnvironment> mData;
    std::optional<ScopedTimeZone> mZone;
    std::optional<SyncTest::ScriptedCalendarClient> mCalendar;
};
