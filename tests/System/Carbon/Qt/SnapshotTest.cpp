// A window written to PNG through the compositor and read back.
#include "GuiApplication.h"
#include "Support/CarbonDriver.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Controls.h>
#include <CoreGraphics/CGContext.h>

#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <filesystem>

// Shows a 300 by 200 window whose content holds one view painted solid red, writes the window to a
// temporary PNG, decodes that file with Qt and checks its size and two pixels. The picture covers
// the whole window structure, title bar included, so the checks shift content positions down by
// the title bar's height.
TEST(Snapshot, AWindowWrittenToPNGReadsBack) {
    EnsureGuiApplication();
    CarbonDriver driver;
    Rect bounds{100, 100, 300, 400}; // top, left, bottom, right
    WindowRef window = nullptr;
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window), noErr);
    ShowWindow(window);
    HIViewRef content = nullptr;
    HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
    HIViewRef red = Carbon::CreateView();
    CGRect frame = CGRectMake(10, 20, 50, 30);
    HIViewSetFrame(red, &frame);
    HIViewAddSubview(content, red);
    // The content view now holds the view, so the reference from its creation is given up; red
    // stays usable while the window lives.
    Carbon::ReleaseView(red);
    const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
    InstallEventHandler(
        GetControlEventTarget(red),
        [](EventHandlerCallRef, EventRef event, void*) -> OSStatus {
            CGContextRef context = nullptr;
            GetEventParameter(event, kEventParamCGContextRef, typeCGContextRef, nullptr,
                              sizeof context, nullptr, &context);
            CGContextSetRGBFillColor(context, 1, 0, 0, 1);
            // In the view's own coordinates, so starting at 0, 0 fills its 50 by 30 frame.
            CGContextFillRect(context, CGRectMake(0, 0, 50, 30));
            return noErr;
        },
        1, &draw, nullptr, nullptr);

    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("merrow-snapshot-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(driver.Snapshot(window, path.c_str()));
    QImageReader reader(QString::fromStdString(path.string()));
    QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    Rect structure{};
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    EXPECT_EQ(image.width(), structure.right - structure.left);
    EXPECT_EQ(image.height(), structure.bottom - structure.top);
    // The view: inside the content, which starts below the title bar.
    int titleBar = bounds.top - structure.top;
    // The middle of the view: 35 across and 35 below the title bar.
    EXPECT_EQ(image.pixelColor(10 + 25, titleBar + 20 + 15), QColor(255, 0, 0));
    // Outside the view, which starts at 10, 20; equal red and green rule out its colour here.
    EXPECT_EQ(image.pixelColor(5, titleBar + 5).red(), image.pixelColor(5, titleBar + 5).green());
    std::filesystem::remove(path);
    DisposeWindow(window);
}
