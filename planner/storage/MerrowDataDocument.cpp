/*
 * Joins a desktop data set and its calendar bookkeeping into one document that is read, written
 * and checkpointed as a unit. Reading hands the bookkeeping's slot to mICalCalendarDB and other
 * slots to DesktopContext; writing puts the bookkeeping after the data set's slots. SyncHold
 * objects count themselves in mSyncHolds, and while the count is above zero Perform throws unless
 * mPerformingForSync is set, which a hold does around its own actions.
 */
#include "storage/MerrowDataDocument.h"

#include "Engine/Checkpoint.h"
#include "Platform/Action.h"
#include "Platform/ThrowIfError.h"
#include "storage/ICalCalendarDB.h"

#include <MacErrors.h>

#include <utility>

namespace Vantrell::Merrow {

namespace {

constexpr std::uint32_t kICalCalendarDBSlot = 'CXIC';

// Two checkpoints that commit and roll back together.
class PairedCheckpoint : public Checkpoint {
public:
    PairedCheckpoint(std::unique_ptr<Checkpoint> dataSet, std::unique_ptr<Checkpoint> bookkeeping)
        : mDataSet(std::move(dataSet))
        , mBookkeeping(std::move(bookkeeping)) {}

    void Commit() override {
        mDataSet->Commit();
        mBookkeeping->Commit();
    }
    void Rollback() noexcept override {
        mDataSet->Rollback();
        mBookkeeping->Rollback();
    }

private:
    std::unique_ptr<Checkpoint> mDataSet;
    std::unique_ptr<Checkpoint> mBookkeeping;
};

} // namespace

MerrowDataDocument::SyncHold::SyncHold(MerrowDataDocument& document)
    : mDocument(document) {
    // Holds can nest: only the step from 0 to 1, and in the destructor from 1 to 0, is reported.
    if (++mDocument.mSyncHolds == 1) {
        mDocument.SyncHoldChanged();
    }
}

MerrowDataDocument::SyncHold::~SyncHold() {
    if (--mDocument.mSyncHolds == 0) {
        mDocument.SyncHoldChanged();
    }
}

void MerrowDataDocument::SyncHold::Perform(std::unique_ptr<Action> action) {
    // The qualified call below bypasses the refusal for this action; the flag lets through what
    // the action performs on the document in turn. The earlier value is put back, also after an
    // exception, so a nested call does not end the outer one's permission.
    const bool outer = std::exchange(mDocument.mPerformingForSync, true);
    try {
        mDocument.DesktopContext::Perform(std::move(action));
    } catch (...) {
        mDocument.mPerformingForSync = outer;
        throw;
    }
    mDocument.mPerformingForSync = outer;
}

void MerrowDataDocument::SyncHold::Perform(MacFramework::String name,
                                           std::unique_ptr<Action> action) {
    const bool outer = std::exchange(mDocument.mPerformingForSync, true);
    try {
        mDocument.DesktopContext::Perform(std::move(name), std::move(action));
    } catch (...) {
        mDocument.mPerformingForSync = outer;
        throw;
    }
    mDocument.mPerformingForSync = outer;
}

MerrowDataDocument::MerrowDataDocument(bool createInitialData)
    : DesktopContext(false)
    , mICalCalendarDB(std::make_unique<ICalCalendarDB>(*this)) {
    if (createInitialData) {
        CreateInitialData();
    }
}

MerrowDataDocument::MerrowDataDocument(DataInputStream& stream)
    : DesktopContext(false)
    , mICalCalendarDB(std::make_unique<ICalCalendarDB>(*this)) {
    // Called here and not in the base constructor, because only now does a virtual call reach this
    // class's ReadSlot and mICalCalendarDB exist to take its slot.
    Read(stream);
}

MerrowDataDocument::~MerrowDataDocument() {
    // The bookkeeping was given a reference to this document, so it goes first, while the document
    // is still whole.
    mICalCalendarDB.reset();
}

void MerrowDataDocument::Perform(std::unique_ptr<Action> action) {
    RefuseWhileHeld();
    DesktopContext::Perform(std::move(action));
}

void MerrowDataDocument::Perform(MacFramework::String name, std::unique_ptr<Action> action) {
    RefuseWhileHeld();
    DesktopContext::Perform(std::move(name), std::move(action));
}

void MerrowDataDocument::RefuseWhileHeld() const {
    if (IsHeldBySync() && !mPerformingForSync) {
        ThrowIfError(paramErr);
    }
}

std::unique_ptr<Checkpoint> MerrowDataDocument::NewCheckpoint() {
    std::unique_ptr<Checkpoint> dataSet = DesktopContext::NewCheckpoint();
    return std::make_unique<PairedCheckpoint>(std::move(dataSet), mICalCalendarDB->NewCheckpoint());
}

void MerrowDataDocument::ReadSlot(DataInputStream& stream, std::uint32_t tag,
                                  std::uint32_t length) {
    if (tag == kICalCalendarDBSlot) {
        mICalCalendarDB->Read(stream);
    } else {
        DesktopContext::ReadSlot(stream, tag, length);
    }
}

void MerrowDataDocument::WriteSlots(DataOutputStream& stream) {
    DesktopContext::WriteSlots(stream);
    mICalCalendarDB->WriteObject(stream, kICalCalendarDBSlot);
}

} // namespace Vantrell::Merrow
