/*
 * Stands in for one property of an owner object, named by its code. Reading, writing and comparing
 * the property itself go to the owner with that code. Requests for something inside it, such as
 * elements, further properties or commands, first fetch the object it holds through Value and are
 * forwarded there. Both paths throw -1728 when the object they need is absent.
 */
#include "Interface/AppleEvents/AEProperty.h"

#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Platform/AEComparison.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"

namespace AppleEventWrappers {

namespace {

[[noreturn]] void NoSuchObject() {
    ThrowErrorCodeException(ErrorCodeException::kUnknown, errAENoSuchObject);
}

} // namespace

Property::Property(Object* owner, std::uint32_t code)
    : mOwner(owner)
    , mCode(code) {}

Object& Property::Owner() const {
    if (!mOwner) {
        NoSuchObject();
    }
    return *mOwner.Get();
}

ObjectReference Property::Value() const {
    ObjectReference value(Owner().GetObjectProperty(mCode));
    if (!value) {
        NoSuchObject();
    }
    // Returned as a reference, not a bare pointer, so the held object lives through the forwarded
    // call even if it was made for this request.
    return value;
}

void Property::CreateObjectSpecifier(AEDesc*) const {
    // The inherited GetData would call this and throw, which is why GetData is overridden to ask
    // the owner instead.
    NoSuchObject();
}

std::uint32_t Property::GetAppleEventObjectClass() const {
    return typePropertyCode;
}

bool Property::GetData(Stream& stream, std::uint32_t requestedType) {
    Owner().GetProperty(mCode, stream, requestedType);
    // The requested type is passed on to the owner, but a specific one such as 'TEXT' still
    // answers false, even if the owner wrote that very type.
    return requestedType == typeWildCard || requestedType == typeBest;
}

void Property::SetData(const AEDesc* value) {
    Owner().SetProperty(mCode, value);
}

Object* Property::GetObjectProperty(std::uint32_t code) {
    return Value()->GetObjectProperty(code);
}

void Property::GetProperty(std::uint32_t code, Stream& stream, std::uint32_t requestedType) {
    // Even 'pcls' and 'pALL' describe the held object, not the property, so a property that holds
    // no object throws here.
    Value()->GetProperty(code, stream, requestedType);
}

void Property::SetProperty(std::uint32_t code, const AEDesc* value) {
    Value()->SetProperty(code, value);
}

Object* Property::FindElementByName(std::uint32_t elementClass, const MacFramework::String& name) {
    return Value()->FindElementByName(elementClass, name);
}

Object* Property::FindElementByIndex(std::uint32_t elementClass, std::int32_t index) {
    return Value()->FindElementByIndex(elementClass, index);
}

Object* Property::FindElementByID(std::uint32_t elementClass, const AEDesc* id) {
    return Value()->FindElementByID(elementClass, id);
}

std::int32_t Property::CountElements(std::uint32_t elementClass) {
    return Value()->CountElements(elementClass);
}

OSErr Property::HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                               const AEDesc* event, AEDesc* reply) {
    return Value()->HandleAppleEventAsDirectObject(eventClass, eventID, event, reply);
}

std::int32_t Property::CompareTo(const AEDesc* other) {
    MacFramework::String text;
    // The qualified call bypasses this override, which would otherwise call itself. The base then
    // reads the value through the virtual GetData, and so from the owner's GetProperty as 'best'.
    // The three tests below fall back in the same way.
    return Owner().GetTextProperty(mCode, text) ? CompareText(text, other)
                                                : Object::CompareTo(other);
}

bool Property::BeginsWith(const AEDesc* other) {
    MacFramework::String text;
    return Owner().GetTextProperty(mCode, text) ? TextBeginsWith(text, other)
                                                : Object::BeginsWith(other);
}

bool Property::EndsWith(const AEDesc* other) {
    MacFramework::String text;
    return Owner().GetTextProperty(mCode, text) ? TextEndsWith(text, other)
                                                : Object::EndsWith(other);
}

bool Property::Contains(const AEDesc* other) {
    MacFramework::String text;
    return Owner().GetTextProperty(mCode, text) ? TextContains(text, other)
                                                : Object::Contains(other);
}

} // namespace AppleEventWrappers
