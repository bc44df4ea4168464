/*
 * Writes Apple event data piece by piece into a manager stream, then turns the result into a
 * descriptor or sends it. The operator<< overloads pick a descriptor type from the C++ type and,
 * apart from those for descriptors, end in WriteBytes. Writes get the stream through Open(), which
 * throws once Close or Send has cleared mStream. Inside a Record scope a WriteKey comes before
 * each value. Record and List scopes can nest, and must end before the stream is closed.
 */
#include "Platform/AEStreamWrapper.h"

#include "Platform/AEDescWrapper.h"
#include "Platform/ConvertUTF.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <CoreFoundation/CFString.h>
#include <CoreServices/AEHelpers.h>
#include <CoreServices/AEInteraction.h>
#include <CoreServices/Files.h>
#include <CoreServices/Processes.h>

#include <algorithm>
#include <exception>
#include <vector>

namespace AppleEventWrappers {

namespace {

// The UTF-16 units of a CoreFoundation string: its own storage when it
// exposes it, else copied out in chunks.
std::vector<UniChar> UnitsOf(CFStringRef text) {
    const CFIndex length = CFStringGetLength(text);
    std::vector<UniChar> units(static_cast<std::size_t>(length));
    if (length == 0) {
        return units;
    }
    // Null only means that the string exposes no UTF-16 buffer, not a failure. The loop below then
    // copies, 600 units as 256, 256 and 88.
    if (const UniChar* direct = CFStringGetCharactersPtr(text)) {
        std::copy(direct, direct + length, units.begin());
        return units;
    }
    constexpr CFIndex kChunk = 256;
    for (CFIndex start = 0; start < length; start += kChunk) {
        const CFIndex count = std::min(kChunk, length - start);
        CFStringGetCharacters(text, CFRangeMake(start, count),
                              units.data() + static_cast<std::size_t>(start));
    }
    return units;
}

} // namespace

// ---- Scopes ----

Stream::Record::Record(Stream& stream, std::uint32_t type)
    : mStream(stream)
    , mUncaught(std::uncaught_exceptions()) {
    // If this throws, the destructor doesn't run, so a record that failed to open is not closed.
    ThrowIfError(AEStreamOpenRecord(mStream.Open(), type));
}

Stream::Record::~Record() noexcept(false) {
    // Tests mStream directly because Open() would throw even during unwinding.
    const OSErr status = mStream.mStream != nullptr
                             ? AEStreamCloseRecord(mStream.mStream)
                             : static_cast<OSErr>(errAEStreamAlreadyConverted);
    // Throws only if no exception has started since the constructor, as a second one during
    // unwinding would end the program. Comparing with the stored count instead of 0 keeps errors
    // visible in a scope opened during an earlier unwinding: 1 then and 1 now still throws.
    if (std::uncaught_exceptions() == mUncaught) {
        ThrowIfError(status);
    }
}

Stream::List::List(Stream& stream)
    : mStream(stream)
    , mUncaught(std::uncaught_exceptions()) {
    ThrowIfError(AEStreamOpenList(mStream.Open()));
}

Stream::List::~List() noexcept(false) {
    const OSErr status = mStream.mStream != nullptr
                             ? AEStreamCloseList(mStream.mStream)
                             : static_cast<OSErr>(errAEStreamAlreadyConverted);
    // Same rule as in Record: a failed close is reported only on a normal exit.
    if (std::uncaught_exceptions() == mUncaught) {
        ThrowIfError(status);
    }
}

// ---- The stream ----

Stream::Stream()
    : mStream(AEStreamOpen()) {}

Stream::Stream(std::uint32_t eventClass, std::uint32_t eventID, const ProcessSerialNumber& process)
    : mStream(AEStreamCreateEvent(eventClass, eventID, typeProcessSerialNumber, &process,
                                  sizeof process, kAutoGenerateReturnID, kAnyTransactionID)) {
    // Creation returns no status, only a null stream, so paramErr serves as the error.
    if (mStream == nullptr) {
        ThrowIfError(paramErr);
    }
}

Stream::Stream(const AEDesc* event) {
    AppleEvent copy{typeNull, nullptr};
    ThrowIfError(AEDuplicateDesc(event, &copy));
    // On success the stream takes the copy over; only a failed open leaves it to be disposed here.
    // The caller's event isn't touched.
    mStream = AEStreamOpenEvent(&copy);
    if (mStream == nullptr) {
        AEDisposeDesc(&copy);
        ThrowIfError(errAENotAppleEvent);
    }
}

Stream::~Stream() {
    if (mStream != nullptr) {
        AEStreamClose(mStream, nullptr);
    }
}

AEStreamRef Stream::Open() const {
    if (mStream == nullptr) {
        ThrowIfError(errAEStreamAlreadyConverted);
    }
    return mStream;
}

void Stream::Close(AEDesc* result) {
    if (mStream == nullptr) {
        return;
    }
    AEStreamRef stream = mStream;
    // Cleared before the close, because AEStreamClose gives up the stream even when it fails and
    // the destructor must not close it again.
    mStream = nullptr;
    // What result held (the reply this stream filled a copy of) gives way
    // to what was built only when the close succeeds.
    AEDesc built{typeNull, nullptr};
    ThrowIfError(AEStreamClose(stream, &built));
    AEDisposeDesc(result);
    *result = built;
}

void Stream::Send(AEDesc* reply, std::int32_t sendMode) {
    if (mStream == nullptr) {
        return;
    }
    AppleEvent event{typeNull, nullptr};
    // Closing ends the stream, so a failed AESend can't be repeated from here; a second Send
    // returns without touching reply.
    Close(&event);
    const OSErr status =
        AESend(&event, reply, sendMode, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr);
    AEDisposeDesc(&event);
    ThrowIfError(status);
}

void Stream::Send() {
    AppleEvent reply{typeNull, nullptr};
    try {
        Send(&reply, kAENoReply);
    } catch (...) {
        // A plain AppleEvent has no destructor, hence the disposal on both paths.
        AEDisposeDesc(&reply);
        throw;
    }
    AEDisposeDesc(&reply);
}

void Stream::WriteKey(std::uint32_t keyword) {
    ThrowIfError(AEStreamWriteKey(Open(), keyword));
}

void Stream::WriteNull() {
    // A null descriptor still counts as a value, so it can fill the place after a WriteKey.
    WriteBytes(typeNull, nullptr, 0);
}

void Stream::WriteBytes(std::uint32_t type, const void* data, std::size_t size) {
    ThrowIfError(AEStreamWriteDesc(Open(), type, data, static_cast<Size>(size)));
}

Stream& Stream::operator<<(const AEDesc* desc) {
    ThrowIfError(AEStreamWriteAEDesc(Open(), desc));
    return *this;
}

Stream& Stream::operator<<(const Desc& desc) {
    return *this << static_cast<const AEDesc*>(&desc);
}

Stream& Stream::operator<<(bool value) {
    // Written as one byte under typeBoolean, which the bool reader in ParameterReaders takes back
    // by its byte.
    const std::uint8_t byte = value ? 1 : 0;
    WriteBytes(typeBoolean, &byte, sizeof byte);
    return *this;
}

Stream& Stream::operator<<(const std::string& text) {
    WriteBytes(typeChar, text.data(), text.size());
    return *this;
}

Stream& Stream::operator<<(const std::wstring& text) {
    std::vector<UniChar> units;
    units.reserve(text.size());
    for (const wchar_t c : text) {
        // U+1F600, for example, becomes the two units D83D and DE00, 4 bytes in all.
        Vantrell::AppendUTF16(units, static_cast<Vantrell::UTF32>(c));
    }
    WriteBytes(typeUnicodeText, units.data(), units.size() * sizeof(UniChar));
    return *this;
}

Stream& Stream::operator<<(CFStringRef text) {
    const std::vector<UniChar> units = UnitsOf(text);
    WriteBytes(typeUnicodeText, units.data(), units.size() * sizeof(UniChar));
    return *this;
}

Stream& Stream::operator<<(const MacFramework::String& text) {
    return *this << static_cast<CFStringRef>(text);
}

Stream& Stream::operator<<(std::uint32_t code) {
    // An unsigned value is written as a code, not a number: 5u gives typeType, while 5 picks the
    // int32_t overload and gives typeSInt32.
    WriteBytes(typeType, &code, sizeof code);
    return *this;
}

Stream& Stream::operator<<(std::int32_t value) {
    WriteBytes(typeSInt32, &value, sizeof value);
    return *this;
}

Stream& Stream::operator<<(std::int16_t value) {
    WriteBytes(typeSInt16, &value, sizeof value);
    return *this;
}

Stream& Stream::operator<<(double value) {
    WriteBytes(typeIEEE64BitFloatingPoint, &value, sizeof value);
    return *this;
}

Stream& Stream::operator<<(const FSRef& ref) {
    WriteBytes(typeFSRef, &ref, sizeof ref);
    return *this;
}

} // namespace AppleEventWrappers
