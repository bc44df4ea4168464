// The Finder's reveal and open events, answered by the desktop's file
// manager.
#include <Carbon/DesktopIntegration.h>
#include <CoreServices/AEDesktopHandlers.h>
#include <CoreServices/Files.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace {

// Answers Apple events addressed to the Finder. InstallQtFinderHandler registers FinderEvent,
// which reads the event's class and ID, turns a reveal or an open into a FinderRequest with a
// path, and offers it to the hook if one is set. What the hook does not take goes to Perform,
// which asks the file manager on the session bus and falls back on QDesktopServices.
const char* const kFinder = "com.apple.finder";
const char* const kFileManager = "org.freedesktop.FileManager1";

Carbon::FinderRequestHook gHook = nullptr;
void* gHookContext = nullptr;

// The direct object's file: an 'fsrf', or the first of a list of them.
bool DirectObjectPath(const AppleEvent* event, std::string& path) {
    FSRef ref{};
    DescType type = 0;
    Size size = 0;
    if (AEGetParamPtr(event, keyDirectObject, typeFSRef, &type, &ref, sizeof(ref), &size) !=
        noErr) {
        AEDesc list{typeNull, nullptr};
        if (AEGetParamDesc(event, keyDirectObject, typeAEList, &list) != noErr) {
            return false;
        }
        AEKeyword keyword = 0;
        // Apple event lists count from 1; later items are ignored, so a reveal of three files
        // shows the first.
        OSErr status = AEGetNthPtr(&list, 1, typeFSRef, &keyword, &type, &ref, sizeof(ref), &size);
        // Disposed of before the status is looked at, so that the failing return does not leak the
        // list.
        AEDisposeDesc(&list);
        if (status != noErr) {
            return false;
        }
    }
    UInt8 text[4096] = {};
    if (FSRefMakePath(&ref, text, sizeof(text)) != noErr) {
        return false;
    }
    path = reinterpret_cast<const char*>(text);
    return true;
}

// True if a file manager owns the name now or the bus can start one on demand. Without a session
// bus Perform goes straight to its fallback.
bool FileManagerOffered() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* interface = bus.isConnected() ? bus.interface() : nullptr;
    if (!interface) {
        return false;
    }
    if (interface->isServiceRegistered(QString::fromLatin1(kFileManager)).value()) {
        return true;
    }
    return interface->activatableServiceNames().value().contains(QString::fromLatin1(kFileManager));
}

bool Perform(const Carbon::FinderRequest& request) {
    QString path = QString::fromStdString(request.path);
    if (FileManagerOffered()) {
        QDBusInterface manager(QString::fromLatin1(kFileManager),
                               QStringLiteral("/org/freedesktop/FileManager1"),
                               QString::fromLatin1(kFileManager));
        manager.setTimeout(5000); // a file manager that hangs must not hold the program long
        QDBusMessage answer = manager.call(
            request.showItem ? QStringLiteral("ShowItems") : QStringLiteral("ShowFolders"),
            QStringList{QUrl::fromLocalFile(path).toString()}, QString());
        // An error reply, a timeout included, is not final: the request goes on to the fallback
        // below.
        if (answer.type() != QDBusMessage::ErrorMessage) {
            return true;
        }
    }
    // The fallback cannot select an item, so revealing /home/a/b.txt opens /home/a, while an open
    // request passes its own path.
    QString folder = request.showItem ? QFileInfo(path).absolutePath() : path;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

OSErr FinderEvent(const AppleEvent* event, AppleEvent*) {
    AEEventClass eventClass = 0;
    AEEventID eventID = 0;
    DescType type = 0;
    Size size = 0;
    if (AEGetAttributePtr(event, keyEventClassAttr, typeType, &type, &eventClass,
                          sizeof(eventClass), &size) != noErr ||
        AEGetAttributePtr(event, keyEventIDAttr, typeType, &type, &eventID, sizeof(eventID),
                          &size) != noErr) {
        return errAEEventNotHandled;
    }
    if (eventClass == 'misc' && eventID == 'actv') {
        return noErr; // the file manager comes forward by itself
    }
    Carbon::FinderRequest request;
    if (eventClass == 'misc' && eventID == 'mvis') {
        request.showItem = true;
    } else if (!(eventClass == 'aevt' && eventID == 'odoc')) {
        return errAEEventNotHandled;
    }
    // Read only now because 'actv' is answered without a direct object.
    if (!DirectObjectPath(event, request.path)) {
        return errAEWrongDataType;
    }
    // A hook that returns true has dealt with the request, and Perform is not called.
    if (gHook && gHook(gHookContext, request)) {
        return noErr;
    }
    return Perform(request) ? OSErr{noErr} : OSErr{errAEEventFailed};
}

} // namespace

void Carbon::SetFinderRequestHook(FinderRequestHook hook, void* context) {
    // Only the pointers are kept: the context must live as long as the hook is set. A null hook
    // restores the default handling.
    gHook = hook;
    gHookContext = context;
}

void Carbon::InstallQtFinderHandler() {
    AEInstallDesktopHandler(kFinder, FinderEvent);
}
