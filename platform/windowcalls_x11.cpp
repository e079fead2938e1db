/*
 * The X11 (xcb) side of WindowCalls, active only when Qt's platform is "xcb". setTopmost sends an
 * EWMH _NET_WM_STATE message over Qt's own connection. frameExtents opens a separate connection
 * and checks that the window manager lists _NET_REQUEST_FRAME_EXTENTS. It then reads
 * _NET_FRAME_EXTENTS, or requests it and waits for the property change until the timeout, and
 * finally scales device pixels to logical pixels. X11Probe holds a connection open for as long as
 * it lives.
 */
#include "windowcalls_native.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// With only_if_exists 0 the server creates a missing atom, so XCB_ATOM_NONE comes back only when
// no reply arrives.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

// The EWMH way: a _NET_WM_STATE client message to the root window. Changing Qt's window flags
// instead would unmap and re-create the window, which flickers and can move it.
bool setAboveX11(QWindow *window, bool above)
{
    // This is null when Qt is not running on X11.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t *c = x11->connection();
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    const xcb_atom_t stateAbove = atom(c, "_NET_WM_STATE_ABOVE");
    if (state == XCB_ATOM_NONE || stateAbove == XCB_ATOM_NONE)
        return false;

    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = xcb_window_t(window->winId());
    ev.type = state;
    ev.data.data32[0] = above ? 1 : 0; // _NET_WM_STATE_ADD / _REMOVE
    ev.data.data32[1] = stateAbove;
    ev.data.data32[2] = 0;
    ev.data.data32[3] = 1; // from a normal application
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The message goes to the root window with the substructure masks, which is how the window
    // manager receives it. True means the message was sent, not that the window manager complied.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&ev));
    xcb_flush(c);
    return true;
}

// This deleter makes every early return from frameExtentsX11 disconnect its private connection.
struct Disconnect {
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// xcb replies are malloc'd, so each one is released with free when its owner goes out of scope.
template<typename T> std::unique_ptr<T, decltype(&free)> owned(T *reply)
{
    return {reply, &free};
}

// The four CARDINALs left, right, top, bottom of _NET_FRAME_EXTENTS, once the property is there.
std::optional<QMargins> readExtents(xcb_connection_t *c, xcb_window_t window, xcb_atom_t extents)
{
    // The property is asked for as four 32-bit CARDINALs. The length check is in bytes, so fewer
    // than 16 means fewer than four values.
    auto reply = owned(xcb_get_property_reply(c, xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16)
        return std::nullopt;
    const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
    // EWMH orders the values left, right, top, bottom, while QMargins takes left, top, right,
    // bottom. Example: 2,2,30,2 becomes QMargins(2,30,2,2).
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

bool supports(xcb_connection_t *c, xcb_window_t root, xcb_atom_t supported, xcb_atom_t wanted)
{
    // At most 1024 atoms of _NET_SUPPORTED are read; any beyond that are not searched. The count
    // is the byte length divided by 4.
    auto reply = owned(xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + n, wanted) != atoms + n;
}

// Asked on a connection of our own: Qt's event thread reads every event of its connection, so
// a reply could not be waited for there.
std::optional<QMargins> frameExtentsX11(xcb_window_t window, int timeoutMs)
{
    // A null display name makes xcb connect to the display that DISPLAY names.
    Connection c(xcb_connect(nullptr, nullptr));
    if (!c || xcb_connection_has_error(c.get()))
        return std::nullopt;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c.get())).data->root;
    const xcb_atom_t request = atom(c.get(), "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(c.get(), "_NET_FRAME_EXTENTS");
    if (!supports(c.get(), root, atom(c.get(), "_NET_SUPPORTED"), request))
        return std::nullopt; // no EWMH window manager, or one that cannot tell in advance

    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // PropertyChange is selected on this connection before the read and the request, so a change
    // made between the two is still reported here.
    xcb_change_window_attributes(c.get(), window, XCB_CW_EVENT_MASK, &mask);
    // If the window manager has already set the property, no request is sent.
    if (auto known = readExtents(c.get(), window, extents))
        return known;
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = request;
    xcb_send_event(c.get(), 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&ev));
    xcb_flush(c.get());

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        while (auto e = owned(xcb_poll_for_event(c.get()))) {
            // The mask clears the bit that marks events delivered through send_event.
            if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto *p = reinterpret_cast<const xcb_property_notify_event_t *>(e.get());
            if (p->window == window && p->atom == extents)
                return readExtents(c.get(), window, extents);
        }
        // A broken connection yields no more events, so the loop stops rather than waiting out the
        // deadline.
        if (xcb_connection_has_error(c.get()))
            return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fd{xcb_get_file_descriptor(c.get()), POLLIN, 0};
        // Waits on the socket for the time left, but at least 1 ms. Example: 0.4 ms left truncates
        // to 0, and poll(…, 0) would return at once and spin.
        poll(&fd, 1, int(std::max<long long>(1, left)));
    }
    return std::nullopt;
}

} // namespace

namespace WindowCalls {

namespace native {

bool setTopmost(QWindow *window, bool topmost)
{
    // On any other platform this returns false.
    return QGuiApplication::platformName() == QLatin1String("xcb") && setAboveX11(window, topmost);
}

std::optional<QMargins> frameExtents(QWindow *window, int timeoutMs)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    auto device = frameExtentsX11(xcb_window_t(window->winId()), timeoutMs);
    if (!device)
        return std::nullopt;
    // The window manager counts in device pixels; Qt places windows in logical ones.
    const qreal ratio = window->devicePixelRatio();
    // Example: ratio 2 with device extents 4,60,4,4 gives 2,30,2,2. An odd 3 gives 1.5, which
    // qRound takes to 2.
    return QMargins(qRound(device->left() / ratio), qRound(device->top() / ratio),
                    qRound(device->right() / ratio), qRound(device->bottom() / ratio));
}

} // namespace native

X11Probe::X11Probe()
{
    // Without DISPLAY no connection is tried, and connects() stays false.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    m_connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when the connection fails, so the error flag decides. The
    // object is kept either way, and the destructor disconnects it.
    m_connects = m_connection && !xcb_connection_has_error(m_connection);
}

X11Probe::~X11Probe()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

} // namespace WindowCalls
