// Bytes to UTF-16 through the Text Encoding Converter.
#include "VantXML/ConvertToUnicode.h"

#include "VantXML/ConverterStatus.h"

namespace VantXML {

// Feeds encoded bytes through one Text Encoding Converter object and hands out UTF-16 units. The
// converter keeps state between calls, so the pieces of one text go to Convert in order and Flush
// ends the text. Reset swaps in a converter for another source encoding while the object stays in
// use.
ConvertToUnicode::ConvertToUnicode(TextEncoding from)
    : mEncoding(from)
    , mConverter(CreateConverter(from, TextEncoding::UTF16())) {}

ConvertToUnicode::~ConvertToUnicode() {
    TECDisposeConverter(mConverter);
}

bool ConvertToUnicode::Convert(const char*& in, const char* inEnd, unsigned short*& out,
                               unsigned short* outEnd) {
    ByteCount consumed = 0;
    ByteCount produced = 0;
    const OSStatus status =
        TECConvertText(mConverter, reinterpret_cast<const UInt8*>(in),
                       static_cast<ByteCount>(inEnd - in), &consumed, reinterpret_cast<UInt8*>(out),
                       static_cast<ByteCount>((outEnd - out) * sizeof(unsigned short)), &produced);
    IsProgress(status);
    in += consumed;
    // The converter counts bytes but out steps by units, so 6 bytes produced move it by 3.
    out += produced / sizeof(unsigned short);
    return status != kTECOutputBufferFullStatus;
}

bool ConvertToUnicode::Flush(unsigned short*& out, unsigned short* outEnd) {
    ByteCount produced = 0;
    const OSStatus status =
        TECFlushText(mConverter, reinterpret_cast<UInt8*>(out),
                     static_cast<ByteCount>((outEnd - out) * sizeof(unsigned short)), &produced);
    IsProgress(status);
    out += produced / sizeof(unsigned short);
    return status != kTECOutputBufferFullStatus;
}

void ConvertToUnicode::Reset(TextEncoding from) {
    // Created before the old one is disposed of: if this throws, mConverter and mEncoding still
    // match and the destructor has a valid converter to release.
    TECObjectRef replacement = CreateConverter(from, TextEncoding::UTF16());
    TECDisposeConverter(mConverter);
    mConverter = replacement;
    mEncoding = from;
}

} // namespace VantXML
