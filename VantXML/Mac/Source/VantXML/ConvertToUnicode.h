// Converts bytes in one encoding to UTF-16 in pieces. A character split
// between two pieces is kept by the converter until the next piece.
#pragma once

#include <VantXML/TextEncoding.h>

struct OpaqueTECObjectRef;

namespace VantXML {

class ConvertToUnicode {
public:
    explicit ConvertToUnicode(TextEncoding from);
    ~ConvertToUnicode();
    ConvertToUnicode(const ConvertToUnicode&) = delete;
    ConvertToUnicode& operator=(const ConvertToUnicode&) = delete;

    // Converts as much of [in, inEnd) as fits in [out, outEnd) and advances
    // both. Returns true when all input is converted and nothing waits for
    // room; false when the output filled first. Other converter errors throw
    // XMLException with the status.
    bool Convert(const char*& in, const char* inEnd, unsigned short*& out, unsigned short* outEnd);
    // Writes what the converter still holds (a replacement for a character
    // the input ended inside) and starts afresh; false when the output
    // filled first.
    bool Flush(unsigned short*& out, unsigned short* outEnd);
    // Starts again with another source encoding.
    void Reset(TextEncoding from);

    TextEncoding GetEncoding() const { return mEncoding; }

private:
    TextEncoding mEncoding;
    OpaqueTECObjectRef* mConverter;
};

} // namespace VantXML
