// AppleEventWrappers::AEParameter, typed readers of descriptors and event
// parameters, and the Store functions that write single values. Failures
// throw ErrorCodeException (error type 0) with the manager's status.
#pragma once

#include "Platform/AEDescWrapper.h"

#include <CoreFoundation/CFBase.h>
#include <CoreServices/AEDataModel.h>

#include <cstdint>
#include <string>

struct FSRef;

namespace MacFramework {
class String;
}

namespace AppleEventWrappers {

class Desc;
class DescList;

// How each value type is read from a descriptor, coercing it to the type
// first when it has another.
namespace ParameterReaders {
// 4 bytes ('type', 'enum', 'magn').
void Read(const AEDesc* desc, std::uint32_t type, std::uint32_t& value);
void Read(const AEDesc* desc, std::uint32_t type, std::int32_t& value);
void Read(const AEDesc* desc, std::uint32_t type, double& value);
// 8 bytes ('ldt ': seconds since 1904-01-01, local time).
void Read(const AEDesc* desc, std::uint32_t type, std::int64_t& value);
// 'true' and 'fals' without reading data; 'bool' by its byte (non-zero is
// true); anything else coerced to 'bool'.
void Read(const AEDesc* desc, std::uint32_t type, bool& value);
// 'fsrf', or when that coercion fails, the 'fss ' made into a reference.
void Read(const AEDesc* desc, std::uint32_t type, FSRef& value);
// 'utxt' read as UTF-16 units; no data is the empty string.
void Read(const AEDesc* desc, std::uint32_t type, MacFramework::String& value);
// 'TEXT': the bytes.
void Read(const AEDesc* desc, std::uint32_t type, std::string& value);

// The event's parameter as it is, to be read; false when it is missing and
// not required (a missing required one throws -1701).
bool FetchParameter(const AEDesc* event, AEKeyword keyword, AEDesc* result, bool required);
} // namespace ParameterReaders

// One value of type T read from a descriptor of type kType.
template <typename T, std::uint32_t kType>
class AEParameter {
public:
    // From the descriptor, coerced to kType when it has another type.
    explicit AEParameter(const AEDesc* desc) { ParameterReaders::Read(desc, kType, mValue); }
    // From the event's parameter; a missing one throws (-1701).
    AEParameter(const AEDesc* event, AEKeyword keyword) {
        Desc param;
        ParameterReaders::FetchParameter(event, keyword, &param, true);
        ParameterReaders::Read(&param, kType, mValue);
    }
    // From the event's parameter; a missing one keeps the default, any other
    // failure throws.
    AEParameter(const AEDesc* event, AEKeyword keyword, const T& defaultValue)
        : mValue(defaultValue) {
        Desc param;
        if (ParameterReaders::FetchParameter(event, keyword, &param, false)) {
            ParameterReaders::Read(&param, kType, mValue);
        }
    }

    const T& Get() const { return mValue; }
    operator const T&() const { return mValue; }

private:
    T mValue{};
};

// ---- Store: single values into descriptors and event parameters ----

// desc becomes 'TEXT' of the text's bytes (what it held is disposed).
void Store(AEDesc* desc, const char* text);
void Store(AEDesc* event, AEKeyword keyword, const char* text);
// 'utxt'; characters above U+FFFF become surrogate pairs.
void Store(AEDesc* event, AEKeyword keyword, const std::wstring& text);
void Store(AEDesc* event, AEKeyword keyword, CFStringRef text);
// desc becomes a copy.
void Store(AEDesc* desc, const AEDesc* value);
void Store(AEDesc* desc, const DescList& list);
void Store(AEDesc* event, AEKeyword keyword, const Desc& value);

} // namespace AppleEventWrappers
