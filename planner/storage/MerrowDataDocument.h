// The data of a desktop document (.mwd): the data set with the document's
// calendar bookkeeping, which the file carries after the data set's slots.
// The application's document class derives from it, and the handheld
// conduits read and write document files through it, so that a file's
// bookkeeping survives whoever writes it.
//
// While a calendar sync holds the document, the user must not change it: an
// edit made meanwhile would carry the sync's stamp and never be sent. So
// Perform then refuses every action but those the sync performs through its
// hold.
#pragma once

#include "storage/DesktopContext.h"

#include <memory>

class DataInputStream;

namespace Vantrell::Merrow {

class ICalCalendarDB;

class MerrowDataDocument : public DesktopContext {
public:
    // Marks the document as held by a sync while it lives.
    class SyncHold {
    public:
        explicit SyncHold(MerrowDataDocument& document);
        ~SyncHold();
        SyncHold(const SyncHold&) = delete;
        SyncHold& operator=(const SyncHold&) = delete;

        // The sync's own actions, which the hold lets through.
        void Perform(std::unique_ptr<Action> action);
        void Perform(MacFramework::String name, std::unique_ptr<Action> action);

    private:
        MerrowDataDocument& mDocument;
    };

    // A new document with empty bookkeeping; with the flag, filled with the
    // sample outline.
    explicit MerrowDataDocument(bool createInitialData);
    // Reads a whole document from the stream; a file without bookkeeping
    // gets an empty one. Reading errors pass as exceptions.
    explicit MerrowDataDocument(DataInputStream& stream);
    ~MerrowDataDocument() override;

    ICalCalendarDB& GetICalCalendarDB() { return *mICalCalendarDB; }

    bool IsHeldBySync() const { return mSyncHolds > 0; }

    // Refused with paramErr (the action deleted, nothing changed) while a
    // sync holds the document.
    void Perform(std::unique_ptr<Action> action) override;
    void Perform(MacFramework::String name, std::unique_ptr<Action> action) override;

    // The data set's checkpoint paired with one of the bookkeeping: both
    // commit, or both go back.
    [[nodiscard]] std::unique_ptr<Checkpoint> NewCheckpoint() override;

protected:
    // When the first hold begins and when the last ends, so that a document
    // can tell its user why edits are refused meanwhile. Must not throw.
    virtual void SyncHoldChanged() noexcept {}

    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

private:
    void RefuseWhileHeld() const;

    std::unique_ptr<ICalCalendarDB> mICalCalendarDB;
    int mSyncHolds = 0;
    // Set while a hold performs the sync's own action.
    bool mPerformingForSync = false;
};

} // namespace Vantrell::Merrow
