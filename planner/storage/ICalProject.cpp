/*
 * Stores a project's wish, context, group number and index in its group as one tagged slot.
 * Loading goes through the stream constructor, whose Read hands slots to ReadSlot; saving goes
 * through WriteSlots, and slots with other tags belong to the base class.
 */
#include "storage/ICalProject.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"

namespace Vantrell::Merrow {

namespace {
constexpr std::uint32_t kProjectDataSlot = 'PRda';
} // namespace

ICalProject::ICalProject(ICalCalendarDB& database, WishID wish, ContextID context,
                         std::int32_t group, std::int32_t index)
    : mDatabase(database) {
    mData.mWish = wish;
    mData.mContext = context;
    mData.mGroupNumber = group;
    mData.mIndexInGroup = index;
}

ICalProject::ICalProject(ICalCalendarDB& database, DataInputStream& stream)
    : mDatabase(database) {
    Read(stream);
}

ICalProject::~ICalProject() = default;

void ICalProject::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    if (tag != kProjectDataSlot) {
        StorableObject::ReadSlot(stream, tag, length);
        return;
    }
    // The four values carry no tags of their own, so this order must stay that of WriteSlots.
    stream >> mData.mWish >> mData.mContext >> mData.mGroupNumber >> mData.mIndexInGroup;
}

void ICalProject::WriteSlots(DataOutputStream& stream) {
    {
        SlotWriter slot(stream, kProjectDataSlot);
        stream << mData.mWish << mData.mContext << mData.mGroupNumber << mData.mIndexInGroup;
    }
    StorableObject::WriteSlots(stream);
}

} // namespace Vantrell::Merrow
