// The parts are split by hand exactly as the regular expressions say: the
// expressions always match in one way, and a backtracking regex engine
// recurses once per character, which a long request target could use to
// exhaust the stack.
#include "Platform/URI.h"

#include "Platform/ConvertUTF.h"
#include "Platform/MalformedUTFString.h"

#include <vector>

namespace Vantrell {

namespace {

// Whether the bytes are UTF-8: shortest forms of scalar values only.
bool IsUTF8(const std::string& text) {
    // Each code point takes at least one byte of UTF-8, so as many slots as bytes are enough and
    // the target cannot run out. Only the verdict is used; the converted text is dropped.
    std::vector<UTF32> scratch(text.size());
    const auto* source = reinterpret_cast<const UTF8*>(text.data());
    UTF32* target = scratch.data();
    return ConvertUTF8toUTF32(&source, source + text.size(), &target, target + scratch.size(),
                              kStrictConversion) == kConversionOK;
}

// Gives 0 to 15, or -1 for a character that is no hexadecimal digit, which url_decode takes as a
// malformed escape.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Path, "?" query and "#" fragment from the position on.
void SplitPathQueryFragment(const std::string& text, std::size_t position, std::string& path,
                            std::string& query, std::string& fragment) {
    // Whichever of the two marks comes first ends the path. In "/a?b#c" end is 2 and hash 4,
    // giving "/a", "b" and "c"; in "/a#b?c" the "#" comes first, so the query stays empty and the
    // fragment is "b?c".
    std::size_t end = text.find_first_of("?#", position);
    path = text.substr(position, end == std::string::npos ? std::string::npos : end - position);
    if (end == std::string::npos) {
        return;
    }
    if (text[end] == '?') {
        const std::size_t hash = text.find('#', end + 1);
        query =
            text.substr(end + 1, hash == std::string::npos ? std::string::npos : hash - end - 1);
        // With no "#" this becomes npos, which skips the fragment below.
        end = hash;
    }
    if (end != std::string::npos) {
        fragment = text.substr(end + 1);
    }
}

// Turns url_decode's false into the exception that the URI accessors report.
std::string Decoded(const std::string& text) {
    std::string result;
    if (!url_decode(text, result)) {
        throw InvalidURISyntax();
    }
    return result;
}

} // namespace

const char* InvalidURISyntax::what() const noexcept {
    return "Invalid URI syntax";
}

URI::URI(const char* text) {
    if (text == nullptr) {
        throw InvalidURISyntax();
    }
    const std::string whole = text;
    std::size_t position = 0;
    // (([^:/?#]+):)? takes a first run free of ":/?#" ended by ":".
    const std::size_t colon = whole.find_first_of(":/?#");
    // The colon must be the first delimiter and have text before it: "/a:b" and ":b" have no
    // scheme, and their colon stays in the path.
    if (colon != std::string::npos && colon > 0 && whole[colon] == ':') {
        mScheme = whole.substr(0, colon);
        position = colon + 1;
    }
    if (whole.compare(position, 2, "//") == 0) {
        const std::size_t end = whole.find_first_of("/?#", position + 2);
        mAuthority = whole.substr(position + 2, end == std::string::npos ? std::string::npos
                                                                         : end - position - 2);
        // The delimiter itself is kept for the next split, so the path here begins with its "/".
        position = end == std::string::npos ? whole.size() : end;
    }
    SplitPathQueryFragment(whole, position, mPath, mQuery, mFragment);
}

URI::URI(const char* text, PathQueryFragment) {
    if (text == nullptr) {
        throw InvalidURISyntax();
    }
    SplitPathQueryFragment(text, 0, mPath, mQuery, mFragment);
}

URI::URI(const char* path, const char* query)
    : mPath(path ? path : "")
    , mQuery(query ? query : "") {}

// There is always one segment more than there are slashes: an empty path gives one empty segment,
// and "a/" gives "a" and "".
std::vector<std::string> URI::PathSegments() const {
    std::vector<std::string> segments;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = mPath.find('/', start);
        segments.push_back(Decoded(
            mPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start)));
        if (slash == std::string::npos)
            return segments;
        start = slash + 1;
    }
}

std::string URI::Path() const {
    const std::vector<std::string> segments = PathSegments();
    std::string path;
    std::size_t start = 0;
    // Walks the raw path with the same slash search PathSegments uses, so raw piece i always
    // belongs to decoded segment i.
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::size_t slash = mPath.find('/', start);
        const std::string raw =
            mPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash + 1;
        const std::string& segment = segments[i];
        // Comparing with the raw text tells the two spellings apart: a plain ".." is kept as it
        // is, while "%2E%2E" decodes to the same text and throws.
        const bool dots = segment == "." || segment == "..";
        if (segment.find('/') != std::string::npos || (dots && raw != segment))
            throw InvalidURISyntax();
        if (i > 0)
            path += '/';
        path += segment;
    }
    return path;
}

std::string URI::Fragment() const {
    return Decoded(mFragment);
}

// "%" is in neither list, so it always becomes "%25". Text meant to come back through url_decode
// needs encodeReserved, since a "+" left alone would be read there as a blank.
std::string url_encode(const std::string& text, bool encodeReserved) {
    static const char kDigits[] = "0123456789ABCDEF";
    static const std::string kUnreserved = "-_.!~*'()";
    static const std::string kReserved = ";/?:@&=+$,";
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        // The unsigned value keeps the digit lookups in range where char is signed: byte 0xC3
        // gives indices 12 and 3, written "%C3".
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') ||
                           (byte != 0 && kUnreserved.find(c) != std::string::npos) ||
                           (!encodeReserved && byte != 0 && kReserved.find(c) != std::string::npos);
        if (plain) {
            result += c;
        } else {
            result += '%';
            result += kDigits[byte >> 4];
            result += kDigits[byte & 15];
        }
    }
    return result;
}

std::string url_encode(const std::wstring& text, bool encodeReserved) {
    return url_encode(wstring_to_utf8(text), encodeReserved);
}

// The two arguments must be different strings, because clearing the result first would empty the
// input.
bool url_decode(const std::string& text, std::string& result) {
    result.clear();
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // An escape needs three characters counting the "%", so a text ending in "%4" fails
            // here before the digits are read.
            if (text.size() - i < 3) {
                return false;
            }
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high < 0 || low < 0 || (high == 0 && low == 0)) {
                return false;
            }
            result += static_cast<char>(high * 16 + low);
            // Skips the two digits; the loop's own step passes the "%".
            i += 2;
        } else if (c == '+') {
            result += ' ';
        } else {
            result += c;
        }
    }
    // The check waits for the whole result because one character may span several escapes, such as
    // "%C3%A9".
    return IsUTF8(result);
}

bool url_decode(const std::string& text, std::wstring& result) {
    std::string bytes;
    if (!url_decode(text, bytes)) {
        return false;
    }
    try {
        // Decoding into a local string first keeps the caller's result untouched if either step
        // fails; a conversion that throws is reported as false, like a bad escape.
        result = utf8_to_wstring(bytes);
    } catch (const MalformedUTFString&) {
        return false;
    }
    return true;
}

} // namespace Vantrell
