// The checkpoint of the in-memory data set: a snapshot of every index and
// of every record's fields, taken whole at the start. A rollback puts the
// fields back into the very record objects (so that every handle a caller
// holds sees its old content) and the indexes as they were (so that records
// created meanwhile drop out and destroyed ones return); it allocates
// nothing of its own.
#pragma once

#include "Engine/Checkpoint.h"
#include "storage/RecordDatabases.h"

#include <memory>

class Context;
class DesktopContext;

class DesktopCheckpoint : public Vantrell::Merrow::Checkpoint {
public:
    explicit DesktopCheckpoint(DesktopContext& context);
    DesktopCheckpoint(Context& context, const RecordDatabases& databases);
    ~DesktopCheckpoint() override;

    void Commit() override;
    void Rollback() noexcept override;

private:
    struct Snapshot;

    Context& mContext;
    RecordDatabases mDatabases;
    std::unique_ptr<Snapshot> mSnapshot;
};
