// StAEDescriptor, a scope owner of one descriptor that starts as the null
// descriptor, with typed assignments and tolerant parameter reads.
#pragma once

#include <CoreServices/AEDataModel.h>

#include <cstdint>

struct FSSpec;

class StAEDescriptor {
public:
    StAEDescriptor();
    StAEDescriptor(std::uint32_t type, const void* data, std::int32_t size);
    // 'bool' of one byte.
    explicit StAEDescriptor(unsigned char value);
    explicit StAEDescriptor(std::int16_t value);
    explicit StAEDescriptor(std::int32_t value);
    // 'type': a four-character code.
    explicit StAEDescriptor(std::uint32_t code);
    // 'TEXT' of a Pascal string (a length byte, then the characters).
    explicit StAEDescriptor(const unsigned char* pascalString);
    explicit StAEDescriptor(const FSSpec& spec);
    StAEDescriptor(const StAEDescriptor& other);
    // A parameter of a record or event, null when it is not there: a null
    // descriptor gives null; a record or event gives its parameter, null on
    // any failure; anything else is coerced to a record first (a failure of
    // that coercion throws) and a missing parameter gives null while other
    // failures throw.
    StAEDescriptor(const AEDesc& record, AEKeyword keyword, std::uint32_t desiredType);
    StAEDescriptor& operator=(const StAEDescriptor& other) { return Assign(other); }
    ~StAEDescriptor();

    // Each disposes what is held, then holds the new descriptor; assigning
    // a descriptor to itself changes nothing.
    StAEDescriptor& Assign(unsigned char value);
    StAEDescriptor& Assign(std::int16_t value);
    StAEDescriptor& Assign(std::int32_t value);
    StAEDescriptor& Assign(std::uint32_t code);
    StAEDescriptor& Assign(const unsigned char* pascalString);
    StAEDescriptor& Assign(const FSSpec& spec);
    StAEDescriptor& Assign(const StAEDescriptor& other);

    // The event's parameter; any failure throws.
    void GetParamDesc(const AEDesc& event, AEKeyword keyword, std::uint32_t desiredType);
    // The same, except that a missing parameter leaves the null descriptor.
    void GetOptionalParamDesc(const AEDesc& event, AEKeyword keyword, std::uint32_t desiredType);
    void Dispose();

    bool IsNull() const { return mDesc.dataHandle == nullptr; }
    DescType DescriptorType() const { return mDesc.descriptorType; }
    const AEDesc& Get() const { return mDesc; }
    // The descriptor itself, for calls that fill it.
    AEDesc* Out() { return &mDesc; }
    operator const AEDesc&() const { return mDesc; }

private:
    StAEDescriptor& Replace(std::uint32_t type, const void* data, std::int32_t size);

    AEDesc mDesc{typeNull, nullptr};
};
