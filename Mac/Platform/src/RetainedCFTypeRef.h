// Holds a CoreFoundation object reference that the holder has retained: the
// one owner that every CoreFoundation wrapper keeps its reference in, so
// that none of them writes retain and release code of its own.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <type_traits>
#include <utility>

template <typename Ref = CFTypeRef>
class RetainedCFTypeRef {
    static_assert(std::is_pointer_v<Ref>, "hold a CoreFoundation reference type");

public:
    RetainedCFTypeRef() noexcept = default;
    // Adopts the reference (the caller's retain passes to the holder).
    explicit RetainedCFTypeRef(Ref object) noexcept
        : mObject(object) {}
    // Holds the reference with a retain of its own (null allowed).
    static RetainedCFTypeRef Retain(Ref object) {
        RetainIfAny(object);
        return RetainedCFTypeRef(object);
    }

    RetainedCFTypeRef(const RetainedCFTypeRef& other)
        : mObject(other.mObject) {
        RetainIfAny(mObject);
    }
    RetainedCFTypeRef(RetainedCFTypeRef&& other) noexcept
        : mObject(std::exchange(other.mObject, nullptr)) {}
    // Nothing for the same object; otherwise retains the new object before
    // releasing the old one, so that releasing the old cannot free the new.
    RetainedCFTypeRef& operator=(const RetainedCFTypeRef& other) {
        if (other.mObject != mObject) {
            RetainIfAny(other.mObject);
            ReleaseIfAny(std::exchange(mObject, other.mObject));
        }
        return *this;
    }
    RetainedCFTypeRef& operator=(RetainedCFTypeRef&& other) noexcept {
        if (&other != this) {
            ReleaseIfAny(std::exchange(mObject, std::exchange(other.mObject, nullptr)));
        }
        return *this;
    }
    ~RetainedCFTypeRef() { ReleaseIfAny(mObject); }

    Ref Get() const noexcept { return mObject; }
    explicit operator bool() const noexcept { return mObject != nullptr; }
    // Adopts the reference in place of the held one, which is released (the
    // same object too: the caller's retain passes to the holder).
    void Reset(Ref object = nullptr) noexcept { ReleaseIfAny(std::exchange(mObject, object)); }
    // Gives up the reference unreleased: the caller now owns its retain.
    [[nodiscard]] Ref Release() noexcept { return std::exchange(mObject, nullptr); }

private:
    static void RetainIfAny(Ref object) {
        if (object != nullptr) {
            CFRetain(object);
        }
    }
    static void ReleaseIfAny(Ref object) noexcept {
        if (object != nullptr) {
            CFRelease(object);
        }
    }

    Ref mObject = nullptr;
};
