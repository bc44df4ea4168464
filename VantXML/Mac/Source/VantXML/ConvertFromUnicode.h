// Converts UTF-16 to bytes in one encoding in pieces.
#pragma once

#include <VantXML/TextEncoding.h>

struct OpaqueTECObjectRef;

namespace VantXML {

class ConvertFromUnicode {
public:
    explicit ConvertFromUnicode(TextEncoding to);
    ~ConvertFromUnicode();
    ConvertFromUnicode(const ConvertFromUnicode&) = delete;
    ConvertFromUnicode& operator=(const ConvertFromUnicode&) = delete;

    // Converts as much of [in, inEnd) as fits in [out, outEnd) and advances
    // both (in by whole units). Returns true when all input is converted and
    // nothing waits for room; false when the output filled first. Other
    // converter errors throw XMLException with the status.
    bool Convert(const unsigned short*& in, const unsigned short* inEnd, char*& out, char* outEnd);
    // Writes what the converter still holds (a closing shift sequence, a
    // replacement for an unpaired surrogate); false when the output filled
    // first.
    bool Flush(char*& out, char* outEnd);

    TextEncoding GetEncoding() const { return mEncoding; }

private:
    TextEncoding mEncoding;
    OpaqueTECObjectRef* mConverter;
};

} // namespace VantXML
