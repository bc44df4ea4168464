// Document types: recognising names and paths, extensions, and the type-code
// rule for files that carry no codes.
#include "Platform/FileType.h"

#include "Platform/FileSpecification.h"
#include "Support/ScratchFolder.h"

#include <gtest/gtest.h>

using MacFramework::String;
using VantPlatform::FileSpecification;
using VantPlatform::FileType;

namespace {
// Document types come from static accessors and are checked on their fixed properties, on bare
// names, and on files and paths. The first two tests need no disk. The last uses this fixture,
// because a FileSpecification is matched there against files written into the scratch folder.
class FileTypes : public ScratchFolder {};
} // namespace

TEST(FileType, TheDocumentTypes) {
    const FileType& document = FileType::MerrowDocument();
    EXPECT_EQ(document.GetName(), String::UTF8("Merrow document"));
    EXPECT_EQ(document.GetExtension(), String::UTF8(".mwd"));
    EXPECT_EQ(document.GetMIMEType(), String::UTF8("application/vnd.vantrell.merrow.desktop"));
    // A code is four characters packed into one integer. The literal itself is an int, so the cast
    // makes the comparison unsigned.
    EXPECT_EQ(document.GetCreator(), std::uint32_t('Dara'));
    EXPECT_EQ(&document, &FileType::MerrowDocument()); // one instance
    EXPECT_EQ(FileType::MerrowExchangeFile().GetType(), std::uint32_t('MWex'));
    EXPECT_EQ(FileType::MerrowSQLiteDocument().GetExtension(), String::UTF8(".mwsql"));
    EXPECT_EQ(FileType::ZipArchive().GetType(), std::uint32_t('ZIP '));
    EXPECT_EQ(FileType::OPMLFile().GetMIMEType(), String::UTF8("text/x-opml"));
}

TEST(FileType, NamesAndExtensions) {
    const FileType& document = FileType::MerrowDocument();
    // Case does not count when matching or stripping, and what remains of the name keeps its case.
    // Appending leaves a name that already matches as it is and otherwise replaces the last
    // extension: Plan.tar.gz becomes Plan.tar.mwd, while mwd has no dot and so becomes mwd.mwd.
    const struct {
        const char* name;
        bool matches;
        const char* stripped;
        const char* appended;
    } rows[] = {
        {"Plan.mwd", true, "Plan", "Plan.mwd"},
        {"PLAN.MWD", true, "PLAN", "PLAN.MWD"},
        {".mwd", true, "", ".mwd"},
        {"Plan.txt", false, "Plan.txt", "Plan.mwd"},
        {"Plan", false, "Plan", "Plan.mwd"},
        {"Plan.tar.gz", false, "Plan.tar.gz", "Plan.tar.mwd"},
        {"mwd", false, "mwd", "mwd.mwd"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const String name = String::UTF8(row.name);
        EXPECT_EQ(document.Matches(name), row.matches);
        EXPECT_EQ(document.StripFileExtension(name), String::UTF8(row.stripped));
        EXPECT_EQ(document.AppendFileExtension(name), String::UTF8(row.appended));
    }
}

TEST_F(FileTypes, FilesAndPaths) {
    Write("PLAN.MWD", "");
    Write("notes.txt", "");
    EXPECT_TRUE(FileType::MerrowDocument().Matches(FileSpecification(PathOf("PLAN.MWD"))));
    EXPECT_TRUE(FileType::MerrowDocument().Matches(PathOf("PLAN.MWD")));
    // No file of this name is written, so a path is judged by its extension even when nothing is
    // there.
    EXPECT_TRUE(FileType::MerrowDocument().Matches(PathOf("missing.mwd")));
    EXPECT_FALSE(FileType::MerrowDocument().Matches(PathOf("missing")));
    // Every file here has type code 0: that matches no type, not even the
    // types whose code is 0 too.
    const FileSpecification text(PathOf("notes.txt"));
    EXPECT_FALSE(FileType::GenericXMLFile().Matches(text));
    EXPECT_FALSE(FileType::OPMLFile().Matches(text));
    EXPECT_FALSE(FileType::ZipArchive().Matches(text));
    EXPECT_FALSE(FileType::GenericXMLFile().Matches(PathOf("notes.txt")));
}
