/*
 * Builds trees of debug values and renders them through a formatter. A list stores clones of the
 * values it is given, so the originals may be destroyed afterwards, and copying a list clones its
 * items in turn through the virtual clone.
 */
#include "Platform/DebugValue.h"

#include "Platform/DebugFormat.h"

namespace Vantrell::Debugging {

const B B::sNull;

B* B::clone() const {
    return new B();
}

const char* B::c_str() const {
    return nullptr;
}

std::uint32_t B::size() const {
    return 0;
}

const B& B::operator[](std::uint32_t) const {
    return sNull;
}

void B::Write(const VantPlatform::DebugFormat&) const {}

S::S(const char* text)
    : mText(text ? text : "") {}

S* S::clone() const {
    return new S(*this);
}

const char* S::c_str() const {
    return mText.c_str();
}

void S::Write(const VantPlatform::DebugFormat& format) const {
    format << mText;
}

V::V(const V& other)
    : B(other) {
    mItems.reserve(other.mItems.size());
    for (const B* item : other.mItems) {
        Add(*item);
    }
}

V::V(const std::vector<const B*>& items) {
    mItems.reserve(items.size());
    for (const B* item : items) {
        Add(*item);
    }
}

V& V::operator=(const V& other) {
    // Without this test, self-assignment would clear the very items it is about to clone.
    if (&other == this) {
        return *this;
    }
    Clear();
    for (const B* item : other.mItems) {
        Add(*item);
    }
    return *this;
}

V::~V() {
    Clear();
}

V* V::clone() const {
    return new V(*this);
}

std::uint32_t V::size() const {
    return static_cast<std::uint32_t>(mItems.size());
}

const B& V::operator[](std::uint32_t index) const {
    // An index past the end yields the shared empty value: with two items, index 2 gives sNull.
    return index < mItems.size() ? *mItems[index] : sNull;
}

void V::Write(const VantPlatform::DebugFormat& format) const {
    std::string text = "{";
    for (std::size_t i = 0; i < mItems.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        // Each item gets its own formatter so that its text can be read back. That text is empty
        // here, so two items build "{, }", which the final output operator discards.
        VantPlatform::DebugFormat itemFormat;
        mItems[i]->Write(itemFormat);
        text += static_cast<const std::string&>(itemFormat);
    }
    text += "}";
    format << text;
}

void V::Add(const char* text) {
    mItems.push_back(new S(text));
}

void V::Add(const B& value) {
    mItems.push_back(value.clone());
}

void V::Clear() {
    for (const B* item : mItems) {
        delete item;
    }
    mItems.clear();
}

} // namespace Vantrell::Debugging
