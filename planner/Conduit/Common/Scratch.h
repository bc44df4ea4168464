// Scratch: an external record that is nothing but its note, for working on
// the number tag of a plain string.
#pragma once

#include "Conduit/Common/ExternalRecord.h"

#include <string>
#include <utility>

namespace Vantrell {
class TextEncoding;
}

class Scratch : public ExternalRecord {
public:
    explicit Scratch(std::string note)
        : mNote(std::move(note)) {}

    // Stores the text in the Scratch record; null as the empty string.
    static void SetNote(ExternalRecord* record, const char* text);

    const std::string& GetNote() const { return mNote; }

private:
    std::string mNote;
};

// The number tag operations on a string.
unsigned long long ScanMWNumber(const std::string& text);
std::string RemoveMWNumber(const std::string& text);
std::string AttachMWNumber(const std::string& text, unsigned long long number,
                           unsigned long maxBytes, Vantrell::TextEncoding encoding);
