// The special folders over the XDG folders: each type's URL and path in a
// home and XDG folders of the test's own, made only when asked to.
#include "Platform/SpecialFolders.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/String.h"
#include "Support/ScratchFolder.h"

#include <CoreServices/Folders.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <string>

#include <unistd.h>

namespace {

// Points the home, XDG and temporary folder variables at paths inside the scratch folder, then
// asks for each folder type by string and by URL. SetUp must let the base class make the scratch
// folder first, since PathOf builds on it; of the folders it names, only tmp is made here. A test
// asks without creation first, then with it, because the later checks rely on the folder that the
// creating call leaves behind.
class SpecialFolders : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        std::filesystem::create_directory(PathOf("tmp"));
        mEnvironment.emplace_back("HOME", PathOf("home").c_str());
        mEnvironment.emplace_back("XDG_CONFIG_HOME", PathOf("config").c_str());
        mEnvironment.emplace_back("XDG_DATA_HOME", PathOf("data").c_str());
        mEnvironment.emplace_back("XDG_CACHE_HOME", PathOf("cache").c_str());
        mEnvironment.emplace_back("TMPDIR", PathOf("tmp").c_str());
    }
    void TearDown() override {
        // The entries go before the base class tears down; left to the fixture's destructor, they
        // would outlive that step.
        mEnvironment.clear();
        ScratchFolder::TearDown();
    }

    // A list builds each entry in place and never moves it, so the type need not be copyable or
    // movable.
    std::list<ScopedEnvironment> mEnvironment;
};

std::string Text(CFStringRef string) {
    // Takes over the caller's reference, so pass only an owned string. Null is caught first
    // because AlreadyRetained throws on it.
    return string ? MacFramework::String::AlreadyRetained(string).to_utf8() : "(null)";
}

TEST_F(SpecialFolders, EachTypeIsItsXDGFolderMadeOnlyWhenAsked) {
    const struct {
        const char* name;
        OSType type;
        std::string folder;
    } rows[] = {
        {"documents", kDocumentsFolderType, "home/Documents"},
        {"application support", kApplicationSupportFolderType, "data"},
        {"caches", kCachedDataFolderType, "cache"},
        {"preferences", kPreferencesFolderType, "config/Merrow"},
        {"temporary", kTemporaryFolderType, "tmp/merrow-" + std::to_string(::getuid())},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = PathOf(row.folder).string();
        // This must run before the creating call: once the folder exists, asking without creation
        // also succeeds, as the URL request below shows.
        EXPECT_EQ(Text(MacFramework::CreateStringForFolder(kUserDomain, row.type, false)),
                  "(null)");
        EXPECT_FALSE(std::filesystem::exists(path));

        EXPECT_EQ(Text(MacFramework::CreateStringForFolder(kUserDomain, row.type, true)), path);
        EXPECT_TRUE(std::filesystem::is_directory(path));
        const RetainedCFTypeRef<CFURLRef> url(
            MacFramework::CreateURLForFolder(kUserDomain, row.type, false));
        ASSERT_TRUE(url);
        // CFURLGetString lends its string while Text consumes a reference, so Text is handed a
        // copy.
        EXPECT_EQ(Text(CFURLGetString(url.Get())
                           ? CFStringCreateCopy(nullptr, CFURLGetString(url.Get()))
                           : nullptr),
                  "file://" + path + "/");
    }
}

TEST_F(SpecialFolders, AnUnknownTypeHasNoFolder) {
    // Asking for creation makes no difference here: an unknown type gives null, not an exception.
    EXPECT_EQ(MacFramework::CreateURLForFolder(kUserDomain, 'none', true), nullptr);
    EXPECT_EQ(MacFramework::CreateStringForFolder(kUserDomain, 'none', true), nullptr);
}

} // namespace
