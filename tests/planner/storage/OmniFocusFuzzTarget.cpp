// The streaming OmniFocus conversion against the stylesheet it stands in
// for: where the stream converts, the stylesheet writes the same bytes;
// where it fails, the stylesheet fails too. A difference aborts, so
// libFuzzer and the corpus replay both see it.
#include "planner/storage/OmniFocusFuzzTarget.h"

#include "storage/ConvertToMWE.h"
#include "storage/OmniFocusConverter.h"
#include "storage/PrivateTemporaryFile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "OmniFocus fuzz: %s\n", what);
        std::abort();
    }
}

// The file's bytes, and the file gone; "" for the empty path.
std::string Take(const std::filesystem::path& path) {
    if (path.empty()) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    in.close();
    std::filesystem::remove(path);
    return text;
}

} // namespace

void ExerciseOmniFocusConversion(const std::uint8_t* data, std::size_t size) {
    using Vantrell::Merrow::OmniFocusConverter;
    Vantrell::Merrow::InitXML();
    Vantrell::Merrow::PrivateTemporaryFile contents("contents");
    Require(contents.Write(data, size) && contents.Close(), "cannot write the input");
    std::filesystem::path streamedPath;
    OmniFocusConverter::Outcome outcome;
    {
        Vantrell::Merrow::PrivateTemporaryFile streamed("streamed");
        outcome = OmniFocusConverter::Convert(contents.GetPath(), streamed);
        Require(streamed.Close() || outcome != OmniFocusConverter::Outcome::Converted,
                "cannot close the output");
        if (outcome == OmniFocusConverter::Outcome::Converted) {
            streamedPath = streamed.Keep();
        }
    }
    const std::string stream = Take(streamedPath);
    const std::string sheet =
        Take(Vantrell::Merrow::Transform(contents.GetPath(), "from-omnifocus.xsl"));
    switch (outcome) {
    case OmniFocusConverter::Outcome::Converted:
        // The stylesheet may fail where libxslt runs out of a limit of its
        // own; where it writes, it writes the same.
        if (!sheet.empty() && sheet != stream) {
            std::size_t at = 0;
            while (at < sheet.size() && at < stream.size() && sheet[at] == stream[at]) {
                ++at;
            }
            const std::size_t from = at < 80 ? 0 : at - 80;
            std::fprintf(stderr, "at byte %zu\nstylesheet: %s\nstream:     %s\n", at,
                         sheet.substr(from, 160).c_str(), stream.substr(from, 160).c_str());
            Require(false, "the stream and the stylesheet differ");
        }
        break;
    case OmniFocusConverter::Outcome::Failed:
        Require(sheet.empty(), "the stream failed where the stylesheet converts");
        break;
    case OmniFocusConverter::Outcome::NeedsStylesheet:
        break;
    }
}
