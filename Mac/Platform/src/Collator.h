// Orders wide strings (one code point per wchar_t) with the system's Unicode
// collation for a locale: a "less than" predicate for sorting. Copies share
// one system collator, disposed of with the last copy.
#pragma once

#include <CoreServices/UnicodeUtilities.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Unicode {

class Collator {
public:
    // A failure throws ErrorCodeException (type 0, the status).
    Collator(std::uint32_t options, LocaleRef locale, std::uint32_t variant);

    // Whether a sorts before b; a failure throws ErrorCodeException.
    bool operator()(const std::wstring& a, const std::wstring& b) const;

    class Imp;

private:
    std::shared_ptr<Imp> mImp;
};

} // namespace Unicode
