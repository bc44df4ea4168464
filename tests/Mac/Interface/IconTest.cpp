// Icons held by their owners (system icons, icon files registered under the
// application's creator for as long as some copy holds them), drawn
// upright; the icon control's and picture control's sizes; clicks and drags
// of pictures; help tags of pictures.
#include "ControlFixture.h"

#include "Interface/Controls/BevelButton.h"
#include "Interface/Controls/BlankControl.h"

#include "Interface/Controls/IconControl.h"
#include "Interface/Controls/PictureControl.h"
#include "Interface/Controls/TabsControl.h"
#include "Interface/Drawing/BitmapContext.h"
#include "Interface/Drawing/Icon.h"
#include "Interface/Events/DragTask.h"

#include "Support/CodeOf.h"
#include "Support/ScratchFolder.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include <Carbon/ButtonControls.h>
#include <Carbon/Drag.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/Icons.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>
#include <CoreGraphics/CGImage.h>
#include <CoreServices/Files.h>
#include <CoreServices/Processes.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <optional>

using namespace MacFramework;

namespace {

// Gives the icon tests a scratch folder, a running GUI application and ways to look at icon
// registration from outside the Icon class. Icons made from a file are registered under the
// running program's creator code, so a test pairs that code with an icon's registered type to ask
// whether the registration still exists. The owner count shows how many holders share an icon.
class IconTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        EnsureGuiApplication();
        Carbon::EnsureGuiApplication();
    }

    // The bundle's caution icon file, as an application's own icon file.
    static FSRef CautionFile() {
        CFURLRef url = CFBundleCopyResourceURL(CFBundleGetMainBundle(), CFSTR("AlertCaution"),
                                               CFSTR("icns"), CFSTR("Icons"));
        FSRef ref{};
        // On failure this marks the test as failed but still returns a zeroed FSRef, so the caller
        // goes on with a reference to no file.
        EXPECT_TRUE(url && CFURLGetFSRef(url, &ref));
        if (url) {
            // The URL came from a Copy function, so it is owned here; CFRelease must not be given
            // null.
            CFRelease(url);
        }
        return ref;
    }

    static OSType Creator() {
        ProcessSerialNumber self{0, kCurrentProcess};
        ProcessInfoRec info{};
        // The call needs the size of the record filled in beforehand.
        info.processInfoLength = sizeof info;
        EXPECT_EQ(GetProcessInformation(&self, &info), noErr);
        return info.processSignature;
    }

    static bool IsRegistered(OSType type) {
        IconRef icon = nullptr;
        if (GetIconRef(kOnSystemDisk, Creator(), type, &icon) != noErr) {
            return false;
        }
        // A successful lookup adds a reference. It is given back at once, or asking would itself
        // keep the icon alive and spoil later owner counts.
        ReleaseIconRef(icon);
        return true;
    }

    static UInt16 Owners(const Icon& icon) {
        UInt16 owners = 0;
        // Reads the count without adding to it, so an icon held by one Icon alone gives 1.
        EXPECT_EQ(GetIconRefOwners(icon.GetIconRef(), &owners), noErr);
        return owners;
    }
};

TEST_F(IconTest, AFileRegisteredTwiceLivesUntilItsLastCopyGoes) {
    EXPECT_EQ(Creator(), OSType('Dara'));
    // Held in an optional so that this first owner can be destroyed in the middle of the test
    // while the copy lives on.
    std::optional<Icon> first(std::in_place, CautionFile());
    Icon second(CautionFile());
    OSType type = first->GetRegisteredType();
    EXPECT_NE(type, 0u);
    // Registering the same file again makes a separate registration with its own type and IconRef,
    // so the two can end independently.
    EXPECT_NE(second.GetRegisteredType(), type);
    EXPECT_NE(second.GetIconRef(), first->GetIconRef());

    Icon copy(*first);
    EXPECT_EQ(copy.GetIconRef(), first->GetIconRef());
    // Copying shares the IconRef and adds an owner; it does not register the file anew.
    EXPECT_EQ(Owners(copy), 2);
    first.reset();
    EXPECT_TRUE(IsValidIconRef(copy.GetIconRef()));
    EXPECT_TRUE(IsRegistered(type));

    // Assigning the icon it holds changes nothing.
    copy = Icon(copy);
    // The temporary made the count 2 for a moment, and its end brings it back to 1. A release
    // without a matching retain would already have ended the icon here.
    EXPECT_EQ(Owners(copy), 1);
    // Kept only as a value to ask about after the release; it holds no reference.
    IconRef last = copy.GetIconRef();
    // The last owner's release both ends the icon and takes its type out of the registry, while
    // the second registration of the same file remains.
    copy.Release();
    EXPECT_TRUE(copy.empty());
    EXPECT_FALSE(IsRegistered(type));
    EXPECT_FALSE(IsValidIconRef(last));
    EXPECT_TRUE(IsRegistered(second.GetRegisteredType()));
}

TEST_F(IconTest, AssignmentTakesTheOtherIconAndLetsItsOwnGo) {
    Icon registered(CautionFile());
    OSType type = registered.GetRegisteredType();
    Icon system(kSystemIconsCreator, kLockedIcon);
    // A type of 0 marks an icon that this program did not register, so there is nothing to
    // unregister when it goes.
    EXPECT_EQ(system.GetRegisteredType(), 0u);
    registered = system;
    EXPECT_EQ(registered.GetIconRef(), system.GetIconRef());
    EXPECT_EQ(Owners(system), 2);
    // The assignment dropped the last reference to the file's icon, so its registration ended with
    // it.
    EXPECT_FALSE(IsRegistered(type));
}

TEST_F(IconTest, IconsThatCannotBeHadThrow) {
    // The code tells the causes apart: an unknown system icon and a file that holds no icon give
    // noSuchIconErr, while a name missing from the bundle gives resNotFound.
    EXPECT_EQ(CodeOf([] { Icon icon(kSystemIconsCreator, 'zzzz'); }), noSuchIconErr);
    EXPECT_EQ(CodeOf([] { Icon icon(CFSTR("NoSuchIcon")); }), resNotFound);
    FSRef text{};
    std::string path = Write("notes.txt", "not an icon").string();
    // The file must exist and resolve, or the failure below would come from a bad reference
    // instead of from the file's content.
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &text, nullptr), noErr);
    EXPECT_EQ(CodeOf([&] { Icon icon(text); }), noSuchIconErr);
}

TEST_F(IconTest, AnIconIsDrawnUprightInAViewsSpace) {
    Icon caution(kSystemIconsCreator, kAlertCautionIcon);
    Vantrell::Graphics::BitmapContext bitmap(128, 128, 0);
    caution.Draw(bitmap.GetContext(), CGRectMake(0, 0, 128, 128), kAlignNone, kTransformNone);
    // Pixels are four bytes in the order alpha, red, green, blue, in rows of 128 without padding,
    // with row 0 at the top.
    auto pixel = [&](int x, int y) { return bitmap.GetPixels() + (y * 128 + x) * 4; };
    // The triangle's broad base is at the bottom, its point at the top.
    const unsigned char* base = pixel(20, 110);
    // Opaque, strong red and green and little blue: the yellow of the sign. A picture drawn upside
    // down would have this colour near the top instead.
    EXPECT_GT(base[0], 200);
    EXPECT_GT(base[1], 200);
    EXPECT_GT(base[2], 150);
    EXPECT_LT(base[3], 100);
    // Alpha 0: at the same column but near the top, the point is outside the triangle.
    EXPECT_EQ(pixel(20, 20)[0], 0);
}

// A list row shows the document icon at 16 points: its page keeps its whole
// outline there, where a picture drawn for a larger size shrinks to a few
// stray strokes.
TEST_F(IconTest, TheDocumentIconKeepsItsOutlineAtSixteenPoints) {
    Icon document(kSystemIconsCreator, kGenericDocumentIcon);
    Vantrell::Graphics::BitmapContext bitmap(16, 16, 0);
    document.Draw(bitmap.GetContext(), CGRectMake(0, 0, 16, 16), kAlignNone, kTransformNone);
    // Alpha, then red: opaque and dark on the outline.
    auto dark = [&](int x, int y) {
        const unsigned char* p = bitmap.GetPixels() + (y * 16 + x) * 4;
        // Alpha is tested as well because a clear pixel has red 0 and would otherwise pass as
        // dark.
        return p[0] > 200 && p[1] < 180;
    };
    // Looks for one dark pixel in a block, both ends included. The blocks below are a few pixels
    // deep, so the outline may sit on any of them, but a gap in any row or column fails.
    auto darkIn = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                if (dark(x, y)) {
                    return true;
                }
            }
        }
        return false;
    };
    // Each row has its left and right edge, each column its top and bottom
    // edge, and the middle is the page's white.
    for (int y = 5; y <= 13; ++y) {
        EXPECT_TRUE(darkIn(1, 4, y, y)) << "left edge, row " << y;
        EXPECT_TRUE(darkIn(11, 14, y, y)) << "right edge, row " << y;
    }
    for (int x = 4; x <= 8; ++x) {
        EXPECT_TRUE(darkIn(x, x, 0, 2)) << "top edge, column " << x;
        EXPECT_TRUE(darkIn(x, x, 13, 15)) << "bottom edge, column " << x;
    }
    EXPECT_FALSE(dark(7, 9));
}

// The picture chosen from a file is kept, but a file written anew at the
// same path is read again.
TEST_F(IconTest, AnIconFileWrittenAgainIsReadAgain) {
    // The reader is called directly, without an Icon, so that the width of the picture it picks
    // can be seen.
    const Carbon::IconFileReader read = Carbon::GetIconFileReader();
    ASSERT_NE(read, nullptr);
    const auto bundled = [](CFStringRef name) {
        CFURLRef url =
            CFBundleCopyResourceURL(CFBundleGetMainBundle(), name, CFSTR("icns"), CFSTR("Icons"));
        // Zeroed, so that a failed lookup gives an empty path and not stray bytes.
        UInt8 path[1024] = {};
        EXPECT_TRUE(url && CFURLGetFileSystemRepresentation(url, true, path, sizeof path));
        if (url) {
            CFRelease(url);
        }
        return std::filesystem::path(reinterpret_cast<const char*>(path));
    };
    const std::filesystem::path path = PathOf("picture.icns");
    const auto widthRead = [&] {
        // Asks for 16 points each time. The caller owns the returned image, and a width of 0
        // stands for no image.
        CGImageRef image = read(path.string(), 16);
        const std::size_t width = image ? CGImageGetWidth(image) : 0;
        if (image) {
            CGImageRelease(image);
        }
        return width;
    };
    // The caution icon holds one large picture, the document icon one drawn
    // for 16 points.
    std::filesystem::copy_file(bundled(CFSTR("AlertCaution")), path);
    EXPECT_EQ(widthRead(), 128u);
    EXPECT_EQ(widthRead(), 128u) << "the kept picture";
    // The file already exists, so without the overwrite option this copy would throw.
    std::filesystem::copy_file(bundled(CFSTR("GenericDocument")), path,
                               std::filesystem::copy_options::overwrite_existing);
    // Same path and same size as before, so a picture kept by those two alone would still give
    // 128.
    EXPECT_EQ(widthRead(), 16u);
}

TEST_F(IconTest, TheTrashTheProgramAndTheCalendarHaveIconsOfTheirOwn) {
    struct Row {
        const char* name;
        OSType creator;
        OSType type;
        int x, y;
        // The colour there: red, green, blue within 40.
        int r, g, b;
    };
    // Each point is chosen inside the feature named in the row, on a 64 by 64 drawing. The wide
    // colour tolerance allows for shading but still tells grey, teal and red apart.
    const Row rows[] = {
        {"the full Trash: a grey bin", kSystemIconsCreator, kFullTrashIcon, 24, 50, 190, 194, 200},
        {"the program: a teal tile", Creator(), kApplicationIconType, 7, 32, 53, 140, 140},
        {"the calendar: a red band on top", 'wrbt', kApplicationIconType, 32, 16, 214, 48, 44},
    };
    for (const Row& row : rows) {
        Icon icon(row.creator, row.type);
        // An empty icon would draw nothing, so the row stops here with its name.
        ASSERT_FALSE(icon.empty()) << row.name;
        Vantrell::Graphics::BitmapContext bitmap(64, 64, 0);
        icon.Draw(bitmap.GetContext(), CGRectMake(0, 0, 64, 64), kAlignNone, kTransformNone);
        // For the Trash at (24,50) the offset is (50 * 64 + 24) * 4 = 12896.
        const unsigned char* p = bitmap.GetPixels() + (row.y * 64 + row.x) * 4;
        EXPECT_EQ(p[0], 255) << row.name;
        EXPECT_NEAR(p[1], row.r, 40) << row.name;
        EXPECT_NEAR(p[2], row.g, 40) << row.name;
        EXPECT_NEAR(p[3], row.b, 40) << row.name;
    }
    // Only programs have them: another type of the calendar's is none.
    EXPECT_EQ(CodeOf([] { Icon icon('wrbt', 'TEXT'); }), noSuchIconErr);
    // The reverse case: the type is right, but the creator is unknown.
    EXPECT_EQ(CodeOf([] { Icon icon('zzzz', kApplicationIconType); }), noSuchIconErr);
}

TEST_F(IconTest, ButtonsAndTabsHoldTheIconsTheyShow) {
    ControlFixture fixture;
    // This Icon is one owner of the shared system icon, so any count above 1 shows what the
    // controls hold.
    Icon lock(kSystemIconsCreator, kLockedIcon);
    {
        BevelButton bevel(fixture.Root(), CFSTR("Bold"), 1, 0);
        float plain = bevel.GetGeometry().mIdealWidth;
        // The temporary is gone at the end of the statement, so the count of 2 below is this
        // test's lock and the button's own copy.
        bevel.SetIcon(Icon(kSystemIconsCreator, kLockedIcon));
        EXPECT_EQ(Owners(lock), 2);
        // The icon (16 points) and a gap of 4 beside the title.
        EXPECT_EQ(bevel.GetGeometry().mIdealWidth, plain + 20);
    }
    // Destroying the button gave its reference back.
    EXPECT_EQ(Owners(lock), 1);

    struct Case {
        bool icon;
        float width;
    } cases[] = {{false, 0}, {true, 0}};
    // Taken by reference because the loop stores each measured width for the comparison after it.
    for (Case& c : cases) {
        TabsControl tabs(fixture.Root(), 0, 0);
        // Declared after the tabs control, its parent, so it is destroyed before it.
        BlankControl page(tabs, Geometry(10, 10));
        tabs.AddTab(page, String::Constant("General"), c.icon ? lock : Icon());
        tabs.FinishedAddingTabs();
        c.width = tabs.GetGeometry().mMinWidth;
        // Zeroed, so the iconRef compared below starts as null. Part 1 is the first and only tab.
        ControlButtonContentInfo content{};
        ASSERT_EQ(
            GetControlData(tabs.GetControlRef(), 1, 'cont', sizeof content, &content, nullptr),
            noErr);
        EXPECT_EQ(content.u.iconRef, c.icon ? lock.GetIconRef() : nullptr);
    }
    // The tab makes the same room as the button: 16 points for the icon and 4 for the gap.
    EXPECT_EQ(cases[1].width, cases[0].width + 20);
    // Both tabs controls are gone, and reading their content left no extra reference behind.
    EXPECT_EQ(Owners(lock), 1);
}

// A draggable picture that notes its drags and the commands it hears.
class Picture : public DraggablePictureControl {
public:
    Picture(Control& parent, CGImageRef image)
        : DraggablePictureControl(parent, image) {
        // A click sends this command, and ProcessCommand below counts it.
        SetCommandID('PlLk');
    }
    void AddDragFlavors(DragTask& task) override {
        // Counts calls for drag data, which the tests use as the number of drags started.
        ++mDrags;
        // One byte of text is enough to give the drag some content.
        AddDragItemFlavor(task.mDragRef, 0, 'TEXT', "x", 1, 0);
    }
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override {
        if (command.commandID == 'PlLk') {
            ++mCommands;
            return noErr;
        }
        // Other commands go on to the base class, so the counter covers the picture's own command
        // only.
        return DraggablePictureControl::ProcessCommand(command, modifiers);
    }
    int mDrags = 0;
    int mCommands = 0;
};

TEST_F(IconTest, ControlsAskForTheirPicturesSizes) {
    ControlFixture fixture;
    IconControl icon(fixture.Root(), kSystemIconsCreator, kGenericDocumentIcon);
    // Before any SetSize the control asks for 128 points.
    EXPECT_EQ(icon.GetGeometry().mIdealWidth, 128);
    EXPECT_EQ(icon.GetGeometry().mMaxHeight, 128);
    EXPECT_EQ(icon.GetGeometry().mFullLeft, 8);
    // Width first, then height. The minimum follows as well as the ideal size, so a layout can't
    // squeeze the icon below it.
    icon.SetSize(32, 48);
    EXPECT_EQ(icon.GetGeometry().mMinWidth, 32);
    EXPECT_EQ(icon.GetGeometry().mIdealHeight, 48);

    // Different sides, so that a swapped width and height would show in the picture's geometry.
    Vantrell::Graphics::BitmapContext bitmap(40, 30, 0);
    Vantrell::Graphics::BitmapImage image(bitmap);
    PictureControl picture(fixture.Root(), image.Get());
    EXPECT_EQ(picture.GetGeometry().mIdealWidth, 40);
    EXPECT_EQ(picture.GetGeometry().mMaxHeight, 30);
}

TEST_F(IconTest, APictureClickedInPlaceActsAndOneDraggedOutStartsADrag) {
    ControlFixture fixture;
    Vantrell::Graphics::BitmapContext bitmap(40, 30, 0);
    Vantrell::Graphics::BitmapImage image(bitmap);
    Picture picture(fixture.Root(), image.Get());
    picture.SetBounds(CGRectMake(20, 20, 40, 30));

    // The point is in the control's own space. Press and release at one place send the command and
    // start no drag.
    fixture.Driver().Click(picture.GetControlRef(), CGPointMake(10, 10));
    EXPECT_EQ(picture.mDrags, 0);
    EXPECT_EQ(picture.mCommands, 1);

    // The picture is 40 by 30, so (20,15) is still inside it and (90,15) is the first point
    // outside. The further move to 200 doesn't start a second drag, and a press that became a drag
    // sends no command.
    fixture.Drag(picture.GetControlRef(), CGPointMake(10, 10),
                 {CGPointMake(20, 15), CGPointMake(90, 15), CGPointMake(200, 15)});
    EXPECT_EQ(picture.mDrags, 1);
    EXPECT_EQ(picture.mCommands, 1);

    picture.Disable();
    // The same gesture on a disabled picture must leave the count at 1.
    fixture.Drag(picture.GetControlRef(), CGPointMake(10, 10), {CGPointMake(200, 15)});
    EXPECT_EQ(picture.mDrags, 1);
}

TEST_F(IconTest, APicturesHelpTagShowsItsTextOnlyWhileItHasOne) {
    ControlFixture fixture;
    Vantrell::Graphics::BitmapContext bitmap(10, 10, 0);
    Vantrell::Graphics::BitmapImage image(bitmap);
    PictureControl picture(fixture.Root(), image.Get());
    HMHelpContentRec content{};
    // Without text the answer also stops the search, so no parent's tag appears in place of the
    // picture's.
    EXPECT_EQ(picture.SupplyContent(CGPointMake(1, 1), &content),
              kHMContentNotProvidedDontPropagate);
    picture.SetHelpText(String::Constant("Click to select Place."));
    ASSERT_EQ(picture.SupplyContent(CGPointMake(1, 1), &content), kHMContentProvided);
    // The type is checked at the maximum index and the text at the minimum one, so both the short
    // and the expanded entry are touched.
    EXPECT_EQ(content.content[kHMMaximumContentIndex].contentType, kHMCFStringContent);
    EXPECT_EQ(String::Retain(content.content[kHMMinimumContentIndex].u.tagCFString),
              String::Constant("Click to select Place."));
    // An empty String takes the tag away again, and the answer is the same as before any text was
    // set.
    picture.SetHelpText(String());
    EXPECT_EQ(picture.SupplyContent(CGPointMake(1, 1), &content),
              kHMContentNotProvidedDontPropagate);
}

} // namespace
