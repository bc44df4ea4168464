// MacFramework::URL: ownership, file URLs, bundle resources, paths and the
// forms that fail; and opening a URL in the user's preferred application.
#include "Platform/URL.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Platform/InternetConfiguration.h"
#include "Support/ScratchFolder.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using MacFramework::String;
using MacFramework::URL;
using VantPlatform::FileSpecification;

namespace {
// Exercises URL objects against real files in a scratch folder, from construction and path
// conversion to reference counts and launching. Failing constructions are told apart by the code
// in ErrorCodeException, while a URL with no file path gives an empty path instead. The launching
// tests put a shell script named xdg-open alone on PATH and look at the file it writes. The last
// one installs a callback that receives the URL, so that script must not run.
class URLs : public ScratchFolder {};
} // namespace

TEST_F(URLs, FileURLsAndPaths) {
    Write("My Plan.mwd", "");
    const FileSpecification file(PathOf("My Plan.mwd"));
    const URL url(file);
    // The blank in the name is %20 in the URL's text but a plain blank in both path forms.
    EXPECT_EQ(url.GetString(),
              String::UTF8(("file://" + mFolder.string() + "/My%20Plan.mwd").c_str()));
    EXPECT_EQ(url.GetPosixPath(), String::UTF8(PathOf("My Plan.mwd").c_str()));
    EXPECT_EQ(url.GetPath(), PathOf("My Plan.mwd"));
    EXPECT_EQ(FileSpecification(url), file);

    const URL folder(FileSpecification{mFolder});
    const URL child = folder / CFSTR("My Plan.mwd");
    EXPECT_EQ(FileSpecification(child), file);
    // Absolute is applied before comparing texts, so the check does not depend on whether child
    // keeps folder as its base.
    EXPECT_EQ(child.Absolute().GetString(), url.GetString());

    // A URL of nothing yet makes a new empty file of the type.
    const URL fresh = folder / CFSTR("New.mwd");
    const FileSpecification created(fresh, VantPlatform::FileType::MerrowDocument());
    EXPECT_TRUE(std::filesystem::is_regular_file(PathOf("New.mwd")));
    EXPECT_EQ(created.GetName(), String::UTF8("New.mwd"));

    const URL web("http://example.com/a?b#c");
    EXPECT_EQ(web.GetString(), String::UTF8("http://example.com/a?b#c"));
    // A URL that names no file gives an empty path without throwing, but a text without a scheme
    // cannot become a URL at all.
    EXPECT_TRUE(web.GetPath().empty());
    EXPECT_THROW(URL("not a url"), ErrorCodeException);
    EXPECT_THROW(URL("relative/only"), ErrorCodeException);
}

// A file name cannot hold "/": an encoded one does not make a component.
TEST_F(URLs, EncodedSlashesMakeNoFileSystemComponent) {
    const auto path = [](const char* text) {
        return URL(CFURLCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text),
                                        static_cast<CFIndex>(std::strlen(text)),
                                        kCFStringEncodingUTF8, nullptr))
            .GetPath();
    };
    EXPECT_EQ(path("file:///tmp/a%20b/c"), std::filesystem::path("/tmp/a b/c"));
    // Decoding %2F would turn the one component "a/b" into two, so the whole path comes back
    // empty.
    EXPECT_EQ(path("file:///tmp/a%2Fb"), std::filesystem::path());
    EXPECT_EQ(path("file:///tmp/%2e%2e%2fetc%2Fpasswd"), std::filesystem::path());
}

TEST_F(URLs, OwnershipAndBundles) {
    // Copying and assigning must cope with null, since CFRetain and CFRelease crash on it.
    URL null;
    URL copy(null);
    copy = null;
    EXPECT_TRUE(copy.IsNull());

    CFURLRef raw = CFURLCreateWithString(nullptr, CFSTR("http://example.com/"), nullptr);
    {
        URL retained = URL::Retain(raw);
        URL shared(retained);
        shared = retained;
        // One reference from the Create call, one held by retained and one by shared make 3.
        // Assigning the same URL again must leave the count as it is, and the end of the scope
        // drops it to 1.
        EXPECT_EQ(CFGetRetainCount(raw), 3);
    }
    EXPECT_EQ(CFGetRetainCount(raw), 1);
    // adopted takes over the reference from the Create call, so there is no CFRelease here.
    URL adopted = URL::AlreadyRetained(raw);

    const URL bundle(CFBundleGetMainBundle());
    EXPECT_FALSE(bundle.GetPath().empty());
    try {
        URL missing(CFBundleGetMainBundle(), CFSTR("NoSuchResource"), CFSTR("txt"), nullptr);
        FAIL() << "found a missing resource";
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), -192);
    }
    try {
        // The cast selects the bundle constructor; a bare nullptr would also fit the one taking a
        // C string.
        URL none(static_cast<CFBundleRef>(nullptr));
        FAIL();
    } catch (const ErrorCodeException& e) {
        EXPECT_EQ(e.GetErrorCode(), -50);
    }
}

TEST_F(URLs, LaunchingGoesToXdgOpenAsOneArgument) {
    // A stand-in xdg-open that records its arguments.
    const std::filesystem::path record = PathOf("arguments");
    // The script writes to a ".part" file and renames it, so the record is complete as soon as it
    // exists. It calls mv by its full path because PATH will hold only the scratch folder.
    Write("xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                          record.string() + ".part && /bin/mv " + record.string() + ".part " +
                          record.string() + "\n");
    ::chmod(PathOf("xdg-open").c_str(), 0755);
    ScopedEnvironment path("PATH", mFolder.c_str());

    InternetConfiguration config('Dara');
    EXPECT_EQ(config.LaunchURL("http://example.com/a b;rm -rf ~"), icNoURLErr);
    // Passed on, this would be read as an option by xdg-open rather than as an address.
    EXPECT_EQ(config.LaunchURL("-help"), icNoURLErr);
    EXPECT_EQ(config.LaunchURL("http://example.com/?q=$(id)&x=`id`"), noErr);
    // The launch can return before the script has written, so this polls for up to 500 × 10 ms,
    // about 5 seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Read(record), "http://example.com/?q=$(id)&x=`id`\n");

    // With no xdg-open to be found on PATH, even a good URL fails, with a different code.
    ScopedEnvironment nowhere("PATH", PathOf("empty").c_str());
    EXPECT_EQ(config.LaunchURL("http://example.com/"), icConfigNotFoundErr);
}

TEST_F(URLs, ATestTakesTheURLInPlaceOfTheBrowser) {
    // An xdg-open that would leave a record if it ran.
    const std::filesystem::path record = PathOf("opened");
    Write("xdg-open", "#!/bin/sh\necho \"$1\" >> '" + record.string() + "'\n");
    ::chmod(PathOf("xdg-open").c_str(), 0755);
    ScopedEnvironment path("PATH", mFolder.c_str());

    struct Captured {
        std::vector<std::string> urls;
        // Static, so that it fits a plain function pointer; the object travels through context.
        // The text is copied into the vector.
        static OSStatus Take(void* context, const char* url) {
            static_cast<Captured*>(context)->urls.emplace_back(url);
            return noErr;
        }
    } captured;
    ICSetLaunchURLProc(&Captured::Take, &captured);
    InternetConfiguration config('Dara');
    EXPECT_EQ(config.LaunchURL("https://example.com/help?page=1"), noErr);
    // Only a URL that passed the checks reaches the test.
    EXPECT_EQ(config.LaunchURL("not a url"), icNoURLErr);
    // The hook must be removed before captured goes out of scope, or a later launch would write
    // through a dangling pointer.
    ICSetLaunchURLProc(nullptr, nullptr);
    EXPECT_EQ(captured.urls, std::vector<std::string>{"https://example.com/help?page=1"});
    EXPECT_FALSE(std::filesystem::exists(record));
}
