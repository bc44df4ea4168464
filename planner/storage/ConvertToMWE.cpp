// Conversion of the program's own files to a temporary exchange file.
#include "storage/ConvertToMWE.h"

#include "Platform/FileType.h"
#include "Vantrell/TemporaryFile.h"
#include "storage/DesktopContext.h"

#include <VantXML/FileOutputStream.h>
#include <VantXML/XMLWriter.h>

#include <fstream>
#include <system_error>

namespace Vantrell::Merrow {

namespace {

void CopyInto(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::ifstream input(from, std::ios::binary);
    // The copy goes into the file made for it, which only the user can
    // read: never into a name another program could have prepared.
    std::ofstream output(to, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    if (!input || !output) {
        throw std::runtime_error("cannot copy");
    }
    output << input.rdbuf();
    output.flush();
    if (!output || input.bad()) {
        throw std::runtime_error("cannot copy");
    }
}

} // namespace

std::filesystem::path ConvertToMWE(const std::filesystem::path& path) noexcept {
    std::filesystem::path temporary;
    try {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            return {};
        }
        const bool isDocument = VantPlatform::FileType::MerrowDocument().Matches(path);
        const bool isExchange =
            !isDocument && VantPlatform::FileType::MerrowExchangeFile().Matches(path);
        if (!isDocument && !isExchange) {
            return {};
        }
        temporary = CreateTemporaryFile("mwexml");
        if (isDocument) {
            DesktopContext context(false);
            context.LoadMWDFile(path);
            VantXML::FileOutputStream stream(temporary.c_str());
            VantXML::XMLWriter writer(stream, VantXML::TextEncoding::UTF8());
            context.WriteExchangeFile(writer, true);
            writer.EndDocument();
        } else {
            CopyInto(path, temporary);
        }
        return temporary;
    } catch (...) {
        if (!temporary.empty()) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
        }
        return {};
    }
}

} // namespace Vantrell::Merrow
