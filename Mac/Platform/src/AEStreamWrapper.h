// AppleEventWrappers::Stream, a writer over an Apple Event Manager stream
// that builds a descriptor, a new Apple event, or the parameters of a
// reply. Failures throw ErrorCodeException (error type 0) with the
// manager's status.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreServices/AEDataModel.h>

#include <cstdint>
#include <string>

struct FSRef;
struct ProcessSerialNumber;
using AEStreamRef = struct OpaqueAEStreamRef*;

namespace MacFramework {
class String;
}

namespace AppleEventWrappers {

class Desc;

class Stream {
public:
    // Opens a record (of the descriptor type) or a list for the scope's
    // life. A failure to close throws when the scope ends normally.
    class Record {
    public:
        Record(Stream& stream, std::uint32_t type);
        Record(const Record&) = delete;
        Record& operator=(const Record&) = delete;
        ~Record() noexcept(false);

    private:
        Stream& mStream;
        int mUncaught;
    };
    class List {
    public:
        explicit List(Stream& stream);
        List(const List&) = delete;
        List& operator=(const List&) = delete;
        ~List() noexcept(false);

    private:
        Stream& mStream;
        int mUncaught;
    };

    // A stream that builds one descriptor.
    Stream();
    // A stream that builds an Apple event addressed to the process.
    Stream(std::uint32_t eventClass, std::uint32_t eventID, const ProcessSerialNumber& process);
    // A stream that adds parameters to a copy of the event (a reply).
    explicit Stream(const AEDesc* event);
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    // Throws away what was built unless it was closed or sent.
    ~Stream();

    // Closes the stream into result, which must hold a descriptor (the null
    // descriptor or one to replace, such as the reply the stream was opened
    // on); nothing once closed.
    void Close(AEDesc* result);
    // Closes the stream into an event and sends it (normal priority, the
    // default timeout); nothing once closed.
    void Send(AEDesc* reply, std::int32_t sendMode);
    // Sends without waiting for a reply.
    void Send();

    void WriteKey(std::uint32_t keyword);
    void WriteNull();

    Stream& operator<<(const AEDesc* desc);
    Stream& operator<<(const Desc& desc);
    Stream& operator<<(bool value);
    // 'TEXT' of the bytes.
    Stream& operator<<(const std::string& text);
    // 'utxt'; characters above U+FFFF become surrogate pairs.
    Stream& operator<<(const std::wstring& text);
    Stream& operator<<(CFStringRef text);
    Stream& operator<<(const MacFramework::String& text);
    // 'type': a four-character code.
    Stream& operator<<(std::uint32_t code);
    Stream& operator<<(std::int32_t value);
    Stream& operator<<(std::int16_t value);
    Stream& operator<<(double value);
    Stream& operator<<(const FSRef& ref);

    // The value's bytes under the descriptor type.
    template <typename T>
    void WriteData(const T& value, std::uint32_t type) {
        WriteBytes(type, &value, sizeof value);
    }
    void WriteBytes(std::uint32_t type, const void* data, std::size_t size);

private:
    AEStreamRef Open() const;

    AEStreamRef mStream = nullptr;
};

} // namespace AppleEventWrappers
