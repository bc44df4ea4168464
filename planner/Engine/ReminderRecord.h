// One pending reminder of a document: the task, its priority and due time
// from the last reminder update, and whether that update created it. A
// record enters both indexes of its database when it is made, and its
// setters keep the due-date index in step with its values.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/RefcountedObject.h"
#include "Engine/StorableObject.h"
#include "Engine/Time.h"

class ReminderDatabase;

class ReminderRecord : public RefcountedObject, public StorableObject {
public:
    ReminderRecord(ReminderDatabase& database, WishID wish);
    // Reads the record's slots, then enters the indexes.
    ReminderRecord(ReminderDatabase& database, DataInputStream& stream);
    ~ReminderRecord() override;

    WishID GetWishID() const { return mWishID; }
    double GetPriority() const { return mPriority; }
    Time GetDueDate() const { return mDueDate; }
    bool IsNew() const { return mNew; }

    void SetPriority(double priority);
    void SetDueDate(Time due);
    void SetNew(bool isNew) { mNew = isNew; }

protected:
    // 'RMda'; other tags are kept.
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

private:
    void AddToIndexes();

    ReminderDatabase& mDatabase;
    WishID mWishID = 0;
    double mPriority = 0.0;
    Time mDueDate;
    bool mNew = false;
};
