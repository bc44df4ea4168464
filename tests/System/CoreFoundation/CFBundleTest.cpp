// Localized strings from a resources folder's tables.
#include "System/CoreFoundation/CFBundleResources.h"
#include "System/CoreFoundation/TestSupport.h"

#include <CoreFoundation/CFBundle.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
