// Values for debug output: B, the empty value and base of the family; S, a
// text; V, an ordered list of values built in one constructor call from
// texts and other values. Each writes itself to a DebugFormat.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace VantPlatform {
class DebugFormat;
}

namespace Vantrell::Debugging {

class B {
public:
    B() = default;
    B(const B&) = default;
    B& operator=(const B&) = default;
    virtual ~B() = default;

    // A new copy on the heap.
    [[nodiscard]] virtual std::unique_ptr<B> clone() const;
    // Null for a value without text.
    virtual const char* c_str() const;
    virtual std::uint32_t size() const;
    // The item at the index, or sNull.
    virtual const B& operator[](std::uint32_t index) const;
    virtual void Write(const VantPlatform::DebugFormat& format) const;

    // The shared empty value.
    static const B sNull;
};

class S : public B {
public:
    explicit S(const char* text);

    [[nodiscard]] std::unique_ptr<B> clone() const override;
    const char* c_str() const override;
    void Write(const VantPlatform::DebugFormat& format) const override;

private:
    std::string mText;
};

class V : public B {
public:
    V() = default;
    // A clone of each item; a clone that throws leaves nothing made.
    V(const V& other);
    // A clone of each pointed-to value; the pointers are not owned.
    explicit V(const std::vector<const B*>& items);
    // One item per argument, in order: a text becomes an S, a value a clone.
    template <typename... Items>
    requires(sizeof...(Items) > 0 &&
             ((std::is_convertible_v<const Items&, const char*> ||
               std::is_base_of_v<B, Items>)&&...)) explicit V(const Items&... items) {
        mItems.reserve(sizeof...(Items));
        (Add(items), ...);
    }
    // The other list's clones replace the items only once all are made: a
    // clone that throws leaves this list as it was.
    V& operator=(const V& other);

    [[nodiscard]] std::unique_ptr<B> clone() const override;
    std::uint32_t size() const override;
    const B& operator[](std::uint32_t index) const override;
    // "{", the items' texts separated by ", ", "}".
    void Write(const VantPlatform::DebugFormat& format) const override;

private:
    void Add(const char* text);
    void Add(const B& value);

    std::vector<std::unique_ptr<const B>> mItems;
};

} // namespace Vantrell::Debugging
