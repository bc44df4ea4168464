// The image well: a picture file dropped on it is shown scaled to fit;
// several files, files that are not pictures, and pictures that cannot be
// decoded leave it empty without an error.
#include "ControlFixture.h"

#include "Interface/Controls/ImageWell.h"
#include "Interface/Drawing/Image.h"

#include "Support/PictureFiles.h"
#include "Support/ScratchFolder.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include <Carbon/Drag.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/ImageWellControl.h>
#include <CoreGraphics/CGImage.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using MacFramework::ImageWell;

namespace {

// The test drops files on an image well in a window and checks the result from two sides: the
// Image that the well holds and the content that its control reports. One well serves all the
// steps, so each step starts from the picture the previous one left. A refused drop therefore has
// to keep the earlier picture, while an accepted file that cannot be decoded clears it.
class ImageWellTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        EnsureGuiApplication();
        Carbon::EnsureGuiApplication();
    }
};

TEST_F(ImageWellTest, TakesOnePictureFileAndShowsItScaled) {
    const std::string wide = Write("wide.png", PictureFiles::PNG(300, 150, 40, 90, 200)).string();
    const std::string tall = Write("tall.png", PictureFiles::PNG(20, 60, 200, 40, 40)).string();
    const std::string broken = Write("broken.png", "no picture here").string();
    const std::string notes = Write("notes.txt", "fig\n").string();

    ControlFixture fixture;
    // The window's controls are offered drags only when this is on, so without it no drop would
    // reach the well.
    SetAutomaticControlDragTrackingEnabledForWindow(fixture.Window(), true);
    ImageWell well(fixture.Root());
    well.SetBounds(CGRectMake(20, 20, 150, 150));
    // The well is 150 by 150, so 75, 75 is its middle.
    const HIPoint where = fixture.Global(well.GetControlRef(), {75, 75});

    // In turn: what is dropped, the answer, and the size of the picture
    // shown afterwards (0 by 0: none).
    struct Step {
        const char* name;
        std::vector<std::string> files;
        OSErr result;
        std::size_t width, height;
    };
    // The order matters: the fifth step expects the 20 by 60 picture of the fourth to survive a
    // refused drop. The wide picture shrinks from 300 by 150 to 100 by 50, while the tall one,
    // with a largest side of 60, is not enlarged. The last file passes as a picture by its name,
    // so the drop is answered with noErr although nothing can be shown.
    const Step steps[] = {
        {"two pictures", {wide, tall}, userCanceledErr, 0, 0},
        {"a text file", {notes}, userCanceledErr, 0, 0},
        {"a wide picture, scaled to 100", {wide}, noErr, 100, 50},
        {"a small picture, its own size", {tall}, noErr, 20, 60},
        {"two pictures over one shown", {wide, tall}, userCanceledErr, 20, 60},
        {"a picture that cannot be read", {broken}, noErr, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(Carbon::DropFiles(fixture.Window(), where, step.files), step.result);
        ControlButtonContentInfo content{};
        ASSERT_EQ(GetControlData(well.GetControlRef(), kControlNoPart, kControlImageWellContentTag,
                                 sizeof(content), &content, nullptr),
                  noErr);
        // A width of 0 marks a step that leaves no picture, and the checks below would need one.
        if (step.width == 0) {
            EXPECT_EQ(well.GetImage(), nullptr);
            EXPECT_EQ(content.contentType, kControlContentTextOnly);
            continue;
        }
        ASSERT_NE(well.GetImage(), nullptr);
        CGImageRef image = well.GetImage()->GetCGImage();
        EXPECT_EQ(CGImageGetWidth(image), step.width);
        EXPECT_EQ(CGImageGetHeight(image), step.height);
        EXPECT_EQ(content.contentType, kControlContentCGImageRef);
        // The control must refer to the very image the well holds, not to an equal copy.
        EXPECT_EQ(content.u.imageRef, image);
    }
}

} // namespace
