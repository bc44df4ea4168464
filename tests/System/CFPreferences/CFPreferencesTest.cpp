// Preference files: values come back, a failed write at any step leaves the
// old file byte for byte, damaged files are put aside, and two processes
// that set different keys keep both.
#include "Support/ScratchFolder.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/CFString.h>
#include <CoreServices/FilesFaultInjection.h>
#include <MacErrors.h>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gives each test its own user and system preference folders by pointing the two XDG variables
// into the scratch folder. Tests set and read values through CFPreferences, then look at the files
// directly. Each test uses domain names of its own, because values set in this process stay
// readable without a file and could otherwise carry over.
class CFPreferencesFiles : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        mConfig.emplace("XDG_CONFIG_HOME", PathOf("config").c_str());
        mDirs.emplace("XDG_CONFIG_DIRS", PathOf("system").c_str());
    }
    // A failed ASSERT returns from a test at once, possibly with a fault count still set. Clearing
    // it here, before the base class cleans up, keeps it from reaching later file changes.
    void TearDown() override {
        SystemFiles::FailNthFileChange(0, noErr);
        ScratchFolder::TearDown();
    }

    // The suffix is appended as text because domains contain dots: "test.written" gives
    // test.written.plist, whereas replacing the extension would drop "written".
    std::filesystem::path FileOf(const char* domain) const {
        return PathOf("config") / "Merrow" / (std::string(domain) + ".plist");
    }

    // The value is only pending after this; a test must synchronize the domain before looking at
    // its file.
    static void SetNumber(const char* key, SInt32 value, CFStringRef domain) {
        CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
        CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
        CFPreferencesSetAppValue(name, number, domain);
        CFRelease(number);
        CFRelease(name);
    }
    // -1 when absent or not a number.
    static SInt32 GetNumber(const char* key, CFStringRef domain) {
        CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
        CFPropertyListRef value = CFPreferencesCopyAppValue(name, domain);
        CFRelease(name);
        SInt32 number = -1;
        // A preference can be any property list type, so the type is checked before the cast. The
        // -1 result also means tests must not store -1 as a real value.
        if (value && CFGetTypeID(value) == CFNumberGetTypeID()) {
            CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, &number);
        }
        if (value) {
            CFRelease(value);
        }
        return number;
    }

    static std::string UTF8Of(CFStringRef text) {
        char bytes[256] = {};
        CFStringGetCString(text, bytes, sizeof bytes, kCFStringEncodingUTF8);
        return bytes;
    }

    // Optional, so that they can be set in SetUp once ScratchFolder::SetUp has run.
    std::optional<ScopedEnvironment> mConfig;
    std::optional<ScopedEnvironment> mDirs;
};

} // namespace

TEST_F(CFPreferencesFiles, WrittenPrivatelyAndReadBack) {
    SetNumber("a", 7, CFSTR("test.written"));
    EXPECT_EQ(GetNumber("a", CFSTR("test.written")), 7); // pending, before any write
    ASSERT_TRUE(CFPreferencesAppSynchronize(CFSTR("test.written")));
    struct stat status {};
    ASSERT_EQ(::stat(FileOf("test.written").c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions: owner
    // read and write for the file, plus search for the folder.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(FileOf("test.written").parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_NE(Read(FileOf("test.written")).find("<key>a</key>"), std::string::npos);

    // A null value removes the key, and the removal needs a synchronize just as a new value does.
    CFPreferencesSetAppValue(CFSTR("a"), nullptr, CFSTR("test.written"));
    ASSERT_TRUE(CFPreferencesAppSynchronize(CFSTR("test.written")));
    EXPECT_EQ(GetNumber("a", CFSTR("test.written")), -1);
    EXPECT_EQ(Read(FileOf("test.written")).find("<key>a</key>"), std::string::npos);
}

TEST_F(CFPreferencesFiles, AnyUserValuesAreReadNeverWritten) {
    std::filesystem::create_directories(PathOf("system/Merrow"));
    Write("system/Merrow/test.any.plist",
          "<plist><dict><key>site</key><integer>5</integer></dict></plist>");
    EXPECT_EQ(GetNumber("site", CFSTR("test.any")), 5);
    // The cast makes a temporary holding 6, which lives until the end of this statement, long
    // enough for CFNumberCreate to read it.
    CFNumberRef six = CFNumberCreate(nullptr, kCFNumberSInt32Type, &(const SInt32&)6);
    CFPreferencesSetValue(CFSTR("site"), six, CFSTR("test.any"), kCFPreferencesAnyUser,
                          kCFPreferencesAnyHost);
    CFRelease(six);
    // Setting a value returns nothing, so the refusal shows up here. The read that follows must
    // still give 5, so the refused 6 may not linger as a pending value.
    EXPECT_FALSE(
        CFPreferencesSynchronize(CFSTR("test.any"), kCFPreferencesAnyUser, kCFPreferencesAnyHost));
    EXPECT_EQ(GetNumber("site", CFSTR("test.any")), 5);
    // The user's own value comes first.
    SetNumber("site", 9, CFSTR("test.any"));
    EXPECT_EQ(GetNumber("site", CFSTR("test.any")), 9);
}

TEST_F(CFPreferencesFiles, AFailureAtAnyStepLeavesTheOldFileWhole) {
    SetNumber("a", 1, CFSTR("test.faults"));
    ASSERT_TRUE(CFPreferencesAppSynchronize(CFSTR("test.faults")));
    const std::string before = Read(FileOf("test.faults"));

    // A count far beyond what one save needs makes nothing fail, while the changes are still
    // counted. That count sets the range of the loop below.
    SystemFiles::FailNthFileChange(1000, noErr);
    SetNumber("b", 2, CFSTR("test.faults"));
    ASSERT_TRUE(CFPreferencesAppSynchronize(CFSTR("test.faults")));
    const UInt32 steps = SystemFiles::CountedFileChanges();
    ASSERT_GT(steps, 3u);
    // Taking b out again must reproduce the first file exactly; otherwise comparing with it after
    // each failure would prove nothing.
    CFPreferencesSetAppValue(CFSTR("b"), nullptr, CFSTR("test.faults"));
    ASSERT_TRUE(CFPreferencesAppSynchronize(CFSTR("test.faults")));
    ASSERT_EQ(Read(FileOf("test.faults")), before);

    for (UInt32 step = 1; step <= steps; ++step) {
        SCOPED_TRACE(step);
        // The step number serves as the value, so a pending value left from an earlier round
        // cannot pass the check below.
        SetNumber("b", static_cast<SInt32>(step), CFSTR("test.faults"));
        SystemFiles::FailNthFileChange(step, ioErr);
        EXPECT_FALSE(CFPreferencesAppSynchronize(CFSTR("test.faults")));
        SystemFiles::FailNthFileChange(0, noErr);
        // Only writing the folder through after the rename can fail with
        // the new file already in place, whole.
        const std::string after = Read(FileOf("test.faults"));
        if (step < steps) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_TRUE(after == before || after.find("<key>b</key>") != std::string::npos);
        }
        // The folder must list just the preference file, so a failed save may not leave a
        // temporary file behind.
        EXPECT_EQ(Listing(FileOf("test.faults").parent_path()), "test.faults.plist");
        // The change is still pending and goes out at the next try.
        EXPECT_EQ(GetNumber("b", CFSTR("test.faults")), static_cast<SInt32>(step));
        CFPreferencesSetAppValue(CFSTR("b"), nullptr, CFSTR("test.faults"));
    }
}

TEST_F(CFPreferencesFiles, DamagedFilesReadAsEmptyAndAreKeptAside) {
    // In order: cut off in mid tag, no XML, entity declarations that would expand to 16 letters,
    // and sound XML whose root is an array rather than a dictionary.
    const char* damaged[] = {
        "<plist><dict><key>a</key><integ",
        "not xml at all",
        ("<!DOCTYPE plist [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
         "<plist><dict><key>a</key><string>&b;</string></dict></plist>"),
        "<plist><array/></plist>",
    };
    int n = 0;
    for (const char* bytes : damaged) {
        SCOPED_TRACE(bytes);
        const std::string domain = "test.damaged" + std::to_string(n++);
        std::filesystem::create_directories(PathOf("config/Merrow"));
        Write("config/Merrow/" + domain + ".plist", bytes);
        CFStringRef name =
            CFStringCreateWithCString(nullptr, domain.c_str(), kCFStringEncodingUTF8);
        // This read makes the file get loaded and moved. The entity case holds a string, which
        // gives -1 even if accepted, so the checks on the files are the ones that count there.
        EXPECT_EQ(GetNumber("a", name), -1);
        CFRelease(name);
        EXPECT_FALSE(std::filesystem::exists(PathOf("config/Merrow/" + domain + ".plist")));
        bool keptAside = false;
        for (const auto& entry : std::filesystem::directory_iterator(PathOf("config/Merrow"))) {
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix and leaves the rest of the name open.
            if (entry.path().filename().string().rfind(domain + ".plist.corrupt-", 0) == 0) {
                keptAside = Read(entry.path()) == bytes;
            }
        }
        EXPECT_TRUE(keptAside);
    }
    std::filesystem::create_directories(PathOf("config/Merrow"));
    // Well formed but 17 MiB long, so its size is the only reason to put it aside. The value is a
    // string, so the file's disappearance is the real evidence.
    std::string big = "<plist><dict><key>a</key><string>";
    big.append(17 * 1024 * 1024, 'x');
    Write("config/Merrow/test.big.plist", big + "</string></dict></plist>");
    EXPECT_EQ(GetNumber("a", CFSTR("test.big")), -1);
    EXPECT_FALSE(std::filesystem::exists(PathOf("config/Merrow/test.big.plist")));
}

TEST_F(CFPreferencesFiles, TwoProcessesSettingDifferentKeysKeepBoth) {
    SetNumber("shared", 1, CFSTR("test.two"));
    ASSERT_TRUE(CFPreferencesAppSynchronize(CFSTR("test.two")));
    EXPECT_EQ(GetNumber("shared", CFSTR("test.two")), 1); // this process has read the file

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetNumber("theirs", 2, CFSTR("test.two"));
        // _exit skips the test teardown and exit handlers in the child, which would otherwise act
        // on the scratch folder the parent still uses.
        _exit(CFPreferencesAppSynchronize(CFSTR("test.two")) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A raw status of 0 means a normal exit with code 0; a failed save or a signal gives something
    // else.
    ASSERT_EQ(status, 0);

    // The parent read the file before the child's save, so writing back only what it knew would
    // lose "theirs".
    SetNumber("ours", 3, CFSTR("test.two"));
    ASSERT_TRUE(CFPreferencesAppSynchronize(CFSTR("test.two")));
    EXPECT_EQ(GetNumber("theirs", CFSTR("test.two")), 2);
    EXPECT_EQ(GetNumber("ours", CFSTR("test.two")), 3);
    EXPECT_EQ(GetNumber("shared", CFSTR("test.two")), 1);
}

TEST_F(CFPreferencesFiles, ADomainNameThatWouldLeaveTheFolderNamesNoFile) {
    SetNumber("a", 1, CFSTR("../escape"));
    EXPECT_FALSE(CFPreferencesAppSynchronize(CFSTR("../escape")));
    // Joined to the preference folder, config/Merrow/../escape.plist would resolve to this path.
    EXPECT_FALSE(std::filesystem::exists(PathOf("config/escape.plist")));
}

TEST_F(CFPreferencesFiles, TheCurrentApplicationIsTheMainBundlesIdentifier) {
    CFStringRef identifier = CFBundleGetIdentifier(CFBundleGetMainBundle());
    ASSERT_NE(identifier, nullptr);
    const std::string name = UTF8Of(identifier);
    SetNumber("a", 5, kCFPreferencesCurrentApplication);
    ASSERT_TRUE(CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication));
    // Set through the constant and read through the identifier: both must name one domain, and the
    // constant's own name must not become a file name.
    EXPECT_EQ(GetNumber("a", identifier), 5);
    EXPECT_TRUE(std::filesystem::exists(FileOf(name.c_str())));
    EXPECT_FALSE(std::filesystem::exists(FileOf("kCFPreferencesCurrentApplication")));
}
