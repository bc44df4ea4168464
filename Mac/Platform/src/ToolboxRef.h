// Owns one reference to a toolbox object that is not a CoreFoundation type
// (a shape, an event, a menu, a Quartz image or data provider, a text
// style or layout): the release function named with the type releases it
// when the owner goes, on every path out, as RetainedCFTypeRef does for
// CoreFoundation objects.
#pragma once

#include <type_traits>
#include <utility>

template <typename Ref, auto ReleaseFunction>
class ToolboxRef {
    static_assert(std::is_pointer_v<Ref>, "hold a toolbox reference type");

public:
    ToolboxRef() noexcept = default;
    // Adopts the reference: the caller's ownership passes to the holder.
    explicit ToolboxRef(Ref object) noexcept
        : mObject(object) {}
    ToolboxRef(const ToolboxRef&) = delete;
    ToolboxRef& operator=(const ToolboxRef&) = delete;
    ToolboxRef(ToolboxRef&& other) noexcept
        : mObject(std::exchange(other.mObject, nullptr)) {}
    ToolboxRef& operator=(ToolboxRef&& other) noexcept {
        if (&other != this) {
            Reset(std::exchange(other.mObject, nullptr));
        }
        return *this;
    }
    ~ToolboxRef() { Reset(); }

    Ref Get() const noexcept { return mObject; }
    explicit operator bool() const noexcept { return mObject != nullptr; }
    // Releases the held reference and adopts the new one.
    void Reset(Ref object = nullptr) noexcept {
        if (Ref old = std::exchange(mObject, object); old != nullptr) {
            ReleaseFunction(old);
        }
    }
    // For a call that creates the object into an out parameter: releases
    // what is held and lends the empty slot.
    Ref* Receive() noexcept {
        Reset();
        return &mObject;
    }
    // Gives up the reference unreleased: the caller now owns it.
    [[nodiscard]] Ref Release() noexcept { return std::exchange(mObject, nullptr); }

private:
    Ref mObject = nullptr;
};
