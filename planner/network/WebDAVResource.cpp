// Reading resources and locks from a server's XML, and its two date forms.
// Dates are read by hand, in English, so the user's locale never matters.
#include "network/WebDAVResource.h"

#include <VantXML/TextEncoding.h>
#include <VantXML/XMLReader.h>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <array>
#include <cstring>

namespace Vantrell::WebDAV {

namespace {

using VantXML::TextEncoding;
using VantXML::XMLReader;

// The text of the current element, which is read past; child elements are
// passed over.
std::string ElementText(XMLReader& reader) {
    // An empty element has no text to read and no closing tag to reach, so a single Read() steps
    // past it. That keeps the promise to callers that the reader has left the element in either
    // case.
    if (reader.IsEmptyElement()) {
        reader.Read();
        return {};
    }
    std::string text = reader.ReadString(TextEncoding::UTF8());
    while (reader.MoveToSubElement()) {
        reader.Skip();
    }
    return text;
}

// The text of the current element's first child of that name; the element
// is read past.
std::string ChildText(XMLReader& reader, const char* name) {
    std::string text;
    // IsNotEmptyElementRead() moves the reader as well as answering: it enters the element, or
    // steps past an empty one. For an empty element nothing more may be read here, or the parent's
    // next child would be lost.
    if (reader.IsNotEmptyElementRead()) {
        while (reader.MoveToSubElement()) {
            if (reader.IsStartElement(name, kDAVNamespace)) {
                text = ElementText(reader);
            } else {
                // Children of other names must still be consumed, since the loop moves on only
                // when each pass leaves the child it was given.
                reader.Skip();
            }
        }
    }
    return text;
}

// Whether the current element has a child of that name; the element is
// read past.
bool HasChild(XMLReader& reader, const char* name) {
    bool found = false;
    if (reader.IsNotEmptyElementRead()) {
        while (reader.MoveToSubElement()) {
            // The test does not move the reader, so leaving it out once found is true is harmless;
            // the Skip() below runs for each child either way.
            found = found || reader.IsStartElement(name, kDAVNamespace);
            reader.Skip();
        }
    }
    return found;
}

// Only looks at the current element, so callers can chain these tests and then choose how to
// consume it. A same-named element of another namespace does not match.
bool Is(XMLReader& reader, const char* name) {
    return reader.IsStartElement(name, kDAVNamespace);
}

// Reads digits at text[at..at+count) into value.
bool Digits(const std::string& text, std::size_t at, std::size_t count, int& value) {
    // Checked before value is touched. A failure further on can leave a partly built number in
    // value, so callers use it only after true is returned.
    if (at + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        // "08" gives 0 and then 0 * 10 + 8 = 8. Signs and blanks are refused above, so the result
        // is not negative, and with the four digits at most that callers ask for it cannot
        // overflow.
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Turns fields that are already numbers into a time, or not-a-date-time when they name no real
// moment. Both date parsers end here, so they share the same range rules.
boost::posix_time::ptime MakeTime(int year, int month, int day, int hour, int minute, int second) {
    // time_duration accepts larger values and carries them over, so hour 25 would quietly become
    // 01:00 of the next day. A leap second, written as 60, is refused too.
    if (hour > 23 || minute > 59 || second > 59) {
        return {};
    }
    // The date constructor throws for a day that does not exist, such as month 13 or 30 February,
    // and for a year outside its range. A bad date from a server thus costs only that property,
    // not the rest of the reply.
    try {
        return {boost::gregorian::date(static_cast<unsigned short>(year),
                                       static_cast<unsigned short>(month),
                                       static_cast<unsigned short>(day)),
                boost::posix_time::time_duration(hour, minute, second)};
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

boost::posix_time::ptime ParseCreationDate(const std::string& text) {
    // 1994-11-06T08:49:37Z
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // The length is tested first because the fixed positions after it are valid only for 20
    // characters. Fractions of a second and offsets such as "+01:00" change the length or the
    // final "Z" and are refused.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z' || !Digits(text, 0, 4, year) ||
        !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day) || !Digits(text, 11, 2, hour) ||
        !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second)) {
        return {};
    }
    return MakeTime(year, month, day, hour, minute, second);
}

boost::posix_time::ptime ParseHTTPDate(const std::string& text) {
    // Sun, 06 Nov 1994 08:49:37 GMT
    static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                         "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The layout is fixed: day at 5, month name at 8, year at 12, time at 17 and " GMT" at 25,
    // which makes 29 characters. The length test comes first so that the later positions exist.
    if (text.size() != 29 || text.compare(3, 2, ", ") != 0 || text[7] != ' ' || text[11] != ' ' ||
        text[16] != ' ' || text[19] != ':' || text[22] != ':' || text.compare(25, 4, " GMT") != 0) {
        return {};
    }
    // The weekday must be one of the seven names, in this exact case, but it is not compared with
    // the date: "Mon, 06 Nov 1994" is read like "Sun, 06 Nov 1994".
    bool knownDay = false;
    for (const char* name : kDays) {
        knownDay = knownDay || text.compare(0, 3, name) == 0;
    }
    int month = 0;
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (text.compare(8, 3, kMonths[i]) == 0) {
            // "Nov" is at index 10 and gives 11. Zero is left to mean that no name matched, which
            // is tested below.
            month = static_cast<int>(i) + 1;
        }
    }
    int day = 0;
    int year = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!knownDay || month == 0 || !Digits(text, 5, 2, day) || !Digits(text, 12, 4, year) ||
        !Digits(text, 17, 2, hour) || !Digits(text, 20, 2, minute) ||
        !Digits(text, 23, 2, second)) {
        return {};
    }
    return MakeTime(year, month, day, hour, minute, second);
}

void Resource::Read(XMLReader& reader) {
    // The name is tested before IsNotEmptyElementRead() moves the reader, so an element of another
    // name is left where it is for the caller.
    if (!Is(reader, "response") || !reader.IsNotEmptyElementRead()) {
        return;
    }
    while (reader.MoveToSubElement()) {
        if (Is(reader, "href")) {
            mHref = ElementText(reader);
        } else if (Is(reader, "propstat")) {
            // An empty propstat has already been read past by this call, so the loop continues
            // without Skip(), which would drop the element after it. The same holds for an empty
            // prop below.
            if (!reader.IsNotEmptyElementRead()) {
                continue;
            }
            while (reader.MoveToSubElement()) {
                if (!Is(reader, "prop")) {
                    reader.Skip();
                    continue;
                }
                if (!reader.IsNotEmptyElementRead()) {
                    continue;
                }
                while (reader.MoveToSubElement()) {
                    if (Is(reader, "creationdate")) {
                        mCreationDate = ParseCreationDate(ElementText(reader));
                    } else if (Is(reader, "getlastmodified")) {
                        mLastModifiedDate = ParseHTTPDate(ElementText(reader));
                    } else if (Is(reader, "resourcetype")) {
                        // HasChild() stands on the left because it also consumes the element;
                        // after a true mIsCollection the || would leave it out and the reader
                        // would not move on. Once set, the flag survives a later propstat that
                        // lists resourcetype without a value.
                        mIsCollection = HasChild(reader, "collection") || mIsCollection;
                    } else if (Is(reader, "getetag")) {
                        mEntityTag = ElementText(reader);
                    } else if (Is(reader, "getcontenttype")) {
                        mContentType = ElementText(reader);
                    } else {
                        // Properties not kept here are skipped whole, with whatever elements they
                        // contain.
                        reader.Skip();
                    }
                }
            }
        } else {
            reader.Skip();
        }
    }
}

void ActiveLock::Read(XMLReader& reader) {
    if (!Is(reader, "activelock")) {
        return;
    }
    // The type and scope are gathered as flags and combined only after the loop, since locktype
    // and lockscope may come in either order.
    bool write = false;
    bool exclusive = false;
    bool shared = false;
    if (reader.IsNotEmptyElementRead()) {
        while (reader.MoveToSubElement()) {
            if (Is(reader, "locktype")) {
                // The call comes before the flag for the same reason as with resourcetype: it has
                // to run to consume the element.
                write = HasChild(reader, "write") || write;
            } else if (Is(reader, "lockscope")) {
                if (!reader.IsNotEmptyElementRead()) {
                    continue;
                }
                while (reader.MoveToSubElement()) {
                    exclusive = exclusive || Is(reader, "exclusive");
                    shared = shared || Is(reader, "shared");
                    reader.Skip();
                }
            } else if (Is(reader, "depth")) {
                mDepth = ElementText(reader);
            } else if (Is(reader, "timeout")) {
                mTimeout = ElementText(reader);
            } else if (Is(reader, "owner")) {
                // Only an owner given as an href is kept; an owner written as plain text leaves
                // mOwner empty.
                mOwner = ChildText(reader, "href");
            } else if (Is(reader, "locktoken")) {
                mLockToken = ChildText(reader, "href");
            } else {
                reader.Skip();
            }
        }
    }
    // A lock without a write type, or without a known scope, is kOtherLock, and so is an empty
    // activelock. If both scopes were listed, exclusive would win.
    mKind = write && exclusive ? kExclusiveWriteLock
            : write && shared  ? kSharedWriteLock
                               : kOtherLock;
}

} // namespace Vantrell::WebDAV
