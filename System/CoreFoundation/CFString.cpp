// CFString and CFMutableString over UTF-16 storage.
#include "CFStringObject.h"

#include "CFStringEncodingConverter.h"
#include "CFUTF16.h"

#include <CoreFoundation/CFRuntimeICU.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

using CFRuntime::ICU;

namespace {

// Cuts a range to what lies inside a text of the given length, so that location plus count never
// passes the end. With length 10, {8, 5} becomes {8, 2} and {12, 3} becomes {10, 0}. A negative
// location moves to 0 without shortening the count: {-3, 5} becomes {0, 5}.
CFRange Clamp(CFRange range, CFIndex length) {
    CFIndex location = std::clamp<CFIndex>(range.location, 0, length);
    CFIndex count = std::clamp<CFIndex>(range.length, 0, length - location);
    return CFRange{location, count};
}

// Borrows the string's units, so the view must not outlive the string or an edit of it. The range
// has to be clamped beforehand, since substr throws when the location is past the end.
std::u16string_view View(const __CFString* string, CFRange range) {
    return std::u16string_view(string->mUnits).substr(range.location, range.length);
}

CFMutableStringRef CreateMutable(std::u16string units) {
    return new __CFString(std::move(units), true);
}

// On false, units may hold partial or scratch output, because the converter can write there before
// it meets bad input. Callers must then drop it.
bool Decode(const UInt8* bytes, std::size_t count, CFStringEncoding encoding,
            std::u16string& units) {
    return CFStringEncodingConverter::Decode(bytes, count, encoding, units);
}

// Unicode's simple case folding of one character. ASCII folds to its lower
// case, and ICU is asked only beyond it.
UChar32 FoldCase(UChar32 c) {
    if (c < 0x80) {
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    }
    return ICU().u_foldCase(c, U_FOLD_CASE_DEFAULT);
}

// Unicode's full case folding compares two texts unit by unit after
// folding each character on its own. While both texts have ASCII at the
// same place, that is their lower case; the rest, from the first place
// where either has more, goes to ICU. The sign is ICU's either way.
int CompareCaseInsensitive(std::u16string_view left, std::u16string_view right) {
    // Counts the leading units that are ASCII in both texts and equal after folding. For "ABC" and
    // "abd", places 0 and 1 match, and place 2 returns 'c' - 'd', which is -1.
    std::size_t i = 0;
    for (; i < left.size() && i < right.size(); ++i) {
        const char16_t a = left[i];
        const char16_t b = right[i];
        if (a >= 0x80 || b >= 0x80) {
            break;
        }
        const int foldedA = a >= 'A' && a <= 'Z' ? a + ('a' - 'A') : a;
        const int foldedB = b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b;
        if (foldedA != foldedB) {
            return foldedA - foldedB;
        }
    }
    // At least one text is used up here, or a unit beyond ASCII stopped the loop. When exactly one
    // is used up, the other is longer than i, so rest[i] is in range. If that unit is beyond
    // ASCII, ICU decides, with one side empty.
    if (i == left.size() || i == right.size()) {
        if (i == left.size() && i == right.size()) {
            return 0;
        }
        // One text ends here: when the other goes on in ASCII it is the
        // longer after folding too.
        const std::u16string_view rest = i == left.size() ? right : left;
        if (rest[i] < 0x80) {
            return i == left.size() ? -1 : 1;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    // The prefix dropped is ASCII on both sides, so no surrogate pair is split and ICU sees whole
    // characters.
    left.remove_prefix(i);
    right.remove_prefix(i);
    return ICU().u_strCaseCompare(reinterpret_cast<const UChar*>(left.data()),
                                  static_cast<int32_t>(left.size()),
                                  reinterpret_cast<const UChar*>(right.data()),
                                  static_cast<int32_t>(right.size()), U_FOLD_CASE_DEFAULT, &status);
}

// Unicode's simple case folding of each character, with the units each
// character takes in the original text.
struct FoldedCharacter {
    // Matching looks at the folded value only. Offset and length lead back to the original units,
    // because a character outside the basic plane takes two units and so positions in the folded
    // array differ from positions in the string.
    UChar32 folded;
    CFIndex offset;
    CFIndex length;
};

// The folded characters of a text, kept on the stack when the text is
// short (a name, a search word), so that a search allocates nothing.
class FoldedText {
public:
    FoldedText(std::u16string_view text, CFIndex base) {
        // A character takes at least one unit, so text.size() entries are enough for either
        // storage. A text of 64 units still fits inline; one of 65 goes to the heap.
        if (text.size() > kInline) {
            mHeap.resize(text.size());
            mCharacters = mHeap.data();
        }
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t start = i;
            const auto c = static_cast<UChar32>(CFUTF16::Decode(text, i));
            mCharacters[mSize++] = {FoldCase(c), base + static_cast<CFIndex>(start),
                                    static_cast<CFIndex>(i - start)};
        }
    }
    // Not copyable: mCharacters may point at this object's own mInline, and a member-wise copy
    // would keep pointing into the source object.
    FoldedText(const FoldedText&) = delete;
    FoldedText& operator=(const FoldedText&) = delete;

    std::size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    const FoldedCharacter& operator[](std::size_t index) const { return mCharacters[index]; }

private:
    static constexpr std::size_t kInline = 64;
    FoldedCharacter mInline[kInline];
    std::vector<FoldedCharacter> mHeap;
    FoldedCharacter* mCharacters = mInline;
    std::size_t mSize = 0;
};

// Folds both texts first, then compares them character by character at each possible start. In
// "aXbxB", searching "xb" gives last = 5 - 2 = 3; forwards the match is at 1, backwards at 3. The
// base is added to the offsets, so the result counts from the start of the whole string. An empty
// pattern is never found.
bool FindCaseInsensitive(std::u16string_view text, CFIndex base, std::u16string_view pattern,
                         CFStringCompareFlags options, CFRange* result) {
    const FoldedText haystack(text, base);
    const FoldedText needle(pattern, 0);
    if (needle.empty() || needle.size() > haystack.size()) {
        return false;
    }
    auto matchesAt = [&](std::size_t start) {
        for (std::size_t k = 0; k < needle.size(); ++k) {
            if (haystack[start + k].folded != needle[k].folded) {
                return false;
            }
        }
        return true;
    };
    std::size_t last = haystack.size() - needle.size();
    bool backwards = options & kCFCompareBackwards;
    bool anchored = options & kCFCompareAnchored;
    for (std::size_t step = 0; step <= last; ++step) {
        // With the anchored flag only the first step is tried: the start of the text, or with the
        // backwards flag the one place where the match would end at the text's end.
        std::size_t start = backwards ? last - step : step;
        if (matchesAt(start)) {
            if (result) {
                // The length is measured from the first matched character to the end of the last,
                // in original units. The pattern's own length would not do, since a character and
                // its folded partner may take different numbers of units.
                const FoldedCharacter& end = haystack[start + needle.size() - 1];
                result->location = haystack[start].offset;
                result->length = end.offset + end.length - haystack[start].offset;
            }
            return true;
        }
        if (anchored) {
            break;
        }
    }
    return false;
}

// Compares units exactly, so a match is as long as the pattern. In "abcab", "ab" is found at 0
// forwards and at 3 backwards; anchored and backwards, only start 5 - 2 = 3 is tried. The size
// check comes first because that subtraction is unsigned and would wrap for a longer pattern.
bool FindLiteral(std::u16string_view text, CFIndex base, std::u16string_view pattern,
                 CFStringCompareFlags options, CFRange* result) {
    if (pattern.empty() || pattern.size() > text.size()) {
        return false;
    }
    bool backwards = options & kCFCompareBackwards;
    std::size_t found;
    if (options & kCFCompareAnchored) {
        std::size_t start = backwards ? text.size() - pattern.size() : 0;
        found = text.substr(start, pattern.size()) == pattern ? start : std::u16string_view::npos;
    } else {
        found = backwards ? text.rfind(pattern) : text.find(pattern);
    }
    if (found == std::u16string_view::npos) {
        return false;
    }
    if (result) {
        *result = CFRange{base + static_cast<CFIndex>(found), static_cast<CFIndex>(pattern.size())};
    }
    return true;
}

// The comparisons feeding this promise only a sign, not a size, so any negative or positive value
// is reduced to the three results.
CFComparisonResult Sign(int value) {
    return value < 0 ? kCFCompareLessThan : value > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

} // namespace

// The cast is unchecked, so the caller must pass another string object. Mutability plays no part:
// a mutable and an immutable string with the same units are equal.
bool __CFString::Equal(const Object& other) const {
    return mUnits == static_cast<const __CFString&>(other).mUnits;
}

// Uses the same units as Equal, so equal strings have equal hashes. Multiplying after each unit
// makes their order count. Nothing is cached, so an edit of a mutable string is seen by the next
// call, and a container that stored the old hash would not follow it.
CFHashCode __CFString::Hash() const {
    CFHashCode hash = 2166136261u;
    for (char16_t unit : mUnits) {
        hash = (hash ^ unit) * 16777619u;
    }
    return hash;
}

static_assert(sizeof(__CFString) <= 56, "a string object fits a 64-byte heap block");

CFStringRef __CFString::Create(std::u16string units) {
    return new __CFString(std::move(units));
}

const __CFString* __CFString::From(CFStringRef ref, const char* function) {
    return CFRuntime::Checked<const __CFString>(ref, CFRuntime::kStringTypeID, function);
}

// The editing functions reach the units through this check. CFStringCreateCopy depends on it,
// since it shares an immutable string instead of copying its units.
__CFString* __CFString::FromMutable(CFMutableStringRef ref, const char* function) {
    __CFString* string = CFRuntime::Checked<__CFString>(ref, CFRuntime::kStringTypeID, function);
    if (!string->mMutable) {
        CFRuntime::Fatal(function, "the string is not mutable");
    }
    return string;
}

// Returns the same object for the same UTF-8 bytes, whatever address they are at. The lock is held
// from the lookup to the insertion, so two threads cannot both make a constant for one text. Bytes
// that do not decode give null and are not remembered, so a later call tries them again.
CFStringRef __CFStringMakeConstantString(const char* cStr) {
    if (!cStr) {
        return nullptr;
    }
    // Constants live for the whole run, and so does their table.
    static std::mutex* mutex = new std::mutex;
    static auto* constants = new std::unordered_map<std::string, __CFString*>;
    std::lock_guard<std::mutex> lock(*mutex);
    auto found = constants->find(cStr);
    if (found != constants->end()) {
        return found->second;
    }
    std::u16string units;
    if (!Decode(reinterpret_cast<const UInt8*>(cStr), std::strlen(cStr), kCFStringEncodingUTF8,
                units)) {
        return nullptr;
    }
    auto* constant = new __CFString(std::move(units));
    constant->MakeImmortal();
    constants->emplace(cStr, constant);
    return constant;
}

CFTypeID CFStringGetTypeID() {
    return CFRuntime::kStringTypeID;
}

CFStringEncoding CFStringGetSystemEncoding() {
    return kCFStringEncodingUTF8;
}

// Each candidate is tried as a measuring run: a null buffer writes nothing, and only the count of
// converted units matters. The first encoding that takes every unit wins. An empty string converts
// 0 of 0 units and so gets the first available one.
CFStringEncoding CFStringGetSmallestEncoding(CFStringRef str) {
    const __CFString* string = __CFString::From(str, "CFStringGetSmallestEncoding");
    const auto length = static_cast<CFIndex>(string->mUnits.size());
    // One byte a character, in the order the Mac scripts are tried.
    static constexpr CFStringEncoding kEightBit[] = {
        kCFStringEncodingMacRoman, kCFStringEncodingMacCentralEurRoman, kCFStringEncodingMacTurkish,
        kCFStringEncodingMacGreek, kCFStringEncodingMacCyrillic};
    for (CFStringEncoding encoding : kEightBit) {
        // A loss byte of 0 stops at the first character the encoding lacks.
        if (CFStringEncodingConverter::IsAvailable(encoding) &&
            CFStringEncodingConverter::Encode(string->mUnits.data(), length, encoding, 0, false,
                                              nullptr, 0)
                    .unitsConverted == length) {
            return encoding;
        }
    }
    return kCFStringEncodingUnicode;
}

Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding) {
    return CFStringEncodingConverter::IsAvailable(encoding);
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
    if (!cStr) {
        return nullptr;
    }
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(cStr),
                                   static_cast<CFIndex>(std::strlen(cStr)), encoding, false);
}

// The first byte is the length, so the text has at most 255 bytes and needs no terminating zero:
// the bytes 3, 'a', 'b', 'c' give "abc".
CFStringRef CFStringCreateWithPascalString(CFAllocatorRef, ConstStr255Param pStr,
                                           CFStringEncoding encoding) {
    if (!pStr) {
        return nullptr;
    }
    return CFStringCreateWithBytes(nullptr, pStr + 1, pStr[0], encoding, false);
}

// A null pointer is accepted only with a count of zero. The allocator and the last flag are
// ignored: the converter looks for a byte-order mark in the generic UTF-16 and UTF-32 forms
// whatever the flag says.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean) {
    if (numBytes < 0 || (!bytes && numBytes > 0)) {
        return nullptr;
    }
    std::u16string units;
    if (!Decode(bytes, static_cast<std::size_t>(numBytes), encoding, units)) {
        return nullptr;
    }
    return __CFString::Create(std::move(units));
}

// The units are taken as they are, without a check for lone surrogates. The copy is skipped for a
// count of zero, when chars may be null.
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars) {
    if (numChars < 0 || (!chars && numChars > 0)) {
        return nullptr;
    }
    std::u16string units(static_cast<std::size_t>(numChars), u'\0');
    if (numChars > 0) {
        std::memcpy(units.data(), chars, sizeof(UniChar) * numChars);
    }
    return __CFString::Create(std::move(units));
}

// A range reaching outside the string is cut rather than refused. It counts units, so it can split
// a surrogate pair.
CFStringRef CFStringCreateWithSubstring(CFAllocatorRef, CFStringRef str, CFRange range) {
    const __CFString* string = __CFString::From(str, "CFStringCreateWithSubstring");
    CFRange clamped = Clamp(range, static_cast<CFIndex>(string->mUnits.size()));
    return __CFString::Create(std::u16string(View(string, clamped)));
}

// An immutable string is its own copy and is only retained; a mutable one is copied, so later
// edits do not show. Either way the caller gets a reference to release.
CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef str) {
    const __CFString* string = __CFString::From(str, "CFStringCreateCopy");
    if (!string->mMutable) {
        return static_cast<CFStringRef>(CFRetain(str));
    }
    return __CFString::Create(string->mUnits);
}

CFIndex CFStringGetLength(CFStringRef str) {
    return static_cast<CFIndex>(__CFString::From(str, "CFStringGetLength")->mUnits.size());
}

// Unlike the range functions, which clamp, an index outside the string is a fatal error here, as
// there is no unit to return.
UniChar CFStringGetCharacterAtIndex(CFStringRef str, CFIndex index) {
    const __CFString* string = __CFString::From(str, "CFStringGetCharacterAtIndex");
    if (index < 0 || static_cast<std::size_t>(index) >= string->mUnits.size()) {
        CFRuntime::Fatal("CFStringGetCharacterAtIndex", "index outside the string");
    }
    return string->mUnits[index];
}

// Writes no terminating zero and does not report a shortened range. The buffer needs room for the
// units of the range that lie inside the string.
void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar* buffer) {
    const __CFString* string = __CFString::From(str, "CFStringGetCharacters");
    CFRange clamped = Clamp(range, static_cast<CFIndex>(string->mUnits.size()));
    if (clamped.length > 0) {
        std::memcpy(buffer, string->mUnits.data() + clamped.location,
                    sizeof(UniChar) * clamped.length);
    }
}

// Points into the string's own storage without a copy. The pointer ends with the string, and an
// edit of a mutable string may move or change what it points to.
const UniChar* CFStringGetCharactersPtr(CFStringRef str) {
    const __CFString* string = __CFString::From(str, "CFStringGetCharactersPtr");
    return reinterpret_cast<const UniChar*>(string->mUnits.data());
}

// Writes one or two units, so the buffer needs room for two. U+1F600 becomes 0xD83D 0xDE00 and
// returns true; U+0041 is written as one unit and returns false.
Boolean CFStringGetSurrogatePairForLongCharacter(UTF32Char character, UniChar* surrogates) {
    char16_t units[2] = {};
    const int count = CFUTF16::Encode(character, units);
    std::copy(units, units + count, surrogates);
    return count == 2;
}

// Gives null for every encoding: the storage is UTF-16, so there are no bytes to point at. Callers
// have to fall back on CFStringGetCString. The argument is still checked.
const char* CFStringGetCStringPtr(CFStringRef str, CFStringEncoding) {
    __CFString::From(str, "CFStringGetCStringPtr");
    return nullptr;
}

// Succeeds only when the whole string fits, with one byte kept back for the terminating zero.
// "abc" in UTF-8 needs a bufferSize of 4; with 3 the encoder gets 2 bytes, converts 2 of 3 units
// and the call fails. The loss byte of 0 also makes a character the encoding lacks a failure.
Boolean CFStringGetCString(CFStringRef str, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
    const __CFString* string = __CFString::From(str, "CFStringGetCString");
    if (!buffer || bufferSize < 1) {
        return false;
    }
    auto length = static_cast<CFIndex>(string->mUnits.size());
    CFStringEncodingConverter::EncodeResult result =
        CFStringEncodingConverter::Encode(string->mUnits.data(), length, encoding, 0, false,
                                          reinterpret_cast<UInt8*>(buffer), bufferSize - 1);
    if (result.unitsConverted != length) {
        // The encoder may already have written part of the text, so the buffer is turned into an
        // empty string.
        buffer[0] = '\0';
        return false;
    }
    buffer[result.bytesUsed] = '\0';
    return true;
}

// Returns the number of units converted, not bytes; the bytes go to usedBufLen and include a
// byte-order mark when one is written. A full buffer, or a missing character with a loss byte of
// 0, ends the conversion early, and the caller can go on from the range's start plus the returned
// count. A null buffer only measures. No terminating zero is added.
CFIndex CFStringGetBytes(CFStringRef str, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen,
                         CFIndex* usedBufLen) {
    const __CFString* string = __CFString::From(str, "CFStringGetBytes");
    CFRange clamped = Clamp(range, static_cast<CFIndex>(string->mUnits.size()));
    CFStringEncodingConverter::EncodeResult result = CFStringEncodingConverter::Encode(
        string->mUnits.data() + clamped.location, clamped.length, encoding, lossByte,
        isExternalRepresentation, buffer, maxBufLen);
    if (usedBufLen) {
        *usedBufLen = result.bytesUsed;
    }
    return result.unitsConverted;
}

// A surrogate pair takes four bytes for its two units, which stays below the six counted here. For
// "abc" the answer is 10.
CFIndex CFStringGetMaximumSizeOfFileSystemRepresentation(CFStringRef str) {
    // Three UTF-8 bytes per unit at most, and the terminating zero.
    return 3 * CFStringGetLength(str) + 1;
}

Boolean CFStringGetFileSystemRepresentation(CFStringRef str, char* buffer, CFIndex maxBufLen) {
    return CFStringGetCString(str, buffer, maxBufLen, kCFStringEncodingUTF8);
}

CFComparisonResult CFStringCompare(CFStringRef str1, CFStringRef str2,
                                   CFStringCompareFlags options) {
    return CFStringCompareWithOptions(str1, str2, CFRange{0, CFStringGetLength(str1)}, options);
}

// The range cuts str1 only; str2 is always compared whole. "Hello world" with the range {0, 5}
// equals "hello" when case is ignored; otherwise it is less, since 'H' is 0x48 and 'h' is 0x68.
CFComparisonResult CFStringCompareWithOptions(CFStringRef str1, CFStringRef str2,
                                              CFRange rangeToCompare,
                                              CFStringCompareFlags options) {
    const __CFString* a = __CFString::From(str1, "CFStringCompareWithOptions");
    const __CFString* b = __CFString::From(str2, "CFStringCompareWithOptions");
    std::u16string_view left =
        View(a, Clamp(rangeToCompare, static_cast<CFIndex>(a->mUnits.size())));
    std::u16string_view right = b->mUnits;
    if (options & kCFCompareCaseInsensitive) {
        return Sign(CompareCaseInsensitive(left, right));
    }
    // Orders by unit value, not by language. Characters beyond U+FFFF, stored as surrogates,
    // therefore sort before U+E000 to U+FFFF.
    return Sign(left.compare(right));
}

// The result counts from the start of str, not of the range: "bc" in "abcabc" with the range {3,
// 3} is found at 1 in the view and reported as {4, 2}. A match must lie wholly inside the range.
// When nothing is found, result is left untouched; it may also be null.
Boolean CFStringFindWithOptions(CFStringRef str, CFStringRef stringToFind, CFRange rangeToSearch,
                                CFStringCompareFlags searchOptions, CFRange* result) {
    const __CFString* string = __CFString::From(str, "CFStringFindWithOptions");
    const __CFString* pattern = __CFString::From(stringToFind, "CFStringFindWithOptions");
    CFRange range = Clamp(rangeToSearch, static_cast<CFIndex>(string->mUnits.size()));
    std::u16string_view text = View(string, range);
    if (searchOptions & kCFCompareCaseInsensitive) {
        return FindCaseInsensitive(text, range.location, pattern->mUnits, searchOptions, result);
    }
    return FindLiteral(text, range.location, pattern->mUnits, searchOptions, result);
}

// Searches the whole string. A failed search, which includes one for an empty string, gives the
// location kCFNotFound and length 0.
CFRange CFStringFind(CFStringRef str, CFStringRef stringToFind, CFStringCompareFlags options) {
    CFRange result{kCFNotFound, 0};
    if (!CFStringFindWithOptions(str, stringToFind, CFRange{0, CFStringGetLength(str)}, options,
                                 &result)) {
        result = CFRange{kCFNotFound, 0};
    }
    return result;
}

// The capacity argument is ignored: it neither reserves space nor limits growth.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex) {
    return CreateMutable(std::u16string());
}

// Copies the units even when str is immutable, unlike CFStringCreateCopy, because the new string
// will be edited on its own.
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef str) {
    return CreateMutable(__CFString::From(str, "CFStringCreateMutableCopy")->mUnits);
}

void CFStringAppend(CFMutableStringRef str, CFStringRef appendedString) {
    __CFString* string = __CFString::FromMutable(str, "CFStringAppend");
    // Copy first: the appended string may be the string itself.
    std::u16string appended = __CFString::From(appendedString, "CFStringAppend")->mUnits;
    string->mUnits += appended;
}

// A null pointer or a count of zero or less leaves the string as it is.
void CFStringAppendCharacters(CFMutableStringRef str, const UniChar* chars, CFIndex numChars) {
    __CFString* string = __CFString::FromMutable(str, "CFStringAppendCharacters");
    if (chars && numChars > 0) {
        string->mUnits.append(reinterpret_cast<const char16_t*>(chars), numChars);
    }
}

// Decodes into a separate text first, so bytes that are not valid in the encoding leave the string
// unchanged. The caller is not told.
void CFStringAppendCString(CFMutableStringRef str, const char* cStr, CFStringEncoding encoding) {
    __CFString* string = __CFString::FromMutable(str, "CFStringAppendCString");
    std::u16string units;
    if (cStr && Decode(reinterpret_cast<const UInt8*>(cStr), std::strlen(cStr), encoding, units)) {
        string->mUnits += units;
    }
}

void CFStringAppendPascalString(CFMutableStringRef str, ConstStr255Param pStr,
                                CFStringEncoding encoding) {
    __CFString* string = __CFString::FromMutable(str, "CFStringAppendPascalString");
    std::u16string units;
    if (pStr && Decode(pStr + 1, pStr[0], encoding, units)) {
        string->mUnits += units;
    }
}

// An insertion is the replacement of an empty range, so the index is clamped too: in "abc", index
// 99 appends and a negative index inserts in front.
void CFStringInsert(CFMutableStringRef str, CFIndex index, CFStringRef insertedStr) {
    CFStringReplace(str, CFRange{index, 0}, insertedStr);
}

// Deletes only what lies inside the string: {1, 100} turns "abc" into "a".
void CFStringDelete(CFMutableStringRef str, CFRange range) {
    __CFString* string = __CFString::FromMutable(str, "CFStringDelete");
    CFRange clamped = Clamp(range, static_cast<CFIndex>(string->mUnits.size()));
    string->mUnits.erase(clamped.location, clamped.length);
}

void CFStringReplace(CFMutableStringRef str, CFRange range, CFStringRef replacement) {
    __CFString* string = __CFString::FromMutable(str, "CFStringReplace");
    // Copied before the edit, because the replacement may be the string itself. Replacing {1, 2}
    // in "abcd" with "XYZ" then gives "aXYZd".
    std::u16string units = __CFString::From(replacement, "CFStringReplace")->mUnits;
    CFRange clamped = Clamp(range, static_cast<CFIndex>(string->mUnits.size()));
    string->mUnits.replace(clamped.location, clamped.length, units);
}

void CFStringReplaceAll(CFMutableStringRef str, CFStringRef replacement) {
    __CFString* string = __CFString::FromMutable(str, "CFStringReplaceAll");
    // Needs no copy first: assigning a string to itself leaves it unchanged.
    string->mUnits = __CFString::From(replacement, "CFStringReplaceAll")->mUnits;
}
