// The base of every shared record: an intrusive reference count, so that a
// record removed from its database lives on while a view, an undo action or
// a notification still holds a handle to it.
#pragma once

#include <cstdint>

// Records are used by one thread at a time, so the count is a plain integer.
class RefcountedObject {
public:
    RefcountedObject() = default;
    // A copy is a new object: it starts without references.
    RefcountedObject(const RefcountedObject&) {}
    RefcountedObject& operator=(const RefcountedObject&) { return *this; }
    // Asserts that no handle still holds the object.
    virtual ~RefcountedObject();

    void AddReference() { ++mReferenceCount; }
    // Lowers the count; at 0 calls AllReferencesRemoved, which destroys the
    // object unless a subclass decides otherwise.
    void RemoveReference();
    // Lowers the count and nothing else: how a SelfReference gives its
    // reference back.
    void RemoveReferenceWithoutDestruction();

    class SelfReference;

    int32_t GetReferenceCount() const { return mReferenceCount; }

protected:
    virtual void AllReferencesRemoved();

private:
    // 32 bits: a record held by more than 32767 handles (an index, views,
    // undo history) must not wrap around to a destroying count.
    int32_t mReferenceCount = 0;
};

// Held by a constructor that hands `this` to code that takes and drops
// handles (a record reading itself from a stream): it keeps a reference
// while it lives, so that the last of those handles does not destroy the
// half-built object, and gives it back without destruction whether the
// constructor finishes or throws.
class RefcountedObject::SelfReference {
public:
    explicit SelfReference(RefcountedObject& object)
        : mObject(object) {
        mObject.AddReference();
    }
    ~SelfReference() { mObject.RemoveReferenceWithoutDestruction(); }
    SelfReference(const SelfReference&) = delete;
    SelfReference& operator=(const SelfReference&) = delete;

private:
    RefcountedObject& mObject;
};
