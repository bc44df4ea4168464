// Another program on the test's X display, for drags between it and ours:
//
//   DragPeer read-selection
//       prints the text the owner of the XdndSelection (the source of the
//       drag under way) gives as text/plain, and fails when there is none;
//   DragPeer drag-text X Y TEXT
//       shows a small window at (X, Y) titled "DragPeer" that starts a drag
//       of the text when the mouse is dragged in it, and ends once the drag
//       has ended, printing "taken" or "not taken".
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Asks the selection's owner for the target and waits (bounded) for its
// answer; true with the bytes when it gave them.
bool Convert(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t selection,
             xcb_atom_t target, std::string& bytes) {
    const xcb_atom_t property = Atom(connection, "MERROW_DRAG_PEER");
    xcb_convert_selection(connection, window, selection, target, property, XCB_CURRENT_TIME);
    xcb_flush(connection);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (!event) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        const bool notify = (event->response_type & 0x7F) == XCB_SELECTION_NOTIFY;
        const auto* answer = reinterpret_cast<xcb_selection_notify_event_t*>(event);
        const bool given = notify && answer->property != XCB_ATOM_NONE;
        std::free(event);
        if (!notify) {
            continue;
        }
        if (!given) {
            return false;
        }
        xcb_get_property_reply_t* reply =
            xcb_get_property_reply(connection,
                                   xcb_get_property(connection, 1, window, property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
                                   nullptr);
        if (!reply) {
            return false;
        }
        bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return true;
    }
    return false;
}

int ReadSelection() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "DragPeer: no X display\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    const xcb_atom_t selection = Atom(connection, "XdndSelection");
    int status = 1;
    for (const char* target : {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"}) {
        std::string bytes;
        if (Convert(connection, window, selection, Atom(connection, target), bytes)) {
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
            status = 0;
            break;
        }
    }
    xcb_destroy_window(connection, window);
    xcb_disconnect(connection);
    return status;
}

class DragSource : public QRasterWindow {
public:
    explicit DragSource(QString text)
        : mText(std::move(text)) {
        setTitle(QStringLiteral("DragPeer"));
        setFlags(::Qt::Window | ::Qt::FramelessWindowHint | ::Qt::BypassWindowManagerHint);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect all(QPoint(0, 0), size());
        painter.fillRect(all, QColor(255, 230, 150));
        painter.drawText(all, ::Qt::AlignCenter | ::Qt::TextWordWrap, mText);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & ::Qt::LeftButton) || mDragging) {
            return;
        }
        mDragging = true;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setText(mText);
        drag->setMimeData(data);
        const ::Qt::DropAction action = drag->exec(::Qt::CopyAction);
        std::printf("%s\n", action == ::Qt::IgnoreAction ? "not taken" : "taken");
        std::fflush(stdout);
        QGuiApplication::quit();
    }

private:
    QString mText;
    bool mDragging = false;
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "read-selection") == 0) {
        return ReadSelection();
    }
    if (argc == 5 && std::strcmp(argv[1], "drag-text") == 0) {
        QGuiApplication application(argc, argv);
        DragSource source(QString::fromUtf8(argv[4]));
        source.setGeometry(std::atoi(argv[2]), std::atoi(argv[3]), 120, 80);
        source.show();
        return application.exec();
    }
    std::fprintf(stderr, "usage: DragPeer read-selection | drag-text X Y TEXT\n");
    return 2;
}
