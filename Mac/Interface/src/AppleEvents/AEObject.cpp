/*
 * Supplies the default behaviour of scriptable objects, which subclasses override piece by piece.
 * A property read enters GetProperty, which answers the class and the record itself and turns
 * other codes into a specifier through the virtual GetObjectProperty. A record of new values
 * enters SetProperties, which feeds SetProperty field by field. Comparisons render the object
 * through GetData and hand the result to AECoordinator's descriptor comparisons. Destruction
 * retires the object's handle, and LightweightObject ties its lifetime to the token references
 * counted on it.
 */
#include "Interface/AppleEvents/AEObject.h"

#include "Interface/AppleEvents/AECoordinator.h"
#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Interface/AppleEvents/AppleEventException.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEParameter.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/DebugBlock.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <limits>

namespace AppleEventWrappers {

namespace {

// The object's value: its data of type 'best' as one descriptor.
Desc ValueOf(Object& object) {
    Stream stream;
    // The result of GetData is ignored: whatever it wrote is taken as the value.
    object.GetData(stream, typeBest);
    return Desc(stream);
}

} // namespace

Object::~Object() {
    AECoordinator::ForgetObject(this);
}

Object* Object::GetObjectProperty(std::uint32_t) {
    throw Vantrell::AppleEventException(errAENoSuchObject,
                                        "The object does not have this property.");
}

void Object::GetProperty(std::uint32_t code, Stream& stream, std::uint32_t) {
    DebugBlock block('AEvt', "Object::GetProperty");
    switch (code) {
    case pClass:
        stream << GetAppleEventObjectClass();
        return;
    case pAll: {
        const Stream::Record record(stream, typeAERecord);
        // Virtual, so a subclass's fields land in this record; the base version calls back into
        // GetProperty for 'pcls'.
        GetProperties(stream);
        return;
    }
    default:
        break;
    }
    // The reference keeps an object made for this request alive until its specifier has been
    // written. A null result means an unset property, whereas the base GetObjectProperty throws
    // for a code it does not have.
    const ObjectReference value(GetObjectProperty(code));
    if (!value) {
        stream << static_cast<std::uint32_t>(cMissingValue);
        return;
    }
    Desc specifier;
    value->CreateObjectSpecifier(&specifier);
    stream << &specifier;
}

bool Object::GetTextProperty(std::uint32_t, MacFramework::String&) {
    return false;
}

void Object::GetProperties(Stream& stream) {
    stream.WriteKey(pClass);
    GetProperty(pClass, stream, typeWildCard);
}

void Object::SetProperty(std::uint32_t code, const AEDesc*) {
    Vantrell::AppleEventException error(errAENoSuchObject, "cannot set this property");
    const Desc property(typePropertyCode, &code, sizeof code);
    error.SetOffendingObject(property);
    throw error;
}

// The specifier is written whatever type was asked for; the result only tells whether it suits the
// request.
bool Object::GetData(Stream& stream, std::uint32_t requestedType) {
    Desc specifier;
    CreateObjectSpecifier(&specifier);
    stream << &specifier;
    return requestedType == typeBest || requestedType == typeWildCard ||
           requestedType == typeObjectSpecifier || requestedType == GetAppleEventObjectClass();
}

void Object::SetData(const AEDesc*) {
    ThrowErrorCodeException(ErrorCodeException::kUnknown, errAEWriteDenied);
}

Object* Object::FindElementByName(std::uint32_t, const MacFramework::String&) {
    return nullptr;
}

Object* Object::FindElementByIndex(std::uint32_t, std::int32_t) {
    return nullptr;
}

Object* Object::FindElementByID(std::uint32_t, const AEDesc*) {
    return nullptr;
}

std::int32_t Object::CountElements(std::uint32_t) {
    ThrowErrorCodeException(ErrorCodeException::kUnknown, errAENoSuchObject);
}

OSErr Object::HandleAppleEventAsDirectObject(std::uint32_t, std::uint32_t, const AEDesc*, AEDesc*) {
    // Returned as a status, not thrown like the base's other refusals.
    return errAEEventNotHandled;
}

std::int32_t Object::CompareTo(const AEDesc* other) {
    const Desc value = ValueOf(*this);
    return AECoordinator::Compare(&value, other);
}

bool Object::BeginsWith(const AEDesc* other) {
    const Desc value = ValueOf(*this);
    return AECoordinator::PairBeginsWith(&value, other);
}

bool Object::EndsWith(const AEDesc* other) {
    const Desc value = ValueOf(*this);
    return AECoordinator::PairEndsWith(&value, other);
}

bool Object::Contains(const AEDesc* other) {
    const Desc value = ValueOf(*this);
    return AECoordinator::PairContains(&value, other);
}

bool Object::IsMemberOfAppleEventClass(std::uint32_t objectClass) const {
    return objectClass == cObject || objectClass == GetAppleEventObjectClass();
}

Object* Object::CreateElement(std::uint32_t, std::uint32_t, AEDesc*) {
    ThrowErrorCodeException(ErrorCodeException::kUnknown, errAECantHandleClass);
}

void Object::AddTokenReference() {}

void Object::RemoveTokenReference() {}

void Object::SetProperties(const AEDesc* properties) {
    DebugBlock block('ApEv', "Object::SetProperties");
    if (properties == nullptr || properties->descriptorType != typeAERecord) {
        return;
    }
    SInt32 count = 0;
    ThrowIfError(AECountItems(properties, &count));
    // Apple event lists count from 1, and the wildcard type leaves each value in its own type for
    // SetProperty to interpret. Fields are applied in record order with no rollback: if the third
    // of four throws, the first two stay set and the fourth is never tried.
    for (SInt32 i = 1; i <= count; ++i) {
        AEKeyword keyword = 0;
        Desc value;
        ThrowIfError(AEGetNthDesc(properties, i, typeWildCard, &keyword, &value));
        SetProperty(keyword, &value);
    }
}

std::string Object::FormatUniqueID(std::uint64_t id) {
    return std::to_string(id);
}

std::uint64_t Object::ParseUniqueID(const AEDesc* desc) {
    const AEParameter<std::string, typeChar> text(desc);
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : text.Get()) {
        // For a character below '0' this wraps to a huge number, but the range tests come first
        // and reject it. The limit is checked before multiplying: after 1844674407370955161 a
        // final 5 gives exactly the 64-bit maximum and passes, while a 6 lowers the quotient to
        // 1844674407370955160 and throws.
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // A value past 64 bits would wrap onto another record's identifier.
        if (c < '0' || c > '9' || value > (kMax - digit) / 10) {
            ThrowErrorCodeException(ErrorCodeException::kUnknown, 1);
        }
        value = value * 10 + digit;
    }
    return value;
}

void LightweightObject::AddTokenReference() {
    ++mTokenReferences;
}

void LightweightObject::RemoveTokenReference() {
    // The count starts at 0, so removing a reference that was never added also deletes the object.
    // It must therefore live on the heap, and a caller must not touch it after giving up its
    // reference.
    if (--mTokenReferences <= 0) {
        delete this;
    }
}

} // namespace AppleEventWrappers
