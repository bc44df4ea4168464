// CFURL: URL text split and resolved as RFC 3986 says, file URLs and
// percent escapes.
#include "CFStringEncodingConverter.h"
#include "CFStringObject.h"
#include "CFUTF16.h"

#include <CoreFoundation/CFURL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// Keeps a URL as its escaped ASCII text plus an optional retained base, and works out its parts
// only when asked. The creating functions check or escape their input before building a __CFURL,
// and nothing changes the object afterwards. Readers cut the text with Split; those that want the
// absolute form first go through AbsoluteText, which resolves the text against its chain of bases.
// File paths take their own route, through EscapePath on the way in and Unescape on the way out.
struct __CFURL : CFRuntime::Object {
    // text is moved into mText, so mString has to be built from mText and not from the parameter.
    // The base is retained here and released in the destructor; the caller keeps its own
    // reference.
    __CFURL(std::string text, CFURLRef base)
        : Object(CFRuntime::kURLTypeID)
        , mText(std::move(text))
        , mString(__CFString::Create(CFRuntime::FromUTF8(mText)))
        , mBase(base ? static_cast<CFURLRef>(CFRetain(base)) : nullptr) {}
    ~__CFURL() override {
        CFRelease(mString);
        if (mBase) {
            CFRelease(mBase);
        }
    }

    bool Equal(const Object& other) const override {
        const auto& url = static_cast<const __CFURL&>(other);
        // Settling whether both have a base first means CFEqual below gets two bases or is not
        // reached.
        if (mText != url.mText || (mBase == nullptr) != (url.mBase == nullptr)) {
            return false;
        }
        return mBase == nullptr || CFEqual(mBase, url.mBase);
    }
    // Leaves the base out. Equal URLs have equal text and so equal hashes; the same text on
    // different bases collides, and Equal tells those apart.
    CFHashCode Hash() const override {
        CFHashCode hash = 2166136261u;
        for (char c : mText) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        }
        return hash;
    }
    // The text, then " -- " and the base's description when there is a base.
    std::u16string Description() const override {
        std::u16string text = CFRuntime::FromUTF8(mText);
        if (mBase) {
            text += u" -- " + CFRuntime::ToObject(mBase)->Description();
        }
        return text;
    }

    const std::string mText; // ASCII: everything else is escaped
    // Has to stay declared after mText, since members are initialised in declaration order and
    // this one is made from it. CFURLGetString hands it out.
    const CFStringRef mString;
    const CFURLRef mBase;
};

namespace {

const __CFURL* From(CFURLRef url, const char* function) {
    return CFRuntime::Checked<const __CFURL>(url, CFRuntime::kURLTypeID, function);
}

// The five parts of a URL reference (RFC 3986, appendix B); a part that is
// absent is marked so, since "?" alone differs from no query.
struct Parts {
    bool hasScheme = false;
    std::string scheme;
    bool hasAuthority = false;
    std::string authority;
    std::string path;
    bool hasQuery = false;
    std::string query;
    bool hasFragment = false;
    std::string fragment;
};

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Needs a character that passed IsHex. Setting bit 0x20 turns capitals into small letters, so 'F'
// becomes 'f' and gives 5 + 10 = 15.
int HexValue(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

Parts Split(const std::string& text) {
    Parts parts;
    std::size_t position = 0;
    // A colon ends a scheme only if it comes before any "/", "?" or "#": in "a/b:c" the slash is
    // found first, so the whole text is path.
    const std::size_t colon = text.find_first_of(":/?#");
    if (colon != std::string::npos && colon > 0 && text[colon] == ':' && IsAlpha(text[0])) {
        bool valid = true;
        for (std::size_t i = 1; i < colon; ++i) {
            const char c = text[i];
            valid =
                valid && (IsAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
        }
        if (valid) {
            parts.hasScheme = true;
            parts.scheme = text.substr(0, colon);
            position = colon + 1;
        }
    }
    // position is at most text.size(), as after "a:", and compare accepts that; a larger one would
    // throw.
    if (text.compare(position, 2, "//") == 0) {
        parts.hasAuthority = true;
        const std::size_t end = text.find_first_of("/?#", position + 2);
        parts.authority = text.substr(position + 2, end == std::string::npos ? std::string::npos
                                                                             : end - position - 2);
        position = end == std::string::npos ? text.size() : end;
    }
    // "?" and "#" cannot be part of the path, so whichever comes first ends it. A path may be
    // empty, but unlike the other parts it is never absent.
    std::size_t end = text.find_first_of("?#", position);
    parts.path =
        text.substr(position, end == std::string::npos ? std::string::npos : end - position);
    position = end == std::string::npos ? text.size() : end;
    if (position < text.size() && text[position] == '?') {
        parts.hasQuery = true;
        // Only "#" ends a query; a further "?" belongs to it.
        end = text.find('#', position + 1);
        parts.query = text.substr(position + 1, end == std::string::npos ? std::string::npos
                                                                         : end - position - 1);
        position = end == std::string::npos ? text.size() : end;
    }
    if (position < text.size() && text[position] == '#') {
        parts.hasFragment = true;
        parts.fragment = text.substr(position + 1);
    }
    return parts;
}

std::string Join(const Parts& parts) {
    std::string text;
    if (parts.hasScheme) {
        text += parts.scheme + ":";
    }
    if (parts.hasAuthority) {
        text += "//" + parts.authority;
    }
    text += parts.path;
    if (parts.hasQuery) {
        text += "?" + parts.query;
    }
    if (parts.hasFragment) {
        text += "#" + parts.fragment;
    }
    return text;
}

// RFC 3986, 5.2.4.
std::string RemoveDotSegments(std::string input) {
    std::string output;
    while (!input.empty()) {
        if (input.compare(0, 3, "../") == 0) {
            input.erase(0, 3);
        } else if (input.compare(0, 2, "./") == 0) {
            input.erase(0, 2);
        } else if (input.compare(0, 3, "/./") == 0) {
            // Erases two of the three characters, so that the second slash stays to start the next
            // segment.
            input.erase(0, 2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.compare(0, 4, "/../") == 0 || input == "/..") {
            // "/.." alone leaves "/", so the result still ends in a slash; the longer form keeps
            // the slash after the dots.
            input = input.size() == 3 ? "/" : input.substr(3);
            const std::size_t slash = output.rfind('/');
            // Drops the last segment together with its slash. With no slash in output everything
            // goes, so a ".." too many stops at the root: "/../a" becomes "/a".
            output.erase(slash == std::string::npos ? 0 : slash);
        } else if (input == "." || input == "..") {
            input.clear();
        } else {
            // A leading slash belongs to the segment being moved, so the search for the next one
            // starts behind it. This also ensures that at least one character moves and the loop
            // ends.
            const std::size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            output += input.substr(0, next);
            input.erase(0, next == std::string::npos ? input.size() : next);
        }
    }
    return output;
}

// RFC 3986, 5.2.2.
std::string Resolve(const std::string& reference, const std::string& base) {
    const Parts r = Split(reference);
    if (r.hasScheme) {
        Parts t = r;
        t.path = RemoveDotSegments(r.path);
        return Join(t);
    }
    const Parts b = Split(base);
    Parts t;
    t.hasScheme = b.hasScheme;
    t.scheme = b.scheme;
    if (r.hasAuthority) {
        t.hasAuthority = true;
        t.authority = r.authority;
        t.path = RemoveDotSegments(r.path);
        t.hasQuery = r.hasQuery;
        t.query = r.query;
    } else {
        t.hasAuthority = b.hasAuthority;
        t.authority = b.authority;
        // An empty path means the same document: the base's path stays as it is, and its query too
        // unless the reference brings one, even an empty one.
        if (r.path.empty()) {
            t.path = b.path;
            t.hasQuery = r.hasQuery || b.hasQuery;
            t.query = r.hasQuery ? r.query : b.query;
        } else {
            if (r.path[0] == '/') {
                t.path = RemoveDotSegments(r.path);
            } else if (b.hasAuthority && b.path.empty()) {
                t.path = RemoveDotSegments("/" + r.path);
            } else {
                // Replaces what follows the base's last slash: "/a/b" with "c" becomes "/a/c",
                // while "/a/b/" gives "/a/b/c". This is why folder URLs need their trailing slash.
                const std::size_t slash = b.path.rfind('/');
                t.path = RemoveDotSegments(
                    (slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) +
                    r.path);
            }
            t.hasQuery = r.hasQuery;
            t.query = r.query;
        }
    }
    // The base's fragment is never inherited.
    t.hasFragment = r.hasFragment;
    t.fragment = r.fragment;
    return Join(t);
}

// Recurses down to the URL without a base and resolves on the way back up. The result has a scheme
// only if some URL in the chain has one.
std::string AbsoluteText(const __CFURL* url) {
    return url->mBase ? Resolve(url->mText, AbsoluteText(From(url->mBase, "CFURL"))) : url->mText;
}

// Whether the text may stand in a URL as it is.
bool IsURLText(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c >= 0x7F || std::strchr("<>\"\\^`{|}", c) != nullptr) {
            return false;
        }
        // A percent sign must start a full escape, with two hex digits inside the text; "%4" and
        // "%zz" are refused.
        if (c == '%' && (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2]))) {
            return false;
        }
    }
    return true;
}

// Escapes every byte a path may not hold as it is.
std::string EscapePath(const std::string& bytes, bool keepSlash) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes) {
        if (IsAlpha(static_cast<char>(c)) || (c >= '0' && c <= '9') ||
            std::strchr("-._~!$&'()*+,;=:@", c) != nullptr || (c == '/' && keepSlash)) {
            // strchr also finds the terminator of its string, so a zero byte gets this far and has
            // to be sent on to be escaped as "%00".
            if (c != 0) {
                text += static_cast<char>(c);
                continue;
            }
        }
        text += '%';
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
}

// Decodes once, so "%2541" gives "%41" and not "A". A percent sign without two hex digits after it
// is copied as it stands. The result may hold zero bytes or invalid UTF-8, which callers have to
// deal with.
std::string Unescape(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
            bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

bool ToUTF8(CFStringRef string, const char* function, std::string& bytes) {
    const std::u16string& units = __CFString::From(string, function)->mUnits;
    // One UTF-16 unit needs at most three bytes in UTF-8, and a surrogate pair four for its two.
    // The extra byte keeps the buffer from being empty for an empty string.
    std::vector<UInt8> buffer(units.size() * 3 + 1);
    const auto result = CFStringEncodingConverter::Encode(
        units.data(), static_cast<CFIndex>(units.size()), kCFStringEncodingUTF8, 0, false,
        buffer.data(), static_cast<CFIndex>(buffer.size()));
    // A partial conversion counts as failure, so no cut-off text gets through.
    if (result.unitsConverted != static_cast<CFIndex>(units.size())) {
        return false;
    }
    bytes.assign(reinterpret_cast<const char*>(buffer.data()), result.bytesUsed);
    return true;
}

// Makes the trailing slash agree with isDirectory, then builds an absolute file URL or one
// relative to the working folder. A zero byte is refused because it would end the path early in
// system calls.
CFURLRef CreateFilePathURL(std::string path, bool isDirectory) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        return nullptr;
    }
    if (isDirectory) {
        if (path.back() != '/') {
            path += '/';
        }
    } else {
        // Stops at one character, so that "/" remains the root.
        while (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
    }
    if (path[0] == '/') {
        return new __CFURL("file://" + EscapePath(path, true), nullptr);
    }
    // Relative to the working folder, which becomes the base.
    std::vector<char> folder(4096);
    if (::getcwd(folder.data(), folder.size()) == nullptr) {
        return nullptr;
    }
    // Calls itself with the folder as a directory: its trailing slash makes Resolve append to the
    // folder and not replace its last name.
    CFURLRef base = CreateFilePathURL(folder.data(), true);
    if (!base) {
        return nullptr;
    }
    // A first segment with a colon would read as a scheme.
    std::string text = EscapePath(path, true);
    // find answers npos, the largest value, when there is no match. "a:b" therefore compares 1
    // with npos and gets the prefix, while "a/b:c" and names without a colon do not.
    if (text.find(':') < text.find('/')) {
        text = "./" + text;
    }
    CFURLRef url = new __CFURL(text, base);
    // The new URL holds its own reference to the base, so the one from creation is given up.
    CFRelease(base);
    return url;
}

// "%" counts as legal, so escapes already in a string are not escaped again unless the caller
// lists "%". The range check comes first because the cast to char below would cut larger values
// down to some ASCII character.
bool IsLegalURLCharacter(char16_t c) {
    if (c >= 0x80) {
        return false;
    }
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) {
        return true;
    }
    return c != 0 && std::strchr("-_.!~*'();/?:@&=+$,%#", static_cast<char>(c)) != nullptr;
}

// A null set holds nothing, so callers may leave either list out.
bool Contains(CFStringRef set, std::u16string_view character) {
    return set && __CFString::From(set, "CFURLCreateStringByAddingPercentEscapes")
                          ->mUnits.find(character) != std::u16string::npos;
}

} // namespace

// Goes character by character: a legal one is escaped only if listed in
// legalURLCharactersToBeEscaped, any other unless listed in charactersToLeaveUnescaped. In UTF-8,
// "a b" becomes "a%20b".
CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef, CFStringRef originalString,
                                                    CFStringRef charactersToLeaveUnescaped,
                                                    CFStringRef legalURLCharactersToBeEscaped,
                                                    CFStringEncoding encoding) {
    const std::u16string& units =
        __CFString::From(originalString, "CFURLCreateStringByAddingPercentEscapes")->mUnits;
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string result;
    result.reserve(units.size());
    for (std::size_t i = 0; i < units.size();) {
        // A surrogate pair is taken as one character, since its halves cannot be encoded
        // separately.
        const std::size_t length = CFUTF16::LengthAt(units, i);
        std::u16string_view character(units.data() + i, length);
        bool escape = IsLegalURLCharacter(units[i])
                          ? Contains(legalURLCharactersToBeEscaped, character)
                          : !Contains(charactersToLeaveUnescaped, character);
        if (!escape) {
            result += character;
        } else {
            UInt8 bytes[16];
            CFStringEncodingConverter::EncodeResult converted =
                CFStringEncodingConverter::Encode(units.data() + i, static_cast<CFIndex>(length),
                                                  encoding, 0, false, bytes, sizeof bytes);
            // A character that the encoding cannot express fails the whole call; no partial string
            // is returned.
            if (converted.unitsConverted != static_cast<CFIndex>(length)) {
                return nullptr;
            }
            for (CFIndex k = 0; k < converted.bytesUsed; ++k) {
                result += u'%';
                result += kDigits[bytes[k] >> 4];
                result += kDigits[bytes[k] & 15];
            }
        }
        i += length;
    }
    return __CFString::Create(std::move(result));
}

CFTypeID CFURLGetTypeID() {
    return CFRuntime::kURLTypeID;
}

// Refuses text that is not already escaped, such as one with a space, and does not repair it.
CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef URLString, CFURLRef baseURL) {
    std::string text;
    if (!ToUTF8(URLString, "CFURLCreateWithString", text) || !IsURLText(text)) {
        return nullptr;
    }
    if (baseURL) {
        // Called for its type check alone, before the constructor retains the base.
        From(baseURL, "CFURLCreateWithString");
    }
    return new __CFURL(std::move(text), baseURL);
}

CFURLRef CFURLCreateWithBytes(CFAllocatorRef, const UInt8* URLBytes, CFIndex length,
                              CFStringEncoding encoding, CFURLRef baseURL) {
    std::u16string units;
    if (length < 0 || (!URLBytes && length > 0) ||
        !CFStringEncodingConverter::Decode(URLBytes, static_cast<std::size_t>(length), encoding,
                                           units)) {
        return nullptr;
    }
    // A temporary string, released once the URL has made its own copy of the text.
    CFStringRef string = __CFString::Create(std::move(units));
    CFURLRef url = CFURLCreateWithString(nullptr, string, baseURL);
    CFRelease(string);
    return url;
}

CFURLRef CFURLCreateAbsoluteURLWithBytes(CFAllocatorRef, const UInt8* relativeURLBytes,
                                         CFIndex length, CFStringEncoding encoding,
                                         CFURLRef baseURL, Boolean) {
    CFURLRef relative = CFURLCreateWithBytes(nullptr, relativeURLBytes, length, encoding, baseURL);
    if (!relative) {
        return nullptr;
    }
    std::string text = AbsoluteText(From(relative, "CFURLCreateAbsoluteURLWithBytes"));
    CFRelease(relative);
    // Without a scheme the result is still relative, as when neither the bytes nor a base supplies
    // one, so it is refused.
    if (!Split(text).hasScheme) {
        return nullptr;
    }
    return new __CFURL(std::move(text), nullptr);
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath,
                                       CFURLPathStyle pathStyle, Boolean isDirectory) {
    std::string path;
    if (pathStyle != kCFURLPOSIXPathStyle ||
        !ToUTF8(filePath, "CFURLCreateWithFileSystemPath", path)) {
        return nullptr;
    }
    return CreateFilePathURL(std::move(path), isDirectory);
}

// Takes the bytes as they are, with no decoding, so names that are not valid UTF-8 can be held as
// escapes. bufLen must not count a closing zero, which CreateFilePathURL would refuse.
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* buffer,
                                                 CFIndex bufLen, Boolean isDirectory) {
    if (!buffer || bufLen <= 0) {
        return nullptr;
    }
    return CreateFilePathURL(std::string(reinterpret_cast<const char*>(buffer), bufLen),
                             isDirectory);
}

// The string belongs to the URL and is not retained for the caller.
CFStringRef CFURLGetString(CFURLRef anURL) {
    return From(anURL, "CFURLGetString")->mString;
}

// A null buffer asks for the length. Nothing is written if the buffer is too small, and no closing
// zero is added, so the returned length marks the end.
CFIndex CFURLGetBytes(CFURLRef url, UInt8* buffer, CFIndex bufferLength) {
    const std::string& text = From(url, "CFURLGetBytes")->mText;
    const auto length = static_cast<CFIndex>(text.size());
    if (buffer == nullptr) {
        return length;
    }
    if (bufferLength < length) {
        return -1;
    }
    std::copy(text.begin(), text.end(), buffer);
    return length;
}

CFURLRef CFURLGetBaseURL(CFURLRef anURL) {
    return From(anURL, "CFURLGetBaseURL")->mBase;
}

// The caller owns the result either way: the same object with one more reference if there is no
// base, otherwise a new one.
CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL) {
    const __CFURL* url = From(relativeURL, "CFURLCopyAbsoluteURL");
    if (!url->mBase) {
        return static_cast<CFURLRef>(CFRetain(relativeURL));
    }
    return new __CFURL(AbsoluteText(url), nullptr);
}

CFStringRef CFURLCopyScheme(CFURLRef anURL) {
    const Parts parts = Split(AbsoluteText(From(anURL, "CFURLCopyScheme")));
    return parts.hasScheme ? __CFString::Create(CFRuntime::FromUTF8(parts.scheme)) : nullptr;
}

// Uses only the URL's own text, so a relative URL gives a relative path. Trailing slashes go,
// except for the root, and bytes that do not decode as UTF-8 give null.
CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle) {
    const __CFURL* url = From(anURL, "CFURLCopyFileSystemPath");
    if (pathStyle != kCFURLPOSIXPathStyle) {
        return nullptr;
    }
    std::string path = Unescape(Split(url->mText).path);
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    std::u16string units;
    if (!CFStringEncodingConverter::Decode(reinterpret_cast<const UInt8*>(path.data()), path.size(),
                                           kCFStringEncodingUTF8, units)) {
        return nullptr;
    }
    return __CFString::Create(std::move(units));
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxBufLen) {
    const __CFURL* object = From(url, "CFURLGetFileSystemRepresentation");
    const Parts parts = Split(resolveAgainstBase ? AbsoluteText(object) : object->mText);
    if (parts.hasScheme) {
        std::string scheme = parts.scheme;
        for (char& c : scheme) {
            // Schemes ignore case. Setting bit 0x20 lowers letters and leaves digits, "+", "-" and
            // "." alone, as they already have it.
            c = static_cast<char>(c | 0x20);
        }
        if (scheme != "file" || (!parts.authority.empty() && parts.authority != "localhost")) {
            return false;
        }
    }
    // A file name cannot hold "/": an encoded one must not become a
    // component boundary.
    if (parts.path.find("%2F") != std::string::npos ||
        parts.path.find("%2f") != std::string::npos) {
        return false;
    }
    std::string path = Unescape(parts.path);
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    if (path.empty() || path.find('\0') != std::string::npos || !buffer ||
        static_cast<CFIndex>(path.size()) + 1 > maxBufLen) {
        return false;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url,
                                               CFStringRef pathComponent, Boolean isDirectory) {
    const __CFURL* object = From(url, "CFURLCreateCopyAppendingPathComponent");
    std::string component;
    if (!ToUTF8(pathComponent, "CFURLCreateCopyAppendingPathComponent", component)) {
        return nullptr;
    }
    Parts parts = Split(object->mText);
    if (!parts.path.empty() && parts.path.back() != '/') {
        parts.path += '/';
    } else if (parts.path.empty() && parts.hasAuthority) {
        parts.path = "/";
    }
    // Slashes are kept, so "b/c" adds two segments.
    parts.path += EscapePath(component, true);
    if (isDirectory && (parts.path.empty() || parts.path.back() != '/')) {
        parts.path += '/';
    }
    return new __CFURL(Join(parts), object->mBase);
}
