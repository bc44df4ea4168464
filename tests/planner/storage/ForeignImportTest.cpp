// Importing other planners' files: which files convert and how, the four
// stylesheets against xsltproc and reviewed dumps of what the exchange reader
// makes of their output, the program's own documents left untouched, and
// hostile files (entities, external DTDs, zip bombs, stylesheets that read or
// write files) refused without a trace.
#include "Engine/Date.h"
#include "Engine/ExchangeNamespaces.h"
#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Support/ScopedTimeZone.h"
#include "Support/ScratchFolder.h"
#include "Support/TestData.h"
#include "planner/support/DataSetDump.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/WishRecorder.h"
#include "storage/ConvertToMWE.h"
#include "storage/DesktopContext.h"
#include "storage/InsertExchangeFileAction.h"
#include "storage/SQLiteContext.h"
#include "storage/Stylesheet.h"
#include "storage/XMLDocument.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>
#include <VantXML/FileInputStream.h>
#include <VantXML/XMLReader.h>

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include <arpa/inet.h>
#include <climits>
#include <csignal>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Vantrell::Merrow::ConvertToMWE;

// Lets the import go on without recording reports about xCal values. Counter below derives from it
// to record the one report it cares about.
struct IgnoreErrors : InsertExchangeFileErrorHandler {
    void XCalError(const MacFramework::String&, const MacFramework::String&,
                   const MacFramework::String&, const MacFramework::String&) override {}
};

// The helpers form a chain: Write, Zip or Python make input in the scratch folder, Convert or
// ConvertToMWE turns it into exchange text, and Dump or ReadableDump reads that text back into a
// fresh data set. Tests end with Leftovers to show that the conversions cleaned up after
// themselves.
class ForeignImport : public ScratchTemporaryFolder {
protected:
    // What the import leaves in the private temporary folder.
    std::string Leftovers() const {
        // The folder is named after the user's number, such as merrow-501 for user 501. A
        // conversion refused early may never create it, so a missing folder counts as an empty
        // one.
        const std::filesystem::path folder = mFolder / ("merrow-" + std::to_string(getuid()));
        return std::filesystem::exists(folder) ? Listing(folder) : std::string();
    }

    // Converts, reads the result and removes it: "" for the empty path.
    std::string Convert(const std::filesystem::path& path) {
        // The empty string is kept for a refused file. A result that exists but holds nothing gets
        // a text of its own, so that the two cannot be confused.
        const std::filesystem::path result = ConvertToMWE(path);
        if (result.empty()) {
            return {};
        }
        std::string text = Read(result);
        // The caller owns the converted file. Removing it here means that whatever Leftovers lists
        // afterwards was left by the conversion itself.
        std::filesystem::remove(result);
        return text.empty() ? "(an empty file)" : text;
    }

    // Runs a Python program with the scratch folder as its working folder.
    void Python(const std::string& program) {
        const std::filesystem::path script = PathOf("script.py");
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete on disk before Python starts. The chdir lets the programs use names relative to
        // the scratch folder.
        std::ofstream(script) << "import os, zipfile\nos.chdir(" << Quoted(mFolder) << ")\n"
                              << program;
        // A failed assertion returns from this helper alone: the failure is recorded, but the
        // calling test carries on.
        ASSERT_EQ(std::system(("python3 " + script.string()).c_str()), 0) << program;
        std::filesystem::remove(script);
    }

    using Members = std::vector<std::pair<std::string, std::string>>;
    // Zip archives of the members, made by Python's zipfile.
    void Zip(const std::vector<std::pair<std::string, Members>>& archives) {
        std::string program;
        for (const auto& [path, members] : archives) {
            // One program makes all the archives, in the order given. The pass keeps the with
            // block valid Python when an archive has no members.
            program += "with zipfile.ZipFile(" + Quoted(path) +
                       ", 'w', zipfile.ZIP_DEFLATED) as z:\n    pass\n";
            for (const auto& [name, contents] : members) {
                program += "    z.writestr(" + Quoted(name) + ", " + Quoted(contents) + ")\n";
            }
        }
        Python(program);
    }

    // Makes a Python string literal: it's becomes 'it\'s'. A line feed is written as an escape
    // because a literal in single quotes cannot run over a line end. Member names and contents
    // come through here too, since a string converts to a path.
    static std::string Quoted(const std::filesystem::path& text) {
        std::string quoted = "'";
        for (char c : text.string()) {
            if (c == '\'' || c == '\\') {
                quoted += '\\';
            }
            quoted += c == '\n' ? std::string("\\n") : std::string(1, c);
        }
        return quoted + "'";
    }

    static std::string Fixture(const std::string& name) {
        return Read(TestDataPath("import/" + name));
    }

    // What the exchange reader makes of the file in an empty document.
    static std::string Dump(const std::filesystem::path& exchangeFile) {
        DesktopContext context(false);
        VantXML::FileInputStream stream(exchangeFile.c_str());
        VantXML::XMLReader reader(stream, VantXML::TextEncoding::UTF8());
        reader.mSkipWhitespace = 1;
        std::vector<Place> places;
        std::vector<Wish> wishes;
        IgnoreErrors handler;
        // Nothing is caught here, so a file the reader refuses fails the test instead of giving a
        // shorter dump.
        context.InsertExchangeFile(reader, places, wishes, handler);
        return TestSupport::DumpDataSet(context);
    }

    // What the exchange reader makes of the file in an empty document, with
    // each identity replaced by the name of its record ("@Name"), so that
    // the text is the same from run to run.
    static std::string ReadableDump(const std::filesystem::path& exchangeFile) {
        const std::string dump = Dump(exchangeFile);
        // Finds the lines that introduce a record: a number after "place " or after indentation,
        // followed by a quoted name. From a line with 1234 "Home" the map gets 1234 as @"Home",
        // quotes included. Numbers elsewhere in a line are references and are not collected.
        const std::regex named(R"((?:^place |^ +)(\d+) ("[^"]*"))");
        std::map<std::string, std::string> names;
        std::istringstream lines(dump);
        // The names are collected in a pass of their own because a line can refer to a record that
        // is dumped further down.
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (std::regex_search(line, match, named)) {
                names[match[1]] = "@" + match[2].str();
            }
        }
        const std::regex number(R"(\d+)");
        std::vector<std::string> places;
        std::string text;
        // The first pass read the stream to its end, so the second needs a new one.
        lines = std::istringstream(dump);
        for (std::string line; std::getline(lines, line);) {
            std::string readable;
            auto last = line.cbegin();
            // Looks up each run of digits and copies the text between runs unchanged. A number
            // that is no known identity, such as a level or a year, stays as it is.
            for (std::sregex_iterator it(line.begin(), line.end(), number), end; it != end; ++it) {
                const auto found = names.find(it->str());
                readable.append(last, (*it)[0].first);
                readable += found != names.end() ? found->second : it->str();
                last = (*it)[0].second;
            }
            readable.append(last, line.cend());
            // Places, and the places a place includes, dump in the order of
            // their random identities.
            const std::size_t open = readable.find("includes={");
            // The 10 skips "includes={". Sorting comes after the identities were replaced, so it
            // goes by name: {@"Work",@"Home"} becomes {@"Home",@"Work"}.
            if (open != std::string::npos) {
                const std::size_t first = open + 10;
                const std::size_t close = readable.find('}', first);
                std::vector<std::string> included;
                std::istringstream list(readable.substr(first, close - first));
                for (std::string name; std::getline(list, name, ',');) {
                    included.push_back(name);
                }
                std::sort(included.begin(), included.end());
                std::string sorted;
                for (const std::string& name : included) {
                    sorted += (sorted.empty() ? "" : ",") + name;
                }
                readable.replace(first, close - first, sorted);
            }
            // Place lines are held back until a line of another kind arrives, then sorted by their
            // readable text and written before it.
            if (line.rfind("place ", 0) == 0) {
                places.push_back(readable + "\n");
                continue;
            }
            std::sort(places.begin(), places.end());
            for (const std::string& place : places) {
                text += place;
            }
            places.clear();
            text += readable + "\n";
        }
        return text;
    }

    // The time zone and clock the reviewed dumps were made in.
    ScopedTimeZone mZone{"Europe/Berlin"};
    // Members are constructed in the order declared, so the zone is in force before this date is
    // made.
    FixedClock mClock{Date(2008, 1, 10, 12, 0)};
};

// The application's resources folder, where the stylesheets lie.
std::filesystem::path ResourcesFolder() {
    // CFBundleCopyBundleURL hands over a reference that must be released, while the bundle from
    // CFBundleGetMainBundle is not ours to release. A null URL skips both the conversion and the
    // release.
    CFURLRef url = CFBundleCopyBundleURL(CFBundleGetMainBundle());
    std::vector<UInt8> buffer(PATH_MAX);
    const bool found = url != nullptr && CFURLGetFileSystemRepresentation(url, true, buffer.data(),
                                                                          CFIndex(buffer.size()));
    if (url != nullptr) {
        CFRelease(url);
    }
    // An empty path stands for failure. The buffer holds a null-terminated path on success and is
    // not looked at otherwise.
    return found ? std::filesystem::path(reinterpret_cast<const char*>(buffer.data()))
                 : std::filesystem::path();
}

// The first task's name in the exchange text, or "-" when there is no text.
std::string FirstName(const std::string& text) {
    if (text.empty()) {
        return "-";
    }
    const std::size_t start = text.find("<name>");
    // A task without a name is written as <name/>, which gives "". That keeps it apart from "(no
    // task)", a converted file in which no name appears at all.
    if (start == std::string::npos) {
        return text.find("<name/>") != std::string::npos ? "" : "(no task)";
    }
    // The 6 is the length of "<name>": from <name>Copied</name> the text up to the next < is
    // "Copied". Entities in the name are not decoded.
    return text.substr(start + 6, text.find('<', start + 6) - start - 6);
}

// In this and the next three documents the task's name tells which format it came from, so a wrong
// choice of stylesheet shows in the result.
const std::string kOPML = "<opml version=\"2.0\"><body><outline text=\"From OPML\"/></body></opml>";
const std::string kContents =
    "<omnifocus xmlns=\"http://www.omnigroup.com/namespace/OmniFocus/v2\">"
    "<task id=\"a\"><project/><name>From OmniFocus</name></task></omnifocus>";
const std::string kShadowPlan =
    "<ShadowPlanFile xmlns=\"urn:example:plan\"><item><title>From ShadowPlan</title></item>"
    "</ShadowPlanFile>";
const std::string kOrganizer = "<MyLifeOrganized-xml><TaskTree><TaskNode Caption=\"\"><TaskNode "
                               "Caption=\"From MLO\"/></TaskNode></TaskTree></MyLifeOrganized-xml>";

TEST_F(ForeignImport, FilesConvertByKind) {
    Write("In.mwe", "<merrow-exchange xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\">"
                    "<outline><task><name>Copied</name></task></outline></merrow-exchange>");
    {
        // The word means a task called Exported on level 1.
        DesktopContext document(false);
        TestSupport::OutlineFixture outline(document, "Exported1");
        document.WriteMWDFile(PathOf("Plan.mwd"));
    }
    // An extension in capitals is accepted for an OPML file, but not for a package: Upper.OFOCUS
    // below holds a good archive and still gives nothing.
    Write("Outline.OPML", kOPML);
    Write("outline.xml", "<?xml version=\"1.0\"?>\n" + kOPML);
    Write("plan.xml", kShadowPlan);
    Write("organizer.xml", kOrganizer);
    // Three files to refuse: well-formed XML with a root no stylesheet handles, an OPML root that
    // is never closed, and good OPML under an extension that is not recognised.
    Write("other.xml", "<rss><channel/></rss>");
    Write("broken.xml", "<opml><body>");
    Write("notes.txt", kOPML);
    std::filesystem::create_directories(PathOf("Base.ofocus"));
    std::filesystem::create_directories(PathOf("Old.ofocus-archive"));
    std::filesystem::create_directories(PathOf("Upper.OFOCUS"));
    // Holds the same good archive as the packages. A zip file counts as a database only inside a
    // package, so neither this folder's archive nor the one in Upper.OFOCUS converts.
    std::filesystem::create_directories(PathOf("Folder"));
    std::filesystem::create_directories(PathOf("notes.d"));
    // The database sorts before its delta, whatever order the folder lists
    // them in; a zip without contents.xml gives way to the next.
    Zip({{"Base.ofocus/20080110120000=delta.zip",
          {{"contents.xml", "<omnifocus xmlns=\"http://www.omnigroup.com/namespace/OmniFocus/v1\">"
                            "<task id=\"d\"><project/><name>Delta</name></task></omnifocus>"}}},
         {"Base.ofocus/00000000000000=base.zip", {{"contents.xml", kContents}}},
         {"Old.ofocus-archive/00000000000000=a.zip", {{"notes.txt", "no data"}}},
         {"Old.ofocus-archive/00000000000001=b.zip", {{"contents.xml", kContents}}},
         {"Upper.OFOCUS/data.zip", {{"contents.xml", kContents}}},
         {"Folder/data.zip", {{"contents.xml", kContents}}}});
    // Opening a pipe for reading waits until somebody writes to it, so a conversion that opened
    // one of these would hang the test. The pipe inside Base.ofocus must not keep the package from
    // converting either.
    ASSERT_EQ(mkfifo(PathOf("pipe.opml").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(PathOf("Base.ofocus/pipe.zip").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(PathOf("Folder/pipe.mwsql").c_str(), 0600), 0);

    // A path with a trailing slash has an empty file name and so no extension of its own, yet the
    // package must be recognised. Asking for the delta archive by name converts that archive
    // alone, hence "Delta" and not the database's task.
    const struct {
        const char* path;
        const char* firstName; // "-": not converted
    } cases[] = {
        {"In.mwe", "Copied"},
        {"Plan.mwd", "Exported"},
        {"Outline.OPML", "From OPML"},
        {"outline.xml", "From OPML"},
        {"plan.xml", "From ShadowPlan"},
        {"organizer.xml", "From MLO"},
        {"other.xml", "-"},
        {"broken.xml", "-"},
        {"notes.txt", "-"},
        {"Base.ofocus", "From OmniFocus"},
        {"Base.ofocus/", "From OmniFocus"},
        {"Base.ofocus/20080110120000=delta.zip", "Delta"},
        {"Old.ofocus-archive", "From OmniFocus"},
        {"Old.ofocus-archive/00000000000000=a.zip", "-"},
        {"Upper.OFOCUS", "-"},
        {"Upper.OFOCUS/data.zip", "-"},
        {"Folder/data.zip", "-"},
        {"notes.d", "-"},
        {"missing.opml", "-"},
        {"pipe.opml", "-"},
        {"Base.ofocus/pipe.zip", "-"},
        {"Folder/pipe.mwsql", "-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstName(Convert(PathOf(c.path))), c.firstName) << c.path;
    }
    // Convert removed the results it got, so this covers the refused files too: none may leave a
    // partly written file behind.
    EXPECT_EQ(Leftovers(), "");
}

TEST_F(ForeignImport, ConvertedFilesAreTheUsersOnly) {
    Write("outline.opml", kOPML);
    const std::filesystem::path result = ConvertToMWE(PathOf("outline.opml"));
    ASSERT_FALSE(result.empty());
    struct stat file {};
    struct stat folder {};
    ASSERT_EQ(stat(result.c_str(), &file), 0);
    ASSERT_EQ(stat(result.parent_path().c_str(), &folder), 0);
    // The mask drops the file type bits and leaves the permissions: reading and writing for the
    // owner, and nothing for group or others. The folder's 0700 adds the right to enter it.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_NE(result.parent_path(), mFolder) << "not the shared temporary folder";
    std::filesystem::remove(result);
}

// Each stylesheet run alone by xsltproc on each fixture; what the exchange
// reader makes of its output matches a reviewed dump, and the conversion
// writes the very same bytes.
TEST_F(ForeignImport, StylesheetsMatchXsltprocAndTheReviewedDumps) {
    // A non-zero status from the shell means the program could not be run, and the test is skipped
    // rather than failed.
    if (std::system("xsltproc --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xsltproc is not installed";
    }
    std::filesystem::create_directories(PathOf("Database.ofocus"));
    // xsltproc reads the bare contents.xml, while the conversion gets the same bytes inside an
    // archive, so unpacking is covered by the comparison as well.
    Zip({{"Database.ofocus/00000000000000=base.zip", {{"contents.xml", Fixture("contents.xml")}}}});
    // The second outline is converted under the extension .xml, so that OPML recognised by its
    // root element is compared too.
    const struct {
        const char* fixture;
        const char* stylesheet;
        const char* converted; // the file ConvertToMWE is given
    } cases[] = {
        {"outline-1.0.opml", "opml2mwe.xsl", "outline-1.0.opml"},
        {"outline-2.0.opml", "opml2mwe.xsl", "outline-2.0.xml"},
        {"contents.xml", "from-omnifocus.xsl", "Database.ofocus"},
        {"plan.xml", "sml2mwe.xsl", "plan.xml"},
        {"organizer.xml", "mlo2mwe.xsl", "organizer.xml"},
    };
    const std::filesystem::path resources = ResourcesFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::filesystem::path peer = PathOf("xsltproc.mwe");
        // The options keep xsltproc off the network, from loading DTDs and from writing files or
        // folders. The paths stand in single quotes for the shell, so they may contain spaces but
        // no single quote.
        const std::string command = "xsltproc --nonet --novalid --nowrite --nomkdir '" +
                                    (resources / c.stylesheet).string() + "' '" +
                                    TestDataPath("import/" + std::string(c.fixture)).string() +
                                    "' >'" + peer.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;

        const std::string dump = ReadableDump(peer);
        const std::filesystem::path golden =
            TestDataPath("import/" + std::string(c.fixture) + ".dump");
        // With the variable set, whatever its value, the stored dump is overwritten and then
        // compared with itself, so the check below passes. The changed dumps have to be read
        // before they are kept.
        if (std::getenv("MERROW_REGENERATE_GOLDEN") != nullptr) {
            std::ofstream(golden, std::ios::binary) << dump;
        }
        EXPECT_EQ(dump, Read(golden));

        // The package was made above and must not be copied over. The other fixtures are copied
        // under the name their row gives.
        if (!std::filesystem::exists(PathOf(c.converted))) {
            std::filesystem::copy_file(TestDataPath("import/" + std::string(c.fixture)),
                                       PathOf(c.converted));
        }
        // Stricter than the dump: two texts could read alike and still differ in bytes.
        EXPECT_EQ(Convert(PathOf(c.converted)), Read(peer));
    }
    EXPECT_EQ(Leftovers(), "");
}

TEST_F(ForeignImport, OmniFocusSecondNamespaceReadsAlike) {
    std::string text = Fixture("contents.xml");
    const std::string first = "OmniFocus/v1";
    // Changes the first occurrence alone, the namespace on the root. If the fixture did not
    // contain it, find would give npos and replace would throw, so the test cannot pass by
    // comparing the fixture with itself.
    text.replace(text.find(first), first.size(), "OmniFocus/v2");
    Write("contents.xml", text);
    // Calls the stylesheet step directly, since a bare contents.xml would otherwise have to be
    // packed into a package first.
    const std::filesystem::path result =
        Vantrell::Merrow::Transform(PathOf("contents.xml"), "from-omnifocus.xsl");
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(ReadableDump(result), Fixture("contents.xml.dump"));
    std::filesystem::remove(result);
}

// The database's items are the root's children in either namespace: a task
// element nested in another is no item, so a task whose parent it names
// has no parent and goes to the inbox rather than being lost.
TEST_F(ForeignImport, OmniFocusItemsAreTheRootsChildrenInBothNamespaces) {
    std::map<std::string, std::string> dumps;
    for (const char* space : {"v1", "v2"}) {
        SCOPED_TRACE(space);
        Write("nested.xml", std::string("<omnifocus xmlns=\"http://www.omnigroup.com/namespace/"
                                        "OmniFocus/") +
                                space +
                                "\"><task id=\"a\"><name>Outer</name>"
                                "<task id=\"b\"><name>Nested</name></task></task>"
                                "<task id=\"c\"><task idref=\"b\"/><name>Orphan</name></task>"
                                "</omnifocus>");
        const std::filesystem::path result =
            Vantrell::Merrow::Transform(PathOf("nested.xml"), "from-omnifocus.xsl");
        ASSERT_FALSE(result.empty());
        dumps[space] = ReadableDump(result);
        std::filesystem::remove(result);
        // The orphan must survive although the parent it names is not an item, and the nested task
        // must not turn up under either namespace.
        EXPECT_NE(dumps[space].find("\"Orphan\""), std::string::npos) << dumps[space];
        EXPECT_EQ(dumps[space].find("\"Nested\""), std::string::npos) << dumps[space];
    }
    // Identities are random, so two imports can be equal only in the readable form of the dump.
    EXPECT_EQ(dumps["v1"], dumps["v2"]);
}

// OPML in a default namespace (as some programs write it) reads as plain
// OPML, whether recognised by its extension or as generic XML.
TEST_F(ForeignImport, OPMLInADefaultNamespaceReadsAlike) {
    for (const char* name : {"outline-1.0.opml", "outline-2.0.opml"}) {
        SCOPED_TRACE(name);
        std::string text = Fixture(name);
        const std::size_t root = text.find("<opml");
        ASSERT_NE(root, std::string::npos);
        // The 5 is the length of "<opml", so the declaration becomes the first attribute: <opml
        // version="1.0"> turns into <opml xmlns="..." version="1.0">.
        text.insert(root + 5, " xmlns=\"http://opml.org/spec2\"");
        // The same text goes in under both names: the first is recognised by its extension, the
        // second by its root element. Both must match the dump of the fixture without a namespace.
        for (const char* copy : {"namespaced.opml", "namespaced.xml"}) {
            Write(copy, text);
            const std::filesystem::path result = ConvertToMWE(PathOf(copy));
            ASSERT_FALSE(result.empty()) << copy;
            EXPECT_EQ(ReadableDump(result), Fixture(std::string(name) + ".dump")) << copy;
            std::filesystem::remove(result);
        }
    }
}

// A note keeps its line breaks as written: carriage returns, alone or
// before a line feed, and line feeds.
TEST_F(ForeignImport, OPMLNotesKeepTheirLineBreaks) {
    // The breaks are character references because an XML parser turns a raw line break in an
    // attribute into a space. For the same reason the converted file has to carry them in a form
    // that survives being read again.
    Write("breaks.opml", "<?xml version=\"1.0\"?><opml version=\"2.0\"><body><outline text=\"T\" "
                         "_note=\"one&#13;two&#13;&#10;three&#10;four\"/></body></opml>");
    const std::filesystem::path result = ConvertToMWE(PathOf("breaks.opml"));
    ASSERT_FALSE(result.empty());
    DesktopContext context(false);
    {
        VantXML::FileInputStream stream(result.c_str());
        VantXML::XMLReader reader(stream, VantXML::TextEncoding::UTF8());
        reader.mSkipWhitespace = 1;
        std::vector<Place> places;
        std::vector<Wish> wishes;
        IgnoreErrors handler;
        context.InsertExchangeFile(reader, places, wishes, handler);
        // Fatal, because the next line indexes the vector.
        ASSERT_EQ(wishes.size(), 1u);
        EXPECT_EQ(wishes[0]->GetNotes().to_utf8(), "one\rtwo\r\nthree\nfour");
    }
    std::filesystem::remove(result);
}

// An outline ten levels deep comes in with its two deepest levels moved up
// to the eighth, in the file's order (each task after the one before it, a
// moved task's children after it and before its next sibling), and the
// import's handler is told their number once; below a selected task on the
// third level, more move up.
TEST_F(ForeignImport, OPMLDeeperThanTheOutlineIsReportedAndKeepsItsOrder) {
    std::string opml = "<?xml version=\"1.0\"?><opml version=\"2.0\"><body>";
    // Opens L1 to L8, each inside the one before, and leaves them all open. What is added next
    // therefore starts on the ninth level.
    for (int level = 1; level <= 8; ++level) {
        opml += "<outline text=\"L" + std::to_string(level) + "\">";
    }
    opml += "<outline text=\"P\"><outline text=\"P1\"/></outline>"
            "<outline text=\"Q\"><outline text=\"Q1\"/></outline><outline text=\"R\"/>"
            "</outline><outline text=\"Z\"/>";
    // Seven end tags are enough: L8 was closed just before Z, which puts Z on the eighth level
    // inside L7. After then stands on the first level again.
    for (int level = 1; level <= 7; ++level) {
        opml += "</outline>";
    }
    const auto path = Write("deep.opml", opml + "<outline text=\"After\"/></body></opml>");
    // Keeps the number from every call instead of a sum, so comparing the whole vector also proves
    // that the handler was told exactly once.
    struct Counter : IgnoreErrors {
        void TasksMovedUp(std::uint32_t count) override { counts.push_back(count); }
        std::vector<std::uint32_t> counts;
    };
    for (const bool below : {false, true}) {
        SCOPED_TRACE(below ? "below a third-level task" : "into an empty document");
        DesktopContext context(false);
        TestSupport::OutlineFixture outline(context, below ? "A1 B2 C3" : "");
        if (below) {
            context.Select(outline["C"]);
        }
        Counter handler;
        InsertExchangeFileAction(context, path, handler).Do();
        // In an empty document P, P1, Q, Q1 and R lie below the eighth level, which makes 5. With
        // C selected L1 lands on level 3, two levels deeper, so L7, L8 and Z go past the limit as
        // well, which makes 8.
        EXPECT_EQ(handler.counts, std::vector<std::uint32_t>{below ? 8u : 5u});
        std::string levels;
        for (Wish wish = context.FindFirstWish(); wish; wish = wish->Next()) {
            // Name and level are joined without a gap, so "L13" is L1 on level 3 and "P18" is P1
            // on level 8.
            levels += wish->GetName().to_utf8() + std::to_string(wish->GetLevel()) + " ";
        }
        EXPECT_EQ(levels, below ? "A1 B2 C3 L13 L24 L35 L46 L57 L68 L78 L88 P8 P18 Q8 Q18 R8 Z8 "
                                  "After3 "
                                : "L11 L22 L33 L44 L55 L66 L77 L88 P8 P18 Q8 Q18 R8 Z8 After1 ");
        EXPECT_EQ(TestSupport::OutlineProblems(context), "");
    }
}

TEST_F(ForeignImport, StylesheetsDeclareTheExchangeNamespaces) {
    // The closing quote is added where the text is searched. Without it, a longer namespace that
    // merely begins with this one would match.
    const std::string exchange = std::string("xmlns=\"") + Vantrell::Merrow::kExchangeNamespace;
    const std::string xcal = std::string("xmlns:") + Vantrell::Merrow::kXCalPrefix + "=\"" +
                             Vantrell::Merrow::kXCalNamespace + "\"";
    // The stylesheets spell the namespaces out as text, so a change to the constants has to be
    // made in all four of them. A missed one shows up here.
    for (const char* name : {"opml2mwe.xsl", "from-omnifocus.xsl", "sml2mwe.xsl", "mlo2mwe.xsl"}) {
        const std::string text = Read(ResourcesFolder() / name);
        EXPECT_NE(text.find(exchange + "\""), std::string::npos) << name;
        EXPECT_NE(text.find(xcal), std::string::npos) << name;
    }
}

// Converting a SQLite document goes through a private copy: opening the
// user's file could bring its schema up to date or record an identity in it.
TEST_F(ForeignImport, SQLiteDocumentStaysByteForByte) {
    {
        // The inner scope closes the document, so the bytes read below are those of a finished
        // file that nobody has open.
        SQLiteContext document(PathOf("Plan.mwsql").c_str(), false);
        TestSupport::OutlineFixture outline(document, "Stored1 Inside2");
    }
    const std::string before = Read(PathOf("Plan.mwsql"));
    const std::string text = Convert(PathOf("Plan.mwsql"));
    EXPECT_EQ(FirstName(text), "Stored");
    EXPECT_NE(text.find("Inside"), std::string::npos);
    EXPECT_EQ(Read(PathOf("Plan.mwsql")), before);
    // Lists the whole scratch folder: a journal or other side file that SQLite put next to the
    // user's document would appear here.
    EXPECT_EQ(Listing(), "Plan.mwsql merrow-" + std::to_string(getuid()));
    EXPECT_EQ(Leftovers(), "");
}

// Hostile documents: nothing outside the file is read, no entity expands,
// and nothing stays behind.
TEST_F(ForeignImport, DocumentsReadNothingFromOutside) {
    Write("secret.txt", "TOP-SECRET");
    // Non-blocking, so that the accept at the end returns at once when nobody has connected
    // instead of waiting for ever.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    // The port stays 0, which lets the system pick a free one. getsockname then reports which it
    // was, for use in the DTD's address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string dtd =
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/opml.dtd";

    std::string laughs = "<!ENTITY l0 \"ha\">";
    // Each entity refers ten times to the one before: l1 stands for 10 copies of "ha", l2 for 100,
    // and l30 for 10 to the power of 30. Expanding it could never finish, so the document has to
    // be refused without trying.
    for (int i = 1; i <= 30; ++i) {
        std::string refs;
        for (int j = 0; j < 10; ++j) {
            refs += "&l" + std::to_string(i - 1) + ";";
        }
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + refs + "\">";
    }
    // Using an entity the document declares is enough for a refusal, even a harmless internal one.
    // A mere reference to an external DTD is not: the DTD stays unread and the rest converts. An
    // undeclared entity is no well-formedness error when an external DTD might have declared it,
    // so the last document converts too.
    const struct {
        const char* name;
        std::string text;
        bool converts;
    } cases[] = {
        {"external-entity.xml",
         "<!DOCTYPE ShadowPlanFile [<!ENTITY s SYSTEM \"" + PathOf("secret.txt").string() +
             "\">]><ShadowPlanFile><item><title>&s;</title></item></ShadowPlanFile>",
         false},
        {"parameter-entity.opml",
         "<!DOCTYPE opml [<!ENTITY % p SYSTEM \"" + dtd + "\"> %p;]><opml><body/></opml>", false},
        {"laughs.opml",
         "<!DOCTYPE opml [" + laughs + "]><opml><body><outline text=\"&l30;\"/></body></opml>",
         false},
        {"internal-entity.opml",
         "<!DOCTYPE opml [<!ENTITY n \"Name\">]><opml><body><outline text=\"&n;\"/></body></opml>",
         false},
        {"external-dtd.opml",
         "<!DOCTYPE opml SYSTEM \"" + dtd + "\"><opml><body><outline text=\"Kept\"/></body></opml>",
         true},
        {"external-dtd-entity.opml",
         "<!DOCTYPE opml PUBLIC \"-//x//y//EN\" \"" + dtd +
             "\"><opml><body><outline text=\"a&undeclared;b\"/></body></opml>",
         true},
    };
    for (const auto& c : cases) {
        const std::string text = Convert(Write(c.name, c.text));
        EXPECT_EQ(!text.empty(), c.converts) << c.name << ": " << text;
        EXPECT_EQ(text.find("TOP-SECRET"), std::string::npos) << c.name;
        // Two copies in a row would mean that the nested entities were expanded at least in part.
        EXPECT_EQ(text.find("haha"), std::string::npos) << c.name;
    }
    // The system completes a connection and queues it without any accept, so an earlier attempt to
    // fetch the DTD would still be waiting here. A result of -1 means the queue is empty.
    EXPECT_EQ(accept(listener, nullptr, nullptr), -1) << "a connection arrived";
    close(listener);
    EXPECT_EQ(Leftovers(), "");
}

// Archives made to exhaust memory, disk or time, and members whose names
// try to reach elsewhere.
TEST_F(ForeignImport, HostileArchivesAreRefused) {
    std::filesystem::create_directories(PathOf("Bomb.ofocus"));
    // Quotes alone make this a valid Python literal, because kContents holds no single quote,
    // backslash or line break.
    const std::string contents = "'" + kContents + "'";
    // bomb.zip unpacks to 257 MiB of blanks from a small file. many.zip has a good contents.xml
    // among 20000 empty members. In lying.zip the unpacked size is changed to 100 in both places a
    // zip keeps it: byte 22 of the local header and byte 24 of the central directory entry.
    // names.zip has members that resemble contents.xml but differ in folder or case. truncated.zip
    // is the first half of a good archive and so lacks the directory at its end.
    Python("with zipfile.ZipFile('Bomb.ofocus/bomb.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
           "    with z.open('contents.xml', 'w', force_zip64=True) as f:\n"
           "        for i in range(257):\n"
           "            f.write(b' ' * (1 << 20))\n"
           "with zipfile.ZipFile('Bomb.ofocus/many.zip', 'w') as z:\n"
           "    z.writestr('contents.xml', " +
           contents +
           ")\n"
           "    for i in range(20000):\n"
           "        z.writestr('e%d' % i, '')\n"
           // A member whose headers understate its size: reading stops at
           // the stated size and the checksum fails.
           "with zipfile.ZipFile('Bomb.ofocus/lying.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
           "    z.writestr('contents.xml', " +
           contents +
           " + ' ' * 100000)\n"
           "data = bytearray(open('Bomb.ofocus/lying.zip', 'rb').read())\n"
           "data[22:26] = (100).to_bytes(4, 'little')\n"
           "central = data.find(b'PK\\x01\\x02')\n"
           "data[central + 24:central + 28] = (100).to_bytes(4, 'little')\n"
           "open('Bomb.ofocus/lying.zip', 'wb').write(data)\n"
           "with zipfile.ZipFile('Bomb.ofocus/names.zip', 'w') as z:\n"
           "    z.writestr('../contents.xml', " +
           contents +
           ")\n"
           "    z.writestr('data/contents.xml', " +
           contents +
           ")\n"
           "    z.writestr('Contents.xml', " +
           contents +
           ")\n"
           "with zipfile.ZipFile('Bomb.ofocus/good.zip', 'w') as z:\n"
           "    z.writestr('contents.xml', " +
           contents +
           ")\n"
           "data = open('Bomb.ofocus/good.zip', 'rb').read()\n"
           "open('Bomb.ofocus/truncated.zip', 'wb').write(data[:len(data) // 2])\n");
    for (const char* name : {"bomb.zip", "many.zip", "lying.zip", "names.zip", "truncated.zip"}) {
        EXPECT_EQ(Convert(PathOf("Bomb.ofocus") / name), "") << name;
    }
    // The control case: an ordinary archive from the same folder converts, so the refusals above
    // are due to what is wrong with each archive.
    EXPECT_EQ(FirstName(Convert(PathOf("Bomb.ofocus/good.zip"))), "From OmniFocus");
    EXPECT_EQ(Leftovers(), "");
}

// A package of more zip files than any database has is no database.
TEST_F(ForeignImport, PackageOfTooManyZipsIsRefused) {
    std::filesystem::create_directories(PathOf("Many.ofocus"));
    Zip({{"Many.ofocus/0000.zip", {{"contents.xml", kContents}}}});
    // Copies the first archive as 0001 to 1000, which makes 1001 with the original. Each one is
    // good by itself, so only their number can be the reason for the refusal.
    Python("import shutil\n"
           "for i in range(1, 1001):\n"
           "    shutil.copy('Many.ofocus/0000.zip', 'Many.ofocus/%04d.zip' % i)\n");
    EXPECT_EQ(Convert(PathOf("Many.ofocus")), "");
    // Leaves exactly 1000 archives, the largest number accepted. The pair of checks pins the limit
    // from both sides.
    std::filesystem::remove(PathOf("Many.ofocus/1000.zip"));
    EXPECT_EQ(FirstName(Convert(PathOf("Many.ofocus"))), "From OmniFocus");
}

// A full disk while the member is extracted, or while the result is
// written, fails the conversion instead of importing a cut-off file.
TEST_F(ForeignImport, FullDiskGivesTheEmptyPath) {
    std::filesystem::create_directories(PathOf("Full.ofocus"));
    std::string large = "<omnifocus>";
    // Each task takes at least 40 bytes, so the member unpacks to more than 80000 bytes, well past
    // the limit set below. The archive itself is written before the limit applies.
    for (int i = 0; i < 2000; ++i) {
        large += "<task id=\"t" + std::to_string(i) + "\"><name>Task " + std::to_string(i) +
                 "</name></task>";
    }
    large += "</omnifocus>";
    Zip({{"Full.ofocus/data.zip", {{"contents.xml", large}}}});
    // The long name alone makes the result larger than the limit, so this failure comes while the
    // result is written. There is nothing to extract from a plain file.
    Write("large.opml", "<opml><body>" + std::string(20000, ' ') + "<outline text=\"" +
                            std::string(20000, 'x') + "\"/></body></opml>");
    rlimit old{};
    // A limit on file size stands in for the full disk: a write beyond it fails in the same way.
    // By default the system also sends SIGXFSZ, which would kill the test program, so the signal
    // is ignored meanwhile.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Lowers the soft limit alone. The hard limit stays as it was, so the old value can be set
    // again without special rights.
    small.rlim_cur = 16384;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::filesystem::path extracted = ConvertToMWE(PathOf("Full.ofocus"));
    const std::filesystem::path written = ConvertToMWE(PathOf("large.opml"));
    // Restored before the first expectation, since the limit holds for the whole process and would
    // also cut off files that the test framework writes.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(extracted, std::filesystem::path());
    EXPECT_EQ(written, std::filesystem::path());
    EXPECT_EQ(Leftovers(), "");
    // The same file converts once the limit is gone, so its size was the only obstacle.
    EXPECT_FALSE(ConvertToMWE(PathOf("large.opml")).empty()) << "converts with room to write";
}

// Stylesheets may not read or write files; a missing one is no exception.
TEST_F(ForeignImport, StylesheetsCannotReachFiles) {
    Write("secret.txt", "TOP-SECRET");
    // The stylesheets take both file names from this document. The relative name resolves against
    // the folder of probe.xml, where secret.txt does lie, so a stylesheet that was allowed to read
    // would find it.
    Write("probe.xml",
          "<probe href=\"secret.txt\" out=\"" + PathOf("written.txt").string() + "\"/>");
    const std::string head = "<xsl:stylesheet version=\"1.0\" "
                             "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                             "xmlns:exsl=\"http://exslt.org/common\" "
                             "extension-element-prefixes=\"exsl\"><xsl:template match=\"/\">";
    const std::string tail = "</xsl:template></xsl:stylesheet>";
    Write("read.xsl", head + "<r><xsl:copy-of select=\"document(/probe/@href)\"/></r>" + tail);
    // exsl:document is the extension element that libxslt offers for writing further output files.
    Write("write.xsl", head + "<exsl:document href=\"{/probe/@out}\" method=\"text\">x" +
                           "</exsl:document><r/>" + tail);
    // The control: it touches no file and must succeed, which shows that the common head and tail
    // are sound. name(*) gives the name of the root element, "probe".
    Write("plain.xsl", head + "<r><xsl:value-of select=\"name(*)\"/></r>" + tail);
    const Vantrell::Merrow::XMLDocument probe(PathOf("probe.xml"));
    ASSERT_TRUE(probe);
    for (const char* name : {"read.xsl", "write.xsl", "plain.xsl"}) {
        const Vantrell::Merrow::Stylesheet stylesheet(PathOf(name));
        ASSERT_TRUE(stylesheet) << name;
        const std::filesystem::path result = Vantrell::Merrow::Transform(probe.Get(), stylesheet);
        // A stylesheet that reaches for a file must fail as a whole. A result with the forbidden
        // part merely left out would not do.
        EXPECT_EQ(result.empty(), std::string(name) != "plain.xsl") << name;
        if (!result.empty()) {
            EXPECT_NE(Read(result).find("<r>probe</r>"), std::string::npos);
            std::filesystem::remove(result);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(PathOf("written.txt")));
    // This form takes the name of a stylesheet among the program's resources. An unknown name
    // gives the empty path, and so does one that tries to climb out of that folder, as in the next
    // line.
    EXPECT_TRUE(Vantrell::Merrow::Transform(probe.Get(), "missing.xsl").empty());
    EXPECT_TRUE(Vantrell::Merrow::Transform(PathOf("probe.xml"), "../opml2mwe.xsl").empty());
    // Well-formed XML that is no stylesheet must test as false rather than be applied.
    EXPECT_FALSE(Vantrell::Merrow::Stylesheet(PathOf("probe.xml")));
    EXPECT_EQ(Leftovers(), "");
}

} // namespace

// Each top-level outline of an import is a new section, and every new
// section used to recolour all of them: the import grew with the square of
// its size. The sections are now coloured once, spread evenly over the
// circle, whether the import is done, undone or redone.
TEST_F(ForeignImport, ManyTopLevelOutlinesAreColouredOnce) {
    constexpr int kOutlines = 40;
    std::string opml = "<?xml version=\"1.0\"?>\n<opml version=\"1.0\"><head/><body>\n";
    for (int i = 0; i < kOutlines; ++i) {
        opml += "<outline text=\"Outline " + std::to_string(i) + "\"/>\n";
    }
    const auto path = Write("outlines.opml", opml + "</body></opml>\n");
    // Both kinds of storage run through the same import, and neither may set the colours more
    // often than the other.
    for (const bool sqlite : {false, true}) {
        SCOPED_TRACE(sqlite);
        std::unique_ptr<Context> context;
        if (sqlite) {
            context = std::make_unique<SQLiteContext>();
        } else {
            context = std::make_unique<DesktopContext>(false);
        }
        // Must be listening before Do, or the notices sent during the import would be missed.
        TestSupport::WishRecorder recorder(context->GetWishDataChannel());
        IgnoreErrors handler;
        // Kept in a variable, unlike the temporary in the depth test, because the same action is
        // undone and redone further down.
        InsertExchangeFileAction action(*context, path, handler);
        action.Do();
        std::size_t hues = 0;
        for (const std::string& heard : recorder.mHeard) {
            hues += heard == "Hue" ? 1 : 0;
        }
        // The first section keeps hue 0; each other one is set once.
        EXPECT_EQ(hues, std::size_t{kOutlines - 1});
        int index = 0;
        for (Wish section = context->FindFirstWish(); section; section = section->NextSection()) {
            // Integer division spreads the hues over 65536 steps: section 1 gets 1638, and section
            // 39 gets 63897, one step short of coming round to 0.
            EXPECT_EQ(section->GetHue(), index * 65536 / kOutlines) << index;
            ++index;
        }
        // Makes sure the walk reached every section, since a loop that ended early would have
        // checked too few hues.
        EXPECT_EQ(index, kOutlines);
        // Forgets what the import announced, so the count below covers the undo and redo alone.
        recorder.mHeard.clear();
        action.Undo();
        action.Redo();
        hues = 0;
        for (const std::string& heard : recorder.mHeard) {
            hues += heard == "Hue" ? 1 : 0;
        }
        // Redo has to bring the sections back with the hues they had, without setting one again.
        EXPECT_EQ(hues, 0u);
    }
}
