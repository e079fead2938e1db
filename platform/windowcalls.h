// Window-manager requests that Qt has no call for.
#pragma once

#include <QMargins>
#include <QRect>

#include <functional>
#include <optional>

class QWindow;
struct xcb_connection_t;

namespace WindowCalls {

// Asks the window manager to keep `window` above other windows, or to stop doing so, leaving
// its position, size and focus alone. False where the platform has no way to (pure Wayland,
// offscreen) or the window has no native window yet.
bool setTopmost(QWindow *window, bool topmost);

// The frame that the window manager will put around `window`, asked before the window is first
// shown (EWMH _NET_REQUEST_FRAME_EXTENTS), in the window's logical pixels. Nothing where the
// platform has no frames to tell of (offscreen, Wayland), no window manager runs, or it does
// not answer within `timeoutMs`.
std::optional<QMargins> frameExtents(QWindow *window, int timeoutMs = 250);

// Whether the platform tells a window where it stands and lets it place itself. A Wayland
// client is never told its place: what Qt reports there is no position on any screen.
bool reportsPlacement();

// Whether a frame at `frame` (logical pixels, title bar `titleHeight` high along its top) leaves
// enough of its title bar on one of `screens` to be taken hold of with the mouse.
bool titleBarReachable(const QRect &frame, int titleHeight, const QList<QRect> &screens);

// A connection to the X display that DISPLAY names, held while the object lives: an X server
// whose last client leaves resets itself and turns the next one away for a moment, so the
// probe is let go only once Qt has its own connection.
class X11Probe
{
public:
    X11Probe();
    ~X11Probe();
    X11Probe(const X11Probe &) = delete;
    X11Probe &operator=(const X11Probe &) = delete;
    // Whether the display took the connection.
    bool connects() const { return m_connects; }

private:
    xcb_connection_t *m_connection = nullptr;
    bool m_connects = false;
};

// Tests replace the platform call to see what was asked; an empty function restores it.
using TopmostCall = std::function<bool(QWindow *, bool)>;
void setTopmostCall(TopmostCall call);

} // namespace WindowCalls
