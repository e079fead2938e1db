/*
 * Window-manager requests in a platform-neutral form. Each call checks its arguments and then
 * hands off to the native:: function built for the platform. setTopmost first consults a
 * process-wide replacement that setTopmostCall stores.
 */
#include "windowcalls.h"
#include "windowcalls_native.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

namespace {

WindowCalls::TopmostCall &replacement()
{
    // The function-local static is created on first use. It stays empty until setTopmostCall
    // stores a function.
    static WindowCalls::TopmostCall call;
    return call;
}

} // namespace

namespace WindowCalls {

std::optional<QMargins> frameExtents(QWindow *window, int timeoutMs)
{
    if (!window)
        return std::nullopt;
    return native::frameExtents(window, timeoutMs);
}

bool reportsPlacement()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool titleBarReachable(const QRect &frame, int titleHeight, const QList<QRect> &screens)
{
    // Half its height and a quarter of its width on one screen: enough to drag it back.
    const QRect title(frame.topLeft(), QSize(frame.width(), qMax(1, titleHeight)));
    // Example: a 100×20 title bar of which a screen shows 30 wide by 10 high is reachable, because
    // 10*2 >= 20 and 30*4 = 120 >= 100.
    return std::any_of(screens.cbegin(), screens.cend(), [&](const QRect &screen) {
        const QRect seen = title & screen;
        return !seen.isEmpty() && seen.height() * 2 >= title.height() && seen.width() * 4 >= title.width();
    });
}

bool setTopmost(QWindow *window, bool topmost)
{
    // A stored replacement is called even with a null window. Only the native path needs a real
    // window.
    if (replacement())
        return replacement()(window, topmost);
    return window && native::setTopmost(window, topmost);
}

void setTopmostCall(TopmostCall call)
{
    replacement() = std::move(call);
}

} // namespace WindowCalls
