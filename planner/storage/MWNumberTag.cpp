/*
 * Writes, finds and removes a line that carries a record number inside the text of notes, working
 * on UTF-16 units. Attaching builds the tag, looks for a position past certain markers and splices
 * the tag in there. Deleting relies on the scan for the bounds of the first tag and joins the text
 * on both sides of it. No state is kept between calls.
 */
#include "storage/MWNumberTag.h"

#include "Platform/String.h"

#include <string>

namespace Vantrell::Merrow {

namespace {

using Units = std::basic_string<UniChar>;

constexpr UniChar kLineFeed = u'\n';
constexpr UniChar kReturn = u'\r';

Units ToUnits(const std::string& ascii) {
    return Units(ascii.begin(), ascii.end());
}

bool IsDigit(UniChar c) {
    return c >= u'0' && c <= u'9';
}

// The number of a tag line starting at p, or 0; end of line goes to lineEnd.
std::uint64_t ReadTagLine(const UniChar* p, const UniChar* end, const UniChar*& lineEnd) {
    // The shortest tag is four units, "MW7" and its line feed, so the length test also makes p[0]
    // to p[2] readable.
    if (end - p < 4 || p[0] != u'M' || p[1] != u'W' || !IsDigit(p[2])) {
        return 0;
    }
    std::uint64_t number = 0;
    for (p += 2; p != end && IsDigit(*p); ++p) {
        const unsigned digit = *p - u'0';
        // Tested before multiplying, so that the product cannot wrap: 1844674407370955161 still
        // takes a 5, which gives the largest 64-bit value, but a 6 ends the attempt.
        if (number > (UINT64_MAX - digit) / 10) {
            return 0;
        }
        number = number * 10 + digit;
    }
    if (p == end || *p != kLineFeed) {
        return 0;
    }
    lineEnd = p + 1;
    return number;
}

} // namespace

MacFramework::String FormatMWNumber(std::uint64_t number) {
    return MacFramework::String::UTF8("MW" + std::to_string(number) + "\n");
}

MacFramework::String AttachMWNumber(const MacFramework::String& notes, std::uint64_t number) {
    const MacFramework::String tag = FormatMWNumber(number);
    if (notes.empty()) {
        return tag;
    }
    const Units text(notes);
    // Without any of the markers below the position stays 0 and the tag becomes the first line.
    std::size_t position = 0;
    if (const std::size_t hashes = text.find(ToUnits("##")); hashes != Units::npos) {
        const std::size_t lineFeed = text.find(kLineFeed, hashes);
        position = lineFeed == Units::npos ? text.size() : lineFeed + 1;
    }
    const Units annotation = ToUnits("#AN\n");
    if (const std::size_t found = text.find(annotation, position); found != Units::npos) {
        position = found + annotation.size();
    }
    // Each round moves past one more bracket, so the last one decides: in "[a] b [c]" the tag goes
    // after "[c]".
    for (std::size_t bracket = text.find(u']', position); bracket != Units::npos;
         bracket = text.find(u']', position)) {
        position = bracket + 1;
        if (position < text.size() && text[position] == kLineFeed) {
            ++position;
        }
    }
    Units result = text.substr(0, position);
    // A tag in mid-line would not be found again, so the line is ended first: "[a]b" with 7
    // becomes the lines "[a]", "MW7" and "b". DeleteMWNumber takes out only the tag line, so this
    // line feed stays.
    if (position != 0 && text[position - 1] != kLineFeed) {
        result += kLineFeed;
    }
    result += static_cast<Units>(tag);
    result += text.substr(position);
    return MacFramework::String(result);
}

std::uint64_t ScanMWNumber(const UniChar* text, const UniChar* end, const UniChar*& tagStart,
                           const UniChar*& tagEnd) {
    tagStart = end;
    tagEnd = end;
    if (text == nullptr) {
        return 0;
    }
    for (const UniChar* line = text; line != end;) {
        const UniChar* lineEnd = nullptr;
        if (const std::uint64_t number = ReadTagLine(line, end, lineEnd); number != 0) {
            tagStart = line;
            tagEnd = lineEnd;
            return number;
        }
        // A return followed by a line feed counts as two line ends, with an empty line between
        // them that is no tag.
        while (line != end && *line != kLineFeed && *line != kReturn) {
            ++line;
        }
        if (line != end) {
            ++line;
        }
    }
    return 0;
}

MacFramework::String DeleteMWNumber(const MacFramework::String& notes) {
    const Units text(notes);
    const UniChar* begin = text.data();
    const UniChar* end = begin + text.size();
    const UniChar* tagStart = nullptr;
    const UniChar* tagEnd = nullptr;
    if (ScanMWNumber(begin, end, tagStart, tagEnd) == 0) {
        return notes;
    }
    Units result(begin, tagStart);
    result.append(tagEnd, end);
    return MacFramework::String(result);
}

} // namespace Vantrell::Merrow
