// The file-URL reader of descriptors and event parameters: a URL made from
// whatever file descriptor comes ('furl', 'fsrf', 'fss ', text), and a
// tolerant form that keeps its default on any failure.
#pragma once

#include "Platform/AEParameter.h"
#include "Platform/URL.h"

#include <exception>

#include <exception>

namespace AppleEventWrappers {

template <>
class AEParameter<MacFramework::URL, typeFileURL> {
public:
    // The URL the descriptor names; the conversion's error is thrown.
    explicit AEParameter(const AEDesc* desc)
        : mValue(desc) {}
    // The event's parameter as it is, made into a URL; a missing one throws
    // (-1701), as does one that names no file.
    AEParameter(const AEDesc* event, AEKeyword keyword) {
        AEDesc param{typeNull, nullptr};
        ParameterReaders::FetchParameter(event, keyword, &param, true);
        Assign(param);
    }
    // As above, keeping the default on any failure.
    AEParameter(const AEDesc* event, AEKeyword keyword, const MacFramework::URL& defaultValue)
        : mValue(defaultValue) {
        try {
            AEDesc param{typeNull, nullptr};
            if (ParameterReaders::FetchParameter(event, keyword, &param, false)) {
                Assign(param);
            }
        } catch (const std::exception&) {
            mValue = defaultValue;
        }
    }

    const MacFramework::URL& Get() const { return mValue; }
    operator const MacFramework::URL&() const { return mValue; }

private:
    void Assign(AEDesc& param) {
        try {
            mValue = MacFramework::URL(&param);
        } catch (...) {
            AEDisposeDesc(&param);
            throw;
        }
        AEDisposeDesc(&param);
    }

    MacFramework::URL mValue;
};

} // namespace AppleEventWrappers
