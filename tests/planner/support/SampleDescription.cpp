#include "planner/support/SampleDescription.h"

#include "Engine/Date.h"
#include "Engine/Hours.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "storage/DesktopContext.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

namespace TestSupport {

std::string FormatMinute(Time time) {
    if (!time.IsSet()) {
        return "unset";
    }
    const Date date(time);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", date.mYear, date.mMonth, date.mDay,
                  date.mHour, date.mMinute);
    return text;
}

namespace {

using Appointment = Context::Appointment;

class SampleDescriber {
public:
    explicit SampleDescriber(Context& context)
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
                  << FormatMinute(w->GetScheduledTime());
        }
        if (w->GetScheduleType() == kScheduleRoutinely || w->GetPeriod() != mBlank->GetPeriod()) {
            mText << " period " << w->GetPeriod().GetValue();
        }
        if (w->GetLeadTime() != mBlank->GetLeadTime()) {
            mText << " lead " << w->GetLeadTime().GetValue();
        }
        if (w->IsDone()) {
            mText << " done " << FormatMinute(w->GetLastDone()) << " credits "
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
                  << FormatMinute(a->GetStartTime()) << (a->IsSpecificTime() ? "" : " all day")
                  << " for " << a->GetDuration().GetValue() << " repeat " << a->GetRepeatType()
                  << "\n";
        }
    }

    Context& mContext;
    DesktopContext mScratch{false};
    Wish mBlank;
    std::ostringstream mText;
};

} // namespace

std::string DescribeSample(Context& context) {
    return SampleDescriber(context).Describe();
}

} // namespace TestSupport
