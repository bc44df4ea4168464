// Readers of event parameters: each holds the value read from one parameter
// of an event. A missing or unreadable parameter throws ErrorCodeException
// with the status, except where a reader takes a default.
//
//   HICommand command = EventParameter<HICommand>(event, kEventParamDirectObject);
//   UInt32 modifiers = EventParameter<UInt32>(event, kEventParamKeyModifiers, 0);
//   std::string text = CarbonEventParam<typeChar>(event, 'text');
#pragma once

#include "Interface/Events/EventParameterType.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Controls.h>
#include <Carbon/Drag.h>
#include <Carbon/QuickDraw.h>
#include <CoreGraphics/CGContext.h>

#include <string>
#include <type_traits>

namespace MacFramework {

namespace EventParameterDetail {
// Throws ErrorCodeException for a failed read.
[[noreturn]] void ThrowReadError(OSStatus status);

// Reads a fixed-size value of the type code, throwing on any failure.
template <typename T>
void Read(EventRef event, EventParamName name, EventParamType type, T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    OSStatus status = GetEventParameter(event, name, type, nullptr, sizeof(T), nullptr, &value);
    if (status != noErr) {
        ThrowReadError(status);
    }
}

// Reads text in two steps: the first read into the given buffer learns the
// size; a buffer that has to grow is read again. A missing parameter keeps
// the buffer when keepOnMissing, else gives an empty text.
template <typename Text>
void ReadText(EventRef event, EventParamName name, EventParamType type, Text& text,
              bool keepOnMissing) {
    using Unit = typename Text::value_type;
    ByteCount bytes = 0;
    OSStatus status =
        GetEventParameter(event, name, type, nullptr,
                          static_cast<ByteCount>(text.size() * sizeof(Unit)), &bytes, text.data());
    if (status == eventParameterNotFoundErr) {
        if (!keepOnMissing) {
            text.clear();
        }
        return;
    }
    if (status != noErr) {
        ThrowReadError(status);
    }
    std::size_t length = bytes / sizeof(Unit);
    bool grew = length > text.size();
    text.resize(length);
    if (grew) {
        status =
            GetEventParameter(event, name, type, nullptr,
                              static_cast<ByteCount>(length * sizeof(Unit)), &bytes, text.data());
        if (status != noErr) {
            ThrowReadError(status);
        }
    }
}
} // namespace EventParameterDetail

template <typename T>
class EventParameter {
public:
    EventParameter(EventRef event, EventParamName name) {
        EventParameterDetail::Read(event, name, EventParameterType<T>::kType, mValue);
    }
    // The one reader with a default, for UInt32: a missing parameter leaves
    // the default; any other failure throws.
    EventParameter(EventRef event, EventParamName name,
                   T defaultValue) requires std::is_same_v<T, UInt32> : mValue(defaultValue) {
        OSStatus status =
            GetEventParameter(event, name, typeUInt32, nullptr, sizeof(T), nullptr, &mValue);
        if (status == eventParameterNotFoundErr) {
            mValue = defaultValue;
        } else if (status != noErr) {
            EventParameterDetail::ThrowReadError(status);
        }
    }

    const T& Get() const { return mValue; }
    operator const T&() const { return mValue; }

private:
    T mValue{};
};

// The value type each type code reads into.
template <EventParamType kType>
struct CarbonEventParamValue;
template <>
struct CarbonEventParamValue<typeCGContextRef> {
    using Type = CGContextRef;
};
template <>
struct CarbonEventParamValue<typeQDPoint> {
    using Type = Point;
};
template <>
struct CarbonEventParamValue<typeDragRef> {
    using Type = DragRef;
};
template <>
struct CarbonEventParamValue<typeControlPartCode> {
    using Type = ControlPartCode;
};
template <>
struct CarbonEventParamValue<typeChar> {
    using Type = std::string;
};
template <>
struct CarbonEventParamValue<typeUnicodeText> {
    using Type = std::u16string;
};

template <EventParamType kType>
class CarbonEventParam {
public:
    using Value = typename CarbonEventParamValue<kType>::Type;
    static constexpr bool kIsText = kType == typeChar || kType == typeUnicodeText;

    // Text without a default starts from a buffer of two characters; a
    // missing text parameter gives the empty text.
    CarbonEventParam(EventRef event, EventParamName name) {
        if constexpr (kIsText) {
            mValue.resize(2);
            EventParameterDetail::ReadText(event, name, kType, mValue, false);
        } else {
            EventParameterDetail::Read(event, name, kType, mValue);
        }
    }
    // Text with a default: a missing parameter keeps the default.
    CarbonEventParam(EventRef event, EventParamName name,
                     const Value& defaultValue) requires kIsText : mValue(defaultValue) {
        EventParameterDetail::ReadText(event, name, kType, mValue, true);
    }

    const Value& Get() const { return mValue; }
    operator const Value&() const { return mValue; }

private:
    Value mValue{};
};

} // namespace MacFramework
