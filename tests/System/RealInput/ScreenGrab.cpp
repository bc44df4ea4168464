// ScreenGrab WINDOW FILE: writes what the X screen shows of the window (an
// X window ID, decimal; 0 for the whole screen) as a PNG file, for tests and
// tools that drive another program on a real display and keep a picture of
// it. A window maps before it first paints, so it waits (bounded) until the
// window shows more than one colour.
// Exit status 0 when the file is written.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <string>

namespace {

bool Painted(const QImage& image) {
    if (image.isNull()) {
        return false;
    }
    const QRgb first = image.pixel(0, image.height() / 2);
    for (int x = 0; x < image.width(); x += 4) {
        if (image.pixel(x, image.height() / 2) != first) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ScreenGrab WINDOW FILE\n");
        return 64;
    }
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    QScreen* screen = application.primaryScreen();
    if (screen == nullptr) {
        std::fprintf(stderr, "ScreenGrab: no screen\n");
        return 69;
    }
    const WId window = static_cast<WId>(std::stoul(argv[1]));
    QImage image;
    for (int tries = 0; tries < 200; ++tries) {
        image = screen->grabWindow(window).toImage();
        if (Painted(image)) {
            break;
        }
        QThread::msleep(50);
    }
    return image.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
