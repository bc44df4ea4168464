// The Text Encoding Converter object behind the system's converters.
#include "Platform/TextConverter.h"

#include "Platform/ErrorCodeException.h"

#include <CoreServices/TextEncodingConverter.h>

namespace Vantrell {
namespace {

std::uint32_t ScriptEncoding(ScriptCode script) {
    ::TextEncoding encoding = 0;
    // The script alone decides the encoding, since language and region are passed as don't-care
    // and no font name is given.
    const OSStatus status = UpgradeScriptInfoToTextEncoding(
        script, kTextLanguageDontCare, kTextRegionDontCare, nullptr, &encoding);
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    }
    return encoding;
}

} // namespace

TextConverter::TextConverter(std::uint32_t from, std::uint32_t to)
    : mConverter(nullptr) {
    // A throw here means the destructor never runs, so a fully constructed object holds an open
    // converter.
    const OSStatus status = TECCreateConverter(&mConverter, from, to);
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    }
}

TextConverter::~TextConverter() {
    // Disposes the converter just once per object, because the header deletes copying.
    TECDisposeConverter(mConverter);
}

std::uint32_t TextConverter::GetSystemEncoding() {
    return ScriptEncoding(smSystemScript);
}

std::uint32_t TextConverter::GetPortEncoding() {
    return ScriptEncoding(smCurrentScript);
}

} // namespace Vantrell
