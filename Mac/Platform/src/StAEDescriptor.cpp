/*
 * Owns one AEDesc and releases it with the scope. The typed constructors go through the Assign
 * overloads, which give each C++ type its descriptor type and end in Replace. Replace and the
 * parameter reads first return the object to the null descriptor, because the Apple Event Manager
 * calls overwrite their output without disposing of what was there.
 */
#include "Platform/StAEDescriptor.h"

#include "Platform/ThrowIfError.h"

#include <CoreServices/Files.h>

StAEDescriptor::StAEDescriptor() = default;

StAEDescriptor::StAEDescriptor(std::uint32_t type, const void* data, std::int32_t size) {
    Replace(type, data, size);
}

StAEDescriptor::StAEDescriptor(unsigned char value) {
    Assign(value);
}

StAEDescriptor::StAEDescriptor(std::int16_t value) {
    Assign(value);
}

StAEDescriptor::StAEDescriptor(std::int32_t value) {
    Assign(value);
}

StAEDescriptor::StAEDescriptor(std::uint32_t code) {
    Assign(code);
}

StAEDescriptor::StAEDescriptor(const unsigned char* pascalString) {
    Assign(pascalString);
}

StAEDescriptor::StAEDescriptor(const FSSpec& spec) {
    Assign(spec);
}

StAEDescriptor::StAEDescriptor(const StAEDescriptor& other) {
    Assign(other);
}

StAEDescriptor::StAEDescriptor(const AEDesc& record, AEKeyword keyword, std::uint32_t desiredType) {
    if (record.descriptorType == typeNull) {
        return;
    }
    if (record.descriptorType == typeAERecord || record.descriptorType == typeAppleEvent) {
        if (AEGetParamDesc(&record, keyword, desiredType, &mDesc) != noErr) {
            // A failure here is not reported; resetting the descriptor makes IsNull the caller's
            // way to notice it.
            AEInitializeDesc(&mDesc);
        }
        return;
    }
    AEDesc coerced{typeNull, nullptr};
    ThrowIfError(AECoerceDesc(&record, typeAERecord, &coerced));
    const OSErr status = AEGetParamDesc(&coerced, keyword, desiredType, &mDesc);
    // The coerced record is a separate descriptor with no scope owner, so it is disposed of before
    // the status is examined and possibly thrown.
    AEDisposeDesc(&coerced);
    if (status != errAEDescNotFound) {
        ThrowIfError(status);
    }
}

StAEDescriptor::~StAEDescriptor() {
    Dispose();
}

StAEDescriptor& StAEDescriptor::Replace(std::uint32_t type, const void* data, std::int32_t size) {
    // The old descriptor goes before data is read, so data must not point into the descriptor held
    // here.
    Dispose();
    ThrowIfError(AECreateDesc(type, data, size, &mDesc));
    return *this;
}

StAEDescriptor& StAEDescriptor::Assign(unsigned char value) {
    return Replace(typeBoolean, &value, sizeof value);
}

StAEDescriptor& StAEDescriptor::Assign(std::int16_t value) {
    return Replace(typeSInt16, &value, sizeof value);
}

StAEDescriptor& StAEDescriptor::Assign(std::int32_t value) {
    return Replace(typeSInt32, &value, sizeof value);
}

StAEDescriptor& StAEDescriptor::Assign(std::uint32_t code) {
    // An unsigned 32-bit value is stored as a type code, not as a number; a number has to be
    // passed as std::int32_t to become typeSInt32.
    return Replace(typeType, &code, sizeof code);
}

StAEDescriptor& StAEDescriptor::Assign(const unsigned char* pascalString) {
    // For the bytes 3, 'a', 'b', 'c' this passes the address of 'a' and the size 3. The pointer
    // must not be null.
    return Replace(typeChar, pascalString + 1, pascalString[0]);
}

StAEDescriptor& StAEDescriptor::Assign(const FSSpec& spec) {
    return Replace(typeFSS, &spec, sizeof spec);
}

StAEDescriptor& StAEDescriptor::Assign(const StAEDescriptor& other) {
    if (this != &other) {
        // The duplicate is made in a local first, so a failure throws while the old descriptor is
        // still held.
        AEDesc copy{typeNull, nullptr};
        ThrowIfError(AEDuplicateDesc(&other.mDesc, &copy));
        Dispose();
        mDesc = copy;
    }
    return *this;
}

void StAEDescriptor::GetParamDesc(const AEDesc& event, AEKeyword keyword,
                                  std::uint32_t desiredType) {
    Dispose();
    ThrowIfError(AEGetParamDesc(&event, keyword, desiredType, &mDesc));
}

void StAEDescriptor::GetOptionalParamDesc(const AEDesc& event, AEKeyword keyword,
                                          std::uint32_t desiredType) {
    Dispose();
    const OSErr status = AEGetParamDesc(&event, keyword, desiredType, &mDesc);
    if (status != errAEDescNotFound) {
        ThrowIfError(status);
    }
}

void StAEDescriptor::Dispose() {
    if (mDesc.dataHandle != nullptr) {
        AEDisposeDesc(&mDesc);
    }
    // Back to the null descriptor, which makes a second Dispose, or the destructor after it, do
    // nothing more.
    AEInitializeDesc(&mDesc);
}
