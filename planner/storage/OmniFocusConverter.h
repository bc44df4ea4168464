// The contents.xml of an OmniFocus database turned into an exchange file in
// one streaming pass, with the very bytes from-omnifocus.xsl writes for it.
// The stylesheet builds the whole source tree and a result tree (hundreds of
// megabytes for 100,000 tasks); this reads the file with libxml2's SAX
// parser, keeps a small record per folder, project, task and context, and
// writes the result as it goes.
#pragma once

#include <filesystem>

namespace Vantrell::Merrow {

class PrivateTemporaryFile;

class OmniFocusConverter {
public:
    enum class Outcome {
        // The exchange file is in the output file.
        Converted,
        // The file is unreadable, no well-formed XML, refused by the safe
        // parse or no OmniFocus database: the stylesheet fails on it too.
        Failed,
        // A shape this converter leaves to the stylesheet, which decides it
        // exactly: elements of both OmniFocus namespaces in one file, an
        // outline nested deeper than kMaximumDepth (a cycle of parents
        // among them), a text too long for a single node of libxml2 or an
        // item of more than a gigabyte of text.
        NeedsStylesheet,
    };

    // Deeper nesting is rare and is left to the stylesheet, whose own
    // limit on recursion lies far below the stack's.
    static constexpr int kMaximumDepth = 256;

    // Reads the file (a regular file only, parsed as safely as
    // XMLDocument does) and writes the exchange file to the output; a
    // failed write fails the conversion. The caller closes the output.
    static Outcome Convert(const std::filesystem::path& contents, PrivateTemporaryFile& output);
};

} // namespace Vantrell::Merrow
