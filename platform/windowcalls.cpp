#include "windowcalls.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace {

WindowCalls::TopmostCall &replacement()
{
    static WindowCalls::TopmostCall call;
    return call;
}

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
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&ev));
    xcb_flush(c);
    return true;
}

} // namespace

namespace WindowCalls {

bool setTopmost(QWindow *window, bool topmost)
{
    if (replacement())
        return replacement()(window, topmost);
    if (!window)
        return false;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return setAboveX11(window, topmost);
    return false;
}

void setTopmostCall(TopmostCall call)
{
    replacement() = std::move(call);
}

} // namespace WindowCalls
