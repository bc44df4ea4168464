#include "CFStringEncodingConverter.h"

#include "CFRuntime.h"
#include "CFStringEncodingTable.h"
#include "CFUTF16.h"

#include <CoreFoundation/CFRuntimeICU.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <utility>
#include <vector>

using CFRuntime::ICU;

namespace CFStringEncodingConverter {
namespace {

enum class Form { kICU, kUTF8, kUTF16, kUTF32 };
enum class Order { kHost, kBig, kLittle };

struct Kind {
    Form form;
    Order order;
};

Kind KindOf(CFStringEncoding encoding) {
    switch (encoding) {
    case kCFStringEncodingUTF8:
        return {Form::kUTF8, Order::kHost};
    case kCFStringEncodingUTF16:
        return {Form::kUTF16, Order::kHost};
    case kCFStringEncodingUTF16BE:
        return {Form::kUTF16, Order::kBig};
    case kCFStringEncodingUTF16LE:
        return {Form::kUTF16, Order::kLittle};
    case kCFStringEncodingUTF32:
        return {Form::kUTF32, Order::kHost};
    case kCFStringEncodingUTF32BE:
        return {Form::kUTF32, Order::kBig};
    case kCFStringEncodingUTF32LE:
        return {Form::kUTF32, Order::kLittle};
    default:
        return {Form::kICU, Order::kHost};
    }
}

bool IsBigEndian(Order order) {
    if (order == Order::kHost) {
        return std::endian::native == std::endian::big;
    }
    return order == Order::kBig;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ICU().ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first character it cannot convert, either
// way; null when ICU lacks the encoding.
Converter OpenConverter(CFStringEncoding encoding) {
    const char* name = CFStringEncodingTable::ICUConverterName(encoding);
    if (!name) {
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ICU().ucnv_open(name, &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    ICU().ucnv_setToUCallBack(converter.get(), ICU().UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr,
                              nullptr, &status);
    ICU().ucnv_setFromUCallBack(converter.get(), ICU().UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr,
                                nullptr, &status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return converter;
}

// Opening an ICU converter costs far more than converting a short string,
// so converters are kept open for reuse: each thread keeps its own idle
// ones (a converter holds conversion state and must not be shared). A
// converter is taken out of the cache while in use, so a conversion nested
// in another of the same encoding opens one of its own.
class ConverterCache {
public:
    ConverterCache() = default;
    ~ConverterCache();
    ConverterCache(const ConverterCache&) = delete;
    ConverterCache& operator=(const ConverterCache&) = delete;

    Converter Take(CFStringEncoding encoding) {
        for (auto entry = mIdle.begin(); entry != mIdle.end(); ++entry) {
            if (entry->first == encoding) {
                Converter converter = std::move(entry->second);
                mIdle.erase(entry);
                ICU().ucnv_reset(converter.get());
                return converter;
            }
        }
        return OpenConverter(encoding);
    }

    void Give(CFStringEncoding encoding, Converter converter) {
        if (!converter) {
            return;
        }
        if (mIdle.size() == kMostIdle) {
            mIdle.erase(mIdle.begin());
        }
        mIdle.emplace_back(encoding, std::move(converter));
    }

private:
    static constexpr std::size_t kMostIdle = 8;
    std::vector<std::pair<CFStringEncoding, Converter>> mIdle;
};

// Set when this thread's cache is gone: conversions made later while the
// thread ends (by destructors of other thread or static objects) open and
// close their own converters.
thread_local bool tCacheGone = false;

ConverterCache::~ConverterCache() {
    tCacheGone = true;
}

ConverterCache* ThreadConverters() {
    if (tCacheGone) {
        return nullptr;
    }
    thread_local ConverterCache cache;
    return &cache;
}

// A converter taken from this thread's cache, given back when done.
class CachedConverter {
public:
    explicit CachedConverter(CFStringEncoding encoding)
        : mEncoding(encoding)
        , mConverter(Take(encoding)) {}
    ~CachedConverter() {
        if (ConverterCache* cache = ThreadConverters()) {
            cache->Give(mEncoding, std::move(mConverter));
        }
    }
    CachedConverter(const CachedConverter&) = delete;
    CachedConverter& operator=(const CachedConverter&) = delete;

    UConverter* get() const { return mConverter.get(); }
    explicit operator bool() const { return mConverter != nullptr; }

private:
    static Converter Take(CFStringEncoding encoding) {
        ConverterCache* cache = ThreadConverters();
        return cache ? cache->Take(encoding) : OpenConverter(encoding);
    }

    CFStringEncoding mEncoding;
    Converter mConverter;
};

// UTF-16 and UTF-32 bytes, with the byte order given or, for the generic
// forms, taken from a leading byte-order mark (which is dropped).
bool DecodeUnicodeForm(const UInt8* bytes, std::size_t count, Kind kind, std::u16string& units) {
    std::size_t width = kind.form == Form::kUTF16 ? 2 : 4;
    if (count % width != 0) {
        return false;
    }
    bool big = IsBigEndian(kind.order);
    if (kind.order == Order::kHost && count >= width) {
        bool markBig = width == 2
                           ? bytes[0] == 0xFE && bytes[1] == 0xFF
                           : bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0xFE && bytes[3] == 0xFF;
        bool markLittle =
            width == 2 ? bytes[0] == 0xFF && bytes[1] == 0xFE
                       : bytes[0] == 0xFF && bytes[1] == 0xFE && bytes[2] == 0 && bytes[3] == 0;
        if (markBig || markLittle) {
            big = markBig;
            bytes += width;
            count -= width;
        }
    }
    units.clear();
    units.reserve(count / 2);
    for (std::size_t i = 0; i < count; i += width) {
        char32_t value = 0;
        for (std::size_t k = 0; k < width; ++k) {
            value |= static_cast<char32_t>(bytes[i + k]) << (8 * (big ? width - 1 - k : k));
        }
        if (width == 4 && (value > CFUTF16::kMaximumCharacter || CFUTF16::IsSurrogate(value))) {
            return false;
        }
        CFUTF16::Append(units, value);
    }
    return true;
}

bool DecodeWithICU(const UInt8* bytes, std::size_t count, CFStringEncoding encoding,
                   std::u16string& units) {
    const CachedConverter converter(encoding);
    if (!converter) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    // Every byte gives at most one character, and so at most two units.
    units.assign(2 * count + 2, u'\0');
    const char* source = reinterpret_cast<const char*>(bytes);
    UChar* target = reinterpret_cast<UChar*>(units.data());
    ICU().ucnv_toUnicode(converter.get(), &target, target + units.size(), &source, source + count,
                         nullptr, true, &status);
    if (U_FAILURE(status)) {
        return false;
    }
    units.resize(target - reinterpret_cast<UChar*>(units.data()));
    return true;
}

// Converts one character at a time, so that conversion can stop between any
// two characters.
class Encoder {
public:
    virtual ~Encoder() = default;
    // The bytes of the character (one or two units); false when the encoding
    // lacks it. After a failure the encoder is back in its initial state.
    virtual bool Convert(const char16_t* units, int count, std::string& bytes) = 0;
    // What would return a stateful encoding to its initial state now.
    virtual std::string Closing() { return {}; }
    virtual std::string ByteOrderMark() { return {}; }
};

class UTF8Encoder : public Encoder {
public:
    bool Convert(const char16_t* units, int count, std::string& bytes) override {
        char32_t c = units[0];
        if (count == 2) {
            c = CFUTF16::Combine(c, units[1]);
        } else if (CFUTF16::IsSurrogate(c)) {
            return false;
        }
        bytes.clear();
        CFRuntime::AppendUTF8(bytes, c);
        return true;
    }
};

class UnicodeFormEncoder : public Encoder {
public:
    UnicodeFormEncoder(Kind kind, bool mark)
        : mWidth(kind.form == Form::kUTF16 ? 2 : 4)
        , mBig(IsBigEndian(kind.order))
        , mMark(mark && kind.order == Order::kHost) {}

    bool Convert(const char16_t* units, int count, std::string& bytes) override {
        bytes.clear();
        if (mWidth == 2) {
            // UTF-16 carries every unit, lone surrogates included.
            for (int i = 0; i < count; ++i) {
                Put(units[i], bytes);
            }
            return true;
        }
        char32_t c = units[0];
        if (count == 2) {
            c = CFUTF16::Combine(c, units[1]);
        } else if (CFUTF16::IsSurrogate(c)) {
            return false;
        }
        Put(c, bytes);
        return true;
    }

    std::string ByteOrderMark() override {
        std::string bytes;
        if (mMark) {
            Put(0xFEFF, bytes);
        }
        return bytes;
    }

private:
    void Put(char32_t value, std::string& bytes) const {
        for (int k = 0; k < mWidth; ++k) {
            bytes += static_cast<char>(value >> (8 * (mBig ? mWidth - 1 - k : k)));
        }
    }

    const int mWidth;
    const bool mBig;
    const bool mMark;
};

class ICUEncoder : public Encoder {
public:
    explicit ICUEncoder(CFStringEncoding encoding)
        : mConverter(encoding) {
        if (!mConverter) {
            return;
        }
        switch (ICU().ucnv_getType(mConverter.get())) {
        case UCNV_ISO_2022:
        case UCNV_HZ:
        case UCNV_EBCDIC_STATEFUL:
        case UCNV_UTF7:
        case UCNV_IMAP_MAILBOX:
        case UCNV_SCSU:
        case UCNV_BOCU1:
            mStateful = true;
            break;
        default:
            mStateful = false;
        }
    }

    bool Convert(const char16_t* units, int count, std::string& bytes) override {
        if (count == 1 && CFUTF16::IsSurrogate(units[0])) {
            return false;
        }
        char buffer[64];
        char* target = buffer;
        const UChar* source = reinterpret_cast<const UChar*>(units);
        UErrorCode status = U_ZERO_ERROR;
        ICU().ucnv_fromUnicode(mConverter.get(), &target, buffer + sizeof buffer, &source,
                               source + count, nullptr, false, &status);
        if (U_FAILURE(status)) {
            ICU().ucnv_resetFromUnicode(mConverter.get());
            return false;
        }
        bytes.assign(buffer, target);
        return true;
    }

    std::string Closing() override {
        if (!mStateful) {
            return {};
        }
        UErrorCode status = U_ZERO_ERROR;
        Converter clone(ICU().ucnv_clone(mConverter.get(), &status));
        if (U_FAILURE(status)) {
            return {};
        }
        char buffer[16];
        char* target = buffer;
        const UChar* source = nullptr;
        ICU().ucnv_fromUnicode(clone.get(), &target, buffer + sizeof buffer, &source, source,
                               nullptr, true, &status);
        return U_FAILURE(status) ? std::string() : std::string(buffer, target);
    }

    bool IsOpen() const { return bool(mConverter); }

private:
    CachedConverter mConverter;
    bool mStateful = false;
};

std::unique_ptr<Encoder> MakeEncoder(CFStringEncoding encoding, bool externalRepresentation) {
    Kind kind = KindOf(encoding);
    switch (kind.form) {
    case Form::kUTF8:
        return std::make_unique<UTF8Encoder>();
    case Form::kUTF16:
    case Form::kUTF32:
        return std::make_unique<UnicodeFormEncoder>(kind, externalRepresentation);
    case Form::kICU:
        break;
    }
    auto encoder = std::make_unique<ICUEncoder>(encoding);
    if (!encoder->IsOpen()) {
        return nullptr;
    }
    return encoder;
}

} // namespace

bool IsAvailable(CFStringEncoding encoding) {
    return KindOf(encoding).form != Form::kICU || bool(CachedConverter(encoding));
}

bool Decode(const UInt8* bytes, std::size_t count, CFStringEncoding encoding,
            std::u16string& units) {
    Kind kind = KindOf(encoding);
    if (kind.form == Form::kUTF16 || kind.form == Form::kUTF32) {
        return DecodeUnicodeForm(bytes, count, kind, units);
    }
    // Text in plain ASCII, nearly every constant and most names, is the
    // same characters in UTF-8 and in ASCII: widened in place, without a
    // converter (and so without opening ICU's data for it).
    if ((kind.form == Form::kUTF8 || encoding == kCFStringEncodingASCII) &&
        std::all_of(bytes, bytes + count, [](UInt8 byte) { return byte < 0x80; })) {
        units.assign(bytes, bytes + count);
        return true;
    }
    return DecodeWithICU(bytes, count, encoding, units);
}

EncodeResult Encode(const char16_t* units, CFIndex count, CFStringEncoding encoding, UInt8 lossByte,
                    bool externalRepresentation, UInt8* buffer, CFIndex maxBufLen) {
    EncodeResult result;
    std::unique_ptr<Encoder> encoder = MakeEncoder(encoding, externalRepresentation);
    if (!encoder) {
        return result;
    }
    bool measuring = buffer == nullptr;
    auto fits = [&](std::size_t more) {
        return measuring || static_cast<std::size_t>(result.bytesUsed) + more <=
                                static_cast<std::size_t>(maxBufLen);
    };
    auto put = [&](const std::string& bytes) {
        if (!measuring) {
            std::copy(bytes.begin(), bytes.end(), buffer + result.bytesUsed);
        }
        result.bytesUsed += static_cast<CFIndex>(bytes.size());
    };

    std::string mark = encoder->ByteOrderMark();
    if (!fits(mark.size())) {
        return result;
    }
    put(mark);

    // The bytes that end the state reached after the last character taken.
    std::string closing;
    std::string piece;
    const std::u16string_view text(units, static_cast<std::size_t>(count));
    CFIndex i = 0;
    while (i < count) {
        const auto length = static_cast<int>(CFUTF16::LengthAt(text, static_cast<std::size_t>(i)));
        if (!encoder->Convert(units + i, length, piece)) {
            if (lossByte == 0) {
                break;
            }
            // The encoder is back in its initial state: end the current one
            // in the output too, then write the loss character.
            std::string loss;
            char16_t lossUnit = lossByte;
            if (!encoder->Convert(&lossUnit, 1, loss)) {
                loss.assign(1, static_cast<char>(lossByte));
            }
            piece = closing + loss;
        }
        std::string nextClosing = encoder->Closing();
        if (!fits(piece.size() + nextClosing.size())) {
            break;
        }
        put(piece);
        closing = std::move(nextClosing);
        i += length;
    }
    put(closing);
    result.unitsConverted = i;
    return result;
}

} // namespace CFStringEncodingConverter
