// ScreenMatches SNAPSHOT X Y WIDTH [GRAB]: whether the X screen shows the
// picture's leftmost WIDTH pixels at X,Y, for tests that start another
// program and compare its window with a snapshot made in-process. Sampled
// pixels (every seventh, each way) may differ by 8 in a channel. The window
// may still be painting, so it grabs again (bounded, 10 seconds) until they
// match; the last grab is written to GRAB when given. Exit status 0 when they
// match, 1 when they never did, 64 on bad arguments.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return -1;
    }
    int differing = 0;
    for (int y = 3; y < a.height(); y += 7) {
        for (int x = 3; x < a.width(); x += 7) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8 ||
                std::abs(qBlue(p) - qBlue(q)) > 8) {
                ++differing;
            }
        }
    }
    return differing;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: ScreenMatches SNAPSHOT X Y WIDTH [GRAB]\n");
        return 64;
    }
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    QImage snapshot(QString::fromLocal8Bit(argv[1]));
    QScreen* screen = application.primaryScreen();
    if (snapshot.isNull() || screen == nullptr) {
        std::fprintf(stderr, "ScreenMatches: no picture or no screen\n");
        return 64;
    }
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    const int width = std::min(std::atoi(argv[4]), snapshot.width());
    const QImage expected =
        snapshot.copy(0, 0, width, snapshot.height()).convertToFormat(QImage::Format_ARGB32);
    QImage grab;
    int differing = -1;
    for (int attempt = 0; attempt < 200 && differing != 0; ++attempt) {
        if (attempt > 0) {
            QThread::msleep(50);
        }
        grab = screen->grabWindow(0, x, y, expected.width(), expected.height())
                   .toImage()
                   .convertToFormat(QImage::Format_ARGB32);
        differing = DifferingPixels(grab, expected);
    }
    if (argc == 6) {
        grab.save(QString::fromLocal8Bit(argv[5]), "PNG");
    }
    std::printf("%d sampled pixels differ\n", differing);
    return differing == 0 ? 0 : 1;
}
