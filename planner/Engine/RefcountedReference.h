// The counted handle through which records are passed around: holding one
// keeps the record alive.
#pragma once

#include <utility>

// How a handle adds and drops its reference. A record type whose handles
// are used where the record's class is only declared (so that headers need
// not include it) declares its own overloads of these two functions next to
// its handle and defines them beside the record.
template <typename T>
void RefcountedAddReference(T* record) {
    record->AddReference();
}
template <typename T>
void RefcountedRemoveReference(T* record) {
    record->RemoveReference();
}

// T derives from RefcountedObject. A handle holds one reference to its
// record, or holds nothing.
template <typename T>
class RefcountedReference {
public:
    RefcountedReference() = default;
    RefcountedReference(T* record)
        : mRecord(record) {
        if (mRecord) {
            RefcountedAddReference(mRecord);
        }
    }
    RefcountedReference(const RefcountedReference& other)
        : RefcountedReference(other.mRecord) {}
    RefcountedReference(RefcountedReference&& other) noexcept
        : mRecord(std::exchange(other.mRecord, nullptr)) {}
    ~RefcountedReference() {
        if (mRecord) {
            RefcountedRemoveReference(mRecord);
        }
    }

    RefcountedReference& operator=(const RefcountedReference& other) {
        return *this = other.mRecord;
    }
    RefcountedReference& operator=(RefcountedReference&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(mRecord, std::exchange(other.mRecord, nullptr));
            if (old) {
                RefcountedRemoveReference(old);
            }
        }
        return *this;
    }
    // Takes the new record before it lets go of the old one, so that
    // releasing the old (which may destroy it) sees the handle already
    // holding the new.
    RefcountedReference& operator=(T* record) {
        if (record == mRecord) {
            return *this;
        }
        T* old = mRecord;
        mRecord = record;
        if (mRecord) {
            RefcountedAddReference(mRecord);
        }
        if (old) {
            RefcountedRemoveReference(old);
        }
        return *this;
    }

    T* Get() const { return mRecord; }
    T* operator->() const { return mRecord; }
    T& operator*() const { return *mRecord; }
    explicit operator bool() const { return mRecord != nullptr; }

    friend bool operator==(const RefcountedReference& a, const RefcountedReference& b) {
        return a.mRecord == b.mRecord;
    }
    friend bool operator==(const RefcountedReference& a, const T* b) { return a.mRecord == b; }

private:
    T* mRecord = nullptr;
};
