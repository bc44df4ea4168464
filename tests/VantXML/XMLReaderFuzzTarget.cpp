// The reader under arbitrary input must end every walk, by returning or by
// throwing XMLException, without reading out of bounds.
#include "VantXML/XMLReaderFuzzTarget.h"

#include <VantXML/BufferInputStream.h>
#include <VantXML/XMLException.h>
#include <VantXML/XMLReader.h>

#include <cstdlib>

namespace {

using VantXML::TextEncoding;
using VantXML::XMLReader;

constexpr int kMaximumDepth = 40;

// Walks the element the reader stands on, as an importer would.
void WalkElement(XMLReader& reader, int depth, bool readText) {
    reader.GetAttribute("name");
    reader.GetAttribute("name", "urn:x");
    if (depth >= kMaximumDepth) {
        reader.Skip();
        return;
    }
    if (readText) {
        reader.ReadElementString();
        while (reader.MoveToSubElement()) {
            reader.Skip();
        }
        return;
    }
    if (!reader.IsOpenElementRead()) {
        reader.Read();
        return;
    }
    while (reader.MoveToSubElement()) {
        WalkElement(reader, depth + 1, (depth + reader.GetName().localName.size()) % 3 == 0);
    }
}

} // namespace

void ExerciseXMLReader(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return;
    }
    // The first byte chooses the assumed encoding and whitespace skipping.
    const std::uint8_t options = data[0];
    const TextEncoding encodings[] = {TextEncoding::UTF8(), TextEncoding::ISOLatin1(),
                                      TextEncoding::ShiftJIS(), TextEncoding::UTF16LE()};
    const TextEncoding encoding = encodings[options & 3];
    VantXML::BufferInputStream stream(data + 1, static_cast<std::uint32_t>(size - 1));

    try {
        XMLReader reader(stream, encoding);
        reader.mSkipWhitespace = (options >> 2) & 1;
        // Every node consumes input, so the nodes are bounded by its size.
        std::size_t nodes = 0;
        while (reader.Read()) {
            reader.GetAttribute(0u);
            if (++nodes > 4 * size + 16) {
                std::abort();
            }
        }
    } catch (const VantXML::XMLException&) {
    }

    stream.Restart();
    try {
        XMLReader reader(stream, encoding);
        reader.mSkipWhitespace = 1;
        if (reader.IsStartElement()) {
            WalkElement(reader, 0, (options >> 3) & 1);
            reader.MoveToContent();
        }
    } catch (const VantXML::XMLException&) {
    }
}
