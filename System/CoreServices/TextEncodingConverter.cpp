// The Text Encoding Converter over ICU: a pair of ICU converters (source
// bytes to UTF-16, UTF-16 to target bytes) joined by a pivot buffer that
// lives as long as the converter, so a conversion can stop when the output
// is full and go on with the next call. Output holds whole characters only:
// near the end of the output buffer characters are converted one at a time,
// and one that does not fit waits, whole, for the next call. A bounded
// conversion therefore never ends with part of a character.
#include <CoreFoundation/CFRuntimeICU.h>
#include <CoreServices/TextEncodingConverter.h>

// The encoding table is CoreFoundation's, shared by the stand-ins.
#include "../CoreFoundation/CFStringEncodingTable.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

using CFRuntime::ICU;

namespace {
// More than the bytes of any one character in any encoding (ICU keeps at
// most 32 bytes of a character that did not fit).
constexpr std::size_t kMargin = 32;
// Stands in for a missing buffer, which ICU does not accept.
char sNoBytes[1];
const UChar kNoText[1] = {0};
} // namespace

struct OpaqueTECObjectRef {
    UConverter* source = nullptr;
    UConverter* target = nullptr;
    // UTF-16 decoded from the source and not yet encoded.
    std::array<UChar, 1024> pivot{};
    std::size_t pivotStart = 0;
    std::size_t pivotEnd = 0;
    // The bytes of a character that did not fit in the last output buffer.
    std::array<char, 2 * kMargin> pending{};
    std::size_t pendingLength = 0;
    // Set when input was replaced since the last call that completed.
    bool usedFallbacks = false;
    // Set when ICU failed in a way no replacement covers.
    bool failed = false;

    ~OpaqueTECObjectRef() {
        if (source != nullptr) {
            ICU().ucnv_close(source);
        }
        if (target != nullptr) {
            ICU().ucnv_close(target);
        }
    }
};

namespace {

bool IsUnicode(TextEncoding encoding) {
    return GetTextEncodingBase(encoding) == kTextEncodingUnicodeDefault;
}

// Bytes that do not form a character of the source encoding become U+FFFD.
void ReplaceMalformedInput(const void* context, UConverterToUnicodeArgs* args,
                           const char* /*codeUnits*/, int32_t /*length*/,
                           UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) {
        return; // reset, close or clone: nothing to replace
    }
    static_cast<OpaqueTECObjectRef*>(const_cast<void*>(context))->usedFallbacks = true;
    *status = U_ZERO_ERROR;
    static const UChar kReplacement = 0xFFFD;
    ICU().ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

// Characters the target encoding lacks become its substitution text.
void ReplaceUnmappableCharacter(const void* context, UConverterFromUnicodeArgs* args,
                                const UChar* codeUnits, int32_t length, UChar32 codePoint,
                                UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) {
        return;
    }
    static_cast<OpaqueTECObjectRef*>(const_cast<void*>(context))->usedFallbacks = true;
    ICU().UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, codePoint, reason,
                                          status);
}

UConverter* OpenConverter(const CFStringEncodingTable::Entry& entry) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ICU().ucnv_open(entry.converterName, &status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return converter;
}

OSStatus Completed(OpaqueTECObjectRef* converter) {
    const bool usedFallbacks = converter->usedFallbacks;
    converter->usedFallbacks = false;
    return usedFallbacks ? OSStatus{kTECUsedFallbacksStatus} : OSStatus{noErr};
}

// One conversion call: the source bytes (empty when flushing) into the
// output, whole characters only.
class Conversion {
public:
    Conversion(OpaqueTECObjectRef& converter, const UInt8* input, ByteCount inputLength,
               UInt8* output, ByteCount outputLength, bool flush)
        : mConverter(converter)
        , mSourceBegin(input != nullptr ? reinterpret_cast<const char*>(input) : sNoBytes)
        , mSource(mSourceBegin)
        , mSourceEnd(mSource + inputLength)
        , mTargetBegin(output != nullptr ? reinterpret_cast<char*>(output) : sNoBytes)
        , mTarget(mTargetBegin)
        , mTargetEnd(mTarget + outputLength)
        , mFlush(flush) {}

    // Returns false when the output filled before everything was written.
    bool Run() {
        if (!WritePending()) {
            return false;
        }
        for (;;) {
            if (mConverter.pivotStart == mConverter.pivotEnd && !RefillPivot()) {
                break;
            }
            if (static_cast<std::size_t>(mTargetEnd - mTarget) > kMargin) {
                EncodeInBulk();
            } else if (!EncodeOneCharacter()) {
                return false;
            }
        }
        if (mFlush) {
            // What the target converter still holds: a closing shift
            // sequence, a replacement for an unpaired surrogate.
            char bytes[2 * kMargin];
            char* end = bytes;
            const UChar* none = kNoText;
            UErrorCode status = U_ZERO_ERROR;
            ICU().ucnv_fromUnicode(mConverter.target, &end, bytes + sizeof bytes, &none, none,
                                   nullptr, true, &status);
            Note(status);
            if (!Write(bytes, static_cast<std::size_t>(end - bytes))) {
                return false;
            }
        }
        return true;
    }

    std::size_t Consumed() const { return static_cast<std::size_t>(mSource - mSourceBegin); }
    std::size_t Produced() const { return static_cast<std::size_t>(mTarget - mTargetBegin); }

private:
    void Note(UErrorCode status) {
        if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) {
            mConverter.failed = true;
        }
    }

    bool WritePending() {
        if (mConverter.pendingLength == 0) {
            return true;
        }
        if (mConverter.pendingLength > static_cast<std::size_t>(mTargetEnd - mTarget)) {
            return false;
        }
        std::memcpy(mTarget, mConverter.pending.data(), mConverter.pendingLength);
        mTarget += mConverter.pendingLength;
        mConverter.pendingLength = 0;
        return true;
    }

    // Writes the bytes of whole characters, or keeps them for the next call.
    bool Write(const char* bytes, std::size_t length) {
        if (length <= static_cast<std::size_t>(mTargetEnd - mTarget)) {
            if (length > 0) {
                std::memcpy(mTarget, bytes, length);
                mTarget += length;
            }
            return true;
        }
        std::memcpy(mConverter.pending.data(), bytes, length);
        mConverter.pendingLength = length;
        return false;
    }

    // Decodes more source into the pivot; false when nothing came.
    bool RefillPivot() {
        auto& pivot = mConverter.pivot;
        std::size_t& start = mConverter.pivotStart;
        std::size_t& end = mConverter.pivotEnd;
        if (start > 0) {
            std::memmove(pivot.data(), pivot.data() + start, (end - start) * sizeof(UChar));
            end -= start;
            start = 0;
        }
        if (end == pivot.size() || (mSource == mSourceEnd && !mFlush)) {
            return false;
        }
        UChar* decoded = pivot.data() + end;
        UErrorCode status = U_ZERO_ERROR;
        ICU().ucnv_toUnicode(mConverter.source, &decoded, pivot.data() + pivot.size(), &mSource,
                             mSourceEnd, nullptr, static_cast<UBool>(mFlush), &status);
        Note(status);
        const auto gained = static_cast<std::size_t>(decoded - (pivot.data() + end));
        end += gained;
        return gained > 0;
    }

    // Encodes what fits while the margin stays free; the rest of a character
    // cut at that point fits in the margin.
    void EncodeInBulk() {
        const UChar* next = mConverter.pivot.data() + mConverter.pivotStart;
        UErrorCode status = U_ZERO_ERROR;
        ICU().ucnv_fromUnicode(mConverter.target, &mTarget, mTargetEnd - kMargin, &next,
                               mConverter.pivot.data() + mConverter.pivotEnd, nullptr, false,
                               &status);
        mConverter.pivotStart = static_cast<std::size_t>(next - mConverter.pivot.data());
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            const UChar* none = next;
            UErrorCode drained = U_ZERO_ERROR;
            ICU().ucnv_fromUnicode(mConverter.target, &mTarget, mTargetEnd, &none, none, nullptr,
                                   false, &drained);
            Note(drained);
        } else {
            Note(status);
        }
    }

    // Encodes the next character into a scratch buffer and writes it whole;
    // false when it did not fit (it is then pending).
    bool EncodeOneCharacter() {
        auto& pivot = mConverter.pivot;
        std::size_t units = 1;
        if (U16_IS_LEAD(pivot[mConverter.pivotStart])) {
            if (mConverter.pivotStart + 1 == mConverter.pivotEnd) {
                if (RefillPivot()) {
                    return true; // look again with the second half decoded
                }
            } else if (U16_IS_TRAIL(pivot[mConverter.pivotStart + 1])) {
                units = 2;
            }
        }
        char bytes[2 * kMargin];
        char* end = bytes;
        const UChar* next = pivot.data() + mConverter.pivotStart;
        UErrorCode status = U_ZERO_ERROR;
        ICU().ucnv_fromUnicode(mConverter.target, &end, bytes + sizeof bytes, &next, next + units,
                               nullptr, false, &status);
        Note(status);
        mConverter.pivotStart += units;
        return Write(bytes, static_cast<std::size_t>(end - bytes));
    }

    OpaqueTECObjectRef& mConverter;
    const char* mSourceBegin;
    const char* mSource;
    const char* mSourceEnd;
    char* mTargetBegin;
    char* mTarget;
    char* mTargetEnd;
    bool mFlush;
};

OSStatus Run(OpaqueTECObjectRef* converter, const UInt8* input, ByteCount inputLength,
             ByteCount* consumed, UInt8* output, ByteCount outputLength, ByteCount* produced,
             bool flush) {
    Conversion conversion(*converter, input, inputLength, output, outputLength, flush);
    const bool complete = conversion.Run();
    if (consumed != nullptr) {
        *consumed = static_cast<ByteCount>(conversion.Consumed());
    }
    *produced = static_cast<ByteCount>(conversion.Produced());
    if (converter->failed) {
        converter->failed = false;
        return kTextMalformedInputErr;
    }
    return complete ? Completed(converter) : OSStatus{kTECOutputBufferFullStatus};
}

} // namespace

OSStatus TECCreateConverter(TECObjectRef* newEncodingConverter, TextEncoding inputEncoding,
                            TextEncoding outputEncoding) {
    if (newEncodingConverter == nullptr) {
        return paramErr;
    }
    *newEncodingConverter = nullptr;
    const CFStringEncodingTable::Entry* from = CFStringEncodingTable::Find(inputEncoding);
    const CFStringEncodingTable::Entry* to = CFStringEncodingTable::Find(outputEncoding);
    if (from == nullptr || to == nullptr) {
        return kTextUnsupportedEncodingErr;
    }
    auto* converter = new (std::nothrow) OpaqueTECObjectRef;
    if (converter == nullptr) {
        return memFullErr;
    }
    converter->source = OpenConverter(*from);
    converter->target = OpenConverter(*to);
    if (converter->source == nullptr || converter->target == nullptr) {
        delete converter;
        return kTextUnsupportedEncodingErr;
    }
    UErrorCode status = U_ZERO_ERROR;
    ICU().ucnv_setToUCallBack(converter->source, ReplaceMalformedInput, converter, nullptr, nullptr,
                              &status);
    ICU().ucnv_setFromUCallBack(converter->target, ReplaceUnmappableCharacter, converter, nullptr,
                                nullptr, &status);
    if (!IsUnicode(outputEncoding)) {
        static const UChar kQuestionMark = u'?';
        UErrorCode substStatus = U_ZERO_ERROR;
        ICU().ucnv_setSubstString(converter->target, &kQuestionMark, 1, &substStatus);
        // An encoding without "?" keeps ICU's own substitution character.
    }
    if (U_FAILURE(status)) {
        delete converter;
        return kTextUnsupportedEncodingErr;
    }
    *newEncodingConverter = converter;
    return noErr;
}

OSStatus TECConvertText(TECObjectRef encodingConverter, const UInt8* inputBuffer,
                        ByteCount inputBufferLength, ByteCount* actualInputLength,
                        UInt8* outputBuffer, ByteCount outputBufferLength,
                        ByteCount* actualOutputLength) {
    if (encodingConverter == nullptr || actualInputLength == nullptr ||
        actualOutputLength == nullptr || (inputBuffer == nullptr && inputBufferLength > 0) ||
        (outputBuffer == nullptr && outputBufferLength > 0)) {
        return paramErr;
    }
    return Run(encodingConverter, inputBuffer, inputBufferLength, actualInputLength, outputBuffer,
               outputBufferLength, actualOutputLength, false);
}

OSStatus TECFlushText(TECObjectRef encodingConverter, UInt8* outputBuffer,
                      ByteCount outputBufferLength, ByteCount* actualOutputLength) {
    if (encodingConverter == nullptr || actualOutputLength == nullptr ||
        (outputBuffer == nullptr && outputBufferLength > 0)) {
        return paramErr;
    }
    const OSStatus status = Run(encodingConverter, nullptr, 0, nullptr, outputBuffer,
                                outputBufferLength, actualOutputLength, true);
    if (status != kTECOutputBufferFullStatus) {
        ICU().ucnv_reset(encodingConverter->source);
        ICU().ucnv_reset(encodingConverter->target);
        encodingConverter->pivotStart = encodingConverter->pivotEnd = 0;
    }
    return status;
}

OSStatus TECDisposeConverter(TECObjectRef newEncodingConverter) {
    if (newEncodingConverter == nullptr) {
        return paramErr;
    }
    delete newEncodingConverter;
    return noErr;
}

OSStatus TECCountDestinationTextEncodings(TextEncoding inputEncoding, ItemCount* numberEncodings) {
    if (numberEncodings == nullptr) {
        return paramErr;
    }
    *numberEncodings = 0;
    if (CFStringEncodingTable::Find(inputEncoding) == nullptr) {
        return kTextUnsupportedEncodingErr;
    }
    ItemCount count = 0;
    for (const CFStringEncodingTable::Entry& entry : CFStringEncodingTable::Entries()) {
        if (CFStringEncodingTable::Find(CFStringEncodingTable::EncodingOf(entry)) != nullptr) {
            ++count;
        }
    }
    *numberEncodings = count;
    return noErr;
}

OSStatus TECGetTextEncodingFromInternetName(TextEncoding* textEncoding,
                                            ConstStr255Param encodingName) {
    if (textEncoding == nullptr || encodingName == nullptr) {
        return paramErr;
    }
    char name[256];
    const std::size_t length = encodingName[0];
    std::memcpy(name, encodingName + 1, length);
    name[length] = '\0';
    if (std::strlen(name) != length) {
        return kTextUnsupportedEncodingErr; // an embedded zero byte names nothing
    }
    const CFStringEncodingTable::Entry* entry = CFStringEncodingTable::FindByInternetName(name);
    if (entry == nullptr) {
        return kTextUnsupportedEncodingErr;
    }
    *textEncoding = CFStringEncodingTable::EncodingOf(*entry);
    return noErr;
}
