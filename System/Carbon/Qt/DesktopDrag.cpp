// The program's drags on the desktop. A drag leaving the program's windows
// becomes a QDrag: its text ('utxt') as text/plain with the desktop's line
// ends, the flavours that may leave the program under a private MIME type,
// and a token that tells the drag apart when it comes back to one of the
// program's windows, where the views follow it and take its drop as if it
// had never left. Drops from other programs arrive as drags of files or
// text.
#include "DesktopDrag.h"

#include <Carbon/Drag.h>
#include <Carbon/EndRequests.h>

#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kOwnDragType = "application/x-vantrell-merrow-drag";
constexpr const char* kFlavorTypePrefix = "application/x-vantrell-merrow-flavor-";
// How often a drag out of the program's windows looks for a request to end
// the program, in milliseconds.
constexpr int kEndRequestCheckInterval = 100;

// The drag handed to the windowing system, while it is.
struct OwnDrag {
    QByteArray token;
    const std::function<void(HIPoint)>* moved = nullptr;
    bool droppedHere = false;
    HIPoint dropPoint{0, 0};
};
OwnDrag* gOwnDrag = nullptr;

QByteArray NewToken() {
    static std::atomic<unsigned> serial{0};
    return QByteArray::number(static_cast<qlonglong>(::getpid())) + ':' +
           QByteArray::number(++serial);
}

std::string FourCharacters(FlavorType type) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((type >> shift) & 0xFF);
        text += (c >= 0x21 && c <= 0x7E && c != '/' && c != ';') ? c : '_';
    }
    return text;
}

// Other programs take line feeds as line ends; the program writes carriage
// returns.
QString DesktopText(const std::vector<unsigned char>& units) {
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(units.data()),
                                      static_cast<qsizetype>(units.size() / 2));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QMimeData* MimeDataOf(DragRef drag, const QByteArray& token) {
    auto* data = new QMimeData;
    for (const Carbon::DragFlavorData& flavor : Carbon::GetDragItemFlavors(drag, 1)) {
        if (flavor.type == 'utxt' && flavor.data.size() % 2 == 0) {
            data->setText(DesktopText(flavor.data));
        }
        // A flavour only its sender understands (a record in this process)
        // never leaves it.
        if (!(flavor.flags & flavorSenderOnly)) {
            data->setData(QString::fromLatin1(kFlavorTypePrefix) +
                              QString::fromLatin1(FourCharacters(flavor.type)),
                          QByteArray(reinterpret_cast<const char*>(flavor.data.data()),
                                     static_cast<qsizetype>(flavor.data.size())));
        }
    }
    data->setData(QString::fromLatin1(kOwnDragType), token);
    return data;
}

Carbon::DesktopDragEnd RunDesktopDrag(DragRef drag, const std::function<void(HIPoint)>& moved) {
    using Kind = Carbon::DesktopDragEnd::Kind;
    // The windowing system's drag follows a pressed button; one released
    // already ends the drag here.
    if (!QGuiApplication::instance() || QGuiApplication::mouseButtons() == ::Qt::NoButton) {
        return {Kind::kCancelled, {0, 0}};
    }
    OwnDrag own;
    own.token = NewToken();
    own.moved = &moved;
    auto* qtDrag = new QDrag(QGuiApplication::instance());
    qtDrag->setMimeData(MimeDataOf(drag, own.token));
    gOwnDrag = &own;
    // The windowing system's loop runs the drag and takes none of the main
    // queue's events: a request to end the program (a logout, a shutdown)
    // ends the drag, so that it is answered at once.
    QTimer ending;
    QObject::connect(&ending, &QTimer::timeout, [] {
        if (Carbon::IsEndRequested()) {
            QDrag::cancel();
        }
    });
    ending.start(kEndRequestCheckInterval);
    const ::Qt::DropAction action = qtDrag->exec(::Qt::CopyAction, ::Qt::CopyAction);
    ending.stop();
    gOwnDrag = nullptr;
    qtDrag->deleteLater();
    if (own.droppedHere) {
        return {Kind::kDroppedHere, own.dropPoint};
    }
    return {action == ::Qt::IgnoreAction ? Kind::kCancelled : Kind::kTaken, {0, 0}};
}

std::vector<std::string> LocalFiles(const QMimeData& data) {
    std::vector<std::string> files;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) {
            files.push_back(url.toLocalFile().toStdString());
        }
    }
    return files;
}

} // namespace

void Carbon::Internal::InstallDesktopDrags() {
    SetDesktopDragHandler(RunDesktopDrag);
}

void Carbon::Internal::RemoveDesktopDrags() {
    SetDesktopDragHandler(nullptr);
}

bool Carbon::Internal::IsOwnDrag(const QMimeData& data) {
    return gOwnDrag && data.data(QString::fromLatin1(kOwnDragType)) == gOwnDrag->token;
}

void Carbon::Internal::OwnDragMoved(HIPoint global) {
    if (gOwnDrag && gOwnDrag->moved && *gOwnDrag->moved) {
        (*gOwnDrag->moved)(global);
    }
}

void Carbon::Internal::OwnDragLeft() {
    // Far off every window: the view it was over hears it leave.
    OwnDragMoved(CGPointMake(-32000, -32000));
}

void Carbon::Internal::OwnDragDropped(HIPoint global) {
    if (gOwnDrag) {
        gOwnDrag->droppedHere = true;
        gOwnDrag->dropPoint = global;
    }
}

bool Carbon::Internal::BeginDragFromOutside(const QMimeData& data) {
    const std::vector<std::string> files = LocalFiles(data);
    std::u16string text;
    if (data.hasText()) {
        const QString string = data.text();
        text.assign(reinterpret_cast<const char16_t*>(string.utf16()),
                    static_cast<std::size_t>(string.size()));
    }
    return Carbon::BeginOutsideDrag(files, data.hasText() ? &text : nullptr);
}
