// Turns a file the user opens or inserts into an exchange file: the
// program's own documents (binary or SQLite) are exported whole, an
// exchange file is copied, and other planners' files (OmniFocus databases,
// OPML outlines, ShadowPlan and MyLifeOrganized exports) are converted by
// the stylesheets in the application's resources. The result is a new
// temporary file, readable by the user only, that the caller reads and
// removes; a file that is not recognised, or any failure, gives the empty
// path.
#pragma once

#include "Platform/String.h"

#include <exception>
#include <filesystem>
#include <vector>

struct _xmlDoc;

namespace Vantrell::Merrow {

class Stylesheet;

std::filesystem::path ConvertToMWE(const std::filesystem::path& path) noexcept;
// The same; when the file is one of the program's own documents and cannot
// be read (a SQLite document holding a trigger, say), `failure` takes the
// exception that says why, so that the caller can say it in words.
std::filesystem::path ConvertToMWE(const std::filesystem::path& path,
                                   std::exception_ptr& failure) noexcept;

// An event of one of the program's own documents that the exchange file
// cannot hold (it repeats in a way this version does not know), left out
// of it: the task's name and why, in words.
struct LeftOutEvent {
    MacFramework::String mWishName;
    MacFramework::String mMessage;
};
// What a conversion found besides the exchange file it made.
struct ConversionNotes {
    // The events of the document that were left out, so that the caller can
    // say which and why.
    std::vector<LeftOutEvent> mLeftOut;
    // The names more than one place of the document has: the exchange file
    // names a place by its name, so the import takes them as one.
    std::vector<MacFramework::String> mJoinedPlaces;
    // The file was one of the program's own documents (binary or SQLite),
    // exported whole with its texts as it holds them: control characters
    // as character references (VantXML::XMLReader::mReferencesToAnyUnit
    // reads them) and names of any length, which its import keeps, as
    // opening the document keeps them.
    bool mOwnDocument = false;
};
// The same, with what was found besides.
std::filesystem::path ConvertToMWE(const std::filesystem::path& path, std::exception_ptr& failure,
                                   ConversionNotes& notes) noexcept;

// The result of the named stylesheet of the resources on the document, or
// on the file read as a document, in a temporary file; the empty path when
// the stylesheet or the document is missing or the transformation fails.
std::filesystem::path Transform(_xmlDoc* document, const char* stylesheetName) noexcept;
std::filesystem::path Transform(const std::filesystem::path& path,
                                const char* stylesheetName) noexcept;
std::filesystem::path Transform(_xmlDoc* document, const Stylesheet& stylesheet) noexcept;

// The contents.xml of an OmniFocus database as an exchange file, in a
// temporary file: the very bytes from-omnifocus.xsl of the resources
// writes, made in one streaming pass, or by the stylesheet itself for the
// rare shapes the streaming pass leaves to it. The empty path when the
// file is no OmniFocus database or the conversion fails.
std::filesystem::path ConvertOmniFocusContents(const std::filesystem::path& path) noexcept;

// Readies libxml2 and libxslt once per process; later calls do nothing. No
// parser or transformation setting of the libraries is changed: each parse
// and transformation carries its own.
void InitXML();

} // namespace Vantrell::Merrow
