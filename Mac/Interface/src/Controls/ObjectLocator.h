// ObjectLocator<T>: the typed face of ObjectLocatorBase, for lists whose rows
// are keyed by an identifier type of 64 bits or fewer (a task's or a place's
// ID). T() stands for no object, as 0 does in the base.
#pragma once

#include "Interface/Controls/ObjectLocatorBase.h"

#include <cstdint>
#include <type_traits>
#include <utility>

template <typename T>
class ObjectLocator : public ObjectLocatorBase {
    static_assert(std::is_integral_v<T> || std::is_enum_v<T>,
                  "rows are keyed by an integer or enumerated identifier");
    static_assert(sizeof(T) <= sizeof(std::uint64_t), "identifiers fit 64 bits");

public:
    class const_iterator : public const_iterator_base {
    public:
        explicit const_iterator(const const_iterator_base& base)
            : const_iterator_base(base) {}
        T ID() const { return FromBase(IDBase()); }
    };

    explicit ObjectLocator(std::int32_t spacing)
        : ObjectLocatorBase(spacing) {}

    void Add(std::int32_t bottom, T id) { AddBase(bottom, ToBase(id)); }
    // The row holding y, or T() in a gap or past the last row; when some row
    // ends below y, top and bottom receive its extent.
    T LocationToID(std::int32_t y, std::int32_t& top, std::int32_t& bottom) const {
        return FromBase(LocationToIDBase(y, top, bottom));
    }
    T LocationToID(std::int32_t y) const { return FromBase(LocationToIDBase(y)); }
    // The row's top and bottom; (0, 0) for an identifier never recorded.
    std::pair<std::int32_t, std::int32_t> IDToLocation(T id) const {
        return IDToLocationBase(ToBase(id));
    }

    const_iterator begin() const { return const_iterator(begin_base()); }
    const_iterator end() const { return const_iterator(end_base()); }

private:
    static std::uint64_t ToBase(T id) {
        if constexpr (std::is_enum_v<T>) {
            return static_cast<std::uint64_t>(static_cast<std::underlying_type_t<T>>(id));
        } else {
            return static_cast<std::uint64_t>(id);
        }
    }
    static T FromBase(std::uint64_t id) {
        if constexpr (std::is_enum_v<T>) {
            return static_cast<T>(static_cast<std::underlying_type_t<T>>(id));
        } else {
            return static_cast<T>(id);
        }
    }
};
