// The task proxy: enabled only with a task, a drag of it that a drop target
// reads back as that task, and the drag image of picture and name.
#include "Mac/Interface/WishList/WishProxy.h"

#include "Engine/WishRecord.h"
#include "Interface/Controls/CustomHIView.h"
#include "Interface/Drawing/BitmapContext.h"
#include "Interface/Events/DragData.h"
#include "Mac/Interface/ControlFixture.h"
#include "Mac/Interface/WishList/WishDragRecord.h"
#include "Platform/ErrorCodeException.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <Carbon/Drag.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/HIImageViews.h>
#include <CoreGraphics/CGImage.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using Vantrell::Merrow::Interface::WishDragRecord;
using Vantrell::Merrow::Interface::WishProxy;

namespace {

// A drop target that takes any drag and reads its task.
class TaskTarget : public MacFramework::CustomHIView {
public:
    explicit TaskTarget(MacFramework::Control& parent)
        : CustomHIView(parent, 0) {
        // The Control Manager offers drags to a control that has tracking enabled, in a window
        // that has it enabled too. The test's constructor does the window's half.
        SetControlDragTrackingEnabled(GetControlRef(), true);
    }
    bool DragIsAcceptable(DragRef) override { return true; }
    OSStatus DragReceive(DragRef drag) override {
        // Counted before anything can be refused, so zero means that no drop arrived at all, not
        // that one was turned down.
        ++mDrops;
        MacFramework::DragData data(drag);
        if (data.CountItems() != 1) {
            return dragNotAcceptedErr;
        }
        const DragItemRef item = data.GetItemRef(0);
        GetFlavorFlags(drag, item, WishDragRecord::kFlavor, &mFlags);
        GetDragItemBounds(drag, item, &mItemBounds);
        Carbon::DragImageInfo image{};
        // The image reads the source's buffer, which lives only as long as
        // the drag: copy its pixels now.
        if (Carbon::GetDragImageInfo(drag, &image) == noErr && image.image != nullptr) {
            const auto width = std::uint32_t(CGImageGetWidth(image.image));
            const auto height = std::uint32_t(CGImageGetHeight(image.image));
            // The copy has the image's own pixel size, so the image is drawn one to one and the
            // test can count its pixels by column.
            mImage = std::make_unique<Vantrell::Graphics::BitmapContext>(width, height, 0);
            CGContextDrawImage(mImage->GetContext(), CGRectMake(0, 0, width, height), image.image);
        }
        try {
            mWish = WishDragRecord::ReadFromDrag(drag, item).FindWish();
        } catch (const ErrorCodeException& e) {
            // A failed read becomes the handler's status, so the exception does not travel up
            // through the Drag Manager's call.
            return OSStatus(e.GetErrorCode());
        }
        return noErr;
    }

    int mDrops = 0;
    Wish mWish;
    FlavorFlags mFlags = 0;
    Rect mItemBounds{0, 0, 0, 0};
    std::unique_ptr<Vantrell::Graphics::BitmapContext> mImage;
};

class WishProxyTest : public ::testing::Test {
protected:
    WishProxyTest() {
        Carbon::EnsureGuiApplication();
        SetAutomaticControlDragTrackingEnabledForWindow(mFixture.Window(), true);
        mProxy.emplace(mFixture.Root());
        mTarget.emplace(mFixture.Root());
        mProxy->SetBounds(CGRectMake(10, 10, 32, 32));
        mTarget->SetBounds(CGRectMake(100, 100, 200, 100));
        mTask = mOutline["Call"];
    }
    ~WishProxyTest() override {
        // The controls go before the window that holds them, in the reverse of the order they were
        // made.
        mTarget.reset();
        mProxy.reset();
    }

    void DragToTarget() {
        // The mouse goes down at (16, 16) and lets go at (180, 160), a move of 164 by 144. The
        // points between make it a drag with motion and bring it over the target before the
        // release.
        mFixture.Drag(mProxy->GetControlRef(), CGPointMake(16, 16),
                      {CGPointMake(30, 30), CGPointMake(150, 150), CGPointMake(180, 160)});
    }

    // The order of the members matters: the outline is built over the data set, and the task and
    // the controls are destroyed before the window and the data set they depend on.
    DesktopContext mContext{false};
    TestSupport::OutlineFixture mOutline{mContext, "Errands1 Call2"};
    ControlFixture mFixture;
    std::optional<WishProxy> mProxy;
    std::optional<TaskTarget> mTarget;
    Wish mTask;
};

} // namespace

TEST_F(WishProxyTest, WithoutATaskItIsDisabledAndDoesNotDrag) {
    EXPECT_FALSE(mProxy->IsEnabled());
    DragToTarget();
    EXPECT_EQ(mTarget->mDrops, 0);
    mProxy->SetWish(mTask);
    EXPECT_TRUE(mProxy->IsEnabled());
    // Taking the task away has to disable the proxy again, so the second drag is tried after a
    // task has been there once, not just on a fresh proxy.
    mProxy->SetWish(Wish());
    EXPECT_FALSE(mProxy->IsEnabled());
    DragToTarget();
    EXPECT_EQ(mTarget->mDrops, 0);
}

TEST_F(WishProxyTest, ADropReadsTheTaskFromTheDrag) {
    mProxy->SetWish(mTask);
    DragToTarget();
    // The checks below read what DragReceive stored, which means nothing unless exactly one drop
    // came in.
    ASSERT_EQ(mTarget->mDrops, 1);
    EXPECT_EQ(mTarget->mWish, mTask);
    // The first flag keeps the flavor from other applications, the second keeps it out of files
    // made from the drag.
    EXPECT_EQ(mTarget->mFlags, flavorSenderOnly | flavorNotSaved);
    // The item is the picture on the screen, moved with the mouse.
    const HIPoint corner = mFixture.Global(mProxy->GetControlRef(), CGPointMake(0, 0));
    // The item keeps the distance between mouse and picture, so its corner moves by (164, 144) and
    // its size stays 32 by 32. A corner at (10, 10) would give left 174, top 154, right 206,
    // bottom 186.
    const HIPoint moved = CGPointMake(180 - 16, 160 - 16);
    EXPECT_EQ(mTarget->mItemBounds.left, corner.x + moved.x);
    EXPECT_EQ(mTarget->mItemBounds.top, corner.y + moved.y);
    EXPECT_EQ(mTarget->mItemBounds.right, corner.x + moved.x + 32);
    EXPECT_EQ(mTarget->mItemBounds.bottom, corner.y + moved.y + 32);
}

// The drag's image shows the picture at the left and the name in the space
// right of it, with nothing drawn in the gap between them.
TEST_F(WishProxyTest, TheDragImageShowsThePictureThenTheName) {
    mProxy->SetWish(mTask);
    DragToTarget();
    ASSERT_NE(mTarget->mImage, nullptr);
    const Vantrell::Graphics::BitmapContext& bitmap = *mTarget->mImage;
    // The picture's 32 columns, then the room kept for the name.
    const std::uint32_t width = 32 + std::uint32_t(WishProxy::kNameSpace);
    ASSERT_EQ(bitmap.GetWidth(), width);
    ASSERT_EQ(bitmap.GetHeight(), 32u);
    auto inked = [&](std::uint32_t from, std::uint32_t to) {
        int count = 0;
        for (std::uint32_t y = 0; y < 32; ++y) {
            for (std::uint32_t x = from; x < to; ++x) {
                // Four bytes a pixel, and rows follow each other without padding. The columns
                // asked for have to lie below the width, or the index would run on into the next
                // row.
                const unsigned char* pixel = bitmap.GetPixels() + (y * width + x) * 4;
                // Any byte that isn't zero counts as ink, alpha included: opaque black text has
                // zero color bytes and would be missed by color alone.
                count += (pixel[0] | pixel[1] | pixel[2] | pixel[3]) != 0;
            }
        }
        return count;
    };
    // The picture's square has 32 * 32 = 1024 pixels. The limits are loose, so small differences
    // in how edges and letters are smoothed don't matter, while an empty picture or name fails.
    EXPECT_GT(inked(0, 32), 300) << "the picture";
    EXPECT_EQ(inked(32, 40), 0) << "the gap";
    EXPECT_GT(inked(40, 140), 30) << "the name";
}
