// AppleEventWrappers::Desc, a descriptor that its owner disposes, with the
// ways the program makes one. Every failing Apple Event Manager call throws
// ErrorCodeException (error type 0) with the call's status, and a
// constructor that throws leaves no descriptor behind.
#pragma once

#include <CoreServices/AEDataModel.h>

#include <cstdint>
#include <string>

struct FSRef;
struct ProcessSerialNumber;
struct AliasRecord;

namespace AppleEventWrappers {

class Stream;

// The descriptor type that belongs to a value type of Desc's template
// constructor.
template <typename T>
struct DescTypeOf;
template <>
struct DescTypeOf<ProcessSerialNumber> {
    static constexpr DescType kType = typeProcessSerialNumber;
};
template <>
struct DescTypeOf<std::int32_t> {
    static constexpr DescType kType = typeSInt32;
};
template <>
struct DescTypeOf<FSRef> {
    static constexpr DescType kType = typeFSRef;
};

class Desc : public AEDesc {
public:
    // The null descriptor, to be filled by a call that takes an AEDesc*.
    Desc();
    // A descriptor of the type holding a copy of the bytes.
    Desc(std::uint32_t type, const void* data, std::uint32_t size);
    // Closes the stream into this descriptor.
    explicit Desc(Stream& stream);
    explicit Desc(const AEDesc* desc);
    Desc(const AEDesc& desc);
    Desc(const Desc& other);
    // Item index of a list, counted from 1, coerced to the type.
    Desc(const AEDesc* list, std::int32_t index, std::uint32_t desiredType);
    // The event's parameter coerced to the type. Pass the keyword as an
    // AEKeyword (a keyword constant), so that it is not taken for an index.
    Desc(const AEDesc* event, AEKeyword keyword, std::uint32_t desiredType);
    // An 'alis' of the alias record's bytes.
    explicit Desc(AliasRecord** alias);
    // An object specifier; the inputs stay the caller's.
    Desc(std::uint32_t desiredClass, AEDesc* container, std::uint32_t keyForm, AEDesc* keyData);
    // A comparison; the operands stay the caller's.
    Desc(std::uint32_t comparisonOperator, AEDesc* operand1, AEDesc* operand2);
    // 'TEXT' of the string's bytes.
    explicit Desc(const std::string& text);
    // 'psn ', 'long' or 'fsrf' of the value's bytes.
    template <typename T>
    requires requires { DescTypeOf<T>::kType; }
    explicit Desc(const T& value)
        : Desc(DescTypeOf<T>::kType, &value, sizeof value) {}

    Desc& operator=(const Desc& other);
    ~Desc();

    // Hands the descriptor to a caller's out-parameter: what the parameter
    // held is disposed, and this descriptor is left null.
    void MoveInto(AEDesc* destination);
    // Holds a copy of the descriptor in place of its own.
    void CopyFrom(const AEDesc& desc);
};

} // namespace AppleEventWrappers
