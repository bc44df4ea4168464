#include "Engine/Prioritizer.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/Context.h"
#include "Engine/OutlineWalk.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>

Prioritizer::Prioritizer(Context& context, Client& client)
    : mContext(context)
    , mClient(client) {
    mStack.emplace_back();
}

Prioritizer::~Prioritizer() = default;

void Prioritizer::PopAncestors(int depth) {
    while (mStack.size() > static_cast<std::size_t>(depth < 1 ? 1 : depth)) {
        UpdateInfo top = std::move(mStack.back());
        mStack.pop_back();
        if (top.mHasOpenChildren) {
            mClient.SetWishIsParent(top.mWish);
        } else if (top.mWish->IsDone() && !top.mDue) {
            mClient.SetWishIsHidden(top.mWish, top.mPriority);
        } else if (top.mPriority > 0.0 || std::isnan(top.mPriority)) {
            mClient.SetWishPriority(top.mWish, top.mPriority, top.mWindowStart, top.mWindowEnd);
        } else {
            mClient.SetWishIsHidden(top.mWish, top.mPriority);
        }
    }
}

namespace {

// How many top-level sections the outline walk follows side by side.
constexpr std::size_t kWalkLanes = 8;
// How many tasks ahead a walk over the collected outline asks for a
// record's fields: enough to cover a memory access, few enough that they
// are still in the cache when the walk arrives.
constexpr std::size_t kPrefetchAhead = 8;

// The walk of one stretch of the outline (a top-level section, from its
// head up to the next head) with what the computation needs of it: the
// existing records, the calendar tasks among them, and for each
// top-level record its desired credits and the decayed credits of it and
// the records after it in the stretch.
struct StretchWalk {
    StretchWalk(Wish start, Time now, Minutes halfLife)
        : mAt(std::move(start))
        , mNow(now)
        , mHalfLife(halfLife) {}

    // One step: a record that does not exist is skipped with its section,
    // an existing one is kept. False once the walk has arrived at its end,
    // or come round to a record it passed.
    bool Step() {
        WishRecord* const w = (*mAt).Get();
        if (!mAt || w == mEnd) {
            return false;
        }
        if (w->GetRecordExistence() != kRecordExists) {
            mAt.MoveTo(w->NextSection());
            return true;
        }
        if (w->GetLevel() == 1) {
            mTopLevel.push_back({w->GetDesiredCredits(), 0.0});
        }
        // Most tasks have no credits: adding their 0 changes no sum.
        if (w->GetCredits().GetAmount() != 0.0) {
            if (mTopLevel.empty()) {
                mCreditsBeforeTopLevel = true;
            } else {
                mTopLevel.back().second += w->CreditsAsOf(mNow, mHalfLife);
            }
        }
        if (w->GetScheduleType() == kScheduleByCalendar) {
            mCalendar.push_back({mRecords.size(), w->GetWishID(), &w->GetContext()});
        }
        mRecords.push_back(*mAt);
        mAt.MoveTo(w->Next());
        return true;
    }

    OutlineWalk mAt;
    const WishRecord* mEnd = nullptr;
    Time mNow;
    Minutes mHalfLife;
    std::vector<Wish> mRecords;
    // Positions within the stretch.
    std::vector<Prioritizer::CalendarTask> mCalendar;
    std::vector<std::pair<double, double>> mTopLevel;
    // A record with credits came before the stretch's first top-level
    // record: its credits belong to a sum of an earlier stretch.
    bool mCreditsBeforeTopLevel = false;
};

} // namespace

void Prioritizer::CollectOutline(Time now) {
    // In a large data set the records lie scattered in memory, and one walk
    // down the links waits for each record in turn. The top-level sections
    // are walked side by side instead, so that several records are on their
    // way at once; their heads come from the next-section links. Each walk
    // also sums the decayed credits of each top-level section with its
    // existing descendants and notes the calendar tasks.
    const Minutes halfLife = mContext.GetCreditHalfLife();
    std::vector<StretchWalk> walks;
    const std::size_t limit = mContext.CountWishes();
    OutlineWalk head(mContext.FindFirstWish());
    for (; head; head.MoveTo(head->NextSection())) {
        if (!walks.empty()) {
            walks.back().mEnd = (*head).Get();
        }
        walks.emplace_back(*head, now, halfLife);
    }
    if (head.CameRound()) {
        walks.clear(); // next-section links in a cycle
    }
    std::size_t next = 0;
    std::vector<StretchWalk*> lanes;
    while (next < walks.size() || !lanes.empty()) {
        while (lanes.size() < kWalkLanes && next < walks.size()) {
            lanes.push_back(&walks[next++]);
        }
        for (std::size_t lane = 0; lane < lanes.size();) {
            if (lanes[lane]->Step()) {
                ++lane;
            } else {
                lanes.erase(lanes.begin() + static_cast<std::ptrdiff_t>(lane));
            }
        }
    }
    // Each walk must have arrived at the next head, and each sum must have
    // started in its own walk, for the pieces to be what one walk down the
    // whole outline finds, sum for sum. Else that one walk is made.
    const bool pieces =
        !walks.empty() && std::all_of(walks.begin(), walks.end(), [](const StretchWalk& walk) {
            return (*walk.mAt).Get() == walk.mEnd && !walk.mCreditsBeforeTopLevel;
        });
    if (!pieces) {
        walks.clear();
        walks.emplace_back(mContext.FindFirstWish(), now, halfLife);
        while (walks.back().Step()) {
        }
    }

    mOutline.clear();
    // Room for every task at once: growing by doubling would copy the
    // handles and touch twice the fresh memory.
    mOutline.reserve(limit);
    mSectionFactors.clear();
    mCalendarTasks.clear();
    std::vector<double> actual;
    std::vector<double> desired;
    for (StretchWalk& walk : walks) {
        for (CalendarTask task : walk.mCalendar) {
            task.mPosition += mOutline.size();
            mCalendarTasks.push_back(task);
        }
        std::move(walk.mRecords.begin(), walk.mRecords.end(), std::back_inserter(mOutline));
        for (const auto& [wanted, earned] : walk.mTopLevel) {
            desired.push_back(wanted);
            actual.push_back(earned);
        }
    }
    double actualSum = 0.0;
    double desiredSum = 0.0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        actualSum += actual[i];
        desiredSum += desired[i];
    }
    const double rebalance = mContext.GetRebalanceWeight();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const double a = actualSum != 0.0 ? actual[i] / actualSum : actual[i];
        const double d = desiredSum != 0.0 ? desired[i] / desiredSum : desired[i];
        // A share no number makes (a value the check was not let mend)
        // leaves the section's priorities as they are, never not a number.
        const double factor = rebalance * (d - a) + 1.0;
        mSectionFactors.push_back(std::isfinite(factor) ? factor : 1.0);
    }
}

void Prioritizer::GatherCalendarAppointments() {
    mCalendarAppointments.clear();
    // (ID, calendar task) pairs, so that sorting reads no record.
    std::vector<std::pair<WishID, std::size_t>> byID;
    byID.reserve(mCalendarTasks.size());
    for (std::size_t task = 0; task < mCalendarTasks.size(); ++task) {
        byID.emplace_back(mCalendarTasks[task].mWish, task);
    }
    std::sort(byID.begin(), byID.end());
    for (const auto& [id, task] : byID) {
        CalendarTask& calendarTask = mCalendarTasks[task];
        calendarTask.mFirst = mCalendarAppointments.size();
        // The task's own data set, as UpdateScheduledTime asks.
        for (auto e = calendarTask.mContext->AppointmentsForWish(id); e->IsValid(); e->Next()) {
            mCalendarAppointments.emplace_back(e->GetAppointment());
        }
        calendarTask.mLast = mCalendarAppointments.size();
    }
}

void Prioritizer::UpdatePrioritiesNow(ProgressMonitor& monitor, Time now, bool reset) {
    monitor.Stage(0);
    CollectOutline(now);
    GatherCalendarAppointments();
    mClient.WillReport(mOutline.size());
    monitor.Stage(1);
    std::size_t section = 0;
    std::size_t calendar = 0;
    const std::int64_t nowValue = now.GetValue();

    for (std::size_t position = 0; position < mOutline.size(); ++position) {
        monitor.Step();
        if (position + kPrefetchAhead < mOutline.size()) {
            mOutline[position + kPrefetchAhead]->PrefetchWalkedFields();
        }
        // The entry takes over the outline's handle; it keeps the record
        // alive from here on.
        UpdateInfo entry;
        entry.mWish = std::move(mOutline[position]);
        WishRecord* const w = entry.mWish.Get();
        const CalendarTask* gathered =
            calendar < mCalendarTasks.size() && mCalendarTasks[calendar].mPosition == position
                ? &mCalendarTasks[calendar]
                : nullptr;
        if (w->GetScheduleType() == kScheduleByCalendar) {
            if (gathered && gathered->mWish == w->GetWishID()) {
                w->SetCalendarScheduledTime(Context::NextOccurrence(
                    std::span(mCalendarAppointments)
                        .subspan(gathered->mFirst, gathered->mLast - gathered->mFirst),
                    w->GetLastDone()));
            } else {
                w->UpdateScheduledTime();
            }
        }
        if (gathered) {
            ++calendar;
        }

        const int level = w->GetLevel();
        const bool done = w->IsDone();
        const Time scheduled = w->GetScheduledTime();
        const std::int64_t s = scheduled.GetValue();
        const std::int64_t lead = w->GetLeadTime().GetValue();
        const double importance = w->GetImportance();
        const ScheduleType type = w->GetScheduleType();

        PopAncestors(level);
        UpdateInfo& parent = mStack.back();

        // Spans are taken in 64 bits: a time near the end of the range minus
        // twice a long lead time must not wrap.
        switch (type) {
        case kScheduleNone:
            entry.mDue = parent.mDue;
            break;
        case kScheduleRoutinely:
        case kScheduleByCalendar:
            entry.mDue = done && s != 0 && s - 2 * lead <= nowValue;
            break;
        default:
            entry.mDue = false;
            break;
        }

        const bool effectivelyDone = done && !entry.mDue;
        if (done && entry.mDue && reset) {
            w->SetWishIsDone(false);
        }
        if (!w->IsCompletelyDone()) {
            parent.mHasOpenChildren = true;
        }

        switch (parent.mStagingState) {
        case 0:
            entry.mStagingState = w->IsStaged() ? 1 : 0;
            break;
        case 1:
            if (effectivelyDone) {
                entry.mStagingState = 3;
            } else {
                parent.mStagingState = 2;
                entry.mStagingState = w->IsStaged() ? 1 : 0;
            }
            break;
        case 2:
            parent.mStagingState = 3;
            entry.mStagingState = 3;
            break;
        default:
            entry.mStagingState = 3;
            break;
        }

        if (parent.mStagingState == 0 || parent.mStagingState == 2) {
            entry.mWeight = importance * parent.mWeight;
            DueFlag due = kDueFlagNone;
            if (type != kScheduleNone && s != 0 && lead >= 0) {
                entry.mWindowStart = scheduled - Minutes(static_cast<std::int32_t>(lead));
                entry.mWindowEnd = scheduled;
                const std::int64_t d = (s - lead) - nowValue;
                if (d > lead) {
                    entry.mPriority = 0.0;
                    due = DueFlag(0);
                } else if (d > 0) {
                    entry.mPriority =
                        (static_cast<double>(lead - d) / static_cast<double>(lead)) * entry.mWeight;
                    due = DueFlag(1);
                } else {
                    entry.mPriority = entry.mWeight;
                    due = d <= -lead ? DueFlag(3) : DueFlag(2);
                }
            } else {
                entry.mPriority = importance * parent.mPriority;
                entry.mWindowStart = parent.mWindowStart;
                entry.mWindowEnd = parent.mWindowEnd;
                due = parent.mWish ? parent.mWish->GetDueFlag() : kDueFlagNone;
            }
            w->SetDueFlag(due);
            if (level == 1) {
                const double factor =
                    section < mSectionFactors.size() ? mSectionFactors[section] : 1.0;
                entry.mPriority *= factor;
                entry.mWeight *= factor;
                ++section;
            }
        } else {
            entry.mPriority = 0.0;
            entry.mWeight = 0.0;
        }

        mStack.push_back(std::move(entry));
    }
    PopAncestors(1);
    mOutline.clear();
    mCalendarAppointments.clear();
}
