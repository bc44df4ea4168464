/*
 * Builds and reads Apple event lists on top of Desc, which owns the descriptor and disposes it.
 * The Apple Event Manager numbers list items from 1, so the Get readers add 1 to the caller's
 * index: index 0 fetches item 1.
 */
#include "Platform/AEDescListWrapper.h"

#include "Platform/ThrowIfError.h"

#include <CoreServices/Files.h>

namespace AppleEventWrappers {

DescList::DescList() {
    ThrowIfError(AECreateList(nullptr, 0, false, this));
}

DescList::DescList(const AEDesc* list)
    : Desc(list) {}

DescList::DescList(const AEDesc* event, AEKeyword keyword) {
    ThrowIfError(AEGetParamDesc(event, keyword, typeAEList, this));
}

std::int32_t DescList::size() const {
    SInt32 count = 0;
    ThrowIfError(AECountItems(this, &count));
    return count;
}

void DescList::push_back(const AEDesc* desc) {
    // Position 0 tells the manager to append. The list stores its own copy, so desc stays the
    // caller's.
    ThrowIfError(AEPutDesc(this, 0, desc));
}

void DescList::push_back(AliasRecord** alias) {
    const Desc item(alias);
    push_back(&item);
}

void DescList::Get(std::int32_t index, FSRef& ref) const {
    const OSErr status =
        AEGetNthPtr(this, index + 1, typeFSRef, nullptr, nullptr, &ref, sizeof ref, nullptr);
    // Only a failed coercion leads on to the FSSpec attempt; other errors, such as a bad index,
    // throw at once.
    if (status != errAECoercionFail) {
        ThrowIfError(status);
        return;
    }
    FSSpec spec{};
    ThrowIfError(
        AEGetNthPtr(this, index + 1, typeFSS, nullptr, nullptr, &spec, sizeof spec, nullptr));
    ThrowIfError(FSpMakeFSRef(&spec, &ref));
}

void DescList::Get(std::int32_t index, std::int16_t& value) const {
    ThrowIfError(
        AEGetNthPtr(this, index + 1, typeSInt16, nullptr, nullptr, &value, sizeof value, nullptr));
}

void DescList::Get(std::int32_t index, std::int64_t& value, std::uint32_t type) const {
    ThrowIfError(
        AEGetNthPtr(this, index + 1, type, nullptr, nullptr, &value, sizeof value, nullptr));
}

} // namespace AppleEventWrappers
