// XML property lists: read with libxml2 (no network, no document type
// loading, entity declarations refused, size and depth capped), written by
// hand as UTF-8 without a document type declaration. libxml2 is opened when
// the first property list is read, so that a program that never reads one
// does not map and relocate it at every start.
#include "CFRuntime.h"
#include "CFStringObject.h"
#include "CFUTF16.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFCalendarDate.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <dlfcn.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Turns XML property lists into CoreFoundation objects and back. Reading checks the size, obtains
// the libxml2 calls, parses the bytes into a tree and hands the one child of the plist element to
// Reader, which recurses through containers and keeps the first error for the caller. Writing
// recurses over the objects with Writer, which appends to one string and gives up at the first
// value it cannot express; validation runs the same Writer and drops the text. The entity handler
// reports to the reading function through a flag hung on the parser, so flag and handlers must be
// in place before the parse starts.
constexpr std::size_t kMaximumBytes = 16 * 1024 * 1024;

// The libxml2 calls the reader makes, from the library opened at first use.
struct LibXml2 {
    // The types are taken from the libxml2 headers by decltype, which does not evaluate its
    // operand. The signatures therefore follow the headers while the program keeps no link-time
    // reference to the functions.
    decltype(&::xmlNewParserCtxt) newParserCtxt = nullptr;
    decltype(&::xmlFreeParserCtxt) freeParserCtxt = nullptr;
    decltype(&::xmlCtxtReadMemory) ctxtReadMemory = nullptr;
    decltype(&::xmlFreeDoc) freeDoc = nullptr;
    decltype(&::xmlDocGetRootElement) docGetRootElement = nullptr;
    decltype(&::xmlNodeGetContent) nodeGetContent = nullptr;
    decltype(&::xmlGetLineNo) getLineNo = nullptr;
    decltype(&::xmlStopParser) stopParser = nullptr;
    // The library's deallocator is a variable it exports.
    xmlFreeFunc* free = nullptr;
};

// Stores the address even when it is null, so the result must be checked before the pointer is
// used. For a function the symbol is the code itself; for xmlFree it is the address of a variable,
// hence the extra dereference where it is called.
template <typename Pointer>
bool Resolve(void* library, const char* name, Pointer& pointer) {
    pointer = reinterpret_cast<Pointer>(dlsym(library, name));
    return pointer != nullptr;
}

// Null when the library or one of its calls cannot be found. Opened once
// and never closed: its documents and parsers may be in use on any thread.
const LibXml2* OpenLibXml2() {
    // A static local is initialised once even when several threads arrive together, the others
    // waiting for the first. A failure is remembered as well: later calls return null without
    // trying again.
    static const LibXml2* const opened = []() -> const LibXml2* {
        // RTLD_NOW binds the library's functions here, so an unresolved one makes the opening fail
        // instead of a later call. RTLD_LOCAL keeps its symbols out of the lookup of libraries
        // loaded afterwards.
        void* library = dlopen(MERROW_LIBXML2_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return nullptr;
        }
        // Static because the returned pointer refers to it after the lambda has ended.
        static LibXml2 calls;
        const bool found = Resolve(library, "xmlNewParserCtxt", calls.newParserCtxt) &&
                           Resolve(library, "xmlFreeParserCtxt", calls.freeParserCtxt) &&
                           Resolve(library, "xmlCtxtReadMemory", calls.ctxtReadMemory) &&
                           Resolve(library, "xmlFreeDoc", calls.freeDoc) &&
                           Resolve(library, "xmlDocGetRootElement", calls.docGetRootElement) &&
                           Resolve(library, "xmlNodeGetContent", calls.nodeGetContent) &&
                           Resolve(library, "xmlGetLineNo", calls.getLineNo) &&
                           Resolve(library, "xmlStopParser", calls.stopParser) &&
                           Resolve(library, "xmlFree", calls.free);
        // A partly filled table is not handed out, so callers need to test only the pointer to the
        // table and not each call in it.
        return found ? &calls : nullptr;
    }();
    return opened;
}
// The outermost value has depth 0. Read refuses a container at depth 128 but accepts a plain value
// there, so 128 containers may nest. The limit also bounds the recursion, and with it the stack
// used by Read and Write.
constexpr int kMaximumDepth = 128;

// ---- Dates: "2001-01-01T00:00:00Z", whole seconds in GMT ----

bool ParseDate(const std::string& text, CFAbsoluteTime& at) {
    int year, month, day, hour, minute, second;
    char zone = 0;
    int consumed = 0;
    // The count must be tested first: the fields have no value until all seven conversions have
    // succeeded. %n is not counted, but it records how much was read, which refuses trailing text:
    // "2001-01-01T00:00:00Z" gives 7 and 20 consumed of 20 characters. Second 60 is let through
    // for leap seconds.
    if (std::sscanf(text.c_str(), "%5d-%2d-%2dT%2d:%2d:%2d%c%n", &year, &month, &day, &hour,
                    &minute, &second, &zone, &consumed) != 7 ||
        zone != 'Z' || static_cast<std::size_t>(consumed) != text.size() || month < 1 ||
        month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 || hour < 0 ||
        minute < 0 || second < 0) {
        return false;
    }
    CFGregorianDate date{year,
                         static_cast<SInt8>(month),
                         static_cast<SInt8>(day),
                         static_cast<SInt8>(hour),
                         static_cast<SInt8>(minute),
                         static_cast<double>(second)};
    // A null time zone means GMT. The result counts seconds from the start of 2001, so
    // "2001-01-01T00:00:00Z" gives 0.
    at = CFGregorianDateGetAbsoluteTime(date, nullptr);
    return true;
}

std::string FormatDate(CFAbsoluteTime at) {
    // floor drops the fraction towards the past, before the epoch too: -0.5 becomes -1 and is
    // written as 2000-12-31T23:59:59Z.
    const CFGregorianDate date = CFAbsoluteTimeGetGregorianDate(std::floor(at), nullptr);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", static_cast<int>(date.year),
                  date.month, date.day, date.hour, date.minute, static_cast<int>(date.second));
    return text;
}

// ---- Base64 ----

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string EncodeBase64(const UInt8* bytes, std::size_t length) {
    std::string text;
    // Each group of up to three bytes gives four characters, so the division rounds up: 4 bytes
    // give 6 / 3 * 4 = 8.
    text.reserve((length + 2) / 3 * 4);
    for (std::size_t i = 0; i < length; i += 3) {
        // Bytes past the end count as zero bits, and the characters that would hold nothing else
        // are written as '='. The single byte 0x4D gives chunk 0x4D0000, whose first two groups
        // are 19 and 16, so the text is "TQ==".
        const unsigned chunk = bytes[i] << 16 | (i + 1 < length ? bytes[i + 1] << 8 : 0) |
                               (i + 2 < length ? bytes[i + 2] : 0);
        text += kBase64[chunk >> 18 & 63];
        text += kBase64[chunk >> 12 & 63];
        text += i + 1 < length ? kBase64[chunk >> 6 & 63] : '=';
        text += i + 2 < length ? kBase64[chunk & 63] : '=';
    }
    return text;
}

// White space is skipped; padding ends the data.
bool DecodeBase64(const std::string& text, std::vector<UInt8>& bytes) {
    // chunk collects six bits for each character, and bits counts those not yet written out. After
    // a character it is 6, 4, 2 or 0, so one character completes at most one byte.
    unsigned chunk = 0;
    int bits = 0;
    bool padded = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            continue;
        }
        if (c == '=') {
            padded = true;
            continue;
        }
        // strchr also finds the terminating zero of the alphabet, so a zero character has to be
        // refused separately below. A letter after padding is refused there too.
        const char* found = std::strchr(kBase64, c);
        if (padded || !found || c == 0) {
            return false;
        }
        chunk = (chunk << 6 | static_cast<unsigned>(found - kBase64)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // The cast drops the higher bits, which belong to bytes already written. For "TQ==", T
            // is 19 and Q is 16, so chunk is 1232 with 12 bits; shifting by 4 gives 77, or 0x4D,
            // and the 4 bits left over are discarded.
            bytes.push_back(static_cast<UInt8>(chunk >> bits));
        }
    }
    return true;
}

// ---- Reading ----

struct Reader {
    // Borrowed from OpenLibXml2, whose table lasts as long as the program.
    const LibXml2& xml;
    // Consulted by ReadArray and ReadDictionary only; the other values are created the same way
    // whatever the option.
    CFOptionFlags mutability;
    std::string error;

    // Keeps the first problem, which is the one nearest the cause, and returns null so that a
    // caller can report and leave in one statement. The node supplies the line number and may be
    // null.
    CFTypeRef Fail(const std::string& problem, const xmlNode* node) {
        if (error.empty()) {
            error = problem + (node ? " (line " + std::to_string(xml.getLineNo(node)) + ")" : "");
        }
        return nullptr;
    }

    // libxml2 returns a newly allocated text, which is copied into the string and then given back
    // to the library's own deallocator. Null content reads as an empty string.
    std::string Content(const xmlNode* node) const {
        xmlChar* content = xml.nodeGetContent(node);
        std::string text = content ? reinterpret_cast<const char*>(content) : "";
        (*xml.free)(content);
        return text;
    }

    // Strips only the four characters XML counts as white space. The empty case is handled apart
    // because there is no first position to cut from.
    static std::string Trimmed(const std::string& text) {
        const auto first = text.find_first_not_of(" \t\r\n");
        if (first == std::string::npos) {
            return "";
        }
        return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    }

    // The element children of a container; any text but white space is an
    // error.
    bool Children(const xmlNode* node, std::vector<const xmlNode*>& children) {
        for (const xmlNode* child = node->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                children.push_back(child);
            } else if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
                       !Trimmed(Content(child)).empty()) {
                return Fail("text inside a container", child), false;
            } else if (child->type == XML_ENTITY_REF_NODE) {
                return Fail("an entity reference inside a container", child), false;
            }
        }
        return true;
    }

    // Returns a reference the caller must release, or null after a failure. Elements are told
    // apart by name, and depth is the number of containers around this node.
    CFTypeRef Read(const xmlNode* node, int depth) {
        const std::string name = reinterpret_cast<const char*>(node->name);
        if (name == "string" || name == "key") {
            // The content is taken as it stands, with its outer white space, unlike numbers and
            // dates, which are trimmed. Text and CDATA may be mixed, but any other child, even a
            // comment, is refused: its text would otherwise be merged into the string or silently
            // lost.
            for (const xmlNode* child = node->children; child; child = child->next) {
                if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE) {
                    return Fail("markup inside a string", child);
                }
            }
            return __CFString::Create(CFRuntime::FromUTF8(Content(node)));
        }
        if (name == "integer") {
            const std::string text = Trimmed(Content(node));
            SInt64 value = 0;
            const char* begin = text.data();
            const char* end = text.data() + text.size();
            int base = 10;
            bool negative = false;
            if (begin != end && (*begin == '-' || *begin == '+')) {
                negative = *begin++ == '-';
            }
            // At least one digit must follow the prefix. A bare "0x" stays decimal, where parsing
            // stops at the x and the value is refused.
            if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
                begin += 2, base = 16;
            }
            // The sign is handled above and the digits are parsed as unsigned, for which
            // from_chars accepts no minus; "--5" is therefore refused. The separate magnitude also
            // lets the lowest value through: 9223372036854775808 is in range after a minus and out
            // of range without one.
            UInt64 magnitude = 0;
            const auto result = std::from_chars(begin, end, magnitude, base);
            if (begin == end || result.ec != std::errc() || result.ptr != end ||
                magnitude > (negative ? UInt64{1} << 63 : (UInt64{1} << 63) - 1)) {
                return Fail("an integer out of range or not a number", node);
            }
            // Negating while still unsigned avoids signed overflow for the lowest value, whose
            // magnitude has no positive SInt64.
            value = negative ? static_cast<SInt64>(0 - magnitude) : static_cast<SInt64>(magnitude);
            return CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
        }
        if (name == "real") {
            const std::string text = Trimmed(Content(node));
            double value = 0;
            // from_chars does not accept a leading plus, so it is stepped over here. It ignores
            // the locale, so the decimal separator is a point everywhere.
            const char* begin = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
            const auto result = std::from_chars(begin, text.data() + text.size(), value);
            if (text.empty() || result.ec != std::errc() ||
                result.ptr != text.data() + text.size()) {
                return Fail("a real that is not a number", node);
            }
            return CFNumberCreate(nullptr, kCFNumberFloat64Type, &value);
        }
        if (name == "true" || name == "false") {
            // The booleans are shared constants; retaining them lets the caller release this
            // result like any other.
            return CFRetain(name == "true" ? kCFBooleanTrue : kCFBooleanFalse);
        }
        if (name == "date") {
            CFAbsoluteTime at = 0;
            if (!ParseDate(Trimmed(Content(node)), at)) {
                return Fail("a malformed date", node);
            }
            return CFDateCreate(nullptr, at);
        }
        if (name == "data") {
            std::vector<UInt8> bytes;
            if (!DecodeBase64(Content(node), bytes)) {
                return Fail("malformed base64 data", node);
            }
            return CFDataCreate(nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()));
        }
        if (name == "array" || name == "dict") {
            // Tested before the children are collected, so an over-deep container costs no further
            // work.
            if (depth >= kMaximumDepth) {
                return Fail("containers nested too deeply", node);
            }
            std::vector<const xmlNode*> children;
            if (!Children(node, children)) {
                return nullptr;
            }
            return name == "array" ? ReadArray(children, depth) : ReadDictionary(children, depth);
        }
        return Fail("an unknown element <" + name + ">", node);
    }

    CFTypeRef ReadArray(const std::vector<const xmlNode*>& children, int depth) {
        CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        for (const xmlNode* child : children) {
            // Read hands over a reference and the array takes its own, so ours is released after
            // the append. When a child fails, releasing the array also releases the elements read
            // so far.
            CFTypeRef value = Read(child, depth + 1);
            if (!value) {
                return CFRelease(array), nullptr;
            }
            CFArrayAppendValue(array, value);
            CFRelease(value);
        }
        if (mutability != kCFPropertyListImmutable) {
            return array;
        }
        // The array had to be mutable while it was filled, so an immutable result is a copy.
        // Nested containers have already been through this step, because children finish before
        // their parent.
        CFArrayRef copy = CFArrayCreateCopy(nullptr, array);
        CFRelease(array);
        return copy;
    }

    CFTypeRef ReadDictionary(const std::vector<const xmlNode*>& children, int depth) {
        CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        // Children are taken in pairs, key then value. With three children the third is reached at
        // i = 2, where no partner is left, and the dictionary is refused.
        for (std::size_t i = 0; i < children.size(); i += 2) {
            if (std::strcmp(reinterpret_cast<const char*>(children[i]->name), "key") != 0 ||
                i + 1 >= children.size()) {
                return CFRelease(dictionary),
                       Fail("a dictionary entry without key or value", children[i]);
            }
            CFTypeRef key = Read(children[i], depth + 1);
            // Both results go through the same clean-up below: the key is released whether or not
            // its value could be read, and a failed value abandons the whole dictionary.
            CFTypeRef value = key ? Read(children[i + 1], depth + 1) : nullptr;
            if (value) {
                // Setting replaces an earlier entry, so when a key is repeated the last value
                // stays.
                CFDictionarySetValue(dictionary, key, value);
            }
            if (key) {
                CFRelease(key);
            }
            if (!value) {
                return CFRelease(dictionary), nullptr;
            }
            CFRelease(value);
        }
        if (mutability != kCFPropertyListImmutable) {
            return dictionary;
        }
        CFDictionaryRef copy = CFDictionaryCreateCopy(nullptr, dictionary);
        CFRelease(dictionary);
        return copy;
    }
};

// Stops the parse at the first entity declaration: entities are how
// "billion laughs" documents grow, and a property list needs none.
void RefuseEntity(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    // libxml2 passes the parser itself as the handler's context unless another one is set. Its
    // private pointer leads to the flag in CFPropertyListCreateFromXMLData. The library is already
    // open here, since this parser came from it.
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    *static_cast<bool*>(parser->_private) = true;
    OpenLibXml2()->stopParser(parser);
}

// Takes the place of the default handlers, which print to standard error; the caller is told
// through errorString instead.
void IgnoreMessage(void*, const char*, ...) {}

// ---- Writing ----

void AppendEscaped(std::string& out, const std::u16string& units) {
    // The loop has no step of its own: Decode moves i past the character it returns. The length
    // must therefore be asked for before decoding.
    for (std::size_t i = 0; i < units.size();) {
        const bool pair = CFUTF16::LengthAt(units, i) == 2;
        char32_t c = CFUTF16::Decode(units, i);
        // XML 1.0 cannot hold these characters even as numeric references, so each is replaced;
        // writing U+0001 and reading it back gives the replacement character. A surrogate is
        // replaced only when it stands alone.
        if ((!pair && CFUTF16::IsSurrogate(c)) || c == 0xFFFE || c == 0xFFFF ||
            (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
            c = CFUTF16::kReplacementCharacter;
        }
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        // Escaped because "]]>" may not appear literally in XML text.
        case '>':
            out += "&gt;";
            break;
        case '\r':
            // A raw carriage return would be read back as a line feed.
            out += "&#13;";
            break;
        default:
            CFRuntime::AppendUTF8(out, c);
        }
    }
}

struct Writer {
    std::string out;

    void Indent(int depth) { out.append(static_cast<std::size_t>(depth), '\t'); }

    // The text goes in as it is, so anything taken from a string must have passed through
    // AppendEscaped first.
    void Element(int depth, const char* name, const std::string& text) {
        Indent(depth);
        out += std::string("<") + name + ">" + text + "</" + name + ">\n";
    }

    // On false, out may hold a half-written document and must be discarded. A container that holds
    // itself also ends here: the recursion passes the depth limit and the false travels straight
    // up.
    bool Write(CFTypeRef value, int depth) {
        if (!value || depth > kMaximumDepth) {
            return false;
        }
        const CFTypeID type = CFGetTypeID(value);
        if (type == CFRuntime::kStringTypeID) {
            std::string text;
            AppendEscaped(text, __CFString::From(static_cast<CFStringRef>(value), "")->mUnits);
            Element(depth, "string", text);
        } else if (type == CFRuntime::kNumberTypeID) {
            auto number = static_cast<CFNumberRef>(value);
            if (CFNumberIsFloatType(number)) {
                double real = 0;
                CFNumberGetValue(number, kCFNumberFloat64Type, &real);
                char text[64];
                // Without a precision, to_chars gives the shortest text that reads back as the
                // same double, so 0.1 is written as 0.1. Such a text has at most 24 characters and
                // fits the buffer.
                const auto result = std::to_chars(text, text + sizeof text, real);
                Element(depth, "real", std::string(text, result.ptr));
            } else {
                SInt64 integer = 0;
                CFNumberGetValue(number, kCFNumberSInt64Type, &integer);
                Element(depth, "integer", std::to_string(integer));
            }
        } else if (type == CFRuntime::kBooleanTypeID) {
            Indent(depth);
            out += CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "<true/>\n" : "<false/>\n";
        } else if (type == CFRuntime::kDateTypeID) {
            Element(depth, "date",
                    FormatDate(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value))));
        } else if (type == CFRuntime::kCalendarDateTypeID) {
            // Written just like a CFDate, so the difference between the two types is lost: Read
            // creates a CFDate from either.
            Element(
                depth, "date",
                FormatDate(CFCalendarDateGetAbsoluteTime(static_cast<CFCalendarDateRef>(value))));
        } else if (type == CFRuntime::kDataTypeID) {
            auto data = static_cast<CFDataRef>(value);
            Element(depth, "data",
                    EncodeBase64(CFDataGetBytePtr(data),
                                 static_cast<std::size_t>(CFDataGetLength(data))));
        } else if (type == CFRuntime::kArrayTypeID) {
            auto array = static_cast<CFArrayRef>(value);
            const CFIndex count = CFArrayGetCount(array);
            Indent(depth);
            if (count == 0) {
                out += "<array/>\n";
                return true;
            }
            out += "<array>\n";
            for (CFIndex i = 0; i < count; ++i) {
                if (!Write(CFArrayGetValueAtIndex(array, i), depth + 1)) {
                    return false;
                }
            }
            Indent(depth);
            out += "</array>\n";
        } else if (type == CFRuntime::kDictionaryTypeID) {
            auto dictionary = static_cast<CFDictionaryRef>(value);
            const auto count = static_cast<std::size_t>(CFDictionaryGetCount(dictionary));
            Indent(depth);
            if (count == 0) {
                out += "<dict/>\n";
                return true;
            }
            std::vector<const void*> keys(count);
            std::vector<const void*> values(count);
            // Keys and values arrive in matching positions and are borrowed, so nothing is
            // released. Entries are written in the order given here, without sorting.
            CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
            out += "<dict>\n";
            for (std::size_t i = 0; i < count; ++i) {
                // Only strings can be written as key elements, so a key of another type makes the
                // whole list fail.
                if (!keys[i] || CFGetTypeID(keys[i]) != CFRuntime::kStringTypeID) {
                    return false;
                }
                std::string text;
                AppendEscaped(text,
                              __CFString::From(static_cast<CFStringRef>(keys[i]), "")->mUnits);
                Element(depth + 1, "key", text);
                if (!Write(values[i], depth + 1)) {
                    return false;
                }
            }
            Indent(depth);
            out += "</dict>\n";
        } else {
            return false;
        }
        return true;
    }
};

} // namespace

CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef, CFDataRef xmlData,
                                                  CFOptionFlags mutabilityOption,
                                                  CFStringRef* errorString) {
    // Cleared first, so that after a success the caller does not find an old or uninitialised
    // value.
    if (errorString) {
        *errorString = nullptr;
    }
    auto fail = [errorString](const std::string& problem) -> CFPropertyListRef {
        if (errorString) {
            *errorString = __CFString::Create(CFRuntime::FromUTF8(problem));
        }
        return nullptr;
    };
    const auto length = static_cast<std::size_t>(CFDataGetLength(xmlData));
    // Must come before the length is narrowed to int for libxml2: the limit of 16777216 bytes
    // fits, while an unchecked length might not.
    if (length > kMaximumBytes) {
        return fail("the property list is larger than 16 MiB");
    }

    const LibXml2* const xml = OpenLibXml2();
    if (xml == nullptr) {
        return fail("the XML library (" MERROW_LIBXML2_SONAME ") could not be loaded");
    }
    // Per-parse settings only: no global libxml2 state is changed.
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> parser(xml->newParserCtxt(),
                                                                        xml->freeParserCtxt);
    if (!parser) {
        return fail("out of memory");
    }
    bool declaredEntity = false;
    parser->_private = &declaredEntity;
    parser->sax->entityDecl = RefuseEntity;
    parser->sax->error = IgnoreMessage;
    parser->sax->warning = IgnoreMessage;
    // The parser's deallocator does not free the document, so it has an owner of its own. No
    // option asks for entity substitution, so a reference may stay in the tree as a node, which
    // Children and Read refuse.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        xml->ctxtReadMemory(parser.get(), reinterpret_cast<const char*>(CFDataGetBytePtr(xmlData)),
                            static_cast<int>(length), "plist", nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xml->freeDoc);
    // Tested first because stopping the parser leaves the parse incomplete, and the caller would
    // otherwise be given the more general message below.
    if (declaredEntity) {
        return fail("the property list declares an entity");
    }
    if (!document || !parser->wellFormed) {
        return fail("the property list is not well-formed XML");
    }
    const xmlNode* root = xml->docGetRootElement(document.get());
    if (!root || std::strcmp(reinterpret_cast<const char*>(root->name), "plist") != 0) {
        return fail("the document is not a property list");
    }
    Reader reader{*xml, mutabilityOption, {}};
    std::vector<const xmlNode*> children;
    // Using Children for the root as well means that stray text directly under plist is refused
    // like text in an array.
    if (!reader.Children(root, children)) {
        return fail(reader.error);
    }
    if (children.size() != 1) {
        return fail("a property list holds exactly one value");
    }
    CFTypeRef value = reader.Read(children[0], 0);
    // The reference made by Read passes to the caller, who must release it.
    return value ? value : fail(reader.error);
}

// Returns null when any value, at any level, cannot be written; no partial document is handed out.
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef, CFPropertyListRef propertyList) {
    Writer writer;
    writer.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    if (!writer.Write(propertyList, 0)) {
        return nullptr;
    }
    writer.out += "</plist>\n";
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(writer.out.data()),
                        static_cast<CFIndex>(writer.out.size()));
}

// Valid means that Writer can express the list, so the answer agrees with
// CFPropertyListCreateXMLData. The whole text is built to find out, and the format argument is
// ignored.
Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat) {
    Writer writer;
    return writer.Write(plist, 0);
}
