#include "windowcalls_native.h"

#include <QWindow>

#include <windows.h>

namespace WindowCalls {

namespace native {

bool setTopmost(QWindow *window, bool topmost)
{
    const HWND hwnd = reinterpret_cast<HWND>(window->winId());
    return hwnd && SetWindowPos(hwnd, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                                SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER) != 0;
}

std::optional<QMargins> frameExtents(QWindow *window, int)
{
    // Windows draws the frame itself, and Qt knows its size as soon as the native window exists.
    if (!window->handle())
        return std::nullopt;
    const QMargins margins = window->frameMargins();
    return margins.isNull() ? std::nullopt : std::optional<QMargins>(margins);
}

} // namespace native

// There is no X display to look for on Windows.
X11Probe::X11Probe() = default;
X11Probe::~X11Probe() = default;

} // namespace WindowCalls
