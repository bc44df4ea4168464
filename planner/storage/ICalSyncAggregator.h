// Collects an open document's notifications while a synchronisation that
// does not come from the user changes its data set (a calendar sync, a merge
// of a file from the phone): the document's channels, its reminder channel
// included, deliver nothing and its timers stand still until the sync ends.
// SyncSucceeded then sends one summary per changed kind of record and ends
// the undo history when anything changed; SyncFailed only restores.
#pragma once

#include "Engine/ContextAggregator.h"
#include "Engine/ReminderMonitor.h"

namespace Vantrell::Merrow {

class SyncedDocument;

class ICalSyncAggregator : public ContextAggregator, public ReminderMonitor {
public:
    // Pushes itself on the document's channels (with the list cursors
    // registered on its data set) and suspends the document's timers.
    explicit ICalSyncAggregator(SyncedDocument& document);
    // An aggregation neither succeeded nor failed ends as failed.
    ~ICalSyncAggregator() override;

    void RemindersChanged() override { mRemindersChanged = true; }

    bool AnyChanges() const override;
    void BroadcastChanges() override;
    // Also withdraws from the reminder channel and resumes the timers.
    void PopAggregators() override;

private:
    SyncedDocument& mDocument;
    bool mRemindersChanged = false;
    // Whether the aggregators are pushed and the timers suspended.
    bool mActive = false;
};

} // namespace Vantrell::Merrow
