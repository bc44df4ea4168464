// The checkpoint of the in-memory data set: a snapshot of every index and
// of every record's fields, taken whole at the start. A rollback puts the
// fields back into the very record objects (so that every handle a caller
// holds sees its old content) and the indexes as they were (so that records
// created meanwhile drop out and destroyed ones return); it allocates
// nothing of its own.
#pragma once

#include "Engine/Checkpoint.h"

#include <memory>

class AppointmentDatabase;
class CompletionDatabase;
class Context;
class DesktopContext;
class PlaceDatabase;
class ReminderDatabase;
class SyncDatabase;
class WishDatabase;

class DesktopCheckpoint : public Vantrell::Merrow::Checkpoint {
public:
    // The record databases of an in-memory data set; a data set that keeps
    // no completions or reminders leaves them null.
    struct Databases {
        WishDatabase* mWishes = nullptr;
        PlaceDatabase* mPlaces = nullptr;
        AppointmentDatabase* mAppointments = nullptr;
        SyncDatabase* mSync = nullptr;
        CompletionDatabase* mCompletions = nullptr;
        ReminderDatabase* mReminders = nullptr;
    };

    explicit DesktopCheckpoint(DesktopContext& context);
    DesktopCheckpoint(Context& context, const Databases& databases);
    ~DesktopCheckpoint() override;

    void Commit() override;
    void Rollback() noexcept override;

private:
    struct Snapshot;

    Context& mContext;
    Databases mDatabases;
    std::unique_ptr<Snapshot> mSnapshot;
};
