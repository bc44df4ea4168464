// The one Qt application object of a process that has no other.
#include <Carbon/GuiApplication.h>

#include <Carbon/DesktopIntegration.h>
#include <Carbon/EndRequests.h>
#include <Carbon/HITheme.h>
#include <Carbon/MacHelp.h>
#include <Carbon/Printing.h>
#include <Carbon/Spelling.h>
#include <CoreFoundation/CFString.h>

#include <QGuiApplication>
#include <QSessionManager>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Help tags draw their text in the small system font, every line a tag
// shows: the tag's box was measured to hold them.
void PaintHelpTagText(CGContextRef context, const CGRect& box, const std::string& text) {
    CFStringRef string =
        CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
    if (!string) {
        return;
    }
    HIThemeTextInfo info{};
    info.state = kThemeStateActive;
    info.fontID = kThemeSmallSystemFont;
    info.truncationPosition = kHIThemeTextTruncationEnd;
    info.truncationMaxLines = Carbon::kHelpTagMostLines;
    HIThemeDrawTextBox(string, &box, &info, context, kHIThemeOrientationNormal);
    CFRelease(string);
}

// The desktop's session manager asks for the work to be saved ahead of a
// logout: the request goes to the main queue, to be answered there.
void HearSessionSaveRequests() {
    static const bool connected = [] {
        QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest,
                         [](QSessionManager&) { Carbon::RequestSessionSave(); });
        return true;
    }();
    (void)connected;
}

// While the application object is made: a platform that Qt cannot start
// (one it does not have, say QT_QPA_PLATFORM=bogus) is fatal to Qt, which
// would abort the process; the program ends instead as it does without a
// display, with the reason and status 1.
QtMessageHandler sBeforeStart = nullptr;

void HearStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (sBeforeStart != nullptr) {
            sBeforeStart(type, context, message);
        } else {
            qt_message_output(type, context, message);
        }
        return;
    }
    std::fprintf(stderr, "%s: no window can be shown (set DISPLAY, or QT_QPA_PLATFORM): %s\n",
                 program_invocation_short_name, message.toLocal8Bit().constData());
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace

bool Carbon::HasGuiApplication() {
    return QGuiApplication::instance() != nullptr;
}

bool Carbon::CanMakeGuiApplication() {
    return GuiApplicationProblem().empty();
}

std::string Carbon::GuiApplicationProblem() {
    return HasGuiApplication() ? std::string() : DisplayProblem();
}

void Carbon::EnsureGuiApplication() {
    // Theme drawing in the core (window titles, menus) measures and draws
    // its text here.
    SetThemeTextEngine(ThemeTextEngine{HIThemeGetTextDimensions, HIThemeDrawTextBox});
    Carbon::SetHelpTagTextPainter(PaintHelpTagText);
    InstallQtSoundEngine();
    InstallQtFinderHandler();
    InstallQtPrinting();
    InstallQtContentTypes();
    InstallQtIconReader();
    InstallEnchantSpelling();
    if (QGuiApplication::instance()) {
        InstallQtTextEditing();
        InstallQtHTMLPages();
        InstallQtAttentionRequester();
        HearSessionSaveRequests();
        return;
    }
    static int argc = 1;
    static char name[] = "merrow";
    static char* argv[] = {name, nullptr};
    sBeforeStart = qInstallMessageHandler(HearStartMessage);
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
    qInstallMessageHandler(sBeforeStart);
    ReleaseDisplayProbe();
    InstallQtTextEditing();
    InstallQtHTMLPages();
    InstallQtAttentionRequester();
    HearSessionSaveRequests();
}
