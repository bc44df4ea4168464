/*
 * Runs the number tag routines of ExternalRecord on a plain string: a temporary record takes the
 * result through the SetNote callback and gives it back as its note.
 */
#include "Conduit/Common/Scratch.h"

#include "Platform/TextEncoding.h"

#include <VantXML/TextEncoding.h>

void Scratch::SetNote(ExternalRecord* record, const char* text) {
    static_cast<Scratch*>(record)->mNote = text != nullptr ? text : "";
}

unsigned long long ScanMWNumber(const std::string& text) {
    return ExternalRecord::ScanMWNumber(text.c_str());
}

std::string RemoveMWNumber(const std::string& text) {
    Scratch scratch(text);
    // Reads from the caller's string, not from the note, because SetNote may replace the note
    // meanwhile.
    scratch.RemoveMWNumber(text.c_str(), &Scratch::SetNote);
    return scratch.GetNote();
}

std::string AttachMWNumber(const std::string& text, unsigned long long number,
                           unsigned long maxBytes, Vantrell::TextEncoding encoding) {
    Scratch scratch(text);
    scratch.AttachMWNumber(text.c_str(), number, &Scratch::SetNote, maxBytes,
                           VantXML::TextEncoding::Macintosh(encoding.GetValue()));
    return scratch.GetNote();
}
