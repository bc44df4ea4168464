// File URL descriptors over real files, through the coercion handlers as
// the Apple Event Manager calls them once installed.
#include "Platform/FileURLCoercions.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/String.h"

#include <CoreFoundation/CFURL.h>
#include <CoreServices/AEObjects.h>
#include <CoreServices/Files.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Converts file URL descriptors to and from the types in the two lists below and compares the raw
// bytes of the results. The fixture makes a folder with one file, installs a handler for each
// direction and type, and takes all of it away again after the test. Tests mostly start from
// FileURLOf, convert with AECoerceDesc and read the data back through Bytes. Descriptors filled on
// the way belong to the test, which disposes of them.
std::string Bytes(const AEDesc& desc) {
    std::string bytes(static_cast<std::size_t>(AEGetDescDataSize(&desc)), '\0');
    AEGetDescData(&desc, bytes.data(), static_cast<Size>(bytes.size()));
    return bytes;
}

// SetUp and TearDown both walk these lists, so a type added here is installed and removed
// together.
const DescType kFromTypes[] = {typeFSRef, typeFSS, typeAlias, typeChar, typeObjectSpecifier};
const DescType kToTypes[] = {typeChar, typeFSS, typeFSRef, typeAlias, typeObjectSpecifier};

class FileURLCoercions : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array.
        // The space makes the folder part of the path need escaping as well as the file name.
        char pattern[] = "/tmp/merrow furl-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        mFile = (mFolder / "a note.txt").string();
        std::ofstream(mFile) << "x";
        for (const DescType from : kFromTypes) {
            // The first flag says the handler takes a whole descriptor; the handlers of the other
            // direction take a pointer and a size and pass false. The last flag puts the entry in
            // the application's table, not the system's.
            AEInstallCoercionHandler(from, typeFileURL, NewAECoerceDescUPP(FURLCoerceDescToFURL),
                                     nullptr, true, false);
        }
        for (const DescType to : kToTypes) {
            AEInstallCoercionHandler(typeFileURL, to, NewAECoercePtrUPP(FURLCoerceFURLPtrToDesc),
                                     nullptr, false, false);
        }
    }
    void TearDown() override {
        for (const DescType from : kFromTypes) {
            // Type pair, handler and table repeat those given at installation, since they identify
            // the entry to remove.
            AERemoveCoercionHandler(from, typeFileURL, NewAECoerceDescUPP(FURLCoerceDescToFURL),
                                    false);
        }
        for (const DescType to : kToTypes) {
            AERemoveCoercionHandler(typeFileURL, to, NewAECoercePtrUPP(FURLCoerceFURLPtrToDesc),
                                    false);
        }
        std::filesystem::remove_all(mFolder);
    }

    // Builds the descriptor from the path's text alone, so the file need not exist. The last
    // argument of the URL call says the path is no directory, which keeps a trailing slash off.
    // The caller disposes of the result.
    AEDesc FileURLOf(const std::string& path) {
        const RetainedCFTypeRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
            nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
            static_cast<CFIndex>(path.size()), false));
        AEDesc desc{typeNull, nullptr};
        // An ASSERT cannot be used in a function that returns a value, so a failure is recorded
        // and the descriptor is returned anyway.
        EXPECT_EQ(FURLCreateDescFromCFURL(url.Get(), &desc), noErr);
        return desc;
    }

    std::filesystem::path mFolder;
    std::string mFile;
};

TEST_F(FileURLCoercions, AFileURLDescriptorHoldsTheEscapedFormAndReadsBack) {
    AEDesc furl = FileURLOf(mFile);
    const std::string data = Bytes(furl);
    EXPECT_EQ(data.find(' '), std::string::npos);
    EXPECT_NE(data.find("a%20note.txt"), std::string::npos);

    CFURLRef url = nullptr;
    ASSERT_EQ(FURLCreateFromAEDesc(nullptr, &furl, &url), noErr);
    FSRef ref{};
    EXPECT_TRUE(CFURLGetFSRef(url, &ref));
    // The reference holds the plain path again: %20 has turned back into a space.
    EXPECT_EQ(std::string(ref.path), mFile);
    CFRelease(url);

    // The manager reaches the handlers: 'furl' to 'fsrf' and back.
    AEDesc fsref{typeNull, nullptr};
    ASSERT_EQ(AECoerceDesc(&furl, typeFSRef, &fsref), noErr);
    AEDesc back{typeNull, nullptr};
    ASSERT_EQ(AECoerceDesc(&fsref, typeFileURL, &back), noErr);
    EXPECT_EQ(Bytes(back), data);
    AEDesc alias{typeNull, nullptr};
    ASSERT_EQ(AECoerceDesc(&furl, typeAlias, &alias), noErr);
    AEDesc fromAlias{typeNull, nullptr};
    ASSERT_EQ(AECoerceDesc(&alias, typeFileURL, &fromAlias), noErr);
    EXPECT_EQ(Bytes(fromAlias), data);
    AEDesc text{typeNull, nullptr};
    ASSERT_EQ(AECoerceDesc(&furl, typeChar, &text), noErr);
    // As text the descriptor keeps the escaped URL; it is not turned into a plain path.
    EXPECT_EQ(Bytes(text), data);
    for (AEDesc* desc : {&furl, &fsref, &back, &alias, &fromAlias, &text}) {
        AEDisposeDesc(desc);
    }
}

TEST_F(FileURLCoercions, TextThatIsNoURLIsEscaped) {
    const std::string path = "file://" + mFile;
    AEDesc text{typeNull, nullptr};
    AECreateDesc(typeChar, path.data(), static_cast<Size>(path.size()), &text);
    AEDesc furl{typeNull, nullptr};
    ASSERT_EQ(AECoerceDesc(&text, typeFileURL, &furl), noErr);
    EXPECT_NE(Bytes(furl).find("a%20note.txt"), std::string::npos);
    AEDisposeDesc(&text);
    AEDisposeDesc(&furl);
}

TEST_F(FileURLCoercions, AFileNotYetThereIsAnFSSpecButNoReference) {
    const std::string path = (mFolder / "later.txt").string();
    AEDesc furl = FileURLOf(path);
    AEDesc spec{typeNull, nullptr};
    ASSERT_EQ(AECoerceDesc(&furl, typeFSS, &spec), noErr);
    FSSpec read{};
    ASSERT_EQ(AEGetDescDataSize(&spec), static_cast<Size>(sizeof read));
    AEGetDescData(&spec, &read, sizeof read);
    EXPECT_EQ(std::string(read.path), path);
    // The name is a Pascal string: the first byte holds the length, 9 for later.txt, and the
    // characters follow it without a closing zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.name + 1), read.name[0]), "later.txt");
    AEDesc ref{typeNull, nullptr};
    EXPECT_EQ(AECoerceDesc(&furl, typeFSRef, &ref), fnfErr);

    // An alias of the missing file finds it once it is made.
    AEDesc alias{typeNull, nullptr};
    ASSERT_EQ(AECoerceDesc(&furl, typeAlias, &alias), noErr);
    EXPECT_EQ(AECoerceDesc(&alias, typeFSRef, &ref), fnfErr);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // alias is resolved again.
    std::ofstream(path) << "now";
    ASSERT_EQ(AECoerceDesc(&alias, typeFSRef, &ref), noErr);
    FSRef found{};
    AEGetDescData(&ref, &found, sizeof found);
    EXPECT_EQ(std::string(found.path), path);
    AEDisposeDesc(&alias);
    AEDisposeDesc(&ref);
    // The file has to go again, or the conversion below would be tried on one that exists.
    std::filesystem::remove(path);

    // The spec of the missing file comes back as its URL.
    AEDesc back{typeNull, nullptr};
    ASSERT_EQ(AECoerceDesc(&spec, typeFileURL, &back), noErr);
    EXPECT_EQ(Bytes(back), Bytes(furl));

    // The name alone has 300 characters, more than a length byte can count, so the conversion must
    // report an error and not hand back a shortened name.
    const std::string deep = "/tmp/d/" + std::string(300, 'n');
    AEDesc longURL = FileURLOf(deep);
    AEDesc tooLong{typeNull, nullptr};
    EXPECT_EQ(AECoerceDesc(&longURL, typeFSS, &tooLong), pathTooLongErr);
    for (AEDesc* desc : {&furl, &spec, &back, &longURL}) {
        AEDisposeDesc(desc);
    }
}

TEST_F(FileURLCoercions, SpecifiersOfOtherClassesAreRefused) {
    AEDesc null{typeNull, nullptr};
    AEDesc key{typeNull, nullptr};
    AECreateDesc(typeChar, "x", 1, &key);
    AEDesc spec{typeNull, nullptr};
    // Passing true makes the call dispose of the container and key descriptors, so the test must
    // not do so itself.
    ASSERT_EQ(CreateObjSpecifier('docu', &null, formName, &key, true, &spec), noErr);
    AEDesc furl{typeNull, nullptr};
    EXPECT_EQ(AECoerceDesc(&spec, typeFileURL, &furl), errAECoercionFail);
    // The same variable is filled again below; without this the first specifier would leak.
    AEDisposeDesc(&spec);

    // A 'furl' specifier names its URL by name and comes back as it.
    AEDesc fileURL = FileURLOf(mFile);
    ASSERT_EQ(AECoerceDesc(&fileURL, typeObjectSpecifier, &spec), noErr);
    ASSERT_EQ(AECoerceDesc(&spec, typeFileURL, &furl), noErr);
    EXPECT_EQ(Bytes(furl), Bytes(fileURL));
    for (AEDesc* desc : {&spec, &furl, &fileURL}) {
        AEDisposeDesc(desc);
    }
}

TEST_F(FileURLCoercions, CreatesTheFileAURLNames) {
    const std::string path = (mFolder / "made.txt").string();
    const RetainedCFTypeRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(path.c_str()), static_cast<CFIndex>(path.size()),
        false));
    FSRef made{};
    ASSERT_EQ(FURLCreateFileWithCFURL(url.Get(), 0, nullptr, &made), noErr);
    EXPECT_TRUE(std::filesystem::exists(path));
    // The folder none is never made. Only the file itself is created, not missing folders above
    // it, so the call fails.
    const std::string orphan = (mFolder / "none" / "made.txt").string();
    const RetainedCFTypeRef<CFURLRef> nowhere(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(orphan.c_str()),
        static_cast<CFIndex>(orphan.size()), false));
    EXPECT_EQ(FURLCreateFileWithCFURL(nowhere.Get(), 0, nullptr, &made), fnfErr);
    EXPECT_EQ(FURLCreateFileWithCFURL(nullptr, 0, nullptr, &made), paramErr);
}

} // namespace
