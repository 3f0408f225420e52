/*
 * Reads a window's frame from an X11 property and watches the event stream for changes to it. The
 * constructor interns the property's atom and installs the event filter; a nonzero extentsAtom_
 * records that both happened, and margins() and the destructor go by it. The callback carries no
 * sizes, so its receiver has to call margins() for the new ones.
 */
#include "window_frame.h"

#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace shmup {

namespace {

xcb_connection_t* x11Connection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

constexpr char kExtents[] = "_NET_FRAME_EXTENTS";

}  // namespace

WindowFrame::WindowFrame(QWidget& window, std::function<void()> changed)
    : window_(window), changed_(std::move(changed)) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr)
        return;
    // The zero flag makes the server create the atom if it does not exist yet, so a property set
    // later still matches it.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(kExtents)), kExtents),
        nullptr);
    if (atom == nullptr)
        return;
    extentsAtom_ = atom->atom;
    std::free(atom);
    qGuiApp->installNativeEventFilter(this);
}

WindowFrame::~WindowFrame() {
    if (extentsAtom_ != 0)
        qGuiApp->removeNativeEventFilter(this);
}

QMargins WindowFrame::margins() const {
    const QWindow* window = window_.windowHandle();
    if (window == nullptr)
        return {};
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr || extentsAtom_ == 0)
        return window->frameMargins();
    // Waits for the server's answer on every call.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, static_cast<xcb_window_t>(window->winId()), extentsAtom_,
                         XCB_ATOM_CARDINAL, 0, 4),
        nullptr);
    // Qt's figures stand unless the reply holds exactly four 32-bit cardinals, 16 bytes.
    QMargins margins = window->frameMargins();
    if (reply != nullptr && reply->type == XCB_ATOM_CARDINAL && reply->format == 32 &&
        xcb_get_property_value_length(reply) == 16) {
        // Left, right, top, bottom, in the screen's pixels.
        const auto* sides = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        const qreal ratio = window->devicePixelRatio();
        const auto logical = [ratio](std::uint32_t side) {
            // At ratio 1.5, 4 pixels give 2.67 and become 3; the small subtraction keeps a
            // quotient a hair above a whole number from gaining a pixel.
            return static_cast<int>(std::ceil(side / ratio - 1e-9));
        };
        // QMargins takes left, top, right, bottom, hence the swapped indices.
        margins = QMargins(logical(sides[0]), logical(sides[2]), logical(sides[1]),
                           logical(sides[3]));
    }
    std::free(reply);
    return margins;
}

bool WindowFrame::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
    if (type != QByteArrayLiteral("xcb_generic_event_t"))
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client, so it is masked off.
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    const QWindow* window = window_.windowHandle();
    if (notify->atom == extentsAtom_ && window != nullptr &&
        notify->window == static_cast<xcb_window_t>(window->winId()) && changed_)
        changed_();
    // False lets Qt handle the event too.
    return false;
}

}  // namespace shmup
