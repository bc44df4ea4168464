/*
 * Carries an Apple event error, with an optional message, expected type and offending object, from
 * the throw to the reply, where WriteReply turns it into error parameters.
 */
#include "Interface/AppleEvents/AppleEventException.h"

#include "Platform/AEDescWrapper.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/ThrowIfError.h"

namespace Vantrell {

AppleEventException::AppleEventException(std::int32_t code, std::source_location where)
    : ErrorCodeException(kOSStatus, code, where.file_name(),
                         static_cast<std::int32_t>(where.line())) {
    // An empty message makes WriteReply leave out the error string.
    SetMessage(std::string());
}

AppleEventException::AppleEventException(std::int32_t code, const std::string& message,
                                         std::source_location where)
    : AppleEventException(code, where) {
    SetMessage(message);
}

AppleEventException::AppleEventException(const AppleEventException& other)
    : ErrorCodeException(other)
    , mExpectedType(other.mExpectedType) {
    // The descriptor is duplicated because each exception disposes its own in the destructor;
    // sharing one would dispose it twice.
    SetOffendingObject(other.mOffendingObject);
}

AppleEventException& AppleEventException::operator=(const AppleEventException& other) {
    if (this != &other) {
        ErrorCodeException::operator=(other);
        mExpectedType = other.mExpectedType;
        SetOffendingObject(other.mOffendingObject);
    }
    return *this;
}

AppleEventException::~AppleEventException() {
    AEDisposeDesc(&mOffendingObject);
}

void AppleEventException::SetOffendingObject(const AEDesc& object) {
    AppleEventWrappers::Desc copy;
    // Copying into a local first means that a copy that throws leaves the current offending object
    // untouched.
    copy.CopyFrom(object);
    copy.MoveInto(&mOffendingObject);
}

std::int32_t AppleEventException::ErrorNumberOfCode(std::int32_t code) {
    // An error number of 0 in a reply would read as success, so a zero code is reported as
    // errAEEventFailed.
    return code != 0 ? code : errAEEventFailed;
}

void AppleEventException::WriteReply(AppleEventWrappers::Stream& stream) const {
    stream.WriteKey(keyErrorNumber);
    stream << ErrorNumberOfCode(GetErrorCode());
    if (!GetMessage().empty()) {
        stream.WriteKey(keyErrorString);
        stream << GetMessage();
    }
    // A zero type or a null descriptor means the detail was not set, and its key is omitted.
    if (mExpectedType != 0) {
        stream.WriteKey('errt');
        stream << mExpectedType;
    }
    if (mOffendingObject.descriptorType != typeNull) {
        stream.WriteKey('erob');
        stream << &mOffendingObject;
    }
}

} // namespace Vantrell
