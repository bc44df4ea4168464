// The counted handle through which records are passed around: holding one
// keeps the record alive.
#pragma once

#include <utility>

// T derives from RefcountedObject. A handle holds one reference to its
// record, or holds nothing.
template <typename T>
class RefcountedReference {
public:
    RefcountedReference() = default;
    RefcountedReference(T* record)
        : mRecord(record) {
        if (mRecord) {
            mRecord->AddReference();
        }
    }
    RefcountedReference(const RefcountedReference& other)
        : RefcountedReference(other.mRecord) {}
    RefcountedReference(RefcountedReference&& other) noexcept
        : mRecord(std::exchange(other.mRecord, nullptr)) {}
    ~RefcountedReference() {
        if (mRecord) {
            mRecord->RemoveReference();
        }
    }

    RefcountedReference& operator=(const RefcountedReference& other) {
        return *this = other.mRecord;
    }
    RefcountedReference& operator=(RefcountedReference&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(mRecord, std::exchange(other.mRecord, nullptr));
            if (old) {
                old->RemoveReference();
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
            mRecord->AddReference();
        }
        if (old) {
            old->RemoveReference();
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
