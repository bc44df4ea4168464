// One calendar of the calendar application as a document's calendar
// bookkeeping knows it: its title and record identifier, whether it is read
// only, and the sync group (with its place in the group) that the user put
// it in to pair it with top-level tasks.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/RefcountedObject.h"
#include "Engine/RefcountedReference.h"
#include "Engine/StorableObject.h"
#include "Platform/String.h"

#include <cstdint>

namespace Vantrell::Merrow {

class ICalCalendarDB;

class ICalCalendar : public RefcountedObject, public StorableObject {
public:
    // Ungrouped (group 0, index 0), not read only.
    ICalCalendar(ICalCalendarDB& database, const MacFramework::String& title,
                 const MacFramework::String& identifier, ContextID context);
    // Reads the calendar's body.
    ICalCalendar(ICalCalendarDB& database, DataInputStream& stream);
    ~ICalCalendar() override;

    ICalCalendarDB& GetDatabase() const { return mDatabase; }

    const MacFramework::String& GetName() const { return mData.mTitle; }
    const MacFramework::String& GetIdentifier() const { return mData.mIdentifier; }
    bool IsReadOnly() const { return mData.mReadOnly; }
    ContextID GetContextID() const { return mData.mContext; }
    std::int32_t GetGroupNumber() const { return mData.mGroupNumber; }
    std::int32_t GetIndexInGroup() const { return mData.mIndexInGroup; }
    // Marked for removal when the sync that marked it ends; not stored.
    bool IsErased() const { return mData.mErased; }

    void SetName(const MacFramework::String& title);
    void SetIsReadOnly(bool readOnly);
    void SetErased(bool erased);
    // Keep the database's grouped index in order: the calendar leaves it,
    // changes and enters it again.
    void SetGroupNumber(std::int32_t group);
    void SetIndexInGroup(std::int32_t index);

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

private:
    friend class ICalCalendarDB;

    struct Data {
        MacFramework::String mTitle;
        MacFramework::String mIdentifier;
        bool mReadOnly = false;
        ContextID mContext = 0;
        std::int32_t mGroupNumber = 0;
        std::int32_t mIndexInGroup = 0;
        bool mErased = false;
    };

    ICalCalendarDB& mDatabase;
    Data mData;
};

using ICalCalendarReference = RefcountedReference<ICalCalendar>;

} // namespace Vantrell::Merrow
