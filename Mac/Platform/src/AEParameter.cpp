/*
 * Reads typed values out of descriptors and writes single values into descriptors or event
 * parameters. FetchParameter takes a parameter in whatever type it has; a Read overload then
 * coerces it if need be and copies the bytes out, scalars with an exact size check. The Store
 * functions go the other way: those that replace a descriptor make the new one before disposing
 * the old, and those on an event let the manager copy the data in.
 */
#include "Platform/AEParameter.h"

#include "Platform/AEDescListWrapper.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/ConvertUTF.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <CoreFoundation/CFString.h>
#include <CoreServices/Files.h>

#include <cstring>
#include <vector>

namespace AppleEventWrappers {

namespace {

// The descriptor coerced to the type: the descriptor itself when it has the
// type, else an owned coercion.
class Coerced {
public:
    // Either borrows desc or owns a coercion in mDesc, so desc must outlive this object. A null
    // desc throws paramErr before it is dereferenced.
    Coerced(const AEDesc* desc, std::uint32_t type) {
        if (desc == nullptr) {
            ThrowIfError(paramErr);
        }
        // A descriptor of the type already is its own coercion (the
        // manager would only copy it): it is read where it stands.
        if (type == desc->descriptorType || type == typeWildCard) {
            mRead = desc;
            return;
        }
        ThrowIfError(AECoerceDesc(desc, type, &mDesc));
    }
    // mRead may point at this object's own mDesc, so a copied object would point into the
    // original.
    Coerced(const Coerced&) = delete;
    Coerced& operator=(const Coerced&) = delete;

    std::size_t Size() const { return static_cast<std::size_t>(AEGetDescDataSize(mRead)); }
    void Bytes(void* data, std::size_t size) const {
        ThrowIfError(AEGetDescData(mRead, data, static_cast<::Size>(size)));
    }

private:
    Desc mDesc;
    const AEDesc* mRead = &mDesc;
};

// Exactly sizeof(T) bytes of the descriptor coerced to the type.
template <typename T>
void ReadScalar(const AEDesc* desc, std::uint32_t type, T& value) {
    const Coerced coerced(desc, type);
    // The size must match exactly: 4 bytes read into a double, which needs 8, throw
    // errAECorruptData and leave value as it was.
    if (coerced.Size() != sizeof value) {
        ThrowIfError(errAECorruptData);
    }
    coerced.Bytes(&value, sizeof value);
}

} // namespace

namespace ParameterReaders {

void Read(const AEDesc* desc, std::uint32_t type, std::uint32_t& value) {
    ReadScalar(desc, type, value);
}

void Read(const AEDesc* desc, std::uint32_t type, std::int32_t& value) {
    ReadScalar(desc, type, value);
}

void Read(const AEDesc* desc, std::uint32_t type, double& value) {
    ReadScalar(desc, type, value);
}

void Read(const AEDesc* desc, std::uint32_t type, std::int64_t& value) {
    ReadScalar(desc, type, value);
}

void Read(const AEDesc* desc, std::uint32_t type, bool& value) {
    // The type alone carries the answer here. The null test only guards this look at it; a null
    // desc goes on to ReadScalar, which throws paramErr.
    if (desc != nullptr &&
        (desc->descriptorType == typeTrue || desc->descriptorType == typeFalse)) {
        value = desc->descriptorType == typeTrue;
        return;
    }
    // Read as a byte, not straight into the bool, so that a value such as 2 becomes a proper true.
    std::uint8_t byte = 0;
    ReadScalar(desc, type, byte);
    value = byte != 0;
}

void Read(const AEDesc* desc, std::uint32_t type, FSRef& value) {
    if (desc == nullptr) {
        ThrowIfError(paramErr);
    }
    // Calls AECoerceDesc directly instead of using Coerced, because the status has to be seen:
    // errAECoercionFail selects the FSSpec path below, while other failures throw.
    AEDesc ref{typeNull, nullptr};
    const OSErr status = AECoerceDesc(desc, type, &ref);
    if (status != errAECoercionFail) {
        ThrowIfError(status);
        const bool whole = AEGetDescDataSize(&ref) == static_cast<Size>(sizeof value);
        if (whole) {
            AEGetDescData(&ref, &value, sizeof value);
        }
        // Disposed by hand before the size error can throw, as ref has no destructor.
        AEDisposeDesc(&ref);
        if (!whole) {
            ThrowIfError(errAECorruptData);
        }
        return;
    }
    FSSpec spec{};
    // An FSRef can only name an existing item, so a spec for a missing file throws in the
    // conversion.
    ReadScalar(desc, typeFSS, spec);
    ThrowIfError(FSpMakeFSRef(&spec, &value));
}

void Read(const AEDesc* desc, std::uint32_t type, MacFramework::String& value) {
    const Coerced coerced(desc, type);
    // Whole units only: 7 bytes give 3 units, and 6 bytes are copied.
    std::vector<UniChar> units(coerced.Size() / sizeof(UniChar));
    if (units.empty()) {
        value = MacFramework::String();
        return;
    }
    coerced.Bytes(units.data(), units.size() * sizeof(UniChar));
    value = MacFramework::String(units.data(), static_cast<std::int32_t>(units.size()));
}

void Read(const AEDesc* desc, std::uint32_t type, std::string& value) {
    const Coerced coerced(desc, type);
    value.assign(coerced.Size(), '\0');
    if (!value.empty()) {
        coerced.Bytes(value.data(), value.size());
    }
}

bool FetchParameter(const AEDesc* event, AEKeyword keyword, AEDesc* result, bool required) {
    // typeWildCard asks for the parameter in its own type and leaves coercion to Read, so the
    // FSRef reader's second try still starts from the original. The caller disposes result.
    const OSErr status = AEGetParamDesc(event, keyword, typeWildCard, result);
    if (status == errAEDescNotFound && !required) {
        return false;
    }
    ThrowIfError(status);
    return true;
}

} // namespace ParameterReaders

// ---- Store ----

namespace {

// Replaces what desc holds by the new descriptor, made first so that a
// failure leaves desc as it was.
void Replace(AEDesc* desc, std::uint32_t type, const void* data, std::size_t size) {
    AEDesc made{typeNull, nullptr};
    ThrowIfError(AECreateDesc(type, data, static_cast<Size>(size), &made));
    // desc must hold a valid descriptor, the null one included, since it is disposed here.
    AEDisposeDesc(desc);
    *desc = made;
}

std::vector<UniChar> UnitsOf(CFStringRef text) {
    const CFIndex length = CFStringGetLength(text);
    std::vector<UniChar> units(static_cast<std::size_t>(length));
    if (length > 0) {
        CFStringGetCharacters(text, CFRangeMake(0, length), units.data());
    }
    return units;
}

} // namespace

void Store(AEDesc* desc, const char* text) {
    Replace(desc, typeChar, text, std::strlen(text));
}

void Store(AEDesc* event, AEKeyword keyword, const char* text) {
    ThrowIfError(
        AEPutParamPtr(event, keyword, typeChar, text, static_cast<Size>(std::strlen(text))));
}

void Store(AEDesc* event, AEKeyword keyword, const std::wstring& text) {
    std::vector<UniChar> units;
    units.reserve(text.size());
    for (const wchar_t c : text) {
        // One character may give two units, so the reserve is only a first estimate: "a" and
        // U+1F600 make 3 units, 6 bytes.
        Vantrell::AppendUTF16(units, static_cast<Vantrell::UTF32>(c));
    }
    ThrowIfError(AEPutParamPtr(event, keyword, typeUnicodeText, units.data(),
                               static_cast<Size>(units.size() * sizeof(UniChar))));
}

void Store(AEDesc* event, AEKeyword keyword, CFStringRef text) {
    const std::vector<UniChar> units = UnitsOf(text);
    ThrowIfError(AEPutParamPtr(event, keyword, typeUnicodeText, units.data(),
                               static_cast<Size>(units.size() * sizeof(UniChar))));
}

void Store(AEDesc* desc, const AEDesc* value) {
    // Copying before disposing also lets value and desc be the same descriptor.
    AEDesc copy{typeNull, nullptr};
    ThrowIfError(AEDuplicateDesc(value, &copy));
    AEDisposeDesc(desc);
    *desc = copy;
}

void Store(AEDesc* desc, const DescList& list) {
    Store(desc, static_cast<const AEDesc*>(&list));
}

void Store(AEDesc* event, AEKeyword keyword, const Desc& value) {
    // The event gets a copy and value keeps its own; a parameter already under the keyword is
    // replaced.
    ThrowIfError(AEPutParamDesc(event, keyword, &value));
}

} // namespace AppleEventWrappers
