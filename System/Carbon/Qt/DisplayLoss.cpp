// Hearing that the display went away. Qt's X11 platform ends the process
// with exit(1) once its connection breaks, after one warning; that warning,
// heard through Qt's message handler, is the last moment at which the
// program is still whole (its event loop running, no static object gone).
#include <Carbon/EventLoopHooks.h>
#include <Carbon/GuiApplication.h>

#include <QCoreApplication>
#include <QString>
#include <QThread>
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
    // Only on the thread that runs the program's loop (the library warns
    // there before it ends the process): the handler saves what the loop's
    // thread works on, which another thread must not touch meanwhile.
    const QCoreApplication* application = QCoreApplication::instance();
    if (type != QtDebugMsg && type != QtInfoMsg && application != nullptr &&
        QThread::currentThread() == application->thread() &&
        message.startsWith(QLatin1String("The X11 connection broke"))) {
        // Once: whatever the handler does next may warn again.
        if (void (*handler)() = sDisplayLost.exchange(nullptr)) {
            // Nothing the handler does may turn the windowing library's
            // loop again: its next turn would end the process at once, in
            // the middle of the handler's saving. The toolbox's loop waits
            // on its own from here.
            Carbon::SetEventLoopHooks(nullptr);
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
