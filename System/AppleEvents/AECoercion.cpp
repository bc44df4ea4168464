// Coercion between descriptor types: the tables of installed handlers, and
// the built-in coercions that apply when no handler answers.
#include <CoreServices/AEDataModel.h>

#include "AEStorage.h"
#include "UTF8Decoding.h"

#include <CoreServices/AEObjects.h>
#include <CoreServices/Aliases.h>
#include <CoreServices/Files.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

using namespace AEStorage;

namespace {

// Exactly one of the handler's two procedures is set, as AEInstallCoercionHandler requires, and
// AECoerceDesc chooses its way of calling by it.
struct CoercionEntry {
    AECoercionHandlerUPP handler;
    SRefCon refcon = nullptr;
};

using CoercionTable = std::map<std::pair<DescType, DescType>, CoercionEntry>;

// Guards both tables, and is held only for a lookup or a change, not while a handler runs.
std::mutex sCoercionMutex;
CoercionTable sApplicationCoercions;
CoercionTable sSystemCoercions;

// To be called with sCoercionMutex held, and the lock kept for as long as the reference is used.
CoercionTable& TableFor(Boolean isSysHandler) {
    return isSysHandler ? sSystemCoercions : sApplicationCoercions;
}

// Tries the exact pair first, then a wildcard target, a wildcard source and both, asking the
// application's table before the system's at each step. An exact system handler thus comes before
// an application's wildcard. The entry is returned as a copy, so the handler runs without the lock
// and may itself coerce or install handlers without a deadlock.
std::optional<CoercionEntry> FindHandler(DescType from, DescType to) {
    const std::lock_guard lock(sCoercionMutex);
    const std::pair<DescType, DescType> keys[] = {
        {from, to}, {from, typeWildCard}, {typeWildCard, to}, {typeWildCard, typeWildCard}};
    for (const auto& key : keys) {
        for (const CoercionTable* table : {&sApplicationCoercions, &sSystemCoercions}) {
            if (auto it = table->find(key); it != table->end()) {
                return it->second;
            }
        }
    }
    return std::nullopt;
}

// ---- Reading the built-in types ----

bool IsText(DescType type) {
    return type == typeChar || type == typeUTF8Text || type == typeUnicodeText;
}

bool IsInteger(DescType type) {
    return type == typeSInt16 || type == typeSInt32;
}

template <typename T>
bool ReadScalar(const std::vector<std::uint8_t>& bytes, T& value) {
    // The size has to match exactly, neither short nor long. The bytes are copied because they
    // need not be aligned for T, which must therefore be a plain type.
    if (bytes.size() != sizeof(T)) {
        return false;
    }
    std::memcpy(&value, bytes.data(), sizeof(T));
    return true;
}

// Expects one of the two integer types: a typeSInt16 is widened with its sign, and any other type
// is read as four bytes.
bool ReadInteger(const AEDesc& desc, const std::vector<std::uint8_t>& bytes, SInt32& value) {
    if (desc.descriptorType == typeSInt16) {
        SInt16 small = 0;
        if (!ReadScalar(bytes, small)) {
            return false;
        }
        value = small;
        return true;
    }
    return ReadScalar(bytes, value);
}

void AppendUTF8(std::string& out, UInt32 c) {
    // The lead byte tells the length, and each following byte carries six bits. U+20AC takes the
    // three-byte form: 0xE2, 0x82, 0xAC. Surrogates must be dealt with before, as UTF16ToUTF8
    // does.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 units to UTF-8; a lone surrogate becomes U+FFFD.
std::string UTF16ToUTF8(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    const std::size_t count = bytes.size() / 2;
    // Copied into units of their own, as the bytes need not be aligned for UniChar. They are taken
    // in the machine's byte order.
    std::vector<UniChar> units(count);
    if (count > 0) {
        std::memcpy(units.data(), bytes.data(), count * 2);
    }
    for (std::size_t i = 0; i < count; ++i) {
        UInt32 c = units[i];
        // A high surrogate counts only with a low one right after it, and the index test keeps the
        // last unit from looking past the end. 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
        // U+1F600, and the second unit is skipped.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUTF8(out, c);
    }
    return out;
}

// UTF-8 to UTF-16 units; false for bytes that are not UTF-8.
bool UTF8ToUTF16(const std::uint8_t* s, std::size_t size, std::vector<UniChar>& out) {
    for (std::size_t i = 0; i < size;) {
        char32_t c = 0;
        const int length = AppleEventsUTF8::DecodeAt(s, size, i, &c);
        // The length is also the step of the loop, so a length of zero must stop it too. The units
        // decoded before the fault stay in the output, and callers drop them on false.
        if (length <= 0) {
            return false;
        }
        AppleEventsUTF8::AppendUTF16(c, out);
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// The text of a text descriptor as UTF-8; false when it is not whole text.
bool ReadText(const AEDesc& desc, const std::vector<std::uint8_t>& bytes, std::string& text) {
    if (desc.descriptorType == typeUnicodeText) {
        // UTF-16 units take two bytes each, so an odd size means a broken text.
        if (bytes.size() % 2 != 0) {
            return false;
        }
        text = UTF16ToUTF8(bytes);
        return true;
    }
    // Decoded only as a test: the units are dropped, and the bytes are handed on unchanged. Both
    // typeChar and typeUTF8Text are read as UTF-8.
    std::vector<UniChar> check;
    if (!UTF8ToUTF16(bytes.data(), bytes.size(), check)) {
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

OSErr MakeText(const std::string& utf8, DescType toType, AEDesc* result) {
    // The two byte-wise text types share the same data and differ only in the descriptor's type.
    // The data carries no terminator.
    if (toType != typeUnicodeText) {
        *result = MakeBytes(toType, utf8.data(), utf8.size());
        return noErr;
    }
    std::vector<UniChar> units;
    if (!UTF8ToUTF16(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size(), units)) {
        return errAECoercionFail;
    }
    *result = MakeBytes(typeUnicodeText, units.data(), units.size() * sizeof(UniChar));
    return noErr;
}

std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    // A non-blank was found, so the search from the end finds one as well. With two blanks before
    // 12 and one after, first is 2 and last is 3, which gives a length of 2.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A whole C-locale number; false for anything else (blanks around it are
// allowed, a leading "+" too, but no infinity or NaN).
bool ParseNumber(const std::string& text, double& value, bool& isInteger, SInt64& integer) {
    std::string t = Trimmed(text);
    // std::from_chars takes a minus sign but no plus, so the plus is removed beforehand.
    if (!t.empty() && t[0] == '+') {
        t.erase(0, 1);
    }
    if (t.empty()) {
        return false;
    }
    const char* end = t.data() + t.size();
    auto [pointer, error] = std::from_chars(t.data(), end, integer);
    // The integer has to use up the whole text. "12.5" stops at the point and
    // "99999999999999999999" overflows SInt64; both are then tried as a double.
    if (error == std::errc() && pointer == end) {
        isInteger = true;
        value = static_cast<double>(integer);
        return true;
    }
    isInteger = false;
    auto [dPointer, dError] = std::from_chars(t.data(), end, value, std::chars_format::general);
    // std::from_chars also reads words such as "inf" and "nan", which the last test refuses. The
    // integer output means something only when isInteger is true.
    return dError == std::errc() && dPointer == end && std::isfinite(value);
}

template <typename T>
OSErr MakeScalar(DescType type, T value, AEDesc* result) {
    *result = MakeBytes(type, &value, sizeof value);
    return noErr;
}

// An integer of the type when the value fits it.
OSErr MakeIntegerOf(DescType toType, SInt64 value, AEDesc* result) {
    // Whatever is not typeSInt16 is made as typeSInt32, so callers must pass an integer type.
    // 40000 fails as the first and fits the second.
    if (toType == typeSInt16) {
        if (value < std::numeric_limits<SInt16>::min() ||
            value > std::numeric_limits<SInt16>::max()) {
            return errAECoercionFail;
        }
        return MakeScalar(typeSInt16, static_cast<SInt16>(value), result);
    }
    if (value < std::numeric_limits<SInt32>::min() || value > std::numeric_limits<SInt32>::max()) {
        return errAECoercionFail;
    }
    return MakeScalar(typeSInt32, static_cast<SInt32>(value), result);
}

// A double as an integer of the type only when it is whole and in range.
OSErr MakeIntegerFromDouble(DescType toType, double value, AEDesc* result) {
    // The size limit has to come before the cast below, since converting a double outside the
    // range of SInt64 is undefined. It is wider than either target: 3.5 fails here, while
    // 3000000000.0 passes and is refused by MakeIntegerOf.
    if (!std::isfinite(value) || std::trunc(value) != value || std::fabs(value) > 4294967296.0) {
        return errAECoercionFail;
    }
    return MakeIntegerOf(toType, static_cast<SInt64>(value), result);
}

std::string DoubleText(double value) {
    char buffer[64];
    // Without a precision, std::to_chars writes the shortest text that reads back as the same
    // double, so 0.1 stays "0.1".
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

bool ReadFSRef(const std::vector<std::uint8_t>& bytes, FSRef& ref) {
    if (!ReadScalar(bytes, ref)) {
        return false;
    }
    // The path is used only when it is terminated inside its own field, so that later string reads
    // cannot run past it, and when it is absolute.
    const void* nul = std::memchr(ref.path, 0, sizeof ref.path);
    return nul != nullptr && ref.path[0] == '/';
}

bool ReadFSSpec(const std::vector<std::uint8_t>& bytes, FSSpec& spec) {
    if (!ReadScalar(bytes, spec)) {
        return false;
    }
    const void* nul = std::memchr(spec.path, 0, sizeof spec.path);
    // The first element of the name is its length, which must leave room for itself within the
    // field.
    return nul != nullptr && spec.path[0] == '/' && spec.name[0] < sizeof spec.name;
}

OSErr FSRefAs(const FSRef& ref, DescType toType, AEDesc* result) {
    if (toType == typeFSRef) {
        return MakeScalar(typeFSRef, ref, result);
    }
    // Only the FSSpec is asked for; the other outputs are null. Callers have already limited the
    // target to the two file types.
    FSSpec spec{};
    const OSErr status = FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr);
    if (status != noErr) {
        return status;
    }
    return MakeScalar(typeFSS, spec, result);
}

OSErr FileCoercion(const AEDesc& from, const std::vector<std::uint8_t>& bytes, DescType toType,
                   AEDesc* result) {
    if (toType != typeFSRef && toType != typeFSS) {
        return errAECoercionFail;
    }
    FSRef ref{};
    // Each source is first brought to an FSRef, and FSRefAs then makes the target from it, so a
    // new source type needs only its own way to an FSRef.
    switch (from.descriptorType) {
    case typeFSRef:
        if (!ReadFSRef(bytes, ref)) {
            return errAECorruptData;
        }
        return FSRefAs(ref, toType, result);
    case typeFSS: {
        FSSpec spec{};
        if (!ReadFSSpec(bytes, spec)) {
            return errAECorruptData;
        }
        if (OSErr status = FSpMakeFSRef(&spec, &ref); status != noErr) {
            return status;
        }
        return FSRefAs(ref, toType, result);
    }
    case typeAlias: {
        Handle alias = nullptr;
        // Alias calls work on a Handle, so the bytes are copied into one. An alias without data is
        // refused before the copy.
        if (bytes.empty() ||
            PtrToHand(bytes.data(), &alias, static_cast<SInt32>(bytes.size())) != noErr) {
            return errAECorruptData;
        }
        // The call needs a place for this flag, but it is not acted on: the source descriptor
        // keeps its alias as it was.
        Boolean changed = false;
        const OSErr status = FSResolveAliasWithMountFlags(
            nullptr, reinterpret_cast<AliasHandle>(alias), &ref, &changed, kResolveAliasFileNoUI);
        // Released before the status is looked at, so that both outcomes free it.
        DisposeHandle(alias);
        if (status != noErr) {
            return status;
        }
        return FSRefAs(ref, toType, result);
    }
    default:
        return errAECoercionFail;
    }
}

OSErr BooleanCoercion(const AEDesc& from, const std::vector<std::uint8_t>& bytes, DescType toType,
                      AEDesc* result) {
    // Works in two steps, source to bool and bool to target, so that each type is handled once on
    // each side. typeTrue and typeFalse carry the value in the type itself, and their data is not
    // read.
    bool value = false;
    switch (from.descriptorType) {
    case typeTrue:
        value = true;
        break;
    case typeFalse:
        value = false;
        break;
    case typeBoolean: {
        if (bytes.size() != 1) {
            return errAECorruptData;
        }
        // A nonzero byte counts as true, and the result is written as 1.
        value = bytes[0] != 0;
        break;
    }
    case typeEnumerated: {
        DescType code = 0;
        // A wrong size and a code other than the two Boolean ones are both reported as a failed
        // coercion, not as corrupt data.
        if (!ReadScalar(bytes, code) || (code != typeTrue && code != typeFalse)) {
            return errAECoercionFail;
        }
        value = code == typeTrue;
        break;
    }
    default:
        return errAECoercionFail;
    }
    switch (toType) {
    case typeBoolean:
        return MakeScalar(typeBoolean, static_cast<std::uint8_t>(value ? 1 : 0), result);
    case typeEnumerated:
        return MakeScalar(typeEnumerated, static_cast<DescType>(value ? typeTrue : typeFalse),
                          result);
    case typeTrue:
    case typeFalse:
        // The target type itself states a value, so true cannot become typeFalse nor false
        // typeTrue. A match gives a descriptor without data.
        if ((toType == typeTrue) != value) {
            return errAECoercionFail;
        }
        *result = MakeBytes(toType, nullptr, 0);
        return noErr;
    default:
        return errAECoercionFail;
    }
}

bool IsBooleanType(DescType type) {
    return type == typeBoolean || type == typeTrue || type == typeFalse;
}

OSErr NumberCoercion(const AEDesc& from, const std::vector<std::uint8_t>& bytes, DescType toType,
                     AEDesc* result) {
    // BuiltInCoercion sends only pairs in which at least one side is a number and the other a
    // number or a text. The branches rely on that and do not check the target type again.
    const DescType fromType = from.descriptorType;
    if (IsText(fromType)) {
        std::string text;
        if (!ReadText(from, bytes, text)) {
            return errAECoercionFail;
        }
        double value = 0;
        bool isInteger = false;
        SInt64 integer = 0;
        if (!ParseNumber(text, value, isInteger, integer)) {
            return errAECoercionFail;
        }
        // ParseNumber sets the double for integer texts too, so "12" gives 12.0 here.
        if (toType == typeIEEE64BitFloatingPoint) {
            return MakeScalar(toType, value, result);
        }
        // An integer text keeps its exact value and does not pass through a double. "12.0" does,
        // and still gives 12 because it is whole.
        return isInteger ? MakeIntegerOf(toType, integer, result)
                         : MakeIntegerFromDouble(toType, value, result);
    }
    if (IsInteger(fromType)) {
        SInt32 value = 0;
        if (!ReadInteger(from, bytes, value)) {
            return errAECorruptData;
        }
        if (IsInteger(toType)) {
            return MakeIntegerOf(toType, value, result);
        }
        if (toType == typeIEEE64BitFloatingPoint) {
            return MakeScalar(toType, static_cast<double>(value), result);
        }
        return MakeText(std::to_string(value), toType, result);
    }
    // With text and the integers dealt with, the source is a double.
    double value = 0;
    if (!ReadScalar(bytes, value)) {
        return errAECorruptData;
    }
    if (IsInteger(toType)) {
        return MakeIntegerFromDouble(toType, value, result);
    }
    // Infinity and NaN get no text, in keeping with ParseNumber, which would not read one back.
    if (!std::isfinite(value)) {
        return errAECoercionFail;
    }
    return MakeText(DoubleText(value), toType, result);
}

bool IsNumber(DescType type) {
    return IsInteger(type) || type == typeIEEE64BitFloatingPoint;
}

} // namespace

namespace AEStorage {

// Goes from the shape of the source to its data: lists and records are settled first, because the
// tests after them need plain bytes. The result is written only on success in the branches that
// build it here.
OSErr BuiltInCoercion(const AEDesc& from, DescType toType, AEDesc* result) {
    const DescType fromType = from.descriptorType;
    // A list of one item stands for the item; any item becomes a list of one.
    if (IsList(from)) {
        SInt32 count = 0;
        AECountItems(&from, &count);
        // An empty list has no item to stand for it, and a longer one has no single one.
        if (count != 1) {
            return errAECoercionFail;
        }
        // The item is coerced to the target as it is fetched, so a list holding the text "5" can
        // become an integer.
        return AEGetNthDesc(&from, 1, toType, nullptr, result);
    }
    if (toType == typeAEList) {
        AEDescList list{typeNull, nullptr};
        AECreateList(nullptr, 0, false, &list);
        // Index 0 appends to the list, which takes a copy of the item; the source stays the
        // caller's.
        const OSErr status = AEPutDesc(&list, 0, &from);
        if (status != noErr) {
            AEDisposeDesc(&list);
            return status;
        }
        *result = list;
        return noErr;
    }
    if (IsRecord(from)) {
        // A record and an object specifier are built alike here, so the conversion is a copy with
        // its type changed. No other target is open to a record.
        if ((fromType == typeObjectSpecifier && toType == typeAERecord) ||
            (fromType == typeAERecord && toType == typeObjectSpecifier)) {
            if (AEDuplicateDesc(&from, result) != noErr) {
                return errAECoercionFail;
            }
            result->descriptorType = toType;
            return noErr;
        }
        return errAECoercionFail;
    }
    const auto* bytes = Bytes(from);
    if (bytes == nullptr) {
        return errAECoercionFail; // the null descriptor
    }
    // Every text conversion passes through UTF-8, so bytes that are not valid text fail even
    // between the two byte-wise types.
    if (IsText(fromType) && IsText(toType)) {
        std::string text;
        if (!ReadText(from, *bytes, text)) {
            return errAECoercionFail;
        }
        return MakeText(text, toType, result);
    }
    // Pairs of texts were settled above, so at least one side is a number here.
    if ((IsNumber(fromType) && (IsNumber(toType) || IsText(toType))) ||
        (IsText(fromType) && IsNumber(toType))) {
        return NumberCoercion(from, *bytes, toType, result);
    }
    if ((IsBooleanType(fromType) || fromType == typeEnumerated) &&
        (IsBooleanType(toType) || toType == typeEnumerated)) {
        if (fromType == typeEnumerated && toType == typeEnumerated) {
            return errAECoercionFail;
        }
        return BooleanCoercion(from, *bytes, toType, result);
    }
    if ((fromType == typeEnumerated && toType == typeType) ||
        (fromType == typeType && toType == typeEnumerated)) {
        // Both types hold one four-byte code, which is carried over unchanged under the new type.
        if (bytes->size() != sizeof(DescType)) {
            return errAECorruptData;
        }
        *result = MakeBytes(toType, bytes->data(), bytes->size());
        return noErr;
    }
    if (fromType == typeFSRef || fromType == typeFSS || fromType == typeAlias) {
        return FileCoercion(from, *bytes, toType, result);
    }
    return errAECoercionFail;
}

} // namespace AEStorage

OSErr AECoerceDesc(const AEDesc* theAEDesc, DescType toType, AEDesc* result) {
    if (theAEDesc == nullptr || result == nullptr) {
        return paramErr;
    }
    // Decided before the handlers are looked up, so one installed from a type to itself is not
    // asked. The wildcard accepts the descriptor in whatever type it has.
    if (toType == theAEDesc->descriptorType || toType == typeWildCard) {
        return AEDuplicateDesc(theAEDesc, result);
    }
    // Built in a local, so that a failed handler or built-in coercion leaves the caller's result
    // untouched.
    AEDesc coerced{typeNull, nullptr};
    OSErr status = errAECoercionFail;
    if (const auto entry = FindHandler(theAEDesc->descriptorType, toType)) {
        // A descriptor handler takes any source, while a pointer handler needs plain bytes; for a
        // source without them the built-in coercion steps in. An error from a handler is returned
        // as it is, and the built-in coercion is not tried after it.
        if (entry->handler.descProc != nullptr) {
            status = entry->handler.descProc(theAEDesc, toType, entry->refcon, &coerced);
        } else if (const auto* bytes = Bytes(*theAEDesc)) {
            status = entry->handler.ptrProc(theAEDesc->descriptorType, bytes->data(),
                                            static_cast<Size>(bytes->size()), toType, entry->refcon,
                                            &coerced);
        } else {
            status = BuiltInCoercion(*theAEDesc, toType, &coerced);
        }
    } else {
        status = BuiltInCoercion(*theAEDesc, toType, &coerced);
    }
    if (status != noErr) {
        // A handler may have put something into the descriptor before it failed.
        AEDisposeDesc(&coerced);
        return status;
    }
    *result = coerced;
    return noErr;
}

OSErr AEInstallCoercionHandler(DescType fromType, DescType toType, AECoercionHandlerUPP handler,
                               SRefCon handlerRefcon, Boolean fromTypeIsDesc,
                               Boolean isSysHandler) {
    const bool isDesc = handler.descProc != nullptr;
    // Exactly one procedure must be set: with both or neither, the two sides of the first test are
    // equal. The flag must also agree with the procedure given.
    if (isDesc == (handler.ptrProc != nullptr) || isDesc != (fromTypeIsDesc != 0)) {
        return paramErr;
    }
    const std::lock_guard lock(sCoercionMutex);
    // An entry already there for the same pair is replaced, refcon included.
    TableFor(isSysHandler)[{fromType, toType}] = {handler, handlerRefcon};
    return noErr;
}

OSErr AERemoveCoercionHandler(DescType fromType, DescType toType, AECoercionHandlerUPP handler,
                              Boolean isSysHandler) {
    const std::lock_guard lock(sCoercionMutex);
    auto& table = TableFor(isSysHandler);
    const auto it = table.find({fromType, toType});
    // Both procedures have to match, so a caller cannot remove a handler that has since replaced
    // its own. The refcon is not compared.
    if (it == table.end() || it->second.handler.descProc != handler.descProc ||
        it->second.handler.ptrProc != handler.ptrProc) {
        return errAEHandlerNotFound;
    }
    table.erase(it);
    return noErr;
}

OSErr AEGetCoercionHandler(DescType fromType, DescType toType, AECoercionHandlerUPP* handler,
                           SRefCon* handlerRefcon, Boolean* fromTypeIsDesc, Boolean isSysHandler) {
    const std::lock_guard lock(sCoercionMutex);
    const auto& table = TableFor(isSysHandler);
    // Looks for this exact pair in one table, without the wildcard steps of FindHandler. When it
    // is not found the outputs stay unwritten, and each output may be null.
    const auto it = table.find({fromType, toType});
    if (it == table.end()) {
        return errAEHandlerNotFound;
    }
    if (handler != nullptr) {
        *handler = it->second.handler;
    }
    if (handlerRefcon != nullptr) {
        *handlerRefcon = it->second.refcon;
    }
    if (fromTypeIsDesc != nullptr) {
        *fromTypeIsDesc = it->second.handler.descProc != nullptr;
    }
    return noErr;
}
