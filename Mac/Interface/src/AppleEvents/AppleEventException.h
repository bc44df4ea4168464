// Vantrell::AppleEventException, the exception of the Apple event layer: an
// error code with the error parameters a reply carries besides it (a
// message, the expected type, the offending object).
#pragma once

#include "Platform/ErrorCodeException.h"

#include <CoreServices/AEDataModel.h>

#include <cstdint>
#include <source_location>

namespace AppleEventWrappers {
class Stream;
}

namespace Vantrell {

class AppleEventException : public ErrorCodeException {
public:
    // An OSStatus error with no message, no expected type and no offending
    // object, raised from the caller's place.
    explicit AppleEventException(std::int32_t code,
                                 std::source_location where = std::source_location::current());
    // With a message that the reply carries as its error text.
    AppleEventException(std::int32_t code, const std::string& message,
                        std::source_location where = std::source_location::current());
    AppleEventException(const AppleEventException& other);
    AppleEventException& operator=(const AppleEventException& other);
    ~AppleEventException() override;

    // The offending object becomes a copy of the descriptor.
    void SetOffendingObject(const AEDesc& object);
    void SetExpectedType(std::uint32_t type) { mExpectedType = type; }
    std::uint32_t GetExpectedType() const { return mExpectedType; }
    const AEDesc& GetOffendingObject() const { return mOffendingObject; }

    // Writes 'errn', then 'errs' (when there is a message), 'errt' (when
    // there is an expected type) and 'erob' (when there is an offending
    // object) into a reply being built.
    void WriteReply(AppleEventWrappers::Stream& stream) const;

    // The 'errn' that reports an error code: the code itself, except that a
    // failure with code 0 reports -10000 rather than success.
    static std::int32_t ErrorNumberOfCode(std::int32_t code);

private:
    std::uint32_t mExpectedType = 0;
    AEDesc mOffendingObject{typeNull, nullptr};
};

} // namespace Vantrell
