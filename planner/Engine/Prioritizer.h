// Computes, as of a given time, the priority of every task of a data set and
// hands each result to a client: a parent (its open children stand for it),
// hidden (done and not due, or of no priority) or a priority with its time
// window. Priorities multiply the importances down the outline, the balance
// factor of the top-level section (desired against actual effort), a ramp
// that raises a scheduled task from 0 to full weight during its lead time,
// and the staging of ordered projects. The same walk keeps each task's due
// flag and, when asked, unticks routine tasks that have come due again.
#pragma once

#include "Engine/RefcountedReference.h"
#include "Engine/Time.h"
#include "Engine/Wish.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class AppointmentRecord;
class Context;
class ProgressMonitor;

class Prioritizer {
public:
    class Client {
    public:
        virtual ~Client() = default;
        // Called once before the first report with the number of tasks the
        // computation will report, so that a client can make room at once.
        virtual void WillReport(std::size_t) {}
        virtual void SetWishIsParent(Wish wish) = 0;
        virtual void SetWishIsHidden(Wish wish, double priority) = 0;
        // The window is when the task reaches full priority (its scheduled
        // time minus its lead time) and its scheduled time.
        virtual void SetWishPriority(Wish wish, double priority, Time windowStart,
                                     Time windowEnd) = 0;
    };

    // One task of the ancestor stack.
    struct UpdateInfo {
        Wish mWish;
        double mPriority = 1.0;
        // The product of importances down to this task, times the section
        // factor.
        double mWeight = 1.0;
        Time mWindowStart;
        Time mWindowEnd;
        bool mDue = false;
        // A child that is not completely done was seen.
        bool mHasOpenChildren = false;
        // 0 children not staged; 1 staged, active child not found yet; 2
        // staged, the last child seen is the active one; 3 past the active
        // child, or this task is itself blocked.
        std::int32_t mStagingState = 0;
    };

    Prioritizer(Context& context, Client& client);
    ~Prioritizer();

    // One complete computation as of now. With the reset flag a routine or
    // calendar task that has come due again loses its done mark.
    void UpdatePrioritiesNow(ProgressMonitor& monitor, Time now, bool reset);
    // A task scheduled by calendar, as the outline walk found it: its
    // outline position, ID and data set, and the stretch of
    // mCalendarAppointments that holds its appointments.
    struct CalendarTask {
        std::size_t mPosition;
        WishID mWish;
        Context* mContext;
        std::size_t mFirst = 0;
        std::size_t mLast = 0;
    };
    // Reports and removes the top entries until the stack holds at most
    // depth entries (the root included).
    void PopAncestors(int depth);

private:
    // The existing tasks in outline order (a section that does not exist is
    // skipped whole), the positions of those scheduled by calendar, and the
    // balance factor of each top-level section.
    void CollectOutline(Time now);
    // The appointments of each collected calendar task, looked up in the
    // order of the tasks' IDs: consecutive lookups then share most of their
    // path through the data set's index, where lookups in outline order
    // would each start cold in a large data set.
    void GatherCalendarAppointments();

    Context& mContext;
    std::vector<UpdateInfo> mStack;
    Client& mClient;
    std::vector<Wish> mOutline;
    std::vector<double> mSectionFactors;
    // In outline order.
    std::vector<CalendarTask> mCalendarTasks;
    std::vector<RefcountedReference<AppointmentRecord>> mCalendarAppointments;
};
