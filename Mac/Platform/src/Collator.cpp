// Collation through the system collator, the texts handed over as UTF-16.
#include "Platform/Collator.h"

#include "Platform/ConvertUTF.h"
#include "Platform/ErrorCodeException.h"

#include <vector>

namespace Unicode {

// The shared system collator.
class Collator::Imp {
public:
    explicit Imp(CollatorRef collator)
        : mCollator(collator) {}
    ~Imp() {
        // Disposing cannot fail for a collator this object made; a destructor
        // must not throw in any case.
        UCDisposeCollator(&mCollator);
    }
    Imp(const Imp&) = delete;
    Imp& operator=(const Imp&) = delete;

    CollatorRef Get() const { return mCollator; }

private:
    CollatorRef mCollator;
};

namespace {

// UTF-16 of the code points; characters above U+FFFF become surrogate
// pairs, and values that are not characters U+FFFD.
std::vector<UniChar> ToUTF16(const std::wstring& text) {
    std::vector<Vantrell::UTF32> points(text.begin(), text.end());
    std::vector<Vantrell::UTF16> units(2 * points.size());
    const Vantrell::UTF32* source = points.data();
    Vantrell::UTF16* target = units.data();
    Vantrell::ConvertUTF32toUTF16(&source, points.data() + points.size(), &target,
                                  units.data() + units.size(), Vantrell::kLenientConversion);
    units.resize(static_cast<std::size_t>(target - units.data()));
    return {units.begin(), units.end()};
}

} // namespace

Collator::Collator(std::uint32_t options, LocaleRef locale, std::uint32_t variant) {
    CollatorRef collator = nullptr;
    const OSStatus status = UCCreateCollator(locale, variant, options, &collator);
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    }
    mImp = std::make_shared<Imp>(collator);
}

bool Collator::operator()(const std::wstring& a, const std::wstring& b) const {
    const std::vector<UniChar> first = ToUTF16(a);
    const std::vector<UniChar> second = ToUTF16(b);
    Boolean equivalent = false;
    SInt32 order = 0;
    const OSStatus status =
        UCCompareText(mImp->Get(), first.data(), static_cast<UniCharCount>(first.size()),
                      second.data(), static_cast<UniCharCount>(second.size()), &equivalent, &order);
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    }
    return order < 0;
}

} // namespace Unicode
