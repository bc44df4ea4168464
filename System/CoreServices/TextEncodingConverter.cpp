// The Text Encoding Converter over ICU: a pair of ICU converters (source
// bytes to UTF-16, UTF-16 to target bytes) joined by a pivot buffer that
// lives as long as the converter, so a conversion can stop when the output
// is full and go on with the next call.
#include <CoreServices/TextEncodingConverter.h>

#include "TextEncodingTable.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <array>
#include <cstring>
#include <new>

namespace {
constexpr OSStatus kParamErr = -50;
constexpr OSStatus kMemFullErr = -108;
} // namespace

struct OpaqueTECObjectRef {
    UConverter* source = nullptr;
    UConverter* target = nullptr;
    std::array<UChar, 1024> pivot{};
    UChar* pivotSource = nullptr;
    UChar* pivotTarget = nullptr;
    // Set when input was replaced since the last call that completed.
    bool usedFallbacks = false;

    ~OpaqueTECObjectRef() {
        if (source != nullptr) {
            ucnv_close(source);
        }
        if (target != nullptr) {
            ucnv_close(target);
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
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

// Characters the target encoding lacks become its substitution text.
void ReplaceUnmappableCharacter(const void* context, UConverterFromUnicodeArgs* args,
                                const UChar* codeUnits, int32_t length, UChar32 codePoint,
                                UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) {
        return;
    }
    static_cast<OpaqueTECObjectRef*>(const_cast<void*>(context))->usedFallbacks = true;
    UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, codePoint, reason, status);
}

UConverter* OpenConverter(const SystemText::TextEncodingEntry& entry) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(entry.converterName, &status);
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

OSStatus Run(OpaqueTECObjectRef* converter, const UInt8* input, ByteCount inputLength,
             ByteCount* consumed, UInt8* output, ByteCount outputLength, ByteCount* produced,
             bool flush) {
    // ICU wants real pointers even for empty buffers.
    char empty = 0;
    const char* sourceStart = input != nullptr ? reinterpret_cast<const char*>(input) : &empty;
    const char* source = sourceStart;
    char* targetStart = output != nullptr ? reinterpret_cast<char*>(output) : &empty;
    char* target = targetStart;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_convertEx(converter->target, converter->source, &target, targetStart + outputLength,
                   &source, sourceStart + inputLength, converter->pivot.data(),
                   &converter->pivotSource, &converter->pivotTarget,
                   converter->pivot.data() + converter->pivot.size(), false, flush, &status);
    if (consumed != nullptr) {
        *consumed = static_cast<ByteCount>(source - sourceStart);
    }
    *produced = static_cast<ByteCount>(target - targetStart);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        return kTECOutputBufferFullStatus;
    }
    if (U_FAILURE(status)) {
        return kTextMalformedInputErr;
    }
    return Completed(converter);
}

} // namespace

OSStatus TECCreateConverter(TECObjectRef* newEncodingConverter, TextEncoding inputEncoding,
                            TextEncoding outputEncoding) {
    if (newEncodingConverter == nullptr) {
        return kParamErr;
    }
    *newEncodingConverter = nullptr;
    const SystemText::TextEncodingEntry* from = SystemText::FindTextEncoding(inputEncoding);
    const SystemText::TextEncodingEntry* to = SystemText::FindTextEncoding(outputEncoding);
    if (from == nullptr || to == nullptr) {
        return kTextUnsupportedEncodingErr;
    }
    auto* converter = new (std::nothrow) OpaqueTECObjectRef;
    if (converter == nullptr) {
        return kMemFullErr;
    }
    converter->source = OpenConverter(*from);
    converter->target = OpenConverter(*to);
    if (converter->source == nullptr || converter->target == nullptr) {
        delete converter;
        return kTextUnsupportedEncodingErr;
    }
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter->source, ReplaceMalformedInput, converter, nullptr, nullptr,
                        &status);
    ucnv_setFromUCallBack(converter->target, ReplaceUnmappableCharacter, converter, nullptr,
                          nullptr, &status);
    if (!IsUnicode(outputEncoding)) {
        static const UChar kQuestionMark = u'?';
        UErrorCode substStatus = U_ZERO_ERROR;
        ucnv_setSubstString(converter->target, &kQuestionMark, 1, &substStatus);
        // An encoding without "?" keeps ICU's own substitution character.
    }
    if (U_FAILURE(status)) {
        delete converter;
        return kTextUnsupportedEncodingErr;
    }
    converter->pivotSource = converter->pivotTarget = converter->pivot.data();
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
        return kParamErr;
    }
    return Run(encodingConverter, inputBuffer, inputBufferLength, actualInputLength, outputBuffer,
               outputBufferLength, actualOutputLength, false);
}

OSStatus TECFlushText(TECObjectRef encodingConverter, UInt8* outputBuffer,
                      ByteCount outputBufferLength, ByteCount* actualOutputLength) {
    if (encodingConverter == nullptr || actualOutputLength == nullptr ||
        (outputBuffer == nullptr && outputBufferLength > 0)) {
        return kParamErr;
    }
    const OSStatus status = Run(encodingConverter, nullptr, 0, nullptr, outputBuffer,
                                outputBufferLength, actualOutputLength, true);
    if (status != kTECOutputBufferFullStatus) {
        ucnv_reset(encodingConverter->source);
        ucnv_reset(encodingConverter->target);
        encodingConverter->pivotSource = encodingConverter->pivotTarget =
            encodingConverter->pivot.data();
    }
    return status;
}

OSStatus TECDisposeConverter(TECObjectRef newEncodingConverter) {
    if (newEncodingConverter == nullptr) {
        return kParamErr;
    }
    delete newEncodingConverter;
    return noErr;
}

OSStatus TECCountDestinationTextEncodings(TextEncoding inputEncoding, ItemCount* numberEncodings) {
    if (numberEncodings == nullptr) {
        return kParamErr;
    }
    *numberEncodings = 0;
    if (SystemText::FindTextEncoding(inputEncoding) == nullptr) {
        return kTextUnsupportedEncodingErr;
    }
    ItemCount count = 0;
    for (const SystemText::TextEncodingEntry& entry : SystemText::TextEncodingEntries()) {
        if (SystemText::FindTextEncoding(SystemText::EntryEncoding(entry)) != nullptr) {
            ++count;
        }
    }
    *numberEncodings = count;
    return noErr;
}

OSStatus TECGetTextEncodingFromInternetName(TextEncoding* textEncoding,
                                            ConstStr255Param encodingName) {
    if (textEncoding == nullptr || encodingName == nullptr) {
        return kParamErr;
    }
    char name[256];
    const std::size_t length = encodingName[0];
    std::memcpy(name, encodingName + 1, length);
    name[length] = '\0';
    if (std::strlen(name) != length) {
        return kTextUnsupportedEncodingErr; // an embedded zero byte names nothing
    }
    const SystemText::TextEncodingEntry* entry = SystemText::FindTextEncodingByInternetName(name);
    if (entry == nullptr) {
        return kTextUnsupportedEncodingErr;
    }
    *textEncoding = SystemText::EntryEncoding(*entry);
    return noErr;
}
