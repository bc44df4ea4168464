// Hearing that the display went away. Qt's X11 platform ends the process
// with exit(1) once its connection breaks, after one warning; that warning,
// heard through Qt's message handler, is the last moment at which the
// program is still whole (its event loop running, no static object gone).
#include <Carbon/GuiApplication.h>

#include <QString>
#include <QtGlobal>

#include <atomic>

namespace {

std::atomic<void (*)()> sDisplayLost{nullptr};
QtMessageHandler sPrevious = nullptr;

void HearMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (sPrevious != nullptr) {
        sPrevious(type, context, message);
    } else {
        qt_message_output(type, context, message);
    }
    if (type != QtDebugMsg && type != QtInfoMsg &&
        message.startsWith(QLatin1String("The X11 connection broke"))) {
        // Once: whatever the handler does next may warn again.
        if (void (*handler)() = sDisplayLost.exchange(nullptr)) {
            handler();
        }
    }
}

} // namespace

void Carbon::SetDisplayLostHandler(void (*handler)()) {
    static const bool installed = [] {
        sPrevious = qInstallMessageHandler(HearMessage);
        return true;
    }();
    (void)installed;
    sDisplayLost = handler;
}
