// The calendar sync settings' tests: a small document (two sections, a
// nested project, tasks with calendar records) on a shown test main window,
// three calendars of the scripted calendar application on the other side of
// a real engine store, and helpers that drag as a person does.
#pragma once

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/SampleData.h"
#include "Engine/WishRecord.h"
#include "Mac/Interface/Sync/ICalSyncSettingsSheet.h"
#include "Mac/Sources/ICalSyncManager.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"
#include "Support/ScriptedCalendarClient.h"
#include "Vantrell/SyncServices/SyncSession.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/TestMainWindow.h"
#include "storage/ICalCalendar.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalProject.h"
#include "storage/ICalRecord.h"

#include <Carbon/EventClock.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <SyncServices/ISyncSession.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using Vantrell::Merrow::ICalCalendar;
using Vantrell::Merrow::ICalCalendarDB;
using Vantrell::Merrow::ICalSyncManager;
using Vantrell::Merrow::Interface::ICalCalendarListView;
using Vantrell::Merrow::Interface::ICalProjectListView;
using Vantrell::Merrow::Interface::ICalSyncGroupView;
using Vantrell::Merrow::Interface::ICalSyncSettingsSheet;

class ICalSyncFixture : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        mData.emplace("XDG_DATA_HOME", mFolder.c_str());
        Carbon::EnsureGuiApplication();
        mCalendar.emplace("com.example.calendar", mFolder);
        for (const auto& [id, title] :
             {std::pair{"cal-work", "Work"}, std::pair{"cal-home", "Home"},
              std::pair{"cal-errands", "errands"}}) {
            mCalendar->Put(id, SyncTest::kCalendar,
                           {{"title", SyncTest::Value::String(title)},
                            {"read only", SyncTest::Value::Bool(false)}});
        }
        mCalendar->Sync();
        mDocument = new MerrowDocument(false);
        if (mSample) {
            Vantrell::Merrow::CreateSampleData(*mDocument);
        } else {
            mOutline.emplace(*mDocument, "Work1 Report2 Draft3 Budget2 Clients2 Acme3 "
                                         "Home1 Garden2 Roses3 Chores2");
        }
        mWindow = new TestSupport::TestMainWindow(mDocument, &mGone);
        Rect bounds{60, 40, 760, 1040};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &bounds);
        ShowWindow(mWindow->GetWindowRef());
        SelectWindow(mWindow->GetWindowRef());
        mDriver.Pump();
        // The calendars as the bookkeeping knows them.
        ICalSyncManager::SyncDocument(*mDocument, ICalSyncManager::kCalendarsOnly,
                                      ICalSyncManager::kBlock);
        ASSERT_NE(Calendar("cal-work"), nullptr);
        // Switched on, so that the views take clicks and drops.
        Database().SetSyncWithICal(true);
    }
    void TearDown() override {
        Vantrell::SyncServices::SyncSession::SetBeginSessionTimeout(5.0);
        if (!mGone) {
            mWindow->Close();
        }
        mDriver.Pump();
        mCalendar.reset();
        mData.reset();
        ScratchFolder::TearDown();
    }

    ICalCalendarDB& Database() { return mDocument->GetICalCalendarDB(); }
    ICalCalendar* Calendar(const char* id) {
        return Database().FindCalendar(MacFramework::String::UTF8(id).Get());
    }
    Wish Task(const std::string& name) { return (*mOutline)[name]; }

    // Stores a group as the file holds it: the calendars and the projects in
    // order under the number.
    void StoreGroup(std::int32_t group, const std::vector<const char*>& calendars,
                    const std::vector<std::string>& projects) {
        std::int32_t index = 0;
        for (const char* id : calendars) {
            Calendar(id)->SetGroupNumber(group);
            Calendar(id)->SetIndexInGroup(index++);
        }
        index = 0;
        for (const std::string& name : projects) {
            Database().NewProject(Task(name).GetWishID(), group, index++);
        }
    }
    // Gives the task a calendar task record in the calendar.
    void SyncedTask(const std::string& name, const char* calendar) {
        Vantrell::Merrow::ICalRecord* record = Database().NewRecord(
            MacFramework::String::UTF8("rec-" + name).Get(), Vantrell::Merrow::kICalTaskRecord);
        record->SetWishID(Task(name).GetWishID());
        record->SetCalendarID(MacFramework::String::UTF8(calendar));
    }

    ICalSyncSettingsSheet* OpenSheet() {
        ICalSyncSettingsSheet* sheet = ICalSyncSettingsSheet::Open(*mDocument, *mWindow);
        mDriver.Pump();
        return sheet;
    }
    bool SheetShows() { return Carbon::GetWindowSheet(mWindow->GetWindowRef()) != nullptr; }

    // The names of a group's calendars and projects, "Work,errands|Work".
    static std::string Describe(ICalSyncGroupView::Group& group) {
        std::string text;
        for (const auto& calendar : group.mCalendars) {
            text += (text.empty() ? "" : ",") + calendar.mCalendar->GetName().to_utf8();
        }
        text += "|";
        bool first = true;
        for (const auto& project : group.mProjects) {
            text += (first ? "" : ",") + project.mProject->GetName().to_utf8();
            first = false;
        }
        return text;
    }
    // Every group, "; " between them.
    static std::string DescribeGroups(ICalSyncGroupView& view) {
        std::string text;
        for (long n = 1; n <= view.CountGroups(); ++n) {
            text += (n > 1 ? "; " : "") + Describe(view.GetGroup(n));
        }
        return text;
    }
    static std::string DescribeList(const ICalCalendarListView& list) {
        std::string text;
        for (const auto& calendar : list.GetCalendars()) {
            text += (text.empty() ? "" : ",") + calendar.mCalendar->GetName().to_utf8();
        }
        return text;
    }
    // The listed rows, "Work Clients*" with * for a grouped (dimmed) one.
    static std::string DescribeRows(ICalProjectListView& list) {
        std::string text;
        for (const auto& row : list.GetProjects()) {
            text += (text.empty() ? "" : " ") + row.mWish->GetName().to_utf8() +
                    (row.mGrouped ? "*" : "");
        }
        return text;
    }

    static CGPoint Middle(const CGRect& rect) {
        return CGPointMake(rect.origin.x + rect.size.width / 2,
                           rect.origin.y + rect.size.height / 2);
    }
    // Presses at the point of the source view, moves and lets go at the
    // point of the target view.
    void DragBetween(MacFramework::Control& from, CGPoint start, MacFramework::Control& to,
                     CGPoint end) {
        HIPoint target = end;
        HIViewConvertPoint(&target, to.GetControlRef(), from.GetControlRef());
        mDriver.Drag(from.GetControlRef(),
                     {start, CGPointMake(start.x + 4, start.y + 4),
                      CGPointMake((start.x + target.x) / 2, (start.y + target.y) / 2), target});
    }

    // The sample document instead of the small outline, for pictures; its
    // dates come from the pinned clock.
    bool mSample = false;
    FixedClock mClock{Date(2026, 12, 14, 9, 30)};
    std::optional<ScopedEnvironment> mData;
    std::optional<SyncTest::ScriptedCalendarClient> mCalendar;
    MerrowDocument* mDocument = nullptr;
    std::optional<TestSupport::OutlineFixture> mOutline;
    TestSupport::TestMainWindow* mWindow = nullptr;
    bool mGone = false;
    CarbonDriver mDriver;
};
