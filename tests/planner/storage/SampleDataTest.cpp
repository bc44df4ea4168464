// The sample a new desktop document starts with: where its two events fall
// on each day of the week, what it holds, and its whole content as a golden
// text.
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/Hours.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "STL/AppointmentRecord.h"
#include "Support/TestData.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Appointment = Context::Appointment;

std::vector<Appointment> AppointmentsOf(Context& context, const char* taskName) {
    std::vector<Appointment> appointments;
    if (Wish wish = context.FindWishByName(taskName)) {
        context.ExistingAppointmentsForWish(wish->GetWishID(), appointments);
    }
    return appointments;
}

std::string Format(Time time) {
    if (!time.IsSet()) {
        return "unset";
    }
    const Date date(time);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", date.mYear, date.mMonth, date.mDay,
                  date.mHour, date.mMinute);
    return text;
}

struct WeekdayRow {
    const char* mName;
    Time mNow;
    Time mWeeklyStart;
    Time mMonthlyStart;
    Time mWeeklyNext;
};

TEST(SampleData, EventsFallOnTheWeekOfTheDayTheDocumentIsMade) {
    // 2024-05-12 is a Sunday. The weekly meeting is on the Tuesday of the
    // current week, the dinner party on the Saturday of the next.
    const Time tuesday = Date(2024, 5, 14, 10, 0);
    const Time nextTuesday = Date(2024, 5, 21, 10, 0);
    const Time saturday = Date(2024, 5, 25, 19, 0);
    const std::vector<WeekdayRow> rows = {
        {"Sunday", Date(2024, 5, 12, 12, 0), tuesday, saturday, tuesday},
        {"Monday", Date(2024, 5, 13, 12, 0), tuesday, saturday, tuesday},
        {"Tuesday before the meeting", Date(2024, 5, 14, 9, 0), tuesday, saturday, tuesday},
        {"Tuesday after the meeting", Date(2024, 5, 14, 12, 0), tuesday, saturday, nextTuesday},
        {"Wednesday", Date(2024, 5, 15, 0, 0), tuesday, saturday, nextTuesday},
        {"Thursday", Date(2024, 5, 16, 12, 0), tuesday, saturday, nextTuesday},
        {"Friday", Date(2024, 5, 17, 12, 0), tuesday, saturday, nextTuesday},
        {"Saturday late", Date(2024, 5, 18, 23, 59), tuesday, saturday, nextTuesday},
        {"Saturday across the year's end", Date(2024, 12, 28, 8, 0), Date(2024, 12, 24, 10, 0),
         Date(2025, 1, 4, 19, 0), Date(2024, 12, 31, 10, 0)},
    };
    for (const WeekdayRow& row : rows) {
        SCOPED_TRACE(row.mName);
        FixedClock clock(row.mNow);
        DesktopContext context(true);
        const std::vector<Appointment> weekly =
            AppointmentsOf(context, "Attend weekly project meetings");
        const std::vector<Appointment> monthly =
            AppointmentsOf(context, "Have a dinner party once a month");
        ASSERT_EQ(weekly.size(), 1U);
        ASSERT_EQ(monthly.size(), 1U);
        EXPECT_EQ(Format(weekly[0]->GetStartTime()), Format(row.mWeeklyStart));
        EXPECT_EQ(Format(monthly[0]->GetStartTime()), Format(row.mMonthlyStart));
        const WishID meetings = weekly[0]->GetWishID();
        EXPECT_EQ(Format(context.NextOccurrence(meetings, row.mNow)), Format(row.mWeeklyNext));
    }
}

TEST(SampleData, HoldsItsPlacesSectionsEventsAndDoneTasksWithoutUndoHistory) {
    FixedClock clock(Date(2024, 5, 15, 12, 0));
    DesktopContext context(true);
    EXPECT_EQ(context.CountExistingPlaces(), 7);
    EXPECT_EQ(context.CountWishes(), 32U);
    EXPECT_EQ(context.CountAllAppointments(), 2U);
    int sections = 0;
    for (Wish w = context.FindFirstWish(); w; w = w->NextSection()) {
        ++sections;
    }
    EXPECT_EQ(sections, 5);
    std::vector<std::string> done;
    for (Wish w = context.FindFirstWish(); w; w = w->Next()) {
        if (w->IsDone()) {
            done.push_back(w->GetName().to_utf8());
        }
    }
    EXPECT_EQ(done, (std::vector<std::string>{"Install Merrow", "Read a book", "Sleep"}));
    EXPECT_EQ(TestSupport::OutlineProblems(context), "");
    MacFramework::String undoName;
    EXPECT_FALSE(context.GetActionQueue().CurrentUndoActionName(undoName));
    EXPECT_EQ(context.GetActionQueue().GetPendingAction(), nullptr);
    // The document counts as unmodified by the serial number it records.
    EXPECT_EQ(context.GetActionQueue().GetCurrentSerialNumber(),
              DesktopContext(false).GetActionQueue().GetCurrentSerialNumber());
    // A place's tasks include those at the places it includes.
    const Place mall = context.FindPlace(MacFramework::String::UTF8("shopping mall"));
    ASSERT_TRUE(mall);
    EXPECT_EQ(mall->GetIncludedPlaces().size(), 2U);
}

// The golden text: the places by name with what they include and their
// opening hours, then the outline with every field that differs from a new
// task's (and a routine task's period), and the events under their tasks.
class SampleDescriber {
public:
    explicit SampleDescriber(DesktopContext& context)
        : mContext(context)
        , mBlank(mScratch.CreateBlankWish(0)) {}

    std::string Describe() {
        for (auto e = mContext.AllExistingPlacesByName(); e->IsValid(); e->Next()) {
            DescribePlace(*e->GetPlace());
        }
        for (Wish w = mContext.FindFirstWish(); w; w = w->Next()) {
            DescribeTask(w);
        }
        return mText.str();
    }

private:
    std::string PlaceName(PlaceID id) {
        const Place place = mContext.FindPlace(id);
        return place ? place->GetName().to_utf8() : "?";
    }

    static std::string Clock(int slot) {
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d", slot / 2, slot % 2 * 30);
        return text;
    }

    void DescribePlace(const PlaceRecord& place) {
        mText << "place " << place.GetName().to_utf8();
        std::vector<std::string> included;
        for (PlaceID id : place.GetIncludedPlaces()) {
            included.push_back(PlaceName(id));
        }
        std::sort(included.begin(), included.end());
        for (const std::string& name : included) {
            mText << " +" << name;
        }
        const Hours& hours = place.GetHours();
        if (hours.AlwaysOpen()) {
            mText << ": always open\n";
            return;
        }
        static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        mText << ":";
        for (int day = 0; day < Hours::kDays; ++day) {
            mText << " " << kDays[day];
            bool any = false;
            for (int slot = 0; slot < Hours::kSlotsPerDay; ++slot) {
                if (!hours.IsOpenAt(day, slot)) {
                    continue;
                }
                const int end = hours.NextClosedSlot(day, slot);
                mText << " " << Clock(slot) << "-" << Clock(end);
                slot = end;
                any = true;
            }
            if (!any) {
                mText << " closed";
            }
            mText << ";";
        }
        mText << "\n";
    }

    void DescribeTask(const Wish& w) {
        mText << std::string(static_cast<std::size_t>(w->GetLevel()) * 2, ' ')
              << w->GetName().to_utf8();
        if (w->GetPlaceID() != mBlank->GetPlaceID()) {
            mText << " @" << PlaceName(w->GetPlaceID());
        }
        if (w->GetImportance() != mBlank->GetImportance()) {
            mText << " importance " << w->GetImportance();
        }
        if (w->GetDesiredCredits() != mBlank->GetDesiredCredits()) {
            mText << " desired " << w->GetDesiredCredits();
        }
        if (w->GetCreditIncrement() != mBlank->GetCreditIncrement()) {
            mText << " increment " << w->GetCreditIncrement();
        }
        if (w->IsStaged()) {
            mText << " staged";
        }
        static const char* const kSchedules[] = {"none", "routinely", "by calendar", "by due date"};
        if (w->GetScheduleType() != kScheduleNone) {
            mText << " " << kSchedules[w->GetScheduleType()] << " scheduled "
                  << Format(w->GetScheduledTime());
        }
        if (w->GetScheduleType() == kScheduleRoutinely || w->GetPeriod() != mBlank->GetPeriod()) {
            mText << " period " << w->GetPeriod().GetValue();
        }
        if (w->GetLeadTime() != mBlank->GetLeadTime()) {
            mText << " lead " << w->GetLeadTime().GetValue();
        }
        if (w->IsDone()) {
            mText << " done " << Format(w->GetLastDone()) << " credits "
                  << w->GetCredits().AsOf(Time::Now(), mContext.GetCreditHalfLife());
        }
        if (w->IsToplevel()) {
            mText << " hue " << w->GetHue();
        }
        if (!w->GetNotes().to_utf8().empty()) {
            mText << " notes " << w->GetNotes().to_utf8();
        }
        mText << "\n";
        std::vector<Appointment> appointments;
        mContext.ExistingAppointmentsForWish(w->GetWishID(), appointments);
        for (const Appointment& a : appointments) {
            mText << std::string(static_cast<std::size_t>(w->GetLevel()) * 2 + 2, ' ') << "event "
                  << Format(a->GetStartTime()) << (a->IsSpecificTime() ? "" : " all day") << " for "
                  << a->GetDuration().GetValue() << " repeat " << a->GetRepeatType() << "\n";
        }
    }

    DesktopContext& mContext;
    DesktopContext mScratch{false};
    Wish mBlank;
    std::ostringstream mText;
};

TEST(SampleData, MatchesTheGoldenText) {
    FixedClock clock(Date(2024, 5, 15, 12, 0));
    DesktopContext context(true);
    const std::string text = SampleDescriber(context).Describe();
    const std::filesystem::path path = TestDataPath("SampleData.txt");
    if (std::getenv("MERROW_REGENERATE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::ifstream file(path, std::ios::binary);
    std::stringstream golden;
    golden << file.rdbuf();
    EXPECT_EQ(text, golden.str()) << "golden file " << path;
}

} // namespace
