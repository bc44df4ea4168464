// AppleEventWrappers::Object, everything a script can address: the
// application, documents, windows and the planner's records. The base
// answers the generic parts of the object model (the class, the properties
// record, object-valued properties, whose-clause comparisons and the
// default errors); a subclass adds its class code, specifier, properties,
// elements and commands.
#pragma once

#include <CoreServices/AEDataModel.h>

#include <cstdint>
#include <string>

namespace MacFramework {
class String;
}

namespace AppleEventWrappers {

class Stream;

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    // Retires the handle that tokens naming the object hold, so that a token
    // that outlives the object reads as no such object.
    virtual ~Object();

    virtual void CreateObjectSpecifier(AEDesc* specifier) const = 0;
    virtual std::uint32_t GetAppleEventObjectClass() const = 0;
    // The object a property holds; null for an unset one. The base has no
    // such property (-1728).
    virtual Object* GetObjectProperty(std::uint32_t code);
    // 'pcls', the 'pALL' record, or the specifier of the object-valued
    // property (the missing value when unset).
    virtual void GetProperty(std::uint32_t code, Stream& stream, std::uint32_t requestedType);
    // The value of a text property as text, so that a whose-clause can
    // compare it without a descriptor; it must be the text GetProperty
    // writes. False, as the base answers, sends the comparison through
    // GetProperty.
    virtual bool GetTextProperty(std::uint32_t code, MacFramework::String& text);
    // The fields of the properties record; the base writes only 'pcls'.
    virtual void GetProperties(Stream& stream);
    // The base refuses (-1728, the property as the offending object).
    virtual void SetProperty(std::uint32_t code, const AEDesc* value);
    // Writes the object's specifier; true when that is the requested type.
    virtual bool GetData(Stream& stream, std::uint32_t requestedType);
    // The base refuses (-10006).
    virtual void SetData(const AEDesc* value);
    // Element lookups; indexes count from 0. Null when there is none.
    virtual Object* FindElementByName(std::uint32_t elementClass, const MacFramework::String& name);
    virtual Object* FindElementByIndex(std::uint32_t elementClass, std::int32_t index);
    virtual Object* FindElementByID(std::uint32_t elementClass, const AEDesc* id);
    // The base has no elements (-1728).
    virtual std::int32_t CountElements(std::uint32_t elementClass);
    // A command sent to the object; the base does not handle any (-1708).
    virtual OSErr HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                                 const AEDesc* event, AEDesc* reply);
    // The object's value (its data as 'best') compared with the descriptor.
    virtual std::int32_t CompareTo(const AEDesc* other);
    virtual bool BeginsWith(const AEDesc* other);
    virtual bool EndsWith(const AEDesc* other);
    virtual bool Contains(const AEDesc* other);
    // True for 'cobj' and the object's own class.
    virtual bool IsMemberOfAppleEventClass(std::uint32_t objectClass) const;
    // The base cannot create elements (-2710).
    virtual Object* CreateElement(std::uint32_t elementClass, std::uint32_t position,
                                  AEDesc* properties);
    // Objects made for one request count the tokens that name them; the base
    // outlives every request and ignores them.
    virtual void AddTokenReference();
    virtual void RemoveTokenReference();

    // Each field of a 'reco' goes to SetProperty; anything else sets nothing.
    void SetProperties(const AEDesc* properties);

    // Decimal digits, no sign or leading zeros.
    static std::string FormatUniqueID(std::uint64_t id);
    // The descriptor as text of decimal digits; an empty text is 0. Anything
    // but digits, or a value beyond 64 bits, throws code 1.
    static std::uint64_t ParseUniqueID(const AEDesc* desc);
};

// An object made for one request, deleted when the last token reference
// goes. It must receive its first reference at once.
class LightweightObject : public Object {
public:
    void AddTokenReference() override;
    void RemoveTokenReference() override;

private:
    std::int32_t mTokenReferences = 0;
};

} // namespace AppleEventWrappers
