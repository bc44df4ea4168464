// ExternalRecord: a record the planner keeps in another application's
// handheld database (the To Do List, the Date Book). Such a record has no
// field of its own for the planner's number, so its note carries it as a
// tag: "MW", the number in decimal, a line feed.
#pragma once

namespace VantXML {
class TextEncoding;
}

class ExternalRecord {
public:
    // Stores a new note in the record; null means no note.
    using NoteSetter = void (*)(ExternalRecord*, const char*);

    // Room that FormatMWNumber needs before the buffer's end: "MW", up to 20
    // digits, the line feed and the NUL.
    static constexpr unsigned long kMWNumberBufferSize = 24;

    // Writes the tag and a NUL so that they end at bufferEnd; returns the
    // tag's first character.
    static char* FormatMWNumber(unsigned long long number, char* bufferEnd);

    // The number of the first tag in the text; 0 when there is none (also
    // for a null text). A tag is a token "MW" followed by decimal digits,
    // tokens being separated by control characters, blanks, bytes from 0x80
    // up and "]". Digits beyond 64 bits make the token no tag: wrapping
    // would name another record.
    static unsigned long long ScanMWNumber(const char* text);
    // The same; tagStart and tagEnd are the tag's first letter and the
    // character after the separator that ends it (the text's end when the
    // digits end it), both null when there is no tag.
    static unsigned long long ScanMWNumber(const char* text, const char*& tagStart,
                                           const char*& tagEnd);

    // A copy of the text without its first tag (allocated: release it with
    // Free), null when nothing else remains. Without a tag found is false
    // and the text itself comes back, not a copy.
    static const char* DeleteMWNumber(const char* text, bool& found);
    // When the text has a tag, gives the setter the text without it (null
    // when nothing remains).
    void RemoveMWNumber(const char* text, NoteSetter setter);
    // Gives the setter the text with a tag for the number inserted: after a
    // first line opened by "##", after a following "#AN" line, and after the
    // last "]" from there on (with a line feed directly after it), on a line
    // of its own. A note longer than maxBytes is cut after the last whole
    // character that fits; the text up to and including the tag is kept.
    void AttachMWNumber(const char* text, unsigned long long number, NoteSetter setter,
                        unsigned long maxBytes, VantXML::TextEncoding encoding);
    // Releases a copy made by DeleteMWNumber; null is allowed.
    static void Free(const char* copy);
};
