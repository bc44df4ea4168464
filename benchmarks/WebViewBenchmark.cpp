// The web view's page: a 50 KB page laid out and drawn into a window-sized
// bitmap, and one screen of scrolling (the next screen drawn); and a restart
// of the phone sync server (stop, then start on a port the system chooses).
#include "Mac/Sources/MacDocumentDelegate.h"
#include "Mac/Sources/PhoneSyncControl.h"
#include "Platform/Preferences.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/HTMLPage.h>
#include <CoreGraphics/CGBitmapContext.h>

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The two page benchmarks build the same HTML text and draw through Bitmap's flipped context,
// giving the page its content, then its width, and only then asking for its size or drawing. The
// first makes a new page in each pass, so layout is timed with the drawing; the second keeps one
// page, so its loop holds drawing alone. The server benchmark switches its control on before the
// loop and off after it, and times only the restart.
constexpr int kWidth = 600;
constexpr int kHeight = 400;

// About 50 KB of headings, paragraphs with links and emphasis, and lists.
std::string FiftyKilobytePage() {
    std::string html = "<html><body>";
    // The size is tested before a section is added, so the page ends with the first whole section
    // that reaches 51,200 bytes.
    for (int section = 0; html.size() < 50 * 1024; ++section) {
        html += "<h2>Section " + std::to_string(section) + "</h2><p>Merrow keeps the tasks, " +
                "<b>places</b> and <i>appointments</i> of a busy week in one outline; see " +
                "<a href=\"page" + std::to_string(section) +
                ".html\">the next page</a> for the details of this part, which go on for a " +
                "while so that the paragraph wraps over a few lines.</p><ul><li>First point</li>" +
                "<li>Second point</li></ul>";
    }
    return html + "</body></html>";
}

// The context draws straight into the memory of pixels, 600 * 400 * 4 = 960,000 bytes, so the
// vector must not be resized, and copying is ruled out because two owners would release one
// context.
struct Bitmap {
    Bitmap()
        : pixels(static_cast<std::size_t>(kWidth) * kHeight * 4) {
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        context = CGBitmapContextCreate(pixels.data(), kWidth, kHeight, 8, kWidth * 4, rgb,
                                        kCGImageAlphaPremultipliedFirst);
        CGColorSpaceRelease(rgb);
        // Quartz counts y upwards from the bottom; after these two calls y becomes 400 - y, so a
        // page's y = 0 is the bitmap's top row.
        CGContextTranslateCTM(context, 0, kHeight);
        CGContextScaleCTM(context, 1, -1);
    }
    ~Bitmap() { CGContextRelease(context); }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    std::vector<unsigned char> pixels;
    CGContextRef context = nullptr;
};

void BM_WebViewLayOutAndDraw(benchmark::State& state) {
    Carbon::EnsureGuiApplication();
    const std::string html = FiftyKilobytePage();
    Bitmap bitmap;
    for (auto _ : state) {
        auto page = Carbon::NewHTMLPage();
        page->SetHTML(html, {});
        page->SetWidth(kWidth);
        benchmark::DoNotOptimize(page->GetSize());
        page->Draw(bitmap.context, CGPointMake(0, 0), CGRectMake(0, 0, kWidth, kHeight));
    }
}
BENCHMARK(BM_WebViewLayOutAndDraw)->Unit(benchmark::kMillisecond);

void BM_WebViewScrollOneScreen(benchmark::State& state) {
    Carbon::EnsureGuiApplication();
    auto page = Carbon::NewHTMLPage();
    page->SetHTML(FiftyKilobytePage(), {});
    page->SetWidth(kWidth);
    const CGFloat height = page->GetSize().height;
    Bitmap bitmap;
    CGFloat top = 0;
    for (auto _ : state) {
        // With a height of 1,000 the top goes 400, 800, then back to 0, as 1,200 is past the end.
        top = top + kHeight < height ? top + kHeight : 0;
        page->Draw(bitmap.context, CGPointMake(0, -top), CGRectMake(0, top, kWidth, kHeight));
    }
}
BENCHMARK(BM_WebViewScrollOneScreen)->Unit(benchmark::kMillisecond);

void BM_PhoneSyncServerRestart(benchmark::State& state) {
    Vantrell::Merrow::PhoneSyncControl control(
        CFSTR("com.vantrell.benchmark.PhoneSync"),
        [] {
            return std::make_shared<http::server::MacDocumentDelegate>(
                []() -> Vantrell::Merrow::SyncedDocument& {
                    throw std::logic_error("no document is sent here");
                });
        },
        nullptr);
    control.SetEnabled(true);
    control.SetPortSetting("");
    for (auto _ : state) {
        control.RestartSyncServer();
        // A failed start ends the run with an error instead of being timed as a fast restart.
        if (!control.IsRunning()) {
            state.SkipWithError("the server did not start");
            break;
        }
    }
    control.SetEnabled(false);
}
// Wall time is used because waiting for the system or another thread would not show in this
// thread's CPU time.
BENCHMARK(BM_PhoneSyncServerRestart)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
