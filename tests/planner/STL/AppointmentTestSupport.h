// What the appointment tests share: times by calendar fields, a desktop data
// set with one task, and a log of the appointment and task notifications in
// the order they arrive.
#pragma once

#include "Engine/AppointmentMonitor.h"
#include "Engine/Context.h"
#include "Engine/Date.h"
#include "Engine/WishMonitor.h"
#include "Engine/WishRecord.h"
#include "Platform/DualChannel.h"
#include "Platform/FocusedChannel.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

inline Time At(int y, int mo, int d, int h = 0, int mi = 0) {
    return Date(y, mo, d, h, mi);
}

// Records "Name" for every appointment callback and "WishSchedule" for the
// task's schedule changes, in arrival order.
class NotificationLog : public AppointmentMonitor {
public:
    class TaskPart : public WishMonitor {
    public:
        explicit TaskPart(NotificationLog& log)
            : mLog(log) {}
        void ChangedWishSchedule(Wish) override { mLog.mEvents.push_back("WishSchedule"); }

    private:
        NotificationLog& mLog;
    };

    explicit NotificationLog(Context& context)
        : AppointmentMonitor(context.GetAppointmentUIChannel())
        , mTaskPart(*this) {
        mTaskPart.MonitorChannel(context.GetWishDataChannel());
    }

    void CreatedAppointment(Appointment) override { mEvents.push_back("Created"); }
    void DeletingAppointment(Appointment) override { mEvents.push_back("Deleting"); }
    void DeletedAppointment(Appointment) override { mEvents.push_back("Deleted"); }
    void AppointmentDurationChanged(Appointment) override { mEvents.push_back("Duration"); }
    void AppointmentStartTimeChanged(Appointment) override { mEvents.push_back("StartTime"); }
    void AppointmentScheduleChanging(Appointment) override { mEvents.push_back("Changing"); }
    void AppointmentScheduleChanged(Appointment) override { mEvents.push_back("Changed"); }
    void AppointmentNotesChanged(Appointment) override { mEvents.push_back("Notes"); }

    // The events so far, and forgets them.
    std::vector<std::string> Take() { return std::exchange(mEvents, {}); }

    std::vector<std::string> mEvents;

private:
    TaskPart mTaskPart;
};

// The events without the task's schedule notifications.
inline std::vector<std::string> AppointmentEventsOnly(std::vector<std::string> events) {
    std::erase(events, "WishSchedule");
    return events;
}

class AppointmentTest : public testing::Test {
protected:
    using Appointment = RefcountedReference<AppointmentRecord>;
    using Events = std::vector<std::string>;

    AppointmentTest() {
        mTask = mContext.CreateWish(MacFramework::String::Constant("Swim"), Wish(), 0);
    }

    Appointment Create(Time start, bool specificTime = true) {
        return mContext.CreateAppointment(mTask.GetWishID(), start, specificTime, 0);
    }

    // A weekly series on the start's weekday.
    Appointment Weekly(Time start) {
        Appointment a = Create(start);
        a->SetRepeatType(kRepeatWeekly);
        return a;
    }

    DesktopContext mContext{false};
    Wish mTask;
};
