// AppleEventWrappers::Property, one property of an object as an object of
// its own, so that a reference to a property resolves before its value is
// read. Element and property requests go on to the object the property
// holds.
#pragma once

#include "Interface/AppleEvents/AEObject.h"
#include "Interface/AppleEvents/ObjectReference.h"

namespace AppleEventWrappers {

class Property : public LightweightObject {
public:
    // Holds a token reference on the owner for the property's life.
    Property(Object* owner, std::uint32_t code);

    std::uint32_t GetCode() const { return mCode; }

    // A property has no specifier of its own (-1728).
    void CreateObjectSpecifier(AEDesc* specifier) const override;
    std::uint32_t GetAppleEventObjectClass() const override;
    // The owner's value of the property; true for 'best' and '****'.
    bool GetData(Stream& stream, std::uint32_t requestedType) override;
    void SetData(const AEDesc* value) override;

    Object* GetObjectProperty(std::uint32_t code) override;
    void GetProperty(std::uint32_t code, Stream& stream, std::uint32_t requestedType) override;
    void SetProperty(std::uint32_t code, const AEDesc* value) override;
    Object* FindElementByName(std::uint32_t elementClass,
                              const MacFramework::String& name) override;
    Object* FindElementByIndex(std::uint32_t elementClass, std::int32_t index) override;
    Object* FindElementByID(std::uint32_t elementClass, const AEDesc* id) override;
    std::int32_t CountElements(std::uint32_t elementClass) override;
    OSErr HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                         const AEDesc* event, AEDesc* reply) override;
    // A text property is compared as the owner's text, without writing it
    // into a descriptor; any other through the value GetData writes.
    std::int32_t CompareTo(const AEDesc* other) override;
    bool BeginsWith(const AEDesc* other) override;
    bool EndsWith(const AEDesc* other) override;
    bool Contains(const AEDesc* other) override;

private:
    // The owner; -1728 when there is none.
    Object& Owner() const;
    // The object the property holds, held while it is used; -1728 when
    // there is none.
    ObjectReference Value() const;

    ObjectReference mOwner;
    std::uint32_t mCode;
};

} // namespace AppleEventWrappers
