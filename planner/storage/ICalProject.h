// A top-level task that the user paired with calendars by putting it in a
// sync group: the tasks of its section travel to the group's calendars.
#pragma once

#include "Engine/RecordTypes.h"
#include "Engine/RefcountedObject.h"
#include "Engine/RefcountedReference.h"
#include "Engine/StorableObject.h"

#include <cstdint>

namespace Vantrell::Merrow {

class ICalCalendarDB;

class ICalProject : public RefcountedObject, public StorableObject {
public:
    ICalProject(ICalCalendarDB& database, WishID wish, ContextID context, std::int32_t group,
                std::int32_t index);
    // Reads the project's body.
    ICalProject(ICalCalendarDB& database, DataInputStream& stream);
    ~ICalProject() override;

    ICalCalendarDB& GetDatabase() const { return mDatabase; }

    WishID GetWishID() const { return mData.mWish; }
    ContextID GetContextID() const { return mData.mContext; }
    std::int32_t GetGroupNumber() const { return mData.mGroupNumber; }
    std::int32_t GetIndexInGroup() const { return mData.mIndexInGroup; }

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;

private:
    friend class ICalCalendarDB;

    struct Data {
        WishID mWish = 0;
        ContextID mContext = 0;
        std::int32_t mGroupNumber = 0;
        std::int32_t mIndexInGroup = 0;
    };

    ICalCalendarDB& mDatabase;
    Data mData;
};

using ICalProjectReference = RefcountedReference<ICalProject>;

} // namespace Vantrell::Merrow
