// Localized strings from a resources folder's tables.
#include "System/CoreFoundation/CFBundleResources.h"
#include "System/CoreFoundation/TestSupport.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
class CFBundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        mFolder = fs::temp_directory_path() / ("merrow-bundle-" + std::to_string(::getpid()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder / "en.lproj");
    }
    void TearDown() override { fs::remove_all(mFolder); }

    void WriteTable(const std::string& name, const std::string& bytes) {
        std::ofstream(mFolder / "en.lproj" / (name + ".strings"), std::ios::binary) << bytes;
    }

    std::u16string Look(CFBundleRef bundle, CFStringRef key, CFStringRef value = nullptr,
                        CFStringRef table = nullptr) {
        Owned<CFStringRef> text(CFBundleCopyLocalizedString(bundle, key, value, table));
        return UnitsOf(text);
    }

    fs::path mFolder;
};
} // namespace

TEST_F(CFBundleTest, LooksUpKeysWithTheKeyAsFallback) {
    WriteTable("Localizable", "/* A comment */\n"
                              "\"Open\" = \"\xC3\x96"
                              "ffnen\";\n"
                              "// line comment\n"
                              "\"Quote \\\"x\\\"\" = \"Tab\\there\\nnew \\U00e9\";\n"
                              "\"Same\";\n");
    // UTF-16 little-endian with a byte-order mark.
    std::u16string other = u"\uFEFF\"Key\" = \"Wert\";";
    WriteTable("Other", std::string(reinterpret_cast<const char*>(other.data()), other.size() * 2));
    Owned<CFBundleRef> bundle(CFBundleResources::CreateWithFolder(mFolder.string()));

    EXPECT_EQ(Look(bundle, CFSTR("Open")), u"\u00d6ffnen");
    EXPECT_EQ(Look(bundle, CFSTR("Quote \"x\"")), u"Tab\there\nnew \u00e9");
    EXPECT_EQ(Look(bundle, CFSTR("Same")), u"Same");
    EXPECT_EQ(Look(bundle, CFSTR("Missing")), u"Missing");
    EXPECT_EQ(Look(bundle, CFSTR("Missing"), CFSTR("Default")), u"Default");
    EXPECT_EQ(Look(bundle, CFSTR("Missing"), CFSTR("")), u"Missing");
    EXPECT_EQ(Look(bundle, CFSTR("Key"), nullptr, CFSTR("Other")), u"Wert");
    EXPECT_EQ(Look(bundle, CFSTR("Key"), nullptr, CFSTR("NoSuchTable")), u"Key");
}

TEST_F(CFBundleTest, AMalformedTableKeepsTheEntriesBeforeTheFault) {
    WriteTable("Localizable",
               "\"a\" = \"1\";\n\"b\" = \"2\"\n\"c\" = \"3\";\n\"d\" = \"unterminated");
    Owned<CFBundleRef> bundle(CFBundleResources::CreateWithFolder(mFolder.string()));
    EXPECT_EQ(Look(bundle, CFSTR("a")), u"1");
    EXPECT_EQ(Look(bundle, CFSTR("b")), u"b");
    EXPECT_EQ(Look(bundle, CFSTR("c")), u"c");
}

TEST(CFBundle, TheMainBundleAnswersWithoutTables) {
    CFBundleRef main = CFBundleGetMainBundle();
    EXPECT_EQ(main, CFBundleGetMainBundle());
    Owned<CFStringRef> text(
        CFBundleCopyLocalizedString(main, CFSTR("No translation here"), nullptr, nullptr));
    EXPECT_EQ(UnitsOf(text), u"No translation here");
}

namespace {

constexpr const char* kFoldersVariable = "MERROW_BUNDLE_FOLDERS_CHILD";

std::string PathOf(CFURLRef url) {
    UInt8 path[4096];
    const bool converted = url && CFURLGetFileSystemRepresentation(url, true, path, sizeof path);
    if (url) {
        CFRelease(url);
    }
    return converted ? fs::path(reinterpret_cast<const char*>(path)).lexically_normal().string()
                     : std::string();
}

} // namespace

// This program run again from another folder: it prints where its main
// bundle's resources and shared-support folder are.
TEST(CFBundleChild, PrintsItsFolders) {
    if (std::getenv(kFoldersVariable) == nullptr) {
        GTEST_SKIP() << "a start of CFBundle.AProgramFindsItsTreeFromItsOwnPlaceOnly";
    }
    CFBundleRef main = CFBundleGetMainBundle();
    std::printf("resources=%s\nhelpers=%s\n", PathOf(CFBundleCopyBundleURL(main)).c_str(),
                PathOf(CFBundleCopySharedSupportURL(main)).c_str());
}

// Installed, the program a person runs sits in bin and the helper programs
// in lib/merrow; both take the tree's share/merrow (which holds the Info
// dictionary) as their resources and lib/merrow as their shared support. A
// build tree is laid out the same way, its resources reached through the
// link share/merrow/Resources; a test program deeper in it finds it among
// its folders' parents, but never past a folder others may write to.
// Anywhere else a program finds no files at all: no path is built in.
TEST(CFBundle, AProgramFindsItsTreeFromItsOwnPlaceOnly) {
    const fs::path tree = fs::temp_directory_path() / ("merrow-tree-" + std::to_string(::getpid()));
    fs::remove_all(tree);
    const fs::path self = fs::read_symlink("/proc/self/exe");
    enum class Layout { kInstalled, kBuilt, kBare };
    struct Case {
        const char* folder;
        Layout layout;
        // The resources and helpers found, from the tree; empty for none.
        const char* resources;
        const char* helpers;
        // A folder on the way up that everybody may write to.
        const char* shared = nullptr;
    };
    for (const Case& c : {
             Case{"bin", Layout::kInstalled, "share/merrow", "lib/merrow"},
             Case{"lib/merrow", Layout::kInstalled, "share/merrow", "lib/merrow"},
             Case{"lib", Layout::kInstalled, "", ""},
             Case{"lib/merrow/Conduits", Layout::kInstalled, "", ""},
             Case{"bin", Layout::kBare, "", ""},
             Case{"bin", Layout::kBuilt, "source/resources", "lib/merrow"},
             Case{"tests/planner", Layout::kBuilt, "source/resources", "lib/merrow"},
             Case{"tests/planner", Layout::kBare, "", ""},
             Case{"shared/tests", Layout::kBuilt, "", "", "shared"},
         }) {
        SCOPED_TRACE(std::string(c.folder) + " layout " + std::to_string(int(c.layout)));
        fs::remove_all(tree);
        const fs::path data = tree / "share" / "merrow";
        fs::create_directories(data);
        if (c.layout == Layout::kInstalled) {
            std::ofstream(data / "Info.plist") << "<plist/>";
        } else if (c.layout == Layout::kBuilt) {
            fs::create_directories(tree / "source" / "resources");
            std::ofstream(tree / "source" / "resources" / "Info.plist") << "<plist/>";
            fs::create_directory_symlink(tree / "source" / "resources", data / "Resources");
            std::ofstream(tree / "CMakeCache.txt") << "\n";
        }
        fs::create_directories(tree / c.folder);
        if (c.shared != nullptr) {
            fs::permissions(tree / c.shared, fs::perms::all);
        }
        const fs::path program = tree / c.folder / "Program";
        // A hard link keeps its own name in /proc/self/exe; a copy elsewhere.
        std::error_code error;
        fs::create_hard_link(self, program, error);
        if (error) {
            fs::copy_file(self, program);
        }
        const std::string command = "MERROW_BUNDLE_FOLDERS_CHILD=1 '" + program.string() +
                                    "' --gtest_filter=CFBundleChild.PrintsItsFolders";
        std::string output;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
                output += buffer;
            }
            EXPECT_EQ(::pclose(pipe), 0) << output;
        }
        const auto shown = [&](const char* folder) {
            return *folder == '\0' ? std::string() : (tree / folder).string();
        };
        EXPECT_NE(output.find("resources=" + shown(c.resources) + "\n"), std::string::npos)
            << output;
        EXPECT_NE(output.find("helpers=" + shown(c.helpers) + "\n"), std::string::npos) << output;
    }
    fs::remove_all(tree);
}
