/*
 * Extends the base aggregation with the reminder channel and the document's timers. The
 * constructor takes both on and sets mActive last; PopAggregators gives both back and clears it,
 * so the destructor can tell whether a sync was left open.
 */
#include "storage/ICalSyncAggregator.h"

#include "Engine/ReminderDatabase.h"
#include "storage/DesktopContext.h"
#include "storage/SyncedDocument.h"

namespace Vantrell::Merrow {

ICalSyncAggregator::ICalSyncAggregator(SyncedDocument& document)
    : ContextAggregator(document.GetDataSet(), document.GetDataSet().GetListCursors())
    , mDocument(document) {
    ReminderDatabase& reminders = document.GetDataSet().GetReminderDB();
    reminders.PushAggregator(this);
    // A constructor that throws gets no destructor call for its own class, so the reminder channel
    // has to be left here.
    try {
        mDocument.SuspendAllTimers();
    } catch (...) {
        // The timers were not suspended: withdraw without resuming them.
        reminders.PopAggregator(this);
        SyncFailed();
        throw;
    }
    mActive = true;
}

ICalSyncAggregator::~ICalSyncAggregator() {
    // The base's destructor could only reach its own withdrawal.
    if (mActive) {
        SyncFailed();
    }
}

bool ICalSyncAggregator::AnyChanges() const {
    return mRemindersChanged || ContextAggregator::AnyChanges();
}

void ICalSyncAggregator::BroadcastChanges() {
    ContextAggregator::BroadcastChanges();
    if (mRemindersChanged) {
        static_cast<UIChannel<ReminderMonitor>&>(mDocument.GetDataSet().GetReminderDB())
            .Broadcast(&ReminderMonitor::RemindersChanged);
    }
}

void ICalSyncAggregator::PopAggregators() {
    ContextAggregator::PopAggregators();
    if (!mActive) {
        return;
    }
    // Cleared first, so a second call ends after the base's part and the timers are resumed only
    // once.
    mActive = false;
    mDocument.GetDataSet().GetReminderDB().PopAggregator(this);
    mDocument.ResumeAllTimers();
}

} // namespace Vantrell::Merrow
