// Pictures read from files: scaled to a largest side, a huge picture decoded
// at its scaled size and never whole, and which files count as pictures by
// their content types.
#include "Interface/Drawing/Image.h"
#include "Interface/Drawing/ImageSource.h"
#include "Platform/RetainedCFTypeRef.h"

#include "Support/CodeOf.h"
#include "Support/PictureFiles.h"
#include "Support/ScratchFolder.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include <Carbon/GuiApplication.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <CoreGraphics/CGImage.h>
#include <CoreServices/Files.h>
#include <CoreServices/UTType.h>
#include <ImageIO/CGImageSource.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// These tests put small files into the scratch folder, turn their paths into URLs and hand those
// to Image or ImageSource. Successful reads are judged by the pixel size of the resulting CGImage,
// failed ones by the code that CodeOf reports. An Image can come straight from a URL or from an
// ImageSource already opened. The last test needs no files: it checks the type conformance rules
// through UTTypeConformsTo alone.
class ImageTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        EnsureGuiApplication();
        Carbon::EnsureGuiApplication();
    }

    // The colour arguments are fixed, so the pictures differ only in name and size.
    std::filesystem::path Picture(const std::string& name, int width, int height) {
        return Write(name, PictureFiles::PNG(static_cast<std::uint32_t>(width),
                                             static_cast<std::uint32_t>(height), 200, 40, 40));
    }

    // The caller owns the returned reference, by Core Foundation's Create rule, and the tests hand
    // it straight to a RetainedCFTypeRef. The path is passed with its length and marked as not
    // being a directory.
    static CFURLRef NewURL(const std::filesystem::path& path) {
        std::string text = path.string();
        return CFURLCreateFromFileSystemRepresentation(nullptr,
                                                       reinterpret_cast<const UInt8*>(text.data()),
                                                       static_cast<CFIndex>(text.size()), false);
    }
};

TEST_F(ImageTest, AFileIsScaledToItsLargestSide) {
    // One factor applies to both sides: 400 by 100 with a maximum of 200 is halved to 200 by 50. A
    // picture below the maximum is not enlarged, so 150 by 150 stays as it is. For 1000 by 1 at
    // 100 the height would come to 0.1, but a side keeps at least one pixel.
    struct Case {
        int width, height;
        float maximum;
        std::size_t expectedWidth, expectedHeight;
    } cases[] = {
        {400, 100, 200, 200, 50},  {100, 400, 200, 50, 200}, {150, 150, 200, 150, 150},
        {300, 300, 200, 200, 200}, {1000, 1, 100, 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        RetainedCFTypeRef<CFURLRef> url(NewURL(Picture("p.png", c.width, c.height)));
        Vantrell::Image image(url.Get(), c.maximum);
        EXPECT_EQ(CGImageGetWidth(image.GetCGImage()), c.expectedWidth);
        EXPECT_EQ(CGImageGetHeight(image.GetCGImage()), c.expectedHeight);
    }
}

TEST_F(ImageTest, PicturesOfASourceAndTheirFailures) {
    RetainedCFTypeRef<CFURLRef> url(NewURL(Write("p.jpg", PictureFiles::GreyJPEG(64, 32))));
    Vantrell::ImageSource source(url.Get());
    // After a source the second argument is the picture's index, while after a URL it is the
    // largest side. Without a third argument the picture keeps its full size.
    Vantrell::Image whole(source.Get(), 0);
    EXPECT_EQ(CGImageGetWidth(whole.GetCGImage()), 64u);
    // The width falls from 64 to 16, a quarter, so the height falls from 32 to 8.
    Vantrell::Image thumbnail(source.Get(), 0, 16);
    EXPECT_EQ(CGImageGetWidth(thumbnail.GetCGImage()), 16u);
    EXPECT_EQ(CGImageGetHeight(thumbnail.GetCGImage()), 8u);

    RetainedCFTypeRef<CFURLRef> text(NewURL(Write("notes.txt", "not a picture")));
    RetainedCFTypeRef<CFURLRef> missing(NewURL(PathOf("missing.png")));
    EXPECT_EQ(CodeOf([&] { Vantrell::ImageSource bad(text.Get()); }), paramErr);
    EXPECT_EQ(CodeOf([&] { Vantrell::Image bad(text.Get(), 100); }), paramErr);
    EXPECT_EQ(CodeOf([&] { Vantrell::Image bad(missing.Get(), 100); }), paramErr);
    // This source is good, but it holds one picture, at index 0, so index 1 fails with the same
    // code as an unreadable file.
    EXPECT_EQ(CodeOf([&] { Vantrell::Image bad(source.Get(), 1); }), paramErr);
}

TEST_F(ImageTest, AHugePictureIsDecodedScaledAndNeverWhole) {
    // 20000 by 20000 grey pixels would take 400 MB.
    RetainedCFTypeRef<CFURLRef> url(
        NewURL(Write("huge.jpg", PictureFiles::GreyJPEG(20000, 20000))));
    Vantrell::ImageSource source(url.Get());
    // Opening the source succeeded above; it is the request for the full size that is refused. The
    // same file then yields a picture of 300 by 300 once a maximum is given.
    EXPECT_EQ(CodeOf([&] { Vantrell::Image whole(source.Get(), 0); }), paramErr);
    Vantrell::Image image(url.Get(), 300);
    EXPECT_EQ(CGImageGetWidth(image.GetCGImage()), 300u);
    EXPECT_EQ(CGImageGetHeight(image.GetCGImage()), 300u);
}

TEST_F(ImageTest, FilesArePicturesByTheirContentTypes) {
    // The folder has to exist before the loop, because FSPathMakeRef fails for a path that names
    // nothing. The table's other entries create their files while it is being built.
    std::filesystem::create_directory(PathOf("folder"));
    // The answer does not rest on the extension alone, as the JPEG named "photo" shows. A true
    // answer means only that the file is not ruled out, so opening it can still fail.
    struct Case {
        const char* name;
        std::filesystem::path path;
        bool canOpen;
    } cases[] = {
        {"PNG", Picture("a.png", 4, 4), true},
        {"JPEG without its extension", Write("photo", PictureFiles::GreyJPEG(16, 16)), true},
        {"plain text", Write("notes.txt", "Buy milk\n"), false},
        {"HTML", Write("page.html", "<html><body>Hi</body></html>"), false},
        {"a folder", PathOf("folder"), false},
        // Nothing in the data or the name tells what it is: opening will.
        {"unknown data", Write("blob", std::string("\x01\x02\x03\x04\x05\x06", 6)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FSRef ref;
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(c.path.c_str()), &ref, nullptr),
                  noErr);
        EXPECT_EQ(Vantrell::ImageSource::CanOpen(ref), c.canOpen);
        FSSpec spec;
        // No catalog information is requested, only the FSSpec, so that both forms of CanOpen are
        // asked about the same file and must agree.
        ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr), noErr);
        EXPECT_EQ(Vantrell::ImageSource::CanOpen(spec), c.canOpen);
    }
}

TEST_F(ImageTest, ContentTypesConformToTheirKinds) {
    // Conformance passes through intermediate types, so a PNG is an image and also data. A type
    // conforms to itself, and letter case is ignored. The relation runs one way: SVG is XML, but
    // XML is not SVG. A folder is an item without being data.
    struct Case {
        CFStringRef type;
        CFStringRef kind;
        bool conforms;
    } cases[] = {
        {CFSTR("public.png"), CFSTR("public.image"), true},
        {CFSTR("public.PNG"), CFSTR("public.png"), true},
        {CFSTR("public.png"), CFSTR("public.data"), true},
        {CFSTR("public.html"), CFSTR("public.text"), true},
        {CFSTR("public.svg-image"), CFSTR("public.xml"), true},
        {CFSTR("public.plain-text"), CFSTR("public.image"), false},
        {CFSTR("public.folder"), CFSTR("public.data"), false},
        {CFSTR("public.folder"), CFSTR("public.item"), true},
        {CFSTR("public.xml"), CFSTR("public.svg-image"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UTTypeConformsTo(c.type, c.kind), c.conforms);
    }
}

} // namespace
