/*
 * Lets one Apple event operation act on several objects by passing each call on to the elements in
 * their order. The loops that need an object behind a slot go through Element(), so a null one
 * ends them with an exception, after earlier elements may already have been changed. GetData()
 * alone keeps a failure within its own element and goes on with the next.
 */
#include "Interface/AppleEvents/AECollection.h"

#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Platform/AEDescListWrapper.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ThrowIfError.h"

#include <CoreServices/AEObjects.h>

#include <memory>

namespace AppleEventWrappers {

void Collection::push_back(Object* object) {
    // A null pointer is accepted and keeps its slot; it is dealt with when the element is used.
    mElements.emplace_back(object);
}

Object& Collection::Element(std::size_t index) const {
    // The index is not checked here, so callers must keep it below mElements.size().
    Object* element = mElements[index].Get();
    if (element == nullptr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, errAENoSuchObject);
    }
    return *element;
}

std::uint32_t Collection::GetAppleEventObjectClass() const {
    return typeAEList;
}

void Collection::CreateObjectSpecifier(AEDesc* specifier) const {
    DescList list;
    for (std::size_t i = 0; i < mElements.size(); ++i) {
        Desc element;
        Element(i).CreateObjectSpecifier(&element);
        list.push_back(&element);
    }
    // The caller's descriptor is touched only now, so an element that throws in the loop leaves it
    // as it was.
    Desc copy;
    copy.CopyFrom(list);
    copy.MoveInto(specifier);
}

bool Collection::GetData(Stream& stream, std::uint32_t requestedType) {
    const Stream::List list(stream);
    bool all = true;
    for (const ObjectReference& element : mElements) {
        // Each element is built apart, so that one that fails half way
        // leaves only the missing value behind.
        try {
            if (!element) {
                ThrowErrorCodeException(ErrorCodeException::kUnknown, errAENoSuchObject);
            }
            Stream item;
            const bool answered = element->GetData(item, requestedType);
            const Desc value(item);
            stream << value;
            // Skipped when an element fails, so true, a failure and true give true, while true and
            // false give false. An empty collection gives true.
            all = all && answered;
        } catch (...) {
            stream << static_cast<std::uint32_t>(cMissingValue);
        }
    }
    return all;
}

void Collection::GetProperty(std::uint32_t code, Stream& stream, std::uint32_t requestedType) {
    const Stream::List list(stream);
    for (std::size_t i = 0; i < mElements.size(); ++i) {
        Element(i).GetProperty(code, stream, requestedType);
    }
}

Object* Collection::GetObjectProperty(std::uint32_t code) {
    // Owned here until release(), so the new collection is freed if an element throws half way;
    // after that it is the caller's.
    auto values = std::make_unique<Collection>();
    for (std::size_t i = 0; i < mElements.size(); ++i) {
        values->push_back(Element(i).GetObjectProperty(code));
    }
    return values.release();
}

void Collection::SetData(const AEDesc* value) {
    for (std::size_t i = 0; i < mElements.size(); ++i) {
        Element(i).SetData(value);
    }
}

void Collection::SetProperty(std::uint32_t code, const AEDesc* value) {
    for (std::size_t i = 0; i < mElements.size(); ++i) {
        Element(i).SetProperty(code, value);
    }
}

std::int32_t Collection::CountElements(std::uint32_t elementClass) {
    std::int32_t count = 0;
    for (std::size_t i = 0; i < mElements.size(); ++i) {
        // The cObject test comes first and skips Element(), so a null element is counted there but
        // throws for another class.
        if (elementClass == cObject || Element(i).IsMemberOfAppleEventClass(elementClass)) {
            ++count;
        }
    }
    return count;
}

Object* Collection::FindElementByIndex(std::uint32_t elementClass, std::int32_t index) {
    if (index < 0) {
        return nullptr;
    }
    if (elementClass == cObject) {
        return static_cast<std::size_t>(index) < mElements.size()
                   ? &Element(static_cast<std::size_t>(index))
                   : nullptr;
    }
    std::int32_t seen = 0;
    for (std::size_t i = 0; i < mElements.size(); ++i) {
        Object& element = Element(i);
        // The count of members seen moves on only at a member: for classes A, B, A and index 1 of
        // A, the third element is the answer.
        if (element.IsMemberOfAppleEventClass(elementClass) && seen++ == index) {
            return &element;
        }
    }
    return nullptr;
}

OSErr Collection::HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                                 const AEDesc* event, AEDesc* reply) {
    for (std::size_t i = 0; i < mElements.size(); ++i) {
        const OSErr status =
            Element(i).HandleAppleEventAsDirectObject(eventClass, eventID, event, reply);
        if (status != noErr) {
            return status;
        }
    }
    return noErr;
}

} // namespace AppleEventWrappers
