// AppleEventWrappers::ObjectReference, a counted reference to a scriptable
// object: while it holds an object, the object has one token reference
// from it, so an object made for one request lives as long as it is held.
#pragma once

namespace AppleEventWrappers {

class Object;

class ObjectReference {
public:
    ObjectReference() = default;
    ObjectReference(Object* object);
    ObjectReference(const ObjectReference& other);
    ObjectReference& operator=(Object* object);
    ObjectReference& operator=(const ObjectReference& other);
    ~ObjectReference();

    // The object; throws -1728 when there is none.
    Object* operator->() const;
    Object* Get() const { return mObject; }
    explicit operator bool() const { return mObject != nullptr; }

private:
    Object* mObject = nullptr;
};

} // namespace AppleEventWrappers
