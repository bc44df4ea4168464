// CFURL: relative references resolved as RFC 3986 says, file URLs made from
// paths and turned back, the texts that are no URL, and bundle resources.
#include "Support/ScratchFolder.h"
#include "System/CoreFoundation/CFBundleResources.h"
#include "System/CoreFoundation/TestSupport.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Gives the string the URL was made with, so a relative URL shows its reference unresolved. A null
// URL becomes "(null)", and a failed creation then shows up as a plain mismatch in the comparison.
std::string Text(CFURLRef url) {
    return url ? BytesOf(CFURLGetString(url), kCFStringEncodingUTF8) : "(null)";
}

// The length comes from strlen, so the text ends at its first NUL byte. The result is null when
// the text is no URL. Otherwise the caller owns it, which is why the tests wrap each call in
// Owned.
CFURLRef Make(const char* text, CFURLRef base = nullptr) {
    return CFURLCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text),
                                static_cast<CFIndex>(std::strlen(text)), kCFStringEncodingUTF8,
                                base);
}

// The true argument resolves a relative URL against its base first. Every failure, whether the URL
// has no path or the buffer is too small, ends as "(none)". The bytes are copied into the returned
// string before the local buffer goes away.
std::string FileSystemPath(CFURLRef url) {
    UInt8 buffer[4096];
    return CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer)
               ? reinterpret_cast<const char*>(buffer)
               : "(none)";
}

// GoogleTest does not let TEST and TEST_F share a suite name. The plain tests use CFURL, so those
// that need a scratch folder get a suite of their own.
class CFURLResources : public ScratchFolder {};

} // namespace

TEST(CFURL, ResolvesReferencesAgainstABase) {
    // This base has the path /b/c/d;p and the query q. A relative path replaces only what follows
    // the last slash, so "g" joins /b/c/ and gives /b/c/g.
    Owned<CFURLRef> base(Make("http://a/b/c/d;p?q"));
    // For "../g" the joined path is /b/c/../g, where ".." takes away c and leaves /b/g.
    // "../../../g" has more steps up than there are folders and stops at the root. In "g;x=1/../y"
    // the whole segment g;x=1 is dropped, parameters included. "?y" keeps the path and replaces
    // the query, while "#s" and the empty reference keep both. "http:g" has a scheme of its own,
    // so the base plays no part even though the schemes match.
    const struct {
        const char* reference;
        const char* resolved;
    } rows[] = {
        // RFC 3986, 5.4.
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g:h", "g:h"},
        {"http:g", "http:g"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reference);
        Owned<CFURLRef> relative(Make(row.reference, base));
        // Stops the test here, because the calls below need a real URL.
        ASSERT_NE(relative.get(), nullptr);
        // Resolving happens only on request: the new URL still holds the reference as written,
        // next to its base.
        EXPECT_EQ(Text(relative), row.reference);
        // Compares pointers, so the base must be the very same object. A Get function passes no
        // ownership, and wrapping this result in Owned would release it once too often.
        EXPECT_EQ(CFURLGetBaseURL(relative), base.get());
        Owned<CFURLRef> absolute(CFURLCopyAbsoluteURL(relative));
        EXPECT_EQ(Text(absolute), row.resolved);
    }
    // The copy counts as a reference of its own even when it is the same object, so both Owned
    // variables may release it.
    Owned<CFURLRef> absolute(CFURLCopyAbsoluteURL(base));
    EXPECT_EQ(absolute.get(), base.get()); // no base: the URL itself
}

TEST(CFURL, TextThatIsNoURL) {
    // The first seven hold characters that must be escaped in a URL. "50%" ends before its two hex
    // digits, "%4g" has a second digit that is not hex, and the last has raw UTF-8 bytes in place
    // of %C3%A9.
    for (const char* text :
         {"a b", "a\tb", "<a>", "a\"b", "a{b}", "a|b", "a\\b", "50%", "%4g", "caf\xC3\xA9"}) {
        SCOPED_TRACE(text);
        Owned<CFURLRef> url(Make(text));
        EXPECT_EQ(url.get(), nullptr);
    }
    // The length 11 counts the bytes of "just/a/path". There is no base here that could supply a
    // scheme.
    Owned<CFURLRef> relative(
        CFURLCreateAbsoluteURLWithBytes(nullptr, reinterpret_cast<const UInt8*>("just/a/path"), 11,
                                        kCFStringEncodingUTF8, nullptr, true));
    EXPECT_EQ(relative.get(), nullptr); // no scheme: not absolute
    Owned<CFURLRef> web(Make("HTTP://Example.com/%7Euser"));
    Owned<CFStringRef> scheme(CFURLCopyScheme(web));
    // The scheme comes back in the case it was written in, not lowered to "http".
    EXPECT_EQ(BytesOf(scheme, kCFStringEncodingUTF8), "HTTP");
    // The URL does have a path, but only file URLs name something in the file system.
    EXPECT_EQ(FileSystemPath(web), "(none)");
}

TEST(CFURL, FileURLsAndPaths) {
    // The directory flag, not the slash in the path, decides how the URL ends: "/tmp/folder/" with
    // false loses its slash. On the way back the slash is dropped too, except for the root itself.
    // In the third row ?, # and % become %3F, %23 and %25, since left bare they would start a
    // query, a fragment or an escape.
    const struct {
        const char* path;
        bool directory;
        const char* url;
        const char* back;
    } rows[] = {
        {"/tmp/My Plan.mwd", false, "file:///tmp/My%20Plan.mwd", "/tmp/My Plan.mwd"},
        {"/tmp/Caf\xC3\xA9/", true, "file:///tmp/Caf%C3%A9/", "/tmp/Caf\xC3\xA9"},
        {"/tmp/a?b#c%d", false, "file:///tmp/a%3Fb%23c%25d", "/tmp/a?b#c%d"},
        {"/", true, "file:///", "/"},
        {"/tmp/folder/", false, "file:///tmp/folder", "/tmp/folder"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        Owned<CFStringRef> path(
            CFStringCreateWithCString(nullptr, row.path, kCFStringEncodingUTF8));
        Owned<CFURLRef> url(
            CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, row.directory));
        EXPECT_EQ(Text(url), row.url);
        EXPECT_EQ(FileSystemPath(url), row.back);
        Owned<CFStringRef> copied(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
        EXPECT_EQ(BytesOf(copied, kCFStringEncodingUTF8), row.back);
    }
    // Bytes that are not UTF-8 survive as escapes.
    const UInt8 latin[] = {'/', 't', 'm', 'p', '/', 0xE9};
    // The length is given as 6 because the array has no terminating NUL.
    Owned<CFURLRef> bytes(CFURLCreateFromFileSystemRepresentation(nullptr, latin, 6, false));
    EXPECT_EQ(Text(bytes), "file:///tmp/%E9");
    EXPECT_EQ(FileSystemPath(bytes), "/tmp/\xE9");
    // The byte E9 alone is not valid UTF-8, so the path can be had as bytes but not as a string.
    Owned<CFStringRef> notText(CFURLCopyFileSystemPath(bytes, kCFURLPOSIXPathStyle));
    EXPECT_EQ(notText.get(), nullptr);

    Owned<CFURLRef> folder(Make("file:///tmp/"));
    // The slash inside the component stays a separator while the space is escaped. The true
    // argument marks a folder and adds the final slash.
    Owned<CFURLRef> child(
        CFURLCreateCopyAppendingPathComponent(nullptr, folder, CFSTR("a b/c"), true));
    EXPECT_EQ(Text(child), "file:///tmp/a%20b/c/");
    // Decoded, %00 would end the C string early and turn the path into /tmp/a, a different file.
    Owned<CFURLRef> nul(Make("file:///tmp/a%00b"));
    EXPECT_EQ(FileSystemPath(nul), "(none)");
    // A path on another host is no local path. An empty host and "localhost" both mean this
    // machine.
    Owned<CFURLRef> elsewhere(Make("file://server/share/x"));
    EXPECT_EQ(FileSystemPath(elsewhere), "(none)");
    Owned<CFURLRef> local(Make("file://localhost/tmp/x"));
    EXPECT_EQ(FileSystemPath(local), "/tmp/x");
    UInt8 small[4];
    // "/tmp/x" needs seven bytes with its NUL. With room for four the call fails instead of giving
    // a shortened path.
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(local, true, small, sizeof small));

    // Read as a URL, "a:b/c" would have the scheme a, just as "g:h" does in the table of
    // references. As a path it must still resolve to an item in the working folder.
    Owned<CFURLRef> relative(
        CFURLCreateWithFileSystemPath(nullptr, CFSTR("a:b/c"), kCFURLPOSIXPathStyle, false));
    ASSERT_NE(CFURLGetBaseURL(relative), nullptr); // the working folder
    Owned<CFURLRef> absolute(CFURLCopyAbsoluteURL(relative));
    EXPECT_EQ(FileSystemPath(absolute), (std::filesystem::current_path() / "a:b/c").string());
    // Paths in the HFS style, with colons as separators, are refused.
    Owned<CFURLRef> hfs(
        CFURLCreateWithFileSystemPath(nullptr, CFSTR("Disk:a"), kCFURLHFSPathStyle, false));
    EXPECT_EQ(hfs.get(), nullptr);

    // Two URLs made separately from the same text are equal by content. Equal objects must also
    // hash alike, or lookups in CF sets and dictionaries would miss them.
    Owned<CFURLRef> same(Make("file:///tmp/"));
    EXPECT_TRUE(CFEqual(folder, same));
    EXPECT_EQ(CFHash(folder), CFHash(same));
    EXPECT_FALSE(CFEqual(folder, child));
}

TEST_F(CFURLResources, AreFoundInTheBundle) {
    Write("Sample.mwd", "");
    std::filesystem::create_directories(PathOf("en.lproj"));
    Write("en.lproj/Help.html", "");
    std::filesystem::create_directories(PathOf("Scripts"));
    Write("Scripts/run.sh", "");
    Owned<CFBundleRef> bundle(CFBundleResources::CreateWithFolder(mFolder.string()));
    Owned<CFURLRef> sample(CFBundleCopyResourceURL(bundle, CFSTR("Sample"), CFSTR("mwd"), nullptr));
    EXPECT_EQ(FileSystemPath(sample), PathOf("Sample.mwd").string());
    // No subfolder is given, yet the file is found in en.lproj, so localized folders are searched
    // as well. For the script below, the subfolder is named.
    Owned<CFURLRef> help(CFBundleCopyResourceURL(bundle, CFSTR("Help"), CFSTR("html"), nullptr));
    EXPECT_EQ(FileSystemPath(help), PathOf("en.lproj/Help.html").string());
    Owned<CFURLRef> script(
        CFBundleCopyResourceURL(bundle, CFSTR("run"), CFSTR("sh"), CFSTR("Scripts")));
    EXPECT_EQ(FileSystemPath(script), PathOf("Scripts/run.sh").string());
    Owned<CFURLRef> whole(CFBundleCopyBundleURL(bundle));
    EXPECT_EQ(FileSystemPath(whole), mFolder.string());

    // This file lies beside the scratch folder, not in it, so the test removes it itself at the
    // end.
    Write("../outside-" + mFolder.filename().string(), "");
    for (CFStringRef name : {CFSTR("missing"), CFSTR("../outside"), CFSTR("/etc/passwd")}) {
        Owned<CFURLRef> none(CFBundleCopyResourceURL(bundle, name, nullptr, nullptr));
        EXPECT_EQ(none.get(), nullptr);
    }
    // From the bundle this subfolder goes into Scripts, back out, and then up to the bundle's
    // parent.
    Owned<CFURLRef> climbing(
        CFBundleCopyResourceURL(bundle, CFSTR("Sample"), CFSTR("mwd"), CFSTR("Scripts/../..")));
    EXPECT_EQ(climbing.get(), nullptr);
    std::filesystem::remove(PathOf("../outside-" + mFolder.filename().string()));
}
