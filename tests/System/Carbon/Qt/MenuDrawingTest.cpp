// The menu bar and an open menu as the compositor paints them: titles,
// items, marks, key equivalents, a separator, a dimmed item and the lit
// item under the mouse, read back as pixels.
#include "GuiApplication.h"
#include "Support/CarbonDriver.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

QImage Painted(WindowRef window) {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("merrow-menu-" + std::to_string(::getpid()) + ".png");
    QImage image;
    if (Carbon::WriteWindowPNG(window, path.c_str())) {
        image.load(QString::fromStdString(path.string()));
    }
    std::filesystem::remove(path);
    return image;
}

// The darkest grey level in the rectangle (255 for none darker).
int Darkest(const QImage& image, QRect area) {
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
        }
    }
    return darkest;
}

struct Captured {
    QImage bar;
    QImage menu;
};

void Capture(EventLoopTimerRef, void* data) {
    auto* captured = static_cast<Captured*>(data);
    captured->bar = Painted(Carbon::GetScreenWindows().at(0));
    std::vector<WindowRef> open = Carbon::GetOpenMenuWindows();
    if (!open.empty()) {
        captured->menu = Painted(open[0]);
    }
}

// The menu opens below "Demo" (x 10 on) with its items from 4 down, 20
// high, the separator 10: "Checked" 4..24, "Lit" 24..44, the separator
// 44..54, "Diamond" 54..74, "Dimmed" 74..94, "Quit" 94..114. The mark
// column is the first 20 points.
TEST(MenuDrawing, TheBarAndAnOpenMenuShowTheirTitlesItemsAndMarks) {
    EnsureGuiApplication();
    Carbon::EnsureGuiApplication();
    CarbonDriver driver;
    MenuRef menu = nullptr;
    ASSERT_EQ(CreateNewMenu(310, 0, &menu), noErr);
    Carbon::SetMenuTitle(menu, "Demo");
    Carbon::AppendMenuItemText(menu, "Checked", 0, 'chkd', nullptr);
    Carbon::AppendMenuItemText(menu, "Lit", 0, 'lit ', nullptr);
    Carbon::AppendMenuItemText(menu, "", kMenuItemAttrSeparator, 0, nullptr);
    Carbon::AppendMenuItemText(menu, "Diamond", 0, 'diam', nullptr);
    Carbon::AppendMenuItemText(menu, "Dimmed", kMenuItemAttrDisabled, 'dimd', nullptr);
    Carbon::AppendMenuItemText(menu, "Quit", 0, 'quit', nullptr);
    CheckMenuItem(menu, 1, true);
    SetItemMark(menu, 4, diamondMark);
    SetMenuItemCommandKey(menu, 6, false, 'Q');
    InsertMenu(menu, 0);
    ReleaseMenu(menu);
    Carbon::ShowMenuBar(true);

    // The mouse held down on the title and moved onto "Lit": the pictures
    // are taken while the menu is open, then the mouse goes up outside.
    Captured captured;
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(GetMainEventLoop(), 0.5, 0, Capture, &captured, &timer);
    driver.QueueMouse(kEventMouseDown, CGPointMake(30, 11));
    driver.QueueMouse(kEventMouseDragged, CGPointMake(50, 56));
    driver.QueueAdvanceClock(1);
    driver.QueueMouse(kEventMouseUp, CGPointMake(600, 600));
    driver.Pump();
    ASSERT_FALSE(captured.bar.isNull());
    ASSERT_FALSE(captured.menu.isNull());

    // The bar: its own background, the open menu's title lit with white
    // text on the highlight.
    const QImage& bar = captured.bar;
    EXPECT_NEAR(qGray(bar.pixel(600, 5)), 245, 1);
    QColor lit = bar.pixelColor(12, 3);
    EXPECT_GT(lit.blue(), lit.red() + 60);
    int brightest = 0;
    for (int x = 12; x < 50; ++x) {
        brightest = std::max(brightest, qGray(bar.pixel(x, 11)));
    }
    EXPECT_GT(brightest, 200) << "the title's white text";

    const QImage& m = captured.menu;
    auto row = [](int top, int left, int right) { return QRect(left, top + 3, right - left, 14); };
    const int width = m.width();
    struct Expectation {
        const char* name;
        QRect area;
        int atMost; // the darkest pixel is at most this grey
        int atLeast;
    };
    const Expectation expectations[] = {
        {"the check mark", row(4, 2, 18), 80, 0},
        {"no mark beside an unmarked item", row(94, 2, 18), 255, 240},
        {"the diamond mark", row(54, 2, 18), 80, 0},
        {"an item's text", row(4, 20, 80), 80, 0},
        {"a dimmed item's grey text", row(74, 20, 80), 160, 90},
        {"the key equivalent", row(94, width / 2, width - 4), 80, 0},
        {"the separator line", QRect(4, 48, width - 8, 2), 220, 210},
    };
    for (const Expectation& e : expectations) {
        SCOPED_TRACE(e.name);
        int darkest = Darkest(m, e.area);
        EXPECT_LE(darkest, e.atMost);
        EXPECT_GE(darkest, e.atLeast);
    }
    // The lit item sits on the highlight.
    QColor highlight = m.pixelColor(width - 6, 26);
    EXPECT_GT(highlight.blue(), highlight.red() + 60);
    EXPECT_TRUE(Carbon::GetOpenMenuWindows().empty());
    Carbon::ShowMenuBar(false);
    ClearMenuBar();
}

} // namespace
