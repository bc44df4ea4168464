// CFNumber keeps integers as 64-bit and floating values as double, with the
// type it was made with; CFBoolean is two immortal objects.
#include "CFRuntime.h"

#include <CoreFoundation/CFNumber.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Stores numbers in one of two wide forms and converts them on the way in and out. CFNumberCreate
// reads the caller's bytes according to the type and widens them; CFNumberGetValue narrows them
// again through the Store helpers, which report whether the value survived. Comparison works
// across both forms, and equality and hashing are built to follow it. Booleans are a separate type
// with two shared instances.
struct __CFNumber : CFRuntime::Object {
    __CFNumber(CFNumberType type, bool isFloat, std::int64_t integer, double floating)
        : Object(CFRuntime::kNumberTypeID)
        , mType(type)
        , mIsFloat(isFloat)
        , mInteger(integer)
        , mFloat(floating) {}

    bool Equal(const Object& other) const override {
        return CFNumberCompare(this, static_cast<const __CFNumber*>(&other), nullptr) ==
               kCFCompareEqualTo;
    }

    // Must agree with Equal, under which an integer 3 equals a float 3.0. Integers fold their high
    // half into the low one: 3 gives 3, and -1 gives 0.
    CFHashCode Hash() const override {
        if (!mIsFloat) {
            return static_cast<CFHashCode>(mInteger ^ (mInteger >> 32));
        }
        // Whole floating values take the integer route, so 3.0 also hashes to 3 and -0.0 to 0. The
        // bound stays below the 64-bit maximum of about 9.22e18, which keeps the cast defined; the
        // finite test excludes infinities and NaN.
        if (std::isfinite(mFloat) && std::trunc(mFloat) == mFloat && std::fabs(mFloat) < 9.0e18) {
            auto integer = static_cast<std::int64_t>(mFloat);
            return static_cast<CFHashCode>(integer ^ (integer >> 32));
        }
        std::uint64_t bits;
        std::memcpy(&bits, &mFloat, sizeof bits);
        return static_cast<CFHashCode>(bits ^ (bits >> 32));
    }

    std::u16string Description() const override {
        char buffer[64];
        std::to_chars_result result;
        if (!mIsFloat) {
            // The to_chars functions write no terminator, so the string is built up to result.ptr.
            result = std::to_chars(buffer, buffer + sizeof buffer, mInteger);
        } else if (mType == kCFNumberFloat32Type || mType == kCFNumberFloatType) {
            // Formatting as float gives the shortest text that identifies the float. A stored 0.1f
            // prints as 0.1, where its double form would print 0.10000000149011612.
            result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(mFloat));
        } else {
            result = std::to_chars(buffer, buffer + sizeof buffer, mFloat);
        }
        return std::u16string(buffer, result.ptr);
    }

    const CFNumberType mType;
    // Selects which of the two value fields counts; CFNumberCreate sets the other to zero.
    const bool mIsFloat;
    const std::int64_t mInteger;
    const double mFloat;
};

struct __CFBoolean : CFRuntime::Object {
    explicit __CFBoolean(bool value)
        : Object(CFRuntime::kBooleanTypeID)
        , mValue(value) {
        // The two constants are shared by all users, so an unbalanced release must not destroy
        // them.
        MakeImmortal();
    }
    std::u16string Description() const override { return mValue ? u"true" : u"false"; }
    const bool mValue;
};

namespace {

const __CFNumber* From(CFNumberRef number, const char* function) {
    return CFRuntime::Checked<const __CFNumber>(number, CFRuntime::kNumberTypeID, function);
}

// Copying bytes means the caller's pointer needs no particular alignment, but it must cover
// sizeof(T) bytes.
template <typename T>
T Read(const void* valuePtr) {
    T value;
    std::memcpy(&value, valuePtr, sizeof value);
    return value;
}

template <typename T>
void Write(void* valuePtr, T value) {
    std::memcpy(valuePtr, &value, sizeof value);
}

// Stores the number as the integer type T; false when that loses something.
template <typename T>
bool StoreInteger(const __CFNumber* number, void* valuePtr) {
    if (!number->mIsFloat) {
        auto value = static_cast<T>(number->mInteger); // wraps, as a C cast does
        Write(valuePtr, value);
        // Widening back exposes any loss: 300 stored as an 8-bit integer becomes 44, which differs
        // from 300, so the result is false although 44 was written.
        return static_cast<std::int64_t>(value) == number->mInteger;
    }
    double d = number->mFloat;
    // NaN has no integer counterpart and would pass both range tests below, so it is handled
    // before the cast.
    if (std::isnan(d)) {
        Write(valuePtr, T(0));
        return false;
    }
    constexpr auto low = static_cast<long double>(std::numeric_limits<T>::min());
    constexpr auto high = static_cast<long double>(std::numeric_limits<T>::max());
    long double truncated = std::trunc(static_cast<long double>(d));
    // Clamping comes before the cast because converting an out-of-range floating value is
    // undefined. For 8 bits, 1000.0 becomes 127 and negative infinity -128.
    T value = truncated < low    ? std::numeric_limits<T>::min()
              : truncated > high ? std::numeric_limits<T>::max()
                                 : static_cast<T>(truncated);
    Write(valuePtr, value);
    // Compared with the original, not the truncated value, so 3.7 writes 3 and returns false while
    // 3.0 returns true.
    return static_cast<long double>(value) == static_cast<long double>(d);
}

bool StoreFloat(const __CFNumber* number, void* valuePtr) {
    if (!number->mIsFloat) {
        auto value = static_cast<float>(number->mInteger);
        Write(valuePtr, value);
        // A float holds integers exactly only up to 2 to the 24th: 16777217 is written as 16777216
        // and reported as a loss.
        return static_cast<long double>(value) == static_cast<long double>(number->mInteger);
    }
    double d = number->mFloat;
    float value;
    // A finite double beyond float's range is turned into infinity by hand, since the plain cast
    // would be undefined. It then fails the equality test and returns false, while a true infinity
    // passes.
    if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) {
        value = d > 0 ? std::numeric_limits<float>::infinity()
                      : -std::numeric_limits<float>::infinity();
    } else {
        value = static_cast<float>(d);
    }
    Write(valuePtr, value);
    // NaN never equals itself, so it needs its own test to count as preserved.
    return std::isnan(d) || static_cast<double>(value) == d;
}

bool StoreDouble(const __CFNumber* number, void* valuePtr) {
    if (number->mIsFloat) {
        Write(valuePtr, number->mFloat);
        return true;
    }
    auto value = static_cast<double>(number->mInteger);
    Write(valuePtr, value);
    return static_cast<long double>(value) == static_cast<long double>(number->mInteger);
}

} // namespace

const CFBooleanRef kCFBooleanTrue = new __CFBoolean(true);
const CFBooleanRef kCFBooleanFalse = new __CFBoolean(false);

CFTypeID CFBooleanGetTypeID() {
    return CFRuntime::kBooleanTypeID;
}

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
    return CFRuntime::Checked<const __CFBoolean>(boolean, CFRuntime::kBooleanTypeID,
                                                 "CFBooleanGetValue")
        ->mValue;
}

CFTypeID CFNumberGetTypeID() {
    return CFRuntime::kNumberTypeID;
}

// The type decides how many bytes are read from valuePtr, so it must match the caller's variable.
// An unsupported type or a null pointer gives null.
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr) {
    if (!valuePtr) {
        return nullptr;
    }
    switch (theType) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
        return new __CFNumber(theType, false, Read<std::int8_t>(valuePtr), 0);
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
        return new __CFNumber(theType, false, Read<std::int16_t>(valuePtr), 0);
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
    // CFIndex is read as 32 bits here and in CFNumberGetValue; the two switches must stay in step.
    case kCFNumberCFIndexType:
        return new __CFNumber(theType, false, Read<std::int32_t>(valuePtr), 0);
    case kCFNumberLongType:
        return new __CFNumber(theType, false, Read<long>(valuePtr), 0);
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType:
        return new __CFNumber(theType, false, Read<std::int64_t>(valuePtr), 0);
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
        return new __CFNumber(theType, true, 0, Read<float>(valuePtr));
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
        return new __CFNumber(theType, true, 0, Read<double>(valuePtr));
    default:
        return nullptr;
    }
}

CFNumberType CFNumberGetType(CFNumberRef number) {
    return From(number, "CFNumberGetType")->mType;
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
    return From(number, "CFNumberIsFloatType")->mIsFloat;
}

// False does not mean the output is untouched: a lossy conversion still writes its wrapped,
// clamped or rounded value. Only a null pointer or an unsupported type writes nothing.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) {
    const __CFNumber* n = From(number, "CFNumberGetValue");
    if (!valuePtr) {
        return false;
    }
    switch (theType) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
        return StoreInteger<std::int8_t>(n, valuePtr);
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
        return StoreInteger<std::int16_t>(n, valuePtr);
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
    case kCFNumberCFIndexType:
        return StoreInteger<std::int32_t>(n, valuePtr);
    case kCFNumberLongType:
        return StoreInteger<long>(n, valuePtr);
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType:
        return StoreInteger<std::int64_t>(n, valuePtr);
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
        return StoreFloat(n, valuePtr);
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
        return StoreDouble(n, valuePtr);
    default:
        return false;
    }
}

CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void*) {
    const __CFNumber* a = From(number, "CFNumberCompare");
    const __CFNumber* b = From(otherNumber, "CFNumberCompare");
    // Two integers are compared directly, so large neighbouring values are not merged by
    // floating-point rounding.
    if (!a->mIsFloat && !b->mIsFloat) {
        return a->mInteger < b->mInteger   ? kCFCompareLessThan
               : a->mInteger > b->mInteger ? kCFCompareGreaterThan
                                           : kCFCompareEqualTo;
    }
    // If either side is floating, both are widened to long double; integer 1 against 1.5 gives
    // less-than.
    long double x = a->mIsFloat ? a->mFloat : static_cast<long double>(a->mInteger);
    long double y = b->mIsFloat ? b->mFloat : static_cast<long double>(b->mInteger);
    // NaN sorts below every other value and equals itself.
    if (std::isnan(x) || std::isnan(y)) {
        return std::isnan(x) && std::isnan(y) ? kCFCompareEqualTo
               : std::isnan(x)                ? kCFCompareLessThan
                                              : kCFCompareGreaterThan;
    }
    return x < y ? kCFCompareLessThan : x > y ? kCFCompareGreaterThan : kCFCompareEqualTo;
}
