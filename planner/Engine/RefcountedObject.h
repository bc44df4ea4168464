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
    // Lowers the count and nothing else. A constructor that hands `this` to
    // code that takes and drops handles raises its own count first and gives
    // the reference back with this, so the half-built object survives.
    void RemoveReferenceWithoutDestruction();

    int32_t GetReferenceCount() const { return mReferenceCount; }

protected:
    virtual void AllReferencesRemoved();

private:
    // 32 bits: a record held by more than 32767 handles (an index, views,
    // undo history) must not wrap around to a destroying count.
    int32_t mReferenceCount = 0;
};
