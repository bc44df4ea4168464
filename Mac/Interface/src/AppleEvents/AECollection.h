// AppleEventWrappers::Collection, several objects handled as one: the result
// of a reference to every element and of a whose-clause. Each element is
// held by a token reference while it is in the collection.
#pragma once

#include "Interface/AppleEvents/AEObject.h"
#include "Interface/AppleEvents/ObjectReference.h"

#include <vector>

namespace AppleEventWrappers {

class Collection : public LightweightObject {
public:
    Collection() = default;

    void push_back(Object* object);
    std::size_t size() const { return mElements.size(); }
    Object* at(std::size_t index) const { return mElements.at(index).Get(); }

    std::uint32_t GetAppleEventObjectClass() const override;
    // A list of the elements' specifiers.
    void CreateObjectSpecifier(AEDesc* specifier) const override;
    // A list of the elements' data; an element that is null or fails is the
    // missing value. True when every element that answered did so in the
    // requested type.
    bool GetData(Stream& stream, std::uint32_t requestedType) override;
    void GetProperty(std::uint32_t code, Stream& stream, std::uint32_t requestedType) override;
    Object* GetObjectProperty(std::uint32_t code) override;
    void SetData(const AEDesc* value) override;
    void SetProperty(std::uint32_t code, const AEDesc* value) override;
    // 'cobj' counts and indexes every element; another class only the
    // elements that are members of it.
    std::int32_t CountElements(std::uint32_t elementClass) override;
    Object* FindElementByIndex(std::uint32_t elementClass, std::int32_t index) override;
    // Each element in order; the first failure is the result.
    OSErr HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                         const AEDesc* event, AEDesc* reply) override;

private:
    // The element at the index; a null one throws -1728.
    Object& Element(std::size_t index) const;

    std::vector<ObjectReference> mElements;
};

} // namespace AppleEventWrappers
