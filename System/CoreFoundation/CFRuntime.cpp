// Retain and release, the generic calls of CFBase.h, and kCFNull.
#include "CFRuntime.h"

#include "CFStringObject.h"
#include "CFUTF16.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace CFRuntime {

// Implements the reference counting and the generic calls that work on any CoreFoundation
// reference. The public functions stop the program on null, turn the reference into an Object and
// pass the call to it; types override Equal, Hash and Description where identity is not enough,
// and otherwise get the address-based versions. Conversions between UTF-8 and UTF-16 live here too
// and replace what they cannot convert.
CFHashCode Object::Hash() const {
    auto address = reinterpret_cast<std::uintptr_t>(this);
    return static_cast<CFHashCode>(address ^ (address >> 32));
}

// Relaxed order is enough, because the caller already holds a reference and nothing else is
// published by the increment.
void Object::Retain() {
    if (!mImmortal) {
        mRetainCount.fetch_add(1, std::memory_order_relaxed);
    }
}

void Object::Release() {
    if (mImmortal) {
        return;
    }
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire and release order makes other threads' earlier writes to the object visible
    // before it is destroyed.
    CFIndex before = mRetainCount.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 1) {
        delete this;
    } else if (before <= 0) {
        Fatal("CFRelease", "object released more often than retained");
    }
}

CFIndex Object::GetRetainCount() const {
    // Immortal objects are not counted, so they report the largest value instead of a number that
    // means nothing.
    return mImmortal ? std::numeric_limits<CFIndex>::max() : mRetainCount.load();
}

void Fatal(const char* function, const char* problem) {
    std::fprintf(stderr, "CoreFoundation: %s: %s\n", function, problem);
    std::abort();
}

std::u16string FromUTF8(const std::string& text) {
    std::u16string units;
    units.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The first byte gives the number of bytes that follow, and -1 marks a continuation byte
        // standing where a character should start.
        int extra = byte < 0x80 ? 0 : byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : -1;
        char32_t c = 0xFFFD;
        std::size_t length = 1;
        if (extra == 0) {
            c = byte;
        } else if (extra > 0 && i + extra < text.size() + 1) {
            // For C3 A9, extra is 1 and the mask is 0x1F, leaving 3; adding the low six bits of A9
            // gives 0xE9.
            char32_t value = byte & (0x3F >> extra);
            int k = 1;
            for (; k <= extra && i + k < text.size() && (text[i + k] & 0xC0) == 0x80; ++k) {
                value = (value << 6) | (text[i + k] & 0x3F);
            }
            // An incomplete sequence keeps the defaults: one U+FFFD, and a step of one byte, so
            // decoding resumes at the very next byte.
            if (k > extra) {
                c = value;
                length = extra + 1;
            }
        }
        CFUTF16::Append(units, c);
        i += length;
    }
    return units;
}

std::string ToUTF8(const std::u16string& text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = CFUTF16::Decode(text, i);
        // UTF-8 carries characters only: a lone surrogate cannot be encoded.
        if (CFUTF16::IsSurrogate(c)) {
            c = CFUTF16::kReplacementCharacter;
        }
        AppendUTF8(bytes, c);
    }
    return bytes;
}

} // namespace CFRuntime

using CFRuntime::ToObject;

CFTypeRef CFRetain(CFTypeRef object) {
    if (!object) {
        CFRuntime::Fatal("CFRetain", "null reference");
    }
    const_cast<CFRuntime::Object*>(ToObject(object))->Retain();
    return object;
}

void CFRelease(CFTypeRef object) {
    if (!object) {
        CFRuntime::Fatal("CFRelease", "null reference");
    }
    const_cast<CFRuntime::Object*>(ToObject(object))->Release();
}

CFIndex CFGetRetainCount(CFTypeRef object) {
    if (!object) {
        CFRuntime::Fatal("CFGetRetainCount", "null reference");
    }
    return ToObject(object)->GetRetainCount();
}

CFTypeID CFGetTypeID(CFTypeRef object) {
    if (!object) {
        CFRuntime::Fatal("CFGetTypeID", "null reference");
    }
    return ToObject(object)->GetTypeID();
}

Boolean CFEqual(CFTypeRef object1, CFTypeRef object2) {
    if (!object1 || !object2) {
        CFRuntime::Fatal("CFEqual", "null reference");
    }
    if (object1 == object2) {
        return true;
    }
    const CFRuntime::Object* a = ToObject(object1);
    const CFRuntime::Object* b = ToObject(object2);
    // The types are compared first because Equal expects an object of its own type.
    return a->GetTypeID() == b->GetTypeID() && a->Equal(*b);
}

CFHashCode CFHash(CFTypeRef object) {
    if (!object) {
        CFRuntime::Fatal("CFHash", "null reference");
    }
    return ToObject(object)->Hash();
}

CFStringRef CFCopyDescription(CFTypeRef object) {
    if (!object) {
        CFRuntime::Fatal("CFCopyDescription", "null reference");
    }
    const CFRuntime::Object* o = ToObject(object);
    if (o->GetTypeID() == CFRuntime::kStringTypeID) {
        return CFStringCreateCopy(kCFAllocatorDefault, static_cast<CFStringRef>(object));
    }
    return __CFString::Create(o->Description());
}

namespace {
struct NullObject : CFRuntime::Object {
    NullObject()
        : Object(CFRuntime::kNullTypeID) {
        MakeImmortal();
    }
    std::u16string Description() const override { return u"<null>"; }
};
} // namespace

// Made once and never freed.
const CFNullRef kCFNull =
    reinterpret_cast<CFNullRef>(static_cast<const CFRuntime::Object*>(new NullObject()));

CFTypeID CFNullGetTypeID() {
    return CFRuntime::kNullTypeID;
}
