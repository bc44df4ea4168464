// The XML reader against libxml2's SAX parser on the same bytes: generated
// documents of 1, 10 and 50 MB in four shapes (flat records, deep nesting,
// a namespace declared at every level, many attributes per element). Both
// parsers see every name, attribute and text; the time per byte should not
// grow with the size, and the reader should stay near libxml2.
//
//   build/release/benchmarks/XMLReaderBenchmarks
#include <VantXML/BufferInputStream.h>
#include <VantXML/TextEncoding.h>
#include <VantXML/XMLReader.h>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace {

// Builds XML text in one of four shapes and runs the same bytes through two parsers. Document
// makes a text at its first request and keeps it, so both parsers share it and its building stays
// outside the timed loops. ReadWithReader asks for one node after another and adds up lengths
// itself, while libxml2 calls back into functions that add to a SAXCounts. Those sums only keep
// the parsing from being optimised away; nothing compares them with each other. Both sides report
// the bytes processed, which makes the rates comparable across sizes.
enum Shape { kFlat, kNested, kNamespaces, kAttributes };

// libxml2 refuses more than 2048 levels even with XML_PARSE_HUGE; the
// nested shapes repeat chains of this depth instead.
constexpr int kChainDepth = 1000;

// The number makes each record's id and name differ, and the &amp; gives the parsers a reference
// to resolve in the middle of a text.
void AppendFlat(std::string& out, int record) {
    const std::string n = std::to_string(record);
    out += "<task id=\"" + n + "\" done=\"false\"><name>Task " + n +
           " &amp; its notes</name><due>2026-03-02T10:00:00</due>"
           "<note>Call the garage about the winter tyres, then book the slot.</note></task>\n";
}

// The record number is not needed, as each chain is the same. A chain closes all it opens, so a
// larger document has more chains but stays 1,001 levels deep with its root.
void AppendNested(std::string& out, int) {
    for (int level = 0; level < kChainDepth; ++level) {
        out += "<step level=\"" + std::to_string(level) + "\">s";
    }
    for (int level = 0; level < kChainDepth; ++level) {
        out += "</step>";
    }
    out += '\n';
}

// Every level binds a prefix of its own and names itself and an attribute
// with prefixes bound far above, so a lookup that walks the bindings costs
// the depth.
void AppendNamespaces(std::string& out, int) {
    for (int level = 0; level < kChainDepth; ++level) {
        const std::string p = "p" + std::to_string(level);
        // Level 7 binds p7 but is named with p3, bound four levels up; level 0 uses p0, which its
        // own tag binds.
        const std::string outer = "p" + std::to_string(level / 2);
        out += "<" + outer + ":e xmlns:" + p + "=\"urn:example:ns:" + std::to_string(level) +
               "\" p0:a=\"v\">";
    }
    // End tags run from the deepest level outwards and halve the level as the start tags did, or
    // the names would not match.
    for (int level = kChainDepth - 1; level >= 0; --level) {
        out += "</p" + std::to_string(level / 2) + ":e>";
    }
    out += '\n';
}

// The attribute names carry their index because a name repeated within one element is not
// well-formed. Record 3 gets attribute2="value 3/2".
void AppendAttributes(std::string& out, int record) {
    out += "<item";
    for (int a = 0; a < 24; ++a) {
        out += " attribute" + std::to_string(a) + "=\"value " + std::to_string(record) + "/" +
               std::to_string(a) + "\"";
    }
    out += "/>\n";
}

const std::string& Document(Shape shape, std::size_t megabytes) {
    static std::map<std::pair<Shape, std::size_t>, std::string> sDocuments;
    // A new key gets an empty string, so emptiness means not built yet. Map entries do not move
    // when others are added, so references returned earlier stay valid.
    std::string& document = sDocuments[{shape, megabytes}];
    if (!document.empty()) {
        return document;
    }
    const std::size_t size = megabytes << 20;
    // Records are added whole and may run past the size; the longest, a namespace chain, is under
    // 60 KB, so the spare megabyte avoids a reallocation.
    document.reserve(size + (1 << 20));
    document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<plan xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\">\n";
    for (int record = 0; document.size() < size; ++record) {
        switch (shape) {
        case kFlat:
            AppendFlat(document, record);
            break;
        case kNested:
            AppendNested(document, record);
            break;
        case kNamespaces:
            AppendNamespaces(document, record);
            break;
        case kAttributes:
            AppendAttributes(document, record);
            break;
        }
    }
    document += "</plan>\n";
    return document;
}

void ReadWithReader(benchmark::State& state, Shape shape) {
    const std::string& document = Document(shape, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // The input and the reader are made anew in each pass, so that it starts at the first
        // byte. The largest document, a little over 50 MB, fits the 32-bit length.
        VantXML::BufferInputStream input(document.data(),
                                         static_cast<std::uint32_t>(document.size()));
        VantXML::XMLReader reader(input, VantXML::TextEncoding::UTF8());
        std::size_t nodes = 0;
        std::size_t units = 0;
        while (reader.Read()) {
            ++nodes;
            units += reader.GetName().namespaceURI.size() + reader.GetValue().size();
            for (const auto& attribute : reader.GetAttributes()) {
                units += attribute.namespaceURI.size() + attribute.value.size();
            }
        }
        benchmark::DoNotOptimize(nodes);
        benchmark::DoNotOptimize(units);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

struct SAXCounts {
    std::size_t nodes = 0;
    std::size_t bytes = 0;
};

// The URI is null for an element in no namespace, hence the test before strlen.
void StartElement(void* context, const xmlChar*, const xmlChar*, const xmlChar* uri, int,
                  const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
    auto* counts = static_cast<SAXCounts*>(context);
    ++counts->nodes;
    counts->bytes += uri != nullptr ? std::strlen(reinterpret_cast<const char*>(uri)) : 0;
    // Five pointers per attribute: local name, prefix, URI, value, value end.
    for (int a = 0; a < attributeCount; ++a) {
        // Attribute values are not null-terminated, so the length is end minus start: for
        // attribute 2, pointer 14 minus pointer 13.
        counts->bytes += static_cast<std::size_t>(attributes[a * 5 + 4] - attributes[a * 5 + 3]);
    }
}

void EndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    ++static_cast<SAXCounts*>(context)->nodes;
}

// libxml2 may deliver one text in several calls, for instance around &amp;, so nodes counts calls
// here and not whole texts.
void Characters(void* context, const xmlChar*, int length) {
    auto* counts = static_cast<SAXCounts*>(context);
    ++counts->nodes;
    counts->bytes += static_cast<std::size_t>(length);
}

void ReadWithLibxml2(benchmark::State& state, Shape shape) {
    const std::string& document = Document(shape, static_cast<std::size_t>(state.range(0)));
    xmlSAXHandler handler{};
    // Without this mark libxml2 would not use the namespace-aware callbacks set below. The
    // callbacks left null are skipped.
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = StartElement;
    handler.endElementNs = EndElement;
    handler.characters = Characters;
    for (auto _ : state) {
        SAXCounts counts;
        xmlParserCtxtPtr context =
            xmlCreateMemoryParserCtxt(document.data(), static_cast<int>(document.size()));
        // The chains are deeper than libxml2 allows by default, so XML_PARSE_HUGE is needed to
        // read them.
        xmlCtxtUseOptions(context, XML_PARSE_HUGE | XML_PARSE_NONET);
        *context->sax = handler;
        // The callbacks cast their context to SAXCounts, but userData starts out as the parser
        // context itself, so it must be replaced before parsing.
        context->userData = &counts;
        xmlParseDocument(context);
        // The result is read before the context that holds it is freed.
        const bool wellFormed = context->wellFormed != 0;
        xmlFreeParserCtxt(context);
        // A parse that stopped early would otherwise be reported as a high rate, since the whole
        // document's size is counted for each pass.
        if (!wellFormed) {
            state.SkipWithError("libxml2 refused the document");
            break;
        }
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

// The arguments are megabytes, which the benchmarks read back through state.range(0).
void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
}

// Each shape is registered for both parsers in turn, so their figures stand next to each other in
// the output.
BENCHMARK_CAPTURE(ReadWithReader, Flat, kFlat)->Apply(Sizes);
BENCHMARK_CAPTURE(ReadWithLibxml2, Flat, kFlat)->Apply(Sizes);
BENCHMARK_CAPTURE(ReadWithReader, Nested, kNested)->Apply(Sizes);
BENCHMARK_CAPTURE(ReadWithLibxml2, Nested, kNested)->Apply(Sizes);
BENCHMARK_CAPTURE(ReadWithReader, Namespaces, kNamespaces)->Apply(Sizes);
BENCHMARK_CAPTURE(ReadWithLibxml2, Namespaces, kNamespaces)->Apply(Sizes);
BENCHMARK_CAPTURE(ReadWithReader, Attributes, kAttributes)->Apply(Sizes);
BENCHMARK_CAPTURE(ReadWithLibxml2, Attributes, kAttributes)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
