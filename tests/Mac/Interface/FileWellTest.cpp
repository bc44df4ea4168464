// The file well: the path it shows (from the volume down, with the caller's
// display name after it), and which drags it takes: one file of its type,
// its 'hfs ' flavour whole.
#include "ControlFixture.h"

#include "Interface/Controls/FileWell.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Platform/String.h"

#include "Support/ScratchFolder.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include <Carbon/Compositing.h>
#include <Carbon/Drag.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/StaticControls.h>
#include <CoreFoundation/CFBundle.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using MacFramework::FileWell;
using MacFramework::String;
using VantPlatform::FileSpecification;
using VantPlatform::FileType;

namespace {

// Checks a control that holds one file, both in how it displays the path and in which drags it
// accepts. Files written to a scratch folder are either set directly, offered as a hand-built drag
// or dropped on a real window. The results are read back from the well's file, its path text, its
// label and a recording of what was drawn. Expected paths are joined with this separator and
// compared as UTF-8, by their end only, since what lies above the scratch folder depends on the
// machine.
const std::string kSeparator = " \u25B8 ";

class FileWellTest : public ScratchFolder {
protected:
    // The base class sets up the scratch folder first, as the files below are written into it.
    // notes.txt and other.txt both fit mType, so either can be accepted alone; photo.png is there
    // to be refused.
    void SetUp() override {
        ScratchFolder::SetUp();
        std::filesystem::create_directory(PathOf("Trips"));
        mNotes = Write("Trips/notes.txt", "fig\n");
        mPicture = Write("Trips/photo.png", "not really\n");
        mOther = Write("other.txt", "plum\n");
    }

    const FileType mType{String::Constant("Notes"), ".txt", "text/plain", 0, 0};
    std::filesystem::path mNotes, mPicture, mOther;
};

// The length test must come first: sizes are unsigned, so a 3-character text with a 5-character
// end would otherwise wrap around to a huge offset and make compare throw.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(FileWellTest, ThePathRunsFromTheVolumeDownAndEndsWithTheDisplayName) {
    ControlFixture fixture;
    FileWell well(fixture.Root(), mType, CFBundleGetMainBundle());
    EXPECT_FALSE(well.GetFile().has_value());
    // The name of the scratch folder itself, expected directly above Trips in the shown path.
    const std::string folder = PathOf("").parent_path().filename().string();

    well.SetFile(FileSpecification(mNotes), String::UTF8("Spring trip"));
    std::string shown = well.GetPathText().to_utf8();
    EXPECT_TRUE(EndsWith(shown, folder + kSeparator + "Trips" + kSeparator + "notes.txt" +
                                    kSeparator + "Spring trip"))
        << shown;
    ASSERT_TRUE(well.GetFile().has_value());
    EXPECT_EQ(*well.GetFile(), FileSpecification(mNotes));
    // The label shows the same text.
    ASSERT_EQ(well.CountSubControls(), 1);
    CFStringRef label = HIViewCopyText(well.GetSubControl(0)->GetControlRef());
    // HIViewCopyText hands over a reference the caller owns, so the string adopts it without
    // retaining it again.
    EXPECT_EQ(String::AlreadyRetained(label).to_utf8(), shown);

    // An empty display name must add neither a last part nor a dangling separator, so the path
    // ends with the file name.
    well.SetFile(FileSpecification(mNotes), String());
    shown = well.GetPathText().to_utf8();
    EXPECT_TRUE(EndsWith(shown, kSeparator + "Trips" + kSeparator + "notes.txt")) << shown;
}

TEST_F(FileWellTest, ALongPathShowsOnOneLineShortenedInTheMiddle) {
    EnsureGuiApplication();
    Carbon::EnsureGuiApplication(); // theme text to measure and draw with
    ControlFixture fixture;
    FileWell well(fixture.Root(), mType, CFBundleGetMainBundle());
    well.SetFile(FileSpecification(mNotes), String::UTF8("Spring trip"));
    const MacFramework::Geometry& g = well.GetGeometry();
    // At 160 wide and the ideal height the full path does not fit, which forces the shortening.
    well.SetBounds(CGRectMake(20, 20, 160, g.mIdealHeight));
    CGContextRef context = Carbon::CreateRecordingContext(400, 322);
    Carbon::RenderWholeWindow(fixture.Window(), context);
    const std::string drawn = Carbon::GetRecording(context);
    CGContextRelease(context);
    std::vector<std::string> lines;
    // Collects each string drawn, from entries of the form text "...". The marker is 6 characters
    // long, so a match at 10 puts the start of the string at 16, and it runs to the next quote.
    // More than one entry would mean that the path had wrapped.
    for (std::size_t at = drawn.find("text \""); at != std::string::npos;
         at = drawn.find("text \"", at + 1)) {
        const std::size_t from = at + 6;
        lines.push_back(drawn.substr(from, drawn.find('"', from) - from));
    }
    ASSERT_EQ(lines.size(), 1u) << drawn;
    // The start of the path and its end stay; the middle gives way.
    EXPECT_EQ(lines[0].rfind("/", 0), 0u) << lines[0];
    EXPECT_TRUE(EndsWith(lines[0], "Spring trip")) << lines[0];
    EXPECT_LT(lines[0].size(), well.GetPathText().to_utf8().size());
}

// A drag of the files (an 'hfs ' item each), or of one item whose flavour
// is cut short.
class FileDrag {
public:
    // Each file becomes a drag item of its own, numbered from 1. A nonzero cut declares the
    // flavour that many bytes shorter than the full structure.
    explicit FileDrag(const std::vector<std::filesystem::path>& files, Size cut = 0) {
        NewDrag(&mDrag);
        DragItemRef item = 1;
        for (const auto& path : files) {
            HFSFlavor flavor{};
            // Copying at most one byte less than the field, into a zeroed structure, keeps the
            // path terminated.
            std::strncpy(flavor.fileSpec.path, path.c_str(), sizeof(flavor.fileSpec.path) - 1);
            AddDragItemFlavor(mDrag, item++, kDragFlavorTypeHFS, &flavor,
                              static_cast<Size>(sizeof(flavor)) - cut, 0);
        }
    }
    ~FileDrag() { DisposeDrag(mDrag); }
    // Not copyable, because two owners would dispose of the same drag twice.
    FileDrag(const FileDrag&) = delete;
    FileDrag& operator=(const FileDrag&) = delete;
    operator DragRef() const { return mDrag; }

private:
    DragRef mDrag = nullptr;
};

TEST_F(FileWellTest, TakesOneWholeFileOfItsType) {
    ControlFixture fixture;
    FileWell well(fixture.Root(), mType, CFBundleGetMainBundle());
    struct Row {
        const char* name;
        std::vector<std::filesystem::path> files;
        Size cut;
        bool accepted;
    };
    // Each refused row breaks one condition. The two files would each pass alone, so it is their
    // number that counts, and gone.txt has the right extension but was never written.
    const Row rows[] = {
        {"one file of the type", {mNotes}, 0, true},
        {"another type", {mPicture}, 0, false},
        {"two files of the type", {mNotes, mOther}, 0, false},
        {"a flavour cut short", {mNotes}, 4, false},
        {"a file that is gone", {PathOf("gone.txt")}, 0, false},
        {"nothing", {}, 0, false},
    };
    for (const Row& row : rows) {
        FileDrag drag(row.files, row.cut);
        EXPECT_EQ(well.DragIsAcceptable(drag), row.accepted) << row.name;
    }

    // Dropped from outside: the wrong type is refused and changes nothing;
    // the right one is shown.
    SetAutomaticControlDragTrackingEnabledForWindow(fixture.Window(), true);
    well.SetBounds(CGRectMake(20, 20, 240, 80));
    // The point (40, 40) lies inside the 240 by 80 well and is converted to global coordinates for
    // the drop.
    HIPoint where = fixture.Global(well.GetControlRef(), {40, 40});
    EXPECT_EQ(Carbon::DropFiles(fixture.Window(), where, {mPicture.string()}), userCanceledErr);
    EXPECT_FALSE(well.GetFile().has_value());
    // Both files fit the type here, so the well must refuse the pair as a whole and not pick one
    // of them.
    EXPECT_EQ(Carbon::DropFiles(fixture.Window(), where, {mNotes.string(), mOther.string()}),
              userCanceledErr);
    EXPECT_FALSE(well.GetFile().has_value());
    EXPECT_EQ(Carbon::DropFiles(fixture.Window(), where, {mOther.string()}), noErr);
    ASSERT_TRUE(well.GetFile().has_value());
    EXPECT_EQ(*well.GetFile(), FileSpecification(mOther));
    EXPECT_TRUE(EndsWith(well.GetPathText().to_utf8(), kSeparator + "other.txt"));
}

} // namespace
