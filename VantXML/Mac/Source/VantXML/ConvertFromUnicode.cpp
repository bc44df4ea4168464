// UTF-16 to bytes through the Text Encoding Converter.
#include "VantXML/ConvertFromUnicode.h"

#include "VantXML/ConverterStatus.h"

namespace VantXML {

// Feeds UTF-16 through one Text Encoding Converter object and hands out bytes piece by piece. The
// constructor creates the converter and the destructor disposes of it. A caller repeats Convert
// until it returns true, then Flush in the same way, emptying its buffer between calls, because
// both move the caller's pointers past what was used.
ConvertFromUnicode::ConvertFromUnicode(TextEncoding to)
    : mEncoding(to)
    , mConverter(CreateConverter(TextEncoding::UTF16(), to)) {}

ConvertFromUnicode::~ConvertFromUnicode() {
    TECDisposeConverter(mConverter);
}

bool ConvertFromUnicode::Convert(const unsigned short*& in, const unsigned short* inEnd, char*& out,
                                 char* outEnd) {
    ByteCount consumed = 0;
    ByteCount produced = 0;
    const OSStatus status = TECConvertText(
        mConverter, reinterpret_cast<const UInt8*>(in),
        static_cast<ByteCount>((inEnd - in) * sizeof(unsigned short)), &consumed,
        reinterpret_cast<UInt8*>(out), static_cast<ByteCount>(outEnd - out), &produced);
    // Throws before in and out move, so a failed call leaves the caller's pointers where they
    // were.
    IsProgress(status);
    in += consumed / sizeof(unsigned short);
    out += produced;
    return status != kTECOutputBufferFullStatus;
}

bool ConvertFromUnicode::Flush(char*& out, char* outEnd) {
    ByteCount produced = 0;
    const OSStatus status = TECFlushText(mConverter, reinterpret_cast<UInt8*>(out),
                                         static_cast<ByteCount>(outEnd - out), &produced);
    IsProgress(status);
    out += produced;
    return status != kTECOutputBufferFullStatus;
}

} // namespace VantXML
